#include "browser/PdfFontRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tolvane;

namespace {

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigRelease>;

struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;

QString machineConfiguration() {
    FcChar8* found = FcConfigFilename(nullptr);
    const QString path = QString::fromLocal8Bit(reinterpret_cast<const char*>(found));
    FcStrFree(found);
    return path;
}

Config loaded(const QByteArray& text) {
    Config config(FcConfigCreate());
    if (!FcConfigParseAndLoadFromMemory(
            config.get(), reinterpret_cast<const FcChar8*>(text.constData()), FcTrue) ||
        !FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}

std::string text(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch
               ? reinterpret_cast<const char*>(value)
               : std::string();
}

void addLang(FcPattern* pattern, const char* lang) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
}

Pattern request(const std::vector<const char*>& families) {
    Pattern pattern(FcPatternCreate());
    for (const char* family : families)
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    return pattern;
}

// The fonts fontconfig answers `pattern` with, best first; `accepts` picks the one taken.
template <typename Accepts> Pattern sorted(FcConfig* config, FcPattern* pattern, Accepts accepts) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    Pattern taken;
    for (int i = 0; fonts && i < fonts->nfont && !taken; ++i) {
        FcBool scalable = FcFalse;
        if (FcPatternGetBool(fonts->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
            scalable && accepts(text(fonts->fonts[i], FC_FILE))) {
            FcPatternReference(fonts->fonts[i]);
            taken.reset(fonts->fonts[i]);
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    return taken;
}

struct Face {
    std::string family;
    std::string style;
};

// What the engine's viewer draws with, asked as it asks: the document's font name (then a second
// choice for Latin text), bold and italic only when so, the language of the text and a scalable
// font. It takes the first TrueType file of the answer and opens its first face.
Face viewerDraws(FcConfig* config, const std::vector<const char*>& families, const char* lang,
                 bool bold, bool italic) {
    Pattern pattern = request(families);
    if (bold)
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
    if (italic)
        FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ITALIC);
    addLang(pattern.get(), lang);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    const Pattern font = sorted(config, pattern.get(), [](const std::string& file) {
        for (const char* extension : {".ttf", ".otc", ".TTF", ".ttc"})
            if (file.size() > 4 && file.compare(file.size() - 4, 4, extension) == 0)
                return true;
        return false;
    });
    if (!font)
        return {};
    int faces = 0;
    Pattern first(FcFreeTypeQuery(
        reinterpret_cast<const FcChar8*>(text(font.get(), FC_FILE).c_str()), 0, nullptr, &faces));
    return first ? Face{text(first.get(), FC_FAMILY), text(first.get(), FC_STYLE)} : Face{};
}

// The file and face a request leads to.
std::string answer(FcConfig* config, Pattern pattern) {
    const Pattern font = sorted(config, pattern.get(), [](const std::string&) { return true; });
    int index = -1;
    if (font)
        FcPatternGetInteger(font.get(), FC_INDEX, 0, &index);
    return font ? text(font.get(), FC_FILE) + " #" + std::to_string(index) : std::string();
}

bool installed(FcConfig* config, const char* family) {
    Pattern pattern = request({family});
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
    FcFontSet* fonts = FcFontList(config, pattern.get(), objects.get());
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    return found;
}

} // namespace

// On a machine with the package's fonts (scripts/setup.sh installs them): for each font a PDF
// names but does not embed, the face the viewer opens, with the language of the text as the
// viewer gives it (from the character collection of a CID font).
TEST(PdfFontRules, TheViewerOpensTheFacesTheDocumentsWerePrintedWith) {
    Config withRules = loaded(PdfFontRules::configuration(machineConfiguration()));
    ASSERT_TRUE(withRules) << "the configuration does not load";
    for (const char* family :
         {"Liberation Sans", "Liberation Serif", "Liberation Mono", "AR PL UMing CN",
          "Droid Sans Fallback", "cwTeXMing", "Noto Serif CJK JP", "Noto Sans CJK JP"})
        ASSERT_TRUE(installed(withRules.get(), family)) << family << " is not installed";

    const struct {
        const char* document; // the font as the document names it
        std::vector<const char*> families;
        const char* lang;
        bool bold, italic;
        Face face;
    } cases[] = {
        // The standard fonts, which the viewer asks for by Windows' names, with their widths.
        {"Helvetica",
         {"Arial", "Times New Roman"},
         "en",
         false,
         false,
         {"Liberation Sans", "Regular"}},
        {"Helvetica-BoldOblique",
         {"Arial", "Times New Roman"},
         "en",
         true,
         true,
         {"Liberation Sans", "Bold Italic"}},
        {"Helvetica in Russian",
         {"Arial", "Times New Roman"},
         "ru",
         false,
         false,
         {"Liberation Sans", "Regular"}},
        {"Times-Roman",
         {"Times New Roman", "Times New Roman"},
         "en",
         false,
         false,
         {"Liberation Serif", "Regular"}},
        {"Times-Italic",
         {"Times New Roman", "Times New Roman"},
         "en",
         false,
         true,
         {"Liberation Serif", "Italic"}},
        {"Courier",
         {"Courier New", "Times New Roman"},
         "en",
         false,
         false,
         {"Liberation Mono", "Regular"}},
        {"Courier-Bold",
         {"Courier New", "Times New Roman"},
         "en",
         true,
         false,
         {"Liberation Mono", "Bold"}},
        // Latin text asked by a CJK collection's name: the second choice, not the collection.
        {"Latin by the Noto collection's name",
         {"Noto Sans CJK SC", "Times New Roman"},
         "en",
         false,
         false,
         {"Liberation Serif", "Regular"}},
        {"Latin by AR PL's name",
         {"AR PL UMing CN", "Arial"},
         "en",
         false,
         false,
         {"Liberation Sans", "Regular"}},
        {"Latin by Droid Sans Fallback's name",
         {"Droid Sans Fallback", "Times New Roman"},
         "en",
         false,
         false,
         {"Liberation Serif", "Regular"}},
        {"Latin, fixed pitch, by a collection's name",
         {"Noto Sans Mono CJK SC", "Courier New"},
         "en",
         false,
         false,
         {"Liberation Mono", "Regular"}},
        // Adobe-GB1: Simplified Chinese forms, Song for Song, Fangsong and Kai names, Hei for Hei.
        {"STSong-Light", {"STSong-Light"}, "zh-cn", false, false, {"AR PL UMing CN", {}}},
        {"AdobeSongStd-Light",
         {"AdobeSongStd-Light"},
         "zh-cn",
         false,
         false,
         {"AR PL UMing CN", {}}},
        {"SimSun", {"SimSun"}, "zh-cn", false, false, {"AR PL UMing CN", {}}},
        {"宋体", {"宋体"}, "zh-cn", false, false, {"AR PL UMing CN", {}}},
        {"仿宋", {"仿宋"}, "zh-cn", false, false, {"AR PL UMing CN", {}}},
        {"楷体", {"楷体"}, "zh-cn", false, false, {"AR PL UMing CN", {}}},
        {"a name the rules do not know",
         {"FZSSK--GBK1-0"},
         "zh-cn",
         false,
         false,
         {"AR PL UMing CN", {}}},
        {"STHeiti", {"STHeiti"}, "zh-cn", false, false, {"Droid Sans Fallback", {}}},
        {"SimHei, bold", {"SimHei"}, "zh-cn", true, false, {"Droid Sans Fallback", {}}},
        {"黑体", {"黑体"}, "zh-cn", false, false, {"Droid Sans Fallback", {}}},
        {"Microsoft YaHei",
         {"Microsoft YaHei"},
         "zh-cn",
         false,
         false,
         {"Droid Sans Fallback", {}}},
        // Adobe-CNS1: Traditional forms.
        {"MSung-Light", {"MSung-Light"}, "zh-tw", false, false, {"cwTeXMing", {}}},
        {"MHei-Medium", {"MHei-Medium"}, "zh-tw", false, false, {"cwTeXMing", {}}},
        {"MingLiU", {"MingLiU"}, "zh-tw", false, false, {"cwTeXMing", {}}},
        {"細明體", {"細明體"}, "zh-tw", false, false, {"cwTeXMing", {}}},
        // Adobe-Japan1 and Adobe-Korea1: Mincho and Myeongjo names serif, Gothic names sans-serif.
        {"HeiseiMin-W3", {"HeiseiMin-W3"}, "ja", false, false, {"Noto Serif CJK JP", {}}},
        {"KozMinPro-Regular", {"KozMinPro-Regular"}, "ja", false, false, {"Noto Serif CJK JP", {}}},
        {"HeiseiKakuGo-W5", {"HeiseiKakuGo-W5"}, "ja", false, false, {"Noto Sans CJK JP", {}}},
        {"MS Gothic", {"MS Gothic"}, "ja", false, false, {"Noto Sans CJK JP", {}}},
        {"HYSMyeongJo-Medium",
         {"HYSMyeongJo-Medium"},
         "ko",
         false,
         false,
         {"Noto Serif CJK JP", {}}},
        {"Batang", {"Batang"}, "ko", false, false, {"Noto Serif CJK JP", {}}},
        {"HYGoThic-Medium", {"HYGoThic-Medium"}, "ko", false, false, {"Noto Sans CJK JP", {}}},
        {"돋움", {"돋움"}, "ko", false, false, {"Noto Sans CJK JP", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const Face face = viewerDraws(withRules.get(), c.families, c.lang, c.bold, c.italic);
        EXPECT_EQ(face.family, c.face.family);
        if (!c.face.style.empty()) {
            EXPECT_EQ(face.style, c.face.style);
        }
    }
}

// Every request but the viewer's is answered as without the rules: a page's (a family with
// weight, slant and a scalable font, the user's language added by fontconfig, here as a Chinese
// user's), a page's fallback for a character's language, the program's windows' (a family and a
// slant; a family alone, to resolve an alias), and the viewer's italic CJK text.
TEST(PdfFontRules, EveryOtherRequestIsAnsweredAsBefore) {
    Config machine(FcInitLoadConfigAndFonts());
    Config withRules = loaded(PdfFontRules::configuration(machineConfiguration()));
    ASSERT_TRUE(machine && withRules) << "the configuration does not load";

    const auto page = [](const char* family, const char* userLang) {
        Pattern pattern = request({family});
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        if (userLang) {
            FcValue lang{};
            lang.type = FcTypeString;
            lang.u.s = reinterpret_cast<const FcChar8*>(userLang);
            FcPatternAddWeak(pattern.get(), FC_LANG, lang, FcTrue);
        }
        return pattern;
    };
    for (const char* family :
         {"SimSun", "宋体", "SimHei", "黑体", "MingLiU", "STSong-Light", "Microsoft YaHei", "Arial",
          "Times New Roman", "Courier New", "Noto Sans CJK SC", "sans-serif", "serif"}) {
        SCOPED_TRACE(family);
        for (const char* userLang : {static_cast<const char*>(nullptr), "zh-cn", "zh-tw", "ja"}) {
            EXPECT_EQ(answer(withRules.get(), page(family, userLang)),
                      answer(machine.get(), page(family, userLang)))
                << (userLang ? userLang : "no language");
        }

        Pattern window = request({family});
        FcPatternAddInteger(window.get(), FC_SLANT, FC_SLANT_ROMAN);
        addLang(window.get(), "zh-cn");
        Pattern windowAgain(FcPatternDuplicate(window.get()));
        EXPECT_EQ(answer(withRules.get(), std::move(window)),
                  answer(machine.get(), std::move(windowAgain)));
        EXPECT_EQ(answer(withRules.get(), request({family})),
                  answer(machine.get(), request({family})));
    }

    const auto fallback = [] {
        Pattern pattern(FcPatternCreate());
        addLang(pattern.get(), "zh-cn");
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        return pattern;
    };
    EXPECT_EQ(answer(withRules.get(), fallback()), answer(machine.get(), fallback()));

    const auto italic = [] {
        Pattern pattern = request({"STSong-Light"});
        FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ITALIC);
        addLang(pattern.get(), "zh-cn");
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        return pattern;
    };
    EXPECT_EQ(answer(withRules.get(), italic()), answer(machine.get(), italic()));
}

TEST(PdfFontRules, InstalledOnceAndNotOverAnUnwritableFolder) {
    const QByteArray given = qgetenv("FONTCONFIG_FILE");
    const bool wasSet = qEnvironmentVariableIsSet("FONTCONFIG_FILE");
    qunsetenv("FONTCONFIG_FILE");
    const QString machine = machineConfiguration();
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("state/pdf-fonts.conf"));

    PdfFontRules::install(QDir(folder.path()).filePath(QStringLiteral("state")));
    EXPECT_EQ(qEnvironmentVariable("FONTCONFIG_FILE"), file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), PdfFontRules::configuration(machine));
    EXPECT_TRUE(loaded(PdfFontRules::configuration(machine)));

    // A copy started by this one: the file it inherits is not made to include itself.
    PdfFontRules::install(QDir(folder.path()).filePath(QStringLiteral("state")));
    written.seek(0);
    EXPECT_EQ(written.readAll(), PdfFontRules::configuration(machine));

    // Nowhere to write: the machine's configuration stays.
    qunsetenv("FONTCONFIG_FILE");
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PdfFontRules::install(QDir(folder.path()).filePath(QStringLiteral("blocked/state")));
    EXPECT_FALSE(qEnvironmentVariableIsSet("FONTCONFIG_FILE"));

    if (wasSet)
        qputenv("FONTCONFIG_FILE", given);
}
