#include "browser/BridgeMessage.h"

#include "browser/NotificationLimit.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tolvane {
namespace {

// Sets `field` to the text `name` holds in `message`; false when it holds no text.
bool readText(const QJsonObject& message, QLatin1String name, QString& field) {
    const QJsonValue value = message.value(name);
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

// The badge a page set: a mark, nothing, or a count the standard accepts.
std::optional<Badge> readBadge(const QString& kind, const QJsonValue& number) {
    if (kind == QLatin1String("mark"))
        return Badge::mark();
    if (kind == QLatin1String("clear"))
        return Badge::none();
    if (kind != QLatin1String("count") || !number.isDouble())
        return std::nullopt;
    if (const std::optional<quint32> count = UnreadCount::acceptCount(number.toDouble()))
        return Badge::count(*count);
    return std::nullopt;
}

} // namespace

std::optional<BridgeMessage> BridgeMessage::decode(const QString& text) {
    if (text.size() > notificationlimits::MessageLength)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString call = object.value(QLatin1String("call")).toString();
    BridgeMessage message;
    if (call == QLatin1String("permission")) {
        message.call = Call::Permission;
        if (!readText(object, QLatin1String("request"), message.request))
            return std::nullopt;
    } else if (call == QLatin1String("show")) {
        message.call = Call::Show;
        if (!readText(object, QLatin1String("id"), message.id) ||
            !readText(object, QLatin1String("title"), message.title) ||
            !readText(object, QLatin1String("body"), message.body))
            return std::nullopt;
    } else if (call == QLatin1String("close")) {
        message.call = Call::Close;
        if (!readText(object, QLatin1String("id"), message.id))
            return std::nullopt;
    } else if (call == QLatin1String("badge")) {
        message.call = Call::Badge;
        QString kind;
        if (!readText(object, QLatin1String("request"), message.request) ||
            !readText(object, QLatin1String("kind"), kind))
            return std::nullopt;
        message.badge = readBadge(kind, object.value(QLatin1String("number")));
    } else {
        return std::nullopt;
    }
    return message;
}

} // namespace tolvane
