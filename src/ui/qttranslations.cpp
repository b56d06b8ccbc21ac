#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *installQtTranslations(QCoreApplication *app)
{
    auto *translator = new QTranslator(app);
    // "qtbase" holds the widgets' and dialogs' texts; the locale's fallbacks
    // (zh_CN, then zh) come with QLocale's UI languages.
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
