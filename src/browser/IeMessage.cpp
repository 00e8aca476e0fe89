#include "browser/IeMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>

namespace tolvane {
namespace {

const QLatin1String NumberWords[] = {QLatin1String("NaN"), QLatin1String("Infinity"),
                                     QLatin1String("-Infinity"), QLatin1String("-0")};

// Whether `value` is a copied value no deeper than `depth` allows, counting its values in `items`.
bool checkValue(const QJsonValue& value, int depth, int& items) {
    if (!value.isArray() || depth > ielimits::ValueDepth || ++items > ielimits::ValueItems)
        return false;
    const QJsonArray tagged = value.toArray();
    if (tagged.isEmpty() || !tagged.first().isString())
        return false;
    const QString tag = tagged.first().toString();
    if (tagged.size() == 1)
        return tag == QLatin1String("null") || tag == QLatin1String("u");
    if (tagged.size() != 2)
        return false;
    const QJsonValue payload = tagged.at(1);
    if (tag == QLatin1String("s"))
        return payload.isString();
    if (tag == QLatin1String("b"))
        return payload.isBool();
    if (tag == QLatin1String("d"))
        return payload.isDouble();
    if (tag == QLatin1String("n")) {
        if (payload.isDouble())
            return true;
        return payload.isString() && std::find(std::begin(NumberWords), std::end(NumberWords),
                                               payload.toString()) != std::end(NumberWords);
    }
    if (tag == QLatin1String("a")) {
        if (!payload.isArray())
            return false;
        const QJsonArray elements = payload.toArray();
        return std::all_of(elements.begin(), elements.end(), [&](const QJsonValue& element) {
            return checkValue(element, depth + 1, items);
        });
    }
    if (tag == QLatin1String("o")) {
        if (!payload.isArray())
            return false;
        const QJsonArray entries = payload.toArray();
        return std::all_of(entries.begin(), entries.end(), [&](const QJsonValue& entry) {
            const QJsonArray pair = entry.toArray();
            return entry.isArray() && pair.size() == 2 && pair.first().isString() &&
                   checkValue(pair.at(1), depth + 1, items);
        });
    }
    return false;
}

bool readText(const QJsonObject& object, QLatin1String name, qsizetype limit, QString& field) {
    const QJsonValue value = object.value(name);
    if (!value.isString() || value.toString().size() > limit)
        return false;
    field = value.toString();
    return true;
}

// What the page's script could not copy: a list of short texts, absent when nothing.
bool readDropped(const QJsonObject& object, QStringList& dropped) {
    const QJsonValue value = object.value(QLatin1String("dropped"));
    if (value.isUndefined())
        return true;
    const QJsonArray entries = value.toArray();
    if (!value.isArray() || entries.size() > ielimits::DroppedEntries)
        return false;
    for (const QJsonValue& entry : entries) {
        if (!entry.isString() || entry.toString().size() > ielimits::DroppedEntryLength)
            return false;
        dropped.append(entry.toString());
    }
    return true;
}

bool readValue(const QJsonObject& object, QLatin1String name, QJsonValue& field) {
    field = object.value(name);
    return IeMessage::isCopiedValue(field);
}

struct CallName {
    IeMessage::Call call;
    QLatin1String name;
};
const CallName CallNames[] = {
    {IeMessage::Call::ModalDialog, QLatin1String("modal")},
    {IeMessage::Call::ModelessDialog, QLatin1String("modeless")},
    {IeMessage::Call::CloseDialog, QLatin1String("close")},
    {IeMessage::Call::ReadClipboard, QLatin1String("clipboard-read")},
    {IeMessage::Call::WriteClipboard, QLatin1String("clipboard-write")},
    {IeMessage::Call::MissingControl, QLatin1String("control")},
};

} // namespace

bool IeMessage::isCopiedValue(const QJsonValue& value) {
    int items = 0;
    return checkValue(value, 1, items);
}

QJsonValue IeMessage::undefinedValue() {
    return QJsonArray{QStringLiteral("u")};
}

std::optional<IeMessage> IeMessage::decode(const QByteArray& utf8) {
    if (utf8.size() > ielimits::MessageBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString name = object.value(QLatin1String("call")).toString();
    const auto known = std::find_if(std::begin(CallNames), std::end(CallNames),
                                    [&](const CallName& entry) { return entry.name == name; });
    if (known == std::end(CallNames))
        return std::nullopt;
    IeMessage message;
    message.call = known->call;
    bool read = true;
    switch (message.call) {
    case Call::ModalDialog:
    case Call::ModelessDialog:
        read = readText(object, QLatin1String("url"), ielimits::AddressLength, message.url) &&
               readText(object, QLatin1String("features"), ielimits::FeaturesLength,
                        message.features) &&
               readValue(object, QLatin1String("arguments"), message.value) &&
               readDropped(object, message.dropped);
        break;
    case Call::CloseDialog:
        read = readValue(object, QLatin1String("returnValue"), message.value) &&
               readDropped(object, message.dropped);
        break;
    case Call::ReadClipboard:
        break;
    case Call::WriteClipboard:
        read = readText(object, QLatin1String("text"), ielimits::ClipboardText, message.text);
        break;
    case Call::MissingControl:
        read = readText(object, QLatin1String("name"), ielimits::ControlNameLength, message.text);
        break;
    }
    if (!read)
        return std::nullopt;
    return message;
}

QByteArray IeMessage::encode() const {
    const auto known = std::find_if(std::begin(CallNames), std::end(CallNames),
                                    [&](const CallName& entry) { return entry.call == call; });
    QJsonObject object{{QStringLiteral("call"), QString(known->name)}};
    switch (call) {
    case Call::ModalDialog:
    case Call::ModelessDialog:
        object.insert(QStringLiteral("url"), url);
        object.insert(QStringLiteral("features"), features);
        object.insert(QStringLiteral("arguments"), value);
        break;
    case Call::CloseDialog:
        object.insert(QStringLiteral("returnValue"), value);
        break;
    case Call::ReadClipboard:
        break;
    case Call::WriteClipboard:
        object.insert(QStringLiteral("text"), text);
        break;
    case Call::MissingControl:
        object.insert(QStringLiteral("name"), text);
        break;
    }
    if (!dropped.isEmpty())
        object.insert(QStringLiteral("dropped"), QJsonArray::fromStringList(dropped));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<IeEnvelope> IeEnvelope::open(const QUrl& address) {
    if (address.scheme() != QLatin1String(Scheme) || !address.host().isEmpty())
        return std::nullopt;
    const QString token = address.path();
    if (token.isEmpty() || token.size() > 64 ||
        !std::all_of(token.cbegin(), token.cend(),
                     [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
        return std::nullopt;
    const QUrlQuery query(address);
    const QString gesture = query.queryItemValue(QStringLiteral("g"));
    const QByteArray encoded = query.queryItemValue(QStringLiteral("m")).toLatin1();
    if ((gesture != QLatin1String("0") && gesture != QLatin1String("1")) ||
        !query.hasQueryItem(QStringLiteral("m")) ||
        encoded.size() > (ielimits::MessageBytes + 2) / 3 * 4)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return IeEnvelope{token, gesture == QLatin1String("1"), *decoded};
}

QUrl IeEnvelope::address() const {
    QUrl address;
    address.setScheme(QLatin1String(Scheme));
    address.setPath(token);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("g"),
                       userGesture ? QStringLiteral("1") : QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("m"),
                       QString::fromLatin1(message.toBase64(QByteArray::Base64UrlEncoding |
                                                            QByteArray::OmitTrailingEquals)));
    address.setQuery(query);
    return address;
}

} // namespace tolvane
