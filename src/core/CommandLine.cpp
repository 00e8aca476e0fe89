#include "core/CommandLine.h"

#include "core/SystemCatalogue.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

namespace tolvane {
namespace {

// The options that the toolkit reads from the command line itself, with one dash or two.
struct ToolkitOption {
    const char* name;
    bool takesValue;
};

constexpr ToolkitOption ToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// The toolkit option that `argument` names ("-style", "--style=fusion"), or none.
const ToolkitOption* toolkitOption(const QString& argument) {
    QStringView name(argument);
    if (name.startsWith(QLatin1String("--")))
        name = name.mid(2);
    else if (name.startsWith(QLatin1Char('-')))
        name = name.mid(1);
    else
        return nullptr;
    name = name.left(name.indexOf(QLatin1Char('=')));
    const auto found = std::find_if(
        std::begin(ToolkitOptions), std::end(ToolkitOptions),
        [name](const ToolkitOption& option) { return name == QLatin1String(option.name); });
    return found != std::end(ToolkitOptions) ? found : nullptr;
}

QString keyList() {
    return SystemCatalogue::keys().join(QStringLiteral("、"));
}

CommandLine refuse(const QString& why) {
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.error = QStringLiteral("tolvane：") + why +
                    QStringLiteral("\n使用“tolvane --help”查看可用的选项和系统。");
    return refused;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine wanted;
    bool openGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            wanted.action = Action::ShowHelp;
            return wanted;
        }
        if (argument == QLatin1String(DiagnoseOption)) {
            wanted.action = Action::Diagnose;
            continue;
        }
        if (argument == QLatin1String("--verbose")) {
            wanted.verbose = true;
            continue;
        }
        if (argument == QLatin1String("--background")) {
            wanted.background = true;
            continue;
        }
        if (argument == QLatin1String("--restore") ||
            argument.startsWith(QLatin1String("--restore="))) {
            wanted.restore = true;
            const QString named = argument.mid(10);
            for (const QString& part : named.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString key = SystemCatalogue::keyIgnoringCase(part);
                if (key.isEmpty())
                    return refuse(QStringLiteral("没有名为“%1”的系统。可以打开的系统：%2。")
                                      .arg(part, keyList()));
                if (!wanted.shownKeys.contains(key))
                    wanted.shownKeys.append(key);
            }
            continue;
        }
        if (argument == QLatin1String("--open") || argument.startsWith(QLatin1String("--open="))) {
            if (openGiven)
                return refuse(QStringLiteral("只能用 --open 打开一个系统。"));
            openGiven = true;
            QString named;
            if (argument == QLatin1String("--open")) {
                if (i + 1 == arguments.size())
                    return refuse(
                        QStringLiteral("选项 --open 后面要写系统的名称（%1）。").arg(keyList()));
                named = arguments.at(++i);
            } else {
                named = argument.mid(7);
            }
            wanted.openKey = SystemCatalogue::keyIgnoringCase(named);
            if (wanted.openKey.isEmpty())
                return refuse(QStringLiteral("没有名为“%1”的系统。可以打开的系统：%2。")
                                  .arg(named, keyList()));
            continue;
        }
        if (const ToolkitOption* option = toolkitOption(argument)) {
            if (option->takesValue && !argument.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')))
            return refuse(QStringLiteral("未知的选项“%1”。").arg(argument));
        return refuse(QStringLiteral("多余的参数“%1”。").arg(argument));
    }
    if (openGiven && wanted.background)
        return refuse(QStringLiteral("--open 和 --background 不能同时使用。"));
    if (wanted.restore && (openGiven || wanted.background || wanted.action == Action::Diagnose))
        return refuse(QStringLiteral("--restore 不能和 %1 同时使用。")
                          .arg(openGiven           ? QStringLiteral("--open")
                               : wanted.background ? QStringLiteral("--background")
                                                   : QStringLiteral("--diagnose")));
    if (wanted.action == Action::Diagnose && (openGiven || wanted.background))
        return refuse(
            QStringLiteral("--diagnose 不能和 %1 同时使用。")
                .arg(openGiven ? QStringLiteral("--open") : QStringLiteral("--background")));
    return wanted;
}

QString CommandLine::helpText() {
    QString text = QStringLiteral(
        "用法：tolvane [选项]\n"
        "\n"
        "Kelvra软件Tolvane：在一个启动窗口中打开Kelvra的各个管理系统。\n"
        "\n"
        "选项：\n"
        "  --open 系统     打开该系统的客户端窗口，启动窗口在它后面。程序已经在运行时，\n"
        "                  由正在运行的程序打开该系统的窗口，或把已打开的窗口恢复到最前面。\n"
        "  --background    在后台启动：启动窗口最小化，上次退出时在通知区域中的系统\n"
        "                  重新在通知区域中打开（登录系统时启动即用此选项）。\n"
        "  --restore=系统,…\n"
        "                  重新启动（例如更新之后）：打开这些系统的窗口，上次退出时在通知\n"
        "                  区域中的系统重新在通知区域中打开。\n"
        "  --diagnose      把诊断信息（版本、各系统的地址和状态、代理、日志的最后部分）\n"
        "                  输出到标准输出，不打开窗口。程序正在运行时由它回答，包括它的窗口。\n"
        "  --verbose       在日志中记录更多细节，并同时输出到标准错误。\n"
        "  -h, --help      显示本帮助。\n"
        "\n"
        "系统（大小写均可）：\n");
    for (const CatalogueEntry& entry : SystemCatalogue::entries())
        text += QStringLiteral("  %1%2\n").arg(entry.key, -8).arg(entry.name);
    return text;
}

} // namespace tolvane
