#include "platform/session/Autostart.h"
#include "platform/session/AutostartEntry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What desktop-file-validate says about `content`; empty when it accepts it.
QString validationOf(const QByteArray& content, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("example.kelvra.Tolvane.desktop"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + path;
    file.write(content);
    file.close();
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(10000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString said = QString::fromUtf8(validate.readAll()).trimmed();
    return validate.exitCode() == 0 && said.isEmpty()
               ? QString()
               : said + QStringLiteral(" (exit ") + QString::number(validate.exitCode()) +
                     QLatin1Char(')');
}

} // namespace

TEST(AutostartEntry, AnyProgramPathRunsFromAValidEntry) {
    const bool canValidate =
        !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    QTemporaryDir dir;
    const struct {
        QString program;
        const char* exec; // the Exec line, as the desktop entry format wants it
    } cases[] = {
        {QStringLiteral("tolvane"), "Exec=tolvane --background"},
        {QStringLiteral("/opt/tolvane/tolvane"), "Exec=/opt/tolvane/tolvane --background"},
        {QStringLiteral("/home/王 芳/Tolvane/tolvane"),
         "Exec=\"/home/王 芳/Tolvane/tolvane\" --background"},
        {QStringLiteral("/tmp/it's/tolvane"), "Exec=\"/tmp/it's/tolvane\" --background"},
        {QStringLiteral("/tmp/100%/tolvane"), "Exec=/tmp/100%%/tolvane --background"},
        {QStringLiteral("/tmp/a\"b$c`d\\e/tolvane"),
         "Exec=\"/tmp/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/tolvane\" --background"},
        {QStringLiteral("/tmp/(x)&;|<>~*?#/tolvane"),
         "Exec=\"/tmp/(x)&;|<>~*?#/tolvane\" --background"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        const QByteArray entry = AutostartEntry::text(c.program, QStringLiteral("--background"));
        EXPECT_TRUE(entry.split('\n').contains(QByteArray(c.exec))) << entry.toStdString();
        EXPECT_TRUE(AutostartEntry::startsProgram(entry));
        if (canValidate) {
            EXPECT_EQ(validationOf(entry, dir), QString());
        }
    }
    if (!canValidate)
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
}

TEST(Autostart, TheUsersAutostartFolderHoldsTheEntry) {
    QTemporaryDir config;
    const ScopedVariable xdg("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString path =
        config.filePath(QStringLiteral("autostart/example.kelvra.Tolvane.desktop"));
    const auto autostart = Autostart::forThisProgram();
    EXPECT_FALSE(autostart->isEnabled());

    ASSERT_EQ(autostart->setEnabled(true), QString());
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(readBytes(path).contains(
        "\nExec=" + AutostartEntry::execArgument(program).toUtf8() + " --background\n"));
    EXPECT_TRUE(autostart->isEnabled());
    ASSERT_EQ(autostart->setEnabled(true), QString()); // again: the same entry
    EXPECT_TRUE(autostart->isEnabled());

    // The desktop's own switches turn an entry off; only in the entry's own group.
    const QByteArray written = readBytes(path);
    const struct {
        QByteArray added;
        bool starts;
    } switches[] = {
        {"Hidden=true\n", false},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.added.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written + s.added);
        file.close();
        EXPECT_EQ(autostart->isEnabled(), s.starts);
    }

    ASSERT_EQ(autostart->setEnabled(false), QString());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(autostart->isEnabled());
    EXPECT_EQ(autostart->setEnabled(false), QString()); // nothing there: nothing to do

    // An installed program is started by its command on the PATH.
    QTemporaryDir bin;
    const QString name = QFileInfo(program).fileName();
    ASSERT_TRUE(QFile::link(program, bin.filePath(name)));
    {
        const ScopedVariable path_("PATH", bin.path().toLocal8Bit());
        ASSERT_EQ(autostart->setEnabled(true), QString());
    }
    EXPECT_TRUE(readBytes(path).contains("\nExec=" + name.toUtf8() + " --background\n"));

    // A folder that cannot be made: the message names the file, and nothing is on.
    QTemporaryDir blocked;
    QFile occupied(blocked.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    const ScopedVariable elsewhere("XDG_CONFIG_HOME", blocked.path().toLocal8Bit());
    const QString error = autostart->setEnabled(true);
    EXPECT_TRUE(error.contains(QStringLiteral("example.kelvra.Tolvane.desktop")))
        << error.toStdString();
    EXPECT_FALSE(autostart->isEnabled());
}
