#include "platform/text/AnsiCodePage.h"
#include "platform/text/AnsiCodec.h"

#include <QTextCodec>

namespace tolvane {
namespace {

QTextCodec* gbk() {
    static QTextCodec* const codec = QTextCodec::codecForName(AnsiCodec::codePageName());
    return codec;
}

} // namespace

// Linux has no ANSI code page; the program's files and servers speak that of its home
// installations.
QByteArray AnsiCodec::codePageName() {
    return QByteArrayLiteral("GBK");
}

QString AnsiCodePage::decode(const QByteArray& bytes) {
    return gbk()->toUnicode(bytes);
}

std::optional<QByteArray> AnsiCodePage::encode(const QString& text) {
    if (!gbk()->canEncode(text))
        return std::nullopt;
    return gbk()->fromUnicode(text);
}

} // namespace tolvane
