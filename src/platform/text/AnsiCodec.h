#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvane {

// Converts between text and the system's ANSI code page (GBK, code page 936, wherever the
// platform has no ANSI code page of its own), and decodes text in a declared charset.
class AnsiCodec final {
public:
    static QString decode(const QByteArray& bytes);
    // Decodes with `charset` (as named in a Content-Type header); with the ANSI code page when
    // the name is empty or unknown.
    static QString decode(const QByteArray& bytes, const QByteArray& charset);
    // The bytes of `text`, or nothing when the code page cannot hold every character.
    static std::optional<QByteArray> encode(const QString& text);
    // The code page's name, as the codec library knows it.
    static QByteArray codePageName();
};

} // namespace tolvane
