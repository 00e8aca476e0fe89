#include "browser/PdfFontRules.h"

#include <QString>

#include <vector>

namespace tolvane::PdfFontRules {

namespace {

// The viewer's second choices, a serif, a sans-serif and a fixed-pitch Latin font, by which it
// also asks for the standard fonts Times, Helvetica and Courier; and the metric-compatible
// TrueType family that stands in for each (the machine may answer with an OpenType one).
struct LatinChoice {
    const char* name;
    const char* trueType;
};
constexpr LatinChoice LatinChoices[] = {{"Times New Roman", "Liberation Serif"},
                                        {"Arial", "Liberation Sans"},
                                        {"Courier New", "Liberation Mono"}};

// Parts of the family names of the large CJK fonts that desktops install: the collections, and
// the Hei face the package brings.
constexpr const char* CollectionFamilies[] = {"CJK", "AR PL", "WenQuanYi", "Droid Sans Fallback"};

// The faces for the text of a language whose font the document does not embed, each the first or
// only face of its file, in the order preferred: its Song, Ming, Mincho or Myeongjo faces, and
// its Hei or Gothic faces for a font whose name has one of `sansNames` in it. Droid Sans Fallback
// and cwTeX Ming are fonts that no rule of the machine's configuration prefers for anything:
// installed for the viewer, they change no other text, on a page or on the desktop.
struct CjkFaces {
    const char* lang;
    std::vector<const char*> serif;
    std::vector<const char*> sans;
    std::vector<const char*> sansNames;
};

const std::vector<CjkFaces>& cjkFaces() {
    static const std::vector<CjkFaces> faces = {
        {"zh-cn", {"AR PL UMing CN"}, {"Droid Sans Fallback"}, {"Hei", "黑"}},
        // No Hei face with Traditional forms comes as a file's first face: the forms come first.
        {"zh-tw", {"cwTeXMing"}, {}, {}},
        {"ja",
         {"Noto Serif CJK JP"},
         {"Noto Sans CJK JP"},
         {"Go", "ゴシック", "Meiryo", "メイリオ"}},
        // The Korean faces of the Noto collections are not their first; the Japanese ones draw
        // Hangul the same.
        {"ko",
         {"Noto Serif CJK JP"},
         {"Noto Sans CJK JP"},
         {"Go", "Dotum", "Gulim", "돋움", "굴림", "고딕"}},
    };
    return faces;
}

QByteArray escaped(const char* text) {
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

QByteArray test(const char* name, const char* qual, const char* compare, const QByteArray& value) {
    return QByteArrayLiteral("    <test name=\"") + name + "\" qual=\"" + qual + "\" compare=\"" +
           compare + "\">" + value + "</test>\n";
}

QByteArray string(const char* text) {
    return "<string>" + escaped(text) + "</string>";
}

QByteArray families(const char* mode, const std::vector<const char*>& names) {
    QByteArray edit =
        QByteArrayLiteral("    <edit name=\"family\" mode=\"") + mode + "\" binding=\"strong\">";
    for (const char* name : names)
        edit += string(name);
    return edit + "</edit>\n";
}

QByteArray match(const QByteArray& body) {
    return "  <match target=\"pattern\">\n" + body + "  </match>\n";
}

// The viewer's request for Latin text names the document's font, then one of its second choices;
// a page and the program's windows ask for one family at a time.
QByteArray latinRules() {
    QByteArray rules;
    for (const LatinChoice& second : LatinChoices) {
        const QByteArray asSecond = test("family", "not_first", "eq", string(second.name));
        for (const LatinChoice& standard : LatinChoices)
            rules += match(test("family", "first", "eq", string(standard.name)) + asSecond +
                           families("prepend_first", {standard.trueType}));
        // Asked by the name of a large CJK font (English the first language asked for), the
        // configuration would hand the viewer that font itself, a collection 20 to 30 MB read
        // whole, dozens of times: the second choice's TrueType face instead. Only English: the
        // user's language, which fontconfig adds, would bring the CJK font back as the one that
        // covers it.
        for (const char* collection : CollectionFamilies)
            rules += match(test("lang", "first", "contains", string("en")) +
                           test("family", "first", "contains", string(collection)) + asSecond +
                           families("assign_replace", {second.trueType, second.name}) +
                           "    <edit name=\"lang\" mode=\"assign_replace\">" + string("en") +
                           "</edit>\n");
    }
    return rules;
}

// The viewer asks for a CJK font with its name and the language of its character collection,
// says that it wants a scalable font, and names a slant only for an italic one; a page's requests
// and the program's windows' always name a slant, or no scalable font.
QByteArray cjkRules() {
    QByteArray rules;
    for (const CjkFaces& language : cjkFaces()) {
        const QByteArray viewers = test("lang", "first", "contains", string(language.lang)) +
                                   test("scalable", "any", "eq", "<bool>true</bool>") +
                                   // Holds for a request that names no slant: all of none.
                                   test("slant", "all", "eq", "<int>-1</int>") +
                                   test("family", "first", "not_eq", string(""));
        // A Song, Ming, Mincho or Myeongjo name, or any other: the serif faces. This rule comes
        // before the sans-serif ones, which test the document's name as the first family.
        QByteArray serifName;
        for (const char* part : language.sansNames)
            serifName += test("family", "first", "not_contains", string(part));
        rules += match(viewers + serifName + families("prepend_first", language.serif));
        std::vector<const char*> sansFirst = language.sans;
        sansFirst.insert(sansFirst.end(), language.serif.begin(), language.serif.end());
        for (const char* part : language.sansNames)
            rules += match(viewers + test("family", "first", "contains", string(part)) +
                           families("prepend_first", sansFirst));
    }
    return rules;
}

} // namespace

QByteArray configuration(const QString& machineConfiguration) {
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<!-- Written by Tolvane at each start. -->\n"
                             "<fontconfig>\n") +
           latinRules() + cjkRules() + QByteArrayLiteral("  <include ignore_missing=\"no\">") +
           machineConfiguration.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("</include>\n</fontconfig>\n");
}

} // namespace tolvane::PdfFontRules
