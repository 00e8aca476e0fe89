#include "platform/text/AnsiCodec.h"

#include "platform/text/AnsiCodePage.h"

#include <QTextCodec>

namespace tolvane {

QString AnsiCodec::decode(const QByteArray& bytes) {
    return AnsiCodePage::decode(bytes);
}

QString AnsiCodec::decode(const QByteArray& bytes, const QByteArray& charset) {
    QTextCodec* codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset.trimmed());
    return codec ? codec->toUnicode(bytes) : AnsiCodePage::decode(bytes);
}

std::optional<QByteArray> AnsiCodec::encode(const QString& text) {
    return AnsiCodePage::encode(text);
}

} // namespace tolvane
