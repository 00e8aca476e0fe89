#include "browser/PdfFontRules.h"

namespace tolvane::PdfFontRules {

namespace {

// The viewer's second choices: a serif, a sans-serif and a fixed-pitch Latin font.
constexpr const char* LatinChoices[] = {"Times New Roman", "Arial", "Courier New"};

// Parts of the family names of the CJK font collections that desktops install.
constexpr const char* CollectionFamilies[] = {"CJK", "AR PL", "WenQuanYi"};

} // namespace

QByteArray configuration(const QString& machineConfiguration) {
    QByteArray rules;
    for (const char* latin : LatinChoices) {
        for (const char* collection : CollectionFamilies) {
            // A request for Latin text (English the first language asked for) that names a
            // collection and the Latin font together. A page asks for one family at a time.
            rules += QByteArrayLiteral("  <match target=\"pattern\">\n"
                                       "    <test name=\"lang\" compare=\"contains\" qual=\"first\">"
                                       "<string>en</string></test>\n"
                                       "    <test name=\"family\" compare=\"eq\"><string>") +
                     latin +
                     QByteArrayLiteral("</string></test>\n"
                                       "    <test name=\"family\" compare=\"contains\"><string>") +
                     collection +
                     QByteArrayLiteral("</string></test>\n"
                                       "    <edit name=\"family\" mode=\"assign_replace\" "
                                       "binding=\"strong\"><string>") +
                     latin +
                     // Only English: the user's language, which fontconfig adds, would bring
                     // the collection back as the font that covers it.
                     QByteArrayLiteral("</string></edit>\n"
                                       "    <edit name=\"lang\" mode=\"assign_replace\">"
                                       "<string>en</string></edit>\n  </match>\n");
        }
    }
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<!-- Written by Tolvane at each start. -->\n"
                             "<fontconfig>\n") +
           rules + QByteArrayLiteral("  <include ignore_missing=\"no\">") +
           machineConfiguration.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("</include>\n</fontconfig>\n");
}

} // namespace tolvane::PdfFontRules
