/*
 * Loads Qt's Spanish texts into the running application and remembers the translator, so repeated
 * calls for the same application object return at once.
 */
#include "platform/core/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool InstallQtTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The translator is a child of the application: a new application object gets its own.
    static QPointer<QTranslator> installed;
    if (installed && installed->parent() == app)
        return true;
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that could not be loaded or installed is freed and not remembered, so a
        // later call tries again.
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
