#pragma once

#include <QWidget>

namespace vexa
{

// The page "バージョン情報": the program's version, the check for the latest one, the updater's start.
class TFrameProperty_Version final : public QWidget
{
public:
    explicit TFrameProperty_Version(QWidget* aParent = nullptr);

    void SetValue(); // once, when the page is created
    QWidget* MainForm = nullptr; // closed after the updater started; not owned
};

} // namespace vexa
