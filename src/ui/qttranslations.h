#pragma once

class QCoreApplication;
class QTranslator;

// Loads Qt's own translations (Debian's qt6-translations-l10n) for the
// user's locale, so that Qt's standard dialogs, the export's save dialog
// among them, speak the desktop's language. The program's own texts are not
// translated: they stay as they are in every locale. Returns the installed
// translator, owned by app, or nullptr when none was found.
QTranslator *installQtTranslations(QCoreApplication *app);
