/*
 * Unit tests for the layer that reads what a page's script asks of the program.
 * DialogFeatures::parse is checked against dialog feature strings, IeMessage::isCopiedValue
 * against the tagged JSON form of dialog arguments and return values, IeMessage::decode against
 * whole call messages, and IeEnvelope::open against the tolvane-ie: addresses that carry a
 * message. The tests share only the limits in ielimits and the helpers json and nested.
 */
#include "browser/DialogFeatures.h"
#include "browser/IeMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(DialogFeatures, ReadAsIeReadThem) {
    // Builds an expected result; left out, a case means no position, centred, fixed size and
    // scrollbars.
    const auto features = [](int width, int height, std::optional<int> left = {},
                             std::optional<int> top = {}, bool center = true,
                             bool resizable = false, bool scroll = true) {
        return DialogFeatures{width, height, left, top, center, resizable, scroll};
    };
    // What a missing, unreadable or too-small-to-matter size falls back to.
    constexpr int W = DialogFeatures::DefaultWidth;
    constexpr int H = DialogFeatures::DefaultHeight;
    // The expected pixels show the unit factors: 30em gives 480, so 16px per em, and 12.5em gives
    // 200; 3in gives 288 at 96px per inch; 90pt gives 120 at 4/3px per point.
    const struct {
        const char* text;
        DialogFeatures expected;
    } cases[] = {
        {"", features(W, H)},
        {"dialogWidth:30em;dialogHeight:20em;status:no", features(480, 320)},
        {"dialogWidth:400px;dialogHeight:300px", features(400, 300)},
        {"dialogwidth=400; DIALOGHEIGHT = 250 ", features(400, 250)}, // any case, '=' and spaces
        {"dialogWidth:400px,dialogHeight:250px", features(400, 250)}, // ',' between pairs
        {"dialogWidth:12.5em", features(200, H)},                     // fractions
        {"dialogWidth:3in;dialogHeight:90pt", features(288, 120)},    // other units
        {"dialogWidth:50px;dialogHeight:0",
         features(DialogFeatures::LeastSize, H)},                // too small, nothing
        {"dialogWidth:wide;dialogHeight:300qq", features(W, H)}, // not lengths
        {"dialogLeft:10px;dialogTop:-20", features(W, H, 10, -20)},
        {"center:no;resizable:yes;scroll:off", features(W, H, {}, {}, false, true, false)},
        {"center:1;resizable:on;scroll:maybe", features(W, H, {}, {}, true, true, true)},
        {"dialogWidth;;:;dialogHeight:300px;", features(W, 300)}, // broken pairs skipped
    };
    for (const auto& c : cases) {
        // Names the failing text in the test output.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialogFeatures::parse(QString::fromUtf8(c.text)), c.expected);
    }
}

namespace {

// Wraps the text in an array before parsing, so a bare value such as "plain" still becomes a
// QJsonValue; text that fails to parse yields an undefined value.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// `levels` arrays one inside the other around a number.
QByteArray nested(int levels) {
    // One level is ["n",1]; two are ["a",[["n",1]]], each level adding an "a" array holding one
    // element.
    QByteArray value = R"j(["n",1])j";
    for (int level = 1; level < levels; ++level)
        value = R"j(["a",[)j" + value + "]]";
    return value;
}

} // namespace

// What a dialog's arguments and returnValue may be: the page's script writes them, so anything
// else is refused before the program passes it on to the dialog's page.
TEST(IeMessage, CopiedValuesKeepTheirForm) {
    // A value is an array whose first element is its tag; "null" and "u" take nothing more and
    // every other tag takes exactly one payload. An "o" payload is an array of [text key, value]
    // pairs, and an "n" payload is a number, or text only for NaN and -0.
    const struct {
        const char* value;
        bool accepted;
    } cases[] = {
        {R"j(["s","部门：财务"])j", true},
        {R"j(["n",1.5])j", true},
        {R"j(["n","NaN"])j", true},
        {R"j(["n","-0"])j", true},
        {R"j(["n","1e3"])j", false}, // a number in words only for what JSON cannot say
        {R"j(["b",false])j", true},
        {R"j(["null"])j", true},
        {R"j(["u"])j", true},
        {R"j(["d",1700000000000])j", true},
        {R"j(["d","yesterday"])j", false},
        {R"j(["a",[["s","一"],["n",2],["a",[]]]])j", true},
        {R"j(["o",[["__proto__",["s","x"]],["名称",["u"]]]])j", true},
        {R"j(["o",[["key"]]])j", false},
        {R"j(["o",[[1,["u"]]]])j", false},
        {R"j(["o",{"key":["u"]}])j", false},
        {R"j(["s"])j", false},
        {R"j(["s","a","b"])j", false},
        {R"j(["x",1])j", false},
        {R"j("plain")j", false},
        {R"j([])j", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IeMessage::isCopiedValue(json(c.value)), c.accepted);
    }
    // Depth ielimits::ValueDepth is the deepest accepted; one more level is refused.
    EXPECT_TRUE(IeMessage::isCopiedValue(json(nested(ielimits::ValueDepth).constData())));
    EXPECT_FALSE(IeMessage::isCopiedValue(json(nested(ielimits::ValueDepth + 1).constData())));
    QJsonArray many;
    for (int item = 0; item < ielimits::ValueItems; ++item)
        many.append(QJsonArray{QStringLiteral("u")});
    // An array of ielimits::ValueItems elements is refused, and one element fewer is accepted.
    EXPECT_FALSE(IeMessage::isCopiedValue(QJsonArray{QStringLiteral("a"), many}));
    many.removeLast();
    EXPECT_TRUE(IeMessage::isCopiedValue(QJsonArray{QStringLiteral("a"), many}));
}

TEST(IeMessage, WhatAPageSendsIsReadOrRefused) {
    const QString longText(ielimits::ClipboardText + 1, QLatin1Char('x'));
    const struct {
        const char* name;
        QByteArray text;
        std::optional<IeMessage::Call> call;
    } cases[] = {
        {"a modal dialog",
         R"j({"call":"modal","url":"http://10.0.0.5:88/dept.jsp","features":"dialogWidth:30em","arguments":["a",[["s","财务"]]]})j",
         IeMessage::Call::ModalDialog},
        {"a modeless one, with what was not copied",
         R"j({"call":"modeless","url":"http://h/x","features":"","arguments":["u"],"dropped":["dialogArguments (window)"]})j",
         IeMessage::Call::ModelessDialog},
        {"a dialog without its features",
         R"j({"call":"modal","url":"http://h/x","arguments":["u"]})j",
         {}},
        {"a dialog whose arguments are not a copied value",
         R"j({"call":"modal","url":"http://h/x","features":"","arguments":{"a":1}})j",
         {}},
        {"what was not copied, not texts",
         R"j({"call":"modal","url":"http://h/x","features":"","arguments":["u"],"dropped":[1]})j",
         {}},
        {"close with a returnValue", R"j({"call":"close","returnValue":["s","OK"]})j",
         IeMessage::Call::CloseDialog},
        {"close without one", R"j({"call":"close"})j", {}},
        {"the clipboard read", R"j({"call":"clipboard-read"})j", IeMessage::Call::ReadClipboard},
        {"the clipboard written", R"j({"call":"clipboard-write","text":"单号 20260042"})j",
         IeMessage::Call::WriteClipboard},
        {"too much for the clipboard",
         QByteArray(R"j({"call":"clipboard-write","text":")j") + longText.toUtf8() + R"j("})j",
         {}},
        {"a control the program lacks",
         R"j({"call":"control","name":"Scripting.FileSystemObject"})j",
         IeMessage::Call::MissingControl},
        {"an unknown call", R"j({"call":"navigate","url":"file:///etc/passwd"})j", {}},
        {"not an object", R"j(["modal"])j", {}},
        {"not JSON", "showModalDialog('x')", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<IeMessage> message = IeMessage::decode(c.text);
        // Stops this case when decode disagrees, so the expected call is never read while empty.
        ASSERT_EQ(message.has_value(), c.call.has_value());
        if (!message)
            continue;
        EXPECT_EQ(message->call, *c.call);
        // Written again as the page writes it, it reads the same.
        EXPECT_EQ(IeMessage::decode(message->encode()), message);
    }
    // cases[1] is the only case with a dropped list, checked here field by field.
    const std::optional<IeMessage> modal = IeMessage::decode(cases[1].text);
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->dropped, QStringList{QStringLiteral("dialogArguments (window)")});
    EXPECT_FALSE(IeMessage::decode(QByteArray(ielimits::MessageBytes + 1, ' ')));
}

TEST(IeEnvelope, OnlyTheBridgesOwnAddressesAreOpened) {
    // The non-ASCII text checks that the message bytes survive being put into the address and read
    // back.
    const IeEnvelope sent{QStringLiteral("0123456789abcdef"), true,
                          QByteArrayLiteral(R"({"call":"clipboard-write","text":"发票 №1 ÿ"})")};
    const std::optional<IeEnvelope> opened = IeEnvelope::open(sent.address());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->token, sent.token);
    EXPECT_TRUE(opened->userGesture);
    EXPECT_EQ(opened->message, sent.message);

    // As the page's script writes the address: base64url without padding.
    EXPECT_EQ(IeEnvelope::open(QUrl(QStringLiteral("tolvane-ie:abc123?g=0&m=eyJ9")))->message,
              "{\"}");

    // Each address breaks one rule of the form tolvane-ie:token?g=0|1&m=base64url.
    const char* refused[] = {
        "tolvane-ie:abc123?g=0",              // no message
        "tolvane-ie:abc123?g=2&m=e30",        // a gesture neither yes nor no
        "tolvane-ie:abc123?g=0&m=e3*0",       // not base64url
        "tolvane-ie://host/abc123?g=0&m=e30", // a host
        "tolvane-ie:../abc?g=0&m=e30",        // a token of other characters
        "tolvane-ie:?g=0&m=e30",              // no token
        "http://127.0.0.1/abc123?g=0&m=e30",  // another scheme
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(IeEnvelope::open(QUrl(QString::fromLatin1(address))));
    }
    QUrlQuery tooLong;
    tooLong.addQueryItem(QStringLiteral("g"), QStringLiteral("0"));
    // Each four base64 characters decode to three bytes, so MessageBytes/3*4 characters give at
    // most MessageBytes bytes and the eight more add six, taking the message past the limit.
    tooLong.addQueryItem(QStringLiteral("m"),
                         QString(ielimits::MessageBytes / 3 * 4 + 8, QLatin1Char('A')));
    QUrl address(QStringLiteral("tolvane-ie:abc123"));
    address.setQuery(tooLong);
    EXPECT_FALSE(IeEnvelope::open(address));
}
