/*
 * Makes Bulgarian the default locale, then loads and installs Qt's translation for it.
 */
#include "winkit/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool install_qt_translation(QCoreApplication& application) {
    const QLocale bulgarian(QLocale::Bulgarian, QLocale::Bulgaria);
    // Dates and sizes in the file dialogs follow the texts' language.
    QLocale::setDefault(bulgarian);
    // installTranslator takes no ownership, so the application as parent keeps the translator
    // alive.
    auto* translator = new QTranslator(&application);
    if (!translator->load(bulgarian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        // The default locale set above stays Bulgarian on this path too.
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
