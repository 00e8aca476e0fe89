// A message a page sends through the notification bridge, as the program reads it: any text a
// script on the page can put into the bridge's event.
#include "FuzzFiles.h"

#include "browser/BridgeMessage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// `message` written again as the page's script writes it.
QString written(const tolvane::BridgeMessage& message) {
    using Call = tolvane::BridgeMessage::Call;
    QJsonObject object;
    switch (message.call) {
    case Call::Permission:
        object = {{"call", "permission"}, {"request", message.request}};
        break;
    case Call::Show:
        object = {
            {"call", "show"}, {"id", message.id}, {"title", message.title}, {"body", message.body}};
        break;
    case Call::Close:
        object = {{"call", "close"}, {"id", message.id}};
        break;
    case Call::Badge: {
        const tolvane::Badge badge = message.badge.value_or(tolvane::Badge::mark());
        object = {{"call", "badge"},
                  {"request", message.request},
                  {"kind", !message.badge                             ? "neither"
                           : badge.kind == tolvane::Badge::Kind::Mark ? "mark"
                           : badge.kind == tolvane::Badge::Kind::None ? "clear"
                                                                      : "count"},
                  {"number", double(badge.number)}};
        break;
    }
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<tolvane::BridgeMessage> message =
        tolvane::BridgeMessage::decode(QString::fromUtf8(tolvane::fuzz::bytes(data, size)));
    if (!message)
        return 0;
    // A count is one the standard allows, and the program reads what it understood the same
    // way again.
    if (message->badge && message->badge->kind == tolvane::Badge::Kind::Number &&
        (message->badge->number == 0 || message->badge->number > tolvane::Badge::MaxCount))
        __builtin_trap();
    if (tolvane::BridgeMessage::decode(written(*message)) != message)
        __builtin_trap();
    return 0;
}
