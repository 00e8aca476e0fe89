#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tolvane {

// What a page made for IE may ask of the program, and how much of it.
namespace ielimits {
// A whole message, as UTF-8: a dialog's arguments, a text for the clipboard. It travels in the
// address of a request (base64), which the engine takes up to 2 MiB long.
inline constexpr qsizetype MessageBytes = 1024 * 1024;
// The clipboard's text either way, in characters; more is refused, never cut.
inline constexpr qsizetype ClipboardText = 256 * 1024;
// A copied value (a dialog's arguments, its returnValue): how deep it nests and how many values
// it holds in all.
inline constexpr int ValueDepth = 32;
inline constexpr int ValueItems = 100000;
// A dialog's address and its features string.
inline constexpr qsizetype AddressLength = 8192;
inline constexpr qsizetype FeaturesLength = 1024;
// The name of an ActiveX control a page asked for; what could not be copied, as the log says it.
inline constexpr qsizetype ControlNameLength = 200;
inline constexpr qsizetype DroppedEntries = 20;
inline constexpr qsizetype DroppedEntryLength = 200;
// Dialogs opened from dialogs, one inside the other.
inline constexpr int DialogNesting = 8;
} // namespace ielimits

// One call of a page through the IE layer's bridge (see IeBridge): a JSON object that the
// page's script writes and the bridge's script sends as it came. Anything on the page can write
// one, so each is read here before the bridge acts on it:
//   {"call": "modal", "url": U, "features": F, "arguments": V, "dropped": D}
//       window.showModalDialog(U, arguments, F); "modeless" for showModelessDialog
//   {"call": "close", "returnValue": V, "dropped": D}    window.close() in a dialog
//   {"call": "clipboard-read"}                           clipboardData.getData("Text")
//   {"call": "clipboard-write", "text": T}               clipboardData.setData("Text", T)
//   {"call": "control", "name": N}                       new ActiveXObject(N) that failed
// with U, F, T and N texts, D a list of texts (what the page's script could not copy, for the
// log) and V a copied value:
//   ["s", text] ["n", number] ["n", "NaN" | "Infinity" | "-Infinity" | "-0"] ["b", bool]
//   ["null"] ["u"] (undefined) ["d", milliseconds] (a Date) ["a", [V, ...]] (an array)
//   ["o", [[key, V], ...]] (an object)
struct IeMessage {
    enum class Call {
        ModalDialog,
        ModelessDialog,
        CloseDialog,
        ReadClipboard,
        WriteClipboard,
        MissingControl
    };

    Call call = Call::ReadClipboard;
    QString url;         // dialogs: the address as the page resolved it
    QString features;    // dialogs
    QJsonValue value;    // dialogs: the arguments; close: the returnValue
    QStringList dropped; // dialogs, close
    QString text;        // clipboard-write: the text; control: the control's name

    // The message `utf8` holds; nothing when it is not one of the above (not JSON, an unknown
    // call, a field missing, of another type or over its limit, a value out of its form).
    static std::optional<IeMessage> decode(const QByteArray& utf8);
    // Written as a page's script writes it.
    QByteArray encode() const;

    // A value in the form above, within the limits.
    static bool isCopiedValue(const QJsonValue& value);
    // undefined, as a copied value.
    static QJsonValue undefinedValue();

    bool operator==(const IeMessage&) const = default;
};

// The address a bridge's script asks at: "tolvane-ie:TOKEN?g=G&m=M", with TOKEN the page's
// bridge, G 1 when the user has just clicked or typed (else 0), and M the message in base64url.
struct IeEnvelope {
    QString token;
    bool userGesture = false;
    QByteArray message;

    static constexpr char Scheme[] = "tolvane-ie";
    // Nothing for an address of another form or a message over the limit.
    static std::optional<IeEnvelope> open(const QUrl& address);
    QUrl address() const;
};

} // namespace tolvane
