#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvane {

// The conversions of the system's ANSI code page, one implementation per operating system;
// the rest of the program uses them through AnsiCodec.
namespace AnsiCodePage {

QString decode(const QByteArray& bytes);
// Nothing when the code page has no character for one of the text's characters.
std::optional<QByteArray> encode(const QString& text);

} // namespace AnsiCodePage
} // namespace tolvane
