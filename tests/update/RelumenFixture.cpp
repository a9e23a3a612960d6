#include "tests/update/RelumenFixture.h"

#include <QFile>

#include "tests/update/VersionCheckSupport.h"

namespace vexa::testing
{

// Sets up each updater test with a temporary folder holding a fake Relumen and pkexec. Each is a
// shell script that writes the arguments it got, one per line, to "<name>.args" beside itself.
// StartedWith waits for that file and reads it back, so tests can compare the exact argument list
// a launcher passed.
void RelumenFixture::SetUp()
{
    // The temporary folder must exist before scripts can be written into it.
    ASSERT_TRUE(fFolder.isValid());
    WriteRecorder(QStringLiteral("Relumen"));
    WriteRecorder(QStringLiteral("pkexec"));
}

// Tests call this again to rewrite Relumen with or without the execute bit.
void RelumenFixture::WriteRecorder(const QString& aName, bool aExecutable) const
{
    QFile script(fFolder.filePath(aName));
    // Truncate makes a rewrite replace the earlier script entirely.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written whole under another name first, so that a reader never sees half of it.
    script.write("#!/bin/sh\n"
                 "out=\"$(dirname \"$0\")/$(basename \"$0\").args\"\n"
                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                 "mv \"$out.tmp\" \"$out\"\n");
    script.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (aExecutable)
        permissions |= QFile::ExeOwner;
    ASSERT_TRUE(script.setPermissions(permissions));
}

QStringList RelumenFixture::StartedWith(const QString& aName) const
{
    QFile file(fFolder.filePath(aName + QStringLiteral(".args")));
    // Returns an empty list if the file never appears within WaitUntil's limit.
    if (!WaitUntil([&] {
            return file.exists();
        }))
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The final newline leaves an empty last element, which is dropped. A run with no arguments
    // writes an empty file and so yields an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace vexa::testing
