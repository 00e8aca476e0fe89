#include "platform/AnsiCodec.h"

#include <QTextCodec>

namespace tolvane {
namespace {

QTextCodec* ansiCodec() {
    static QTextCodec* const codec = [] {
        QTextCodec* found = QTextCodec::codecForName(AnsiCodec::codePageName());
        return found ? found : QTextCodec::codecForName("GBK");
    }();
    return codec;
}

} // namespace

QString AnsiCodec::decode(const QByteArray& bytes) {
    return ansiCodec()->toUnicode(bytes);
}

QString AnsiCodec::decode(const QByteArray& bytes, const QByteArray& charset) {
    QTextCodec* codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset.trimmed());
    return (codec ? codec : ansiCodec())->toUnicode(bytes);
}

std::optional<QByteArray> AnsiCodec::encode(const QString& text) {
    QTextCodec* codec = ansiCodec();
    if (!codec->canEncode(text))
        return std::nullopt;
    return codec->fromUnicode(text);
}

} // namespace tolvane
