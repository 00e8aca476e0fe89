#include "core/CommandLine.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(CommandLine, OptionsKeysAndRefusals) {
    using Action = CommandLine::Action;
    const struct {
        QStringList arguments;
        Action action;
        const char* openKey;
        bool background;
        const char* errorNames; // a part of the message that names what was wrong
    } cases[] = {
        {{}, Action::Start, "", false, nullptr},
        // Each key in any case, opening the catalogue's own spelling.
        {{"--open", "W4"}, Action::Start, "W4", false, nullptr},
        {{"--open", "w4"}, Action::Start, "W4", false, nullptr},
        {{"--open", "lB"}, Action::Start, "LB", false, nullptr},
        {{"--open=TMFK"}, Action::Start, "tmfk", false, nullptr},
        {{"--open", "Tmfks"}, Action::Start, "tmfks", false, nullptr},
        {{"--background"}, Action::Start, "", true, nullptr},
        // The toolkit's own options are left to it, with their values.
        {{"-platform", "offscreen", "--open", "lb", "-style=fusion", "-reverse"},
         Action::Start,
         "LB",
         false,
         nullptr},
        {{"--session", "1234", "--background"}, Action::Start, "", true, nullptr},
        {{"--help"}, Action::ShowHelp, "", false, nullptr},
        {{"--diagnose"}, Action::Diagnose, "", false, nullptr},
        {{"--verbose", "--diagnose", "-platform", "offscreen"},
         Action::Diagnose,
         "",
         false,
         nullptr},
        {{"--verbose", "--open", "W4"}, Action::Start, "W4", false, nullptr},
        {{"--diagnose", "--open", "W4"}, Action::Refuse, "", false, "--diagnose"},
        {{"--background", "--diagnose"}, Action::Refuse, "", false, "--background"},
        {{"--diagnose=1"}, Action::Refuse, "", false, "“--diagnose=1”"},
        {{"-h", "--bogus"}, Action::ShowHelp, "", false, nullptr},
        // Whole keys only, and none that the catalogue does not have.
        {{"--open", "tmf"}, Action::Refuse, "", false, "“tmf”"},
        {{"--open", "W4 "}, Action::Refuse, "", false, "“W4 ”"},
        {{"--open", "更多管理软件>>>"}, Action::Refuse, "", false, "“更多管理软件>>>”"},
        {{"--open="}, Action::Refuse, "", false, "“”"},
        {{"--open"}, Action::Refuse, "", false, "--open"},
        {{"--open", "W4", "--open", "LB"}, Action::Refuse, "", false, "--open"},
        {{"--open", "W4", "--background"}, Action::Refuse, "", false, "--background"},
        {{"--bogus"}, Action::Refuse, "", false, "“--bogus”"},
        {{"-x", "--help"}, Action::Refuse, "", false, "“-x”"},
        {{"--Open", "W4"}, Action::Refuse, "", false, "“--Open”"},
        {{"W4"}, Action::Refuse, "", false, "“W4”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.openKey, QString::fromUtf8(c.openKey));
        EXPECT_EQ(line.background, c.background);
        if (c.errorNames) {
            EXPECT_TRUE(line.error.contains(QString::fromUtf8(c.errorNames)))
                << line.error.toStdString();
            EXPECT_TRUE(line.error.contains(QStringLiteral("tolvane --help")));
        } else {
            EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
        }
    }
    EXPECT_EQ(CommandLine::RefusedStatus, 2);
}

TEST(CommandLine, RestoreAfterAnUpgrade) {
    const struct {
        QStringList arguments;
        bool refused;
        QStringList shownKeys;
    } cases[] = {
        {{"--restore"}, false, {}},
        {{"--restore="}, false, {}},
        {{"--restore=w4,LB,W4,,tmfks"}, false, {"W4", "LB", "tmfks"}},
        {{"--verbose", "--restore=lb"}, false, {"LB"}},
        {{"--restore=W4,tmf"}, true, {}},
        {{"--restore", "W4"}, true, {}},
        {{"--restore", "--open", "W4"}, true, {}},
        {{"--background", "--restore=W4"}, true, {}},
        {{"--restore", "--diagnose"}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.action == CommandLine::Action::Refuse, c.refused)
            << line.error.toStdString();
        if (!c.refused) {
            EXPECT_TRUE(line.restore);
            EXPECT_EQ(line.shownKeys, c.shownKeys);
        }
    }
}

TEST(CommandLine, HelpNamesTheOptionsAndEverySystem) {
    const QString help = CommandLine::helpText();
    for (const char* part :
         {"用法：tolvane", "--open 系统", "--background", "--restore", "--diagnose", "--verbose",
          "--help", "W4", "商务通", "LB", "办公自动化", "tmfk ", "财务管理（专业版）", "tmfks",
          "财务管理（个体版）"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(part))) << part;
}
