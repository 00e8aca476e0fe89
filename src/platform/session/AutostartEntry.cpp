#include "platform/session/AutostartEntry.h"

#include <QList>

#include <algorithm>

namespace tolvane::AutostartEntry {

QString execArgument(const QString& argument) {
    // The characters that the desktop entry format lets stand only inside double quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    if (argument.isEmpty() || std::any_of(argument.cbegin(), argument.cend(),
                                          [](QChar c) { return reserved.contains(c); })) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // A per cent sign starts a field code; then the escapes of every string value.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString value;
    for (const QChar c : std::as_const(quoted)) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QByteArray text(const QString& program, const QString& option) {
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tolvane\n"
                                         "Name[zh_CN]=Kelvra软件Tolvane\n"
                                         "Comment=Starts Tolvane in the background at login\n"
                                         "Comment[zh_CN]=登录系统时在后台启动Tolvane\n"
                                         "Exec=%1 %2\n"
                                         "Icon=tolvane\n"
                                         "Terminal=false\n")
                              .arg(execArgument(program), execArgument(option));
    return entry.toUtf8();
}

bool startsProgram(const QByteArray& content) {
    bool inEntry = false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

} // namespace tolvane::AutostartEntry
