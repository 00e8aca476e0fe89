#include "platform/desktop/ActivationToken.h"
#include "platform/session/CopyRequests.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using Request = ComeBackTokens::Request;

// One thing the desktop does: hand over a token, or ask for a window with a request.
struct Step {
    enum class Kind { Panel, Notification, Closed, Ask } kind;
    QString token;     // handed over (Panel, Notification)
    quint32 id = 0;    // the notification's
    Request request{}; // asked (Ask)
    ActivationToken fromLaterCopy;
    ActivationToken expected; // what the request gets (Ask)
};

Step panel(const char* token) {
    return {Step::Kind::Panel, QString::fromLatin1(token), 0, {}, {}, {}};
}
Step notification(quint32 id, const char* token) {
    return {Step::Kind::Notification, QString::fromLatin1(token), id, {}, {}, {}};
}
Step closed(quint32 id) {
    return {Step::Kind::Closed, {}, id, {}, {}, {}};
}
Step ask(Request request, ActivationToken expected, quint32 id = 0,
         ActivationToken fromLaterCopy = {}) {
    return {Step::Kind::Ask, {}, id, request, std::move(fromLaterCopy), std::move(expected)};
}
ActivationToken wayland(const char* token) {
    return ActivationToken::wayland(QString::fromLatin1(token));
}

} // namespace

TEST(ComeBackTokens, EachRequestGetsTheTokenHandedOverForIt) {
    const ActivationToken x11 = ActivationToken::x11(QStringLiteral("host-42-launch_TIME9"));
    const struct {
        const char* name;
        QList<Step> steps;
    } cases[] = {
        {"the panel's token goes with its click, once",
         {panel("p-1"), ask(Request::PanelClick, wayland("p-1")), ask(Request::PanelClick, {})}},
        {"the panel's last token counts",
         {panel("p-1"), panel("p-2"), ask(Request::PanelClick, wayland("p-2"))}},
        {"a click without a token from the panel", {ask(Request::PanelClick, {})}},
        {"the panel's token is not a notification's or a later copy's",
         {panel("p-1"), ask(Request::NotificationClick, {}, 7), ask(Request::LaterCopy, {}),
          ask(Request::Other, {}), ask(Request::PanelClick, wayland("p-1"))}},
        {"a notification's token goes with the click on it, once",
         {notification(7, "n-7"), ask(Request::NotificationClick, wayland("n-7"), 7),
          ask(Request::NotificationClick, {}, 7)}},
        {"another notification's token is not this one's",
         {notification(7, "n-7"), ask(Request::NotificationClick, {}, 8),
          ask(Request::PanelClick, {}), ask(Request::NotificationClick, wayland("n-7"), 7)}},
        {"a notification that went takes its token with it",
         {notification(7, "n-7"), closed(7), ask(Request::NotificationClick, {}, 7)}},
        {"a later copy's token goes with its request",
         {panel("p-1"), ask(Request::LaterCopy, wayland("c-1"), 0, wayland("c-1")),
          ask(Request::LaterCopy, x11, 0, x11), ask(Request::LaterCopy, {}, 0, {})}},
        {"a token a desktop cannot have handed out is none",
         {panel("with space"), ask(Request::PanelClick, {}), notification(3, ""),
          ask(Request::NotificationClick, {}, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComeBackTokens tokens;
        int asked = 0;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Kind::Panel:
                tokens.providedByPanel(step.token);
                break;
            case Step::Kind::Notification:
                tokens.providedForNotification(step.id, step.token);
                break;
            case Step::Kind::Closed:
                tokens.notificationClosed(step.id);
                break;
            case Step::Kind::Ask:
                ++asked;
                SCOPED_TRACE(asked);
                EXPECT_EQ(tokens.take(step.request, step.id, step.fromLaterCopy), step.expected)
                    << "got a token for request " << asked;
                break;
            }
        }
    }
}

TEST(ActivationToken, ALaterCopyTakesTheTokenItWasStartedWith) {
    const QString tooLong(ActivationToken::LongestValue + 1, QLatin1Char('a'));
    const struct {
        const char* name;
        QMap<QString, QString> environment;
        ActivationToken expected;
    } cases[] = {
        {"Wayland", {{"XDG_ACTIVATION_TOKEN", "0a1b2c"}}, wayland("0a1b2c")},
        {"X11",
         {{"DESKTOP_STARTUP_ID", "host-42-launch_TIME9"}},
         ActivationToken::x11(QStringLiteral("host-42-launch_TIME9"))},
        {"both: Wayland's",
         {{"XDG_ACTIVATION_TOKEN", "w"}, {"DESKTOP_STARTUP_ID", "x"}},
         wayland("w")},
        {"a Wayland token that cannot be one: the startup id",
         {{"XDG_ACTIVATION_TOKEN", "a\nb"}, {"DESKTOP_STARTUP_ID", "x"}},
         ActivationToken::x11(QStringLiteral("x"))},
        {"too long", {{"XDG_ACTIVATION_TOKEN", tooLong}}, {}},
        {"not ASCII", {{"XDG_ACTIVATION_TOKEN", QStringLiteral("令牌")}}, {}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivationToken::ofEnvironment([&c](const char* name) {
                      return c.environment.value(QString::fromLatin1(name));
                  }),
                  c.expected);
    }
}

// The running-copy channel carries a later copy's token on a line before its request; the token
// goes with that request alone, and a line that hands over no token a desktop could have made
// ends the connection as any unknown line does.
TEST(CopyRequests, ATokenLineGoesWithTheRequestAfterIt) {
    using Kind = CopyRequests::Request::Kind;
    const QStringList openable{QStringLiteral("W4"), QStringLiteral("LB")};
    const ActivationToken x11 = ActivationToken::x11(QStringLiteral("host-42_TIME9"));
    const struct {
        QByteArray sent;
        QList<CopyRequests::Request> taken;
        bool refused;
    } cases[] = {
        {CopyRequests::token(wayland("t-1")) + CopyRequests::open(QStringLiteral("W4")),
         {{Kind::Open, QStringLiteral("W4"), wayland("t-1")}},
         false},
        {CopyRequests::token(x11) + CopyRequests::comeForward(),
         {{Kind::ComeForward, {}, x11}},
         false},
        {"token wayland t-1\nopen W4\nopen LB\n",
         {{Kind::Open, QStringLiteral("W4"), wayland("t-1")},
          {Kind::Open, QStringLiteral("LB"), {}}},
         false},
        {"token wayland t-1\ntoken wayland t-2\ncome-forward\n",
         {{Kind::ComeForward, {}, wayland("t-2")}},
         false},
        {"token wayland t-1\ndiagnose\ncome-forward\n",
         {{Kind::Diagnose, {}, {}}, {Kind::ComeForward, {}, wayland("t-1")}},
         false},
        {"token wayland t-1\n", {}, false}, // a token with no request does nothing
        {"token wayland \nopen W4\n", {}, true},
        {"token wayland a b\nopen W4\n", {}, true},
        {"token wayland t-1\r\nopen W4\n", {}, true},
        {"token xdg t-1\nopen W4\n", {}, true},
        {"token wayland " + QByteArray(ActivationToken::LongestValue + 1, 'a') + "\nopen W4\n",
         {},
         true},
        {"token wayland t-1\nopen tmfk\n", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        CopyRequests requests;
        EXPECT_EQ(requests.take(c.sent, openable), c.taken);
        EXPECT_EQ(requests.refused(), c.refused);
    }
    EXPECT_TRUE(CopyRequests::token({}).isEmpty());
}
