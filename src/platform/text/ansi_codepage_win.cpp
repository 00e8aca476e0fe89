#include "platform/text/AnsiCodePage.h"
#include "platform/text/AnsiCodec.h"
#include "platform/win/CodePage.h"

#include <string>
#include <string_view>

namespace tolvane {

// Windows converts with its own tables of the system's ANSI code page (936 on the program's
// home installations), whatever code pages the Qt build has.
QByteArray AnsiCodec::codePageName() {
    return QByteArrayLiteral("CP") + QByteArray::number(win::ansiCodePage());
}

QString AnsiCodePage::decode(const QByteArray& bytes) {
    return QString::fromStdWString(
        win::fromAnsi(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

std::optional<QByteArray> AnsiCodePage::encode(const QString& text) {
    const std::optional<std::string> bytes = win::toAnsi(text.toStdWString());
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

} // namespace tolvane
