#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane {

// A version of the program as its releases are numbered: MAJOR.MINOR.PATCH, each a decimal number
// without leading zeros, optionally followed by a pre-release suffix ("-beta.2", "-rc1": dot-
// separated identifiers of letters, digits and hyphens). A pre-release comes before its release;
// pre-releases compare identifier by identifier, numbers as numbers and below words, a shorter
// list of equal identifiers first.
class VersionNumber final {
public:
    // Nothing for a text that is not such a version (a leading "v", a missing part, a number
    // over 999999, a suffix with an empty or strange identifier).
    static std::optional<VersionNumber> parse(const QString& text);

    // Negative, zero or positive as `a` comes before, equals or comes after `b`.
    static int compare(const VersionNumber& a, const VersionNumber& b);

    friend bool operator<(const VersionNumber& a, const VersionNumber& b) {
        return compare(a, b) < 0;
    }
    friend bool operator==(const VersionNumber& a, const VersionNumber& b) {
        return compare(a, b) == 0;
    }

    QString text() const;

private:
    int m_parts[3] = {0, 0, 0};
    QStringList m_preRelease;
};

} // namespace tolvane
