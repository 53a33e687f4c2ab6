#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace tw {

bool InstallQtTranslations(QCoreApplication &app) {
    auto translator = std::make_unique<QTranslator>();
    // tries the locale's languages in order: qtbase_pt_BR, then qtbase_pt
    if (!translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // an empty one (English: Qt's own texts already are) is not installed
    if (!QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    translator.release()->setParent(&app); // the application owns it from here
    return true;
}

} // namespace tw
