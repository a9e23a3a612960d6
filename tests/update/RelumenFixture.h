#pragma once

#include <string>

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "update/KyRelumen.h"

namespace vexa::testing
{

// A program folder of its own: the program's path, and Relumen and pkexec as scripts that write the arguments
// they were given, one a line, to "<name>.args" beside them.
class RelumenFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    std::string Folder() const { return fFolder.path().toStdString(); }
    std::string Program() const { return Folder() + "/Vexa"; }
    QString Pkexec() const { return fFolder.filePath(QStringLiteral("pkexec")); }
    TKyRelumenLauncher Launcher() const { return {Program(), Pkexec()}; }
    // Writes a recording script at aName (mode 0755 unless aExecutable is false).
    void WriteRecorder(const QString& aName, bool aExecutable = true) const;
    // The arguments aName was started with, once it has run; empty when it did not run in time.
    QStringList StartedWith(const QString& aName) const;

    QTemporaryDir fFolder;
};

} // namespace vexa::testing
