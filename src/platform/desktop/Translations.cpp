#include "platform/desktop/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace tolvane::Translations {

bool installChinese(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // "qt_zh_CN" gathers the catalogues of Qt's modules (qtbase_zh_CN and the rest).
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"), folder)) {
        delete translator;
        std::fprintf(stderr,
                     "tolvane: Qt's Chinese translations were not found in %s; "
                     "dialog buttons keep Qt's English texts.\n",
                     qUtf8Printable(folder));
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace tolvane::Translations
