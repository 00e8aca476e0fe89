#include "core/VersionNumber.h"

#include <QRegularExpression>

namespace tolvane {
namespace {

constexpr int LargestPart = 999999;

// A number without leading zeros, small enough to hold.
std::optional<int> number(const QString& text) {
    if (text.isEmpty() || text.size() > 6 || (text.size() > 1 && text.front() == QLatin1Char('0')))
        return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int value = text.toInt();
    return value <= LargestPart ? std::optional<int>(value) : std::nullopt;
}

bool isIdentifier(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z-]{1,32}$"));
    return pattern.match(text).hasMatch();
}

int compareIdentifiers(const QString& a, const QString& b) {
    const std::optional<int> x = number(a);
    const std::optional<int> y = number(b);
    if (x && y)
        return *x - *y;
    if (x != y)
        return x ? -1 : 1; // a number comes before a word
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

std::optional<VersionNumber> VersionNumber::parse(const QString& text) {
    if (text.size() > 128)
        return std::nullopt;
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QStringList parts = text.left(dash).split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    VersionNumber version;
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> value = number(parts[i]);
        if (!value)
            return std::nullopt;
        version.m_parts[i] = *value;
    }
    if (dash >= 0) {
        version.m_preRelease = text.mid(dash + 1).split(QLatin1Char('.'));
        for (const QString& identifier : std::as_const(version.m_preRelease))
            if (!isIdentifier(identifier))
                return std::nullopt;
    }
    return version;
}

int VersionNumber::compare(const VersionNumber& a, const VersionNumber& b) {
    for (int i = 0; i < 3; ++i)
        if (a.m_parts[i] != b.m_parts[i])
            return a.m_parts[i] < b.m_parts[i] ? -1 : 1;
    // A release comes after each of its pre-releases.
    if (a.m_preRelease.isEmpty() != b.m_preRelease.isEmpty())
        return a.m_preRelease.isEmpty() ? 1 : -1;
    const qsizetype common = std::min(a.m_preRelease.size(), b.m_preRelease.size());
    for (qsizetype i = 0; i < common; ++i)
        if (const int order = compareIdentifiers(a.m_preRelease[i], b.m_preRelease[i]); order != 0)
            return order < 0 ? -1 : 1;
    if (a.m_preRelease.size() != b.m_preRelease.size())
        return a.m_preRelease.size() < b.m_preRelease.size() ? -1 : 1;
    return 0;
}

QString VersionNumber::text() const {
    QString result = QStringLiteral("%1.%2.%3").arg(m_parts[0]).arg(m_parts[1]).arg(m_parts[2]);
    if (!m_preRelease.isEmpty())
        result += QLatin1Char('-') + m_preRelease.join(QLatin1Char('.'));
    return result;
}

} // namespace tolvane
