#pragma once

class QCoreApplication;

namespace vexa
{

// Gives Qt's own texts (standard buttons, file dialogs, the context menus of text fields) in Japanese, the
// interface's language, whatever the user's locale. Without the translation files installed, Qt's English stays.
void InstallQtTranslations(QCoreApplication& aApplication);

} // namespace vexa
