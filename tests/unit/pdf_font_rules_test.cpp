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

QString machineConfiguration() {
    FcChar8* found = FcConfigFilename(nullptr);
    const QString path = QString::fromLocal8Bit(reinterpret_cast<const char*>(found));
    FcStrFree(found);
    return path;
}

Config loaded(const QByteArray& text) {
    Config config(FcConfigCreate());
    if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(text.constData()),
                                        FcTrue) ||
        !FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}

// The font file a lookup leads to, asked as the engine asks: families in order, all strong, and
// the language of the text when it names one (fontconfig adds the user's otherwise).
std::string fileFor(FcConfig* config, const std::vector<const char*>& families, const char* lang) {
    FcPattern* pattern = FcPatternCreate();
    for (const char* family : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

bool isCollection(const std::string& file) { return file.size() > 4 && file.substr(file.size() - 4) == ".ttc"; }

} // namespace

// On a machine with the CJK collections (the test machine has Noto CJK and AR PL UMing): the
// viewer's Latin request by a collection's name gets a Latin font; every other request, the
// viewer's Chinese ones and a page's, the same file as without the rules.
TEST(PdfFontRules, OnlyTheViewersLatinRequestsByACollectionsNameChange) {
    Config machine(FcInitLoadConfigAndFonts());
    Config withRules = loaded(PdfFontRules::configuration(machineConfiguration()));
    ASSERT_TRUE(machine && withRules) << "the configuration does not load";
    ASSERT_TRUE(isCollection(fileFor(machine.get(), {"Noto Sans CJK SC", "Times New Roman"}, "en")))
        << "this machine lacks the Noto CJK collection the test needs";

    const struct {
        const char* name;
        std::vector<const char*> families;
        const char* lang;
        bool changes;
    } cases[] = {
        {"the viewer, Latin, a Noto collection, serif", {"Noto Sans CJK SC", "Times New Roman"}, "en", true},
        {"the viewer, Latin, a Noto collection, sans", {"Noto Serif CJK JP", "Arial"}, "en", true},
        {"the viewer, Latin, a Noto collection, fixed pitch", {"Noto Sans Mono CJK SC", "Courier New"}, "en", true},
        {"the viewer, Latin, AR PL", {"AR PL UMing CN", "Times New Roman"}, "en", true},
        {"the viewer, Chinese text", {"Noto Sans CJK SC", "Times New Roman"}, "zh-cn", false},
        {"the viewer, Japanese text", {"Noto Sans CJK JP", "Arial"}, "ja", false},
        {"the viewer, a Latin font", {"Helvetica", "Arial"}, "en", false},
        {"a page names the collection", {"Noto Sans CJK SC"}, nullptr, false},
        {"a page's fallback for Chinese", {"sans-serif"}, "zh-cn", false},
        {"a page names a Windows font", {"SimSun"}, nullptr, false},
        {"a page in Latin", {"Times New Roman"}, "en", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = fileFor(machine.get(), c.families, c.lang);
        const std::string after = fileFor(withRules.get(), c.families, c.lang);
        if (c.changes) {
            EXPECT_TRUE(isCollection(before)) << before;
            EXPECT_FALSE(isCollection(after)) << after;
            EXPECT_FALSE(after.empty());
        } else {
            EXPECT_EQ(after, before);
        }
    }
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
