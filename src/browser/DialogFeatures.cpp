#include "browser/DialogFeatures.h"

#include <QList>
#include <QString>

#include <cmath>

namespace tolvane {
namespace {

// A CSS length in pixels; nothing for a text that is none.
std::optional<double> pixels(QStringView text) {
    struct Unit {
        const char* name;
        double pixels;
    };
    static constexpr Unit Units[] = {{"px", 1.0},        {"em", 16.0}, {"pt", 96.0 / 72},
                                     {"pc", 16.0},       {"in", 96.0}, {"cm", 96.0 / 2.54},
                                     {"mm", 96.0 / 25.4}};
    double scale = 1.0;
    for (const Unit& unit : Units) {
        if (text.endsWith(QLatin1String(unit.name), Qt::CaseInsensitive)) {
            scale = unit.pixels;
            text.chop(2);
            break;
        }
    }
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || std::abs(number) > 100000)
        return std::nullopt;
    return number * scale;
}

// yes/no, on/off, 1/0; nothing for anything else.
std::optional<bool> flag(QStringView text) {
    for (const char* yes : {"yes", "on", "1", "true"})
        if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"no", "off", "0", "false"})
        if (text.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

void setSize(int& size, QStringView text) {
    if (const std::optional<double> length = pixels(text); length && *length > 0)
        size = std::max(DialogFeatures::LeastSize, static_cast<int>(std::lround(*length)));
}

void setCorner(std::optional<int>& corner, QStringView text) {
    if (const std::optional<double> length = pixels(text))
        corner = static_cast<int>(std::lround(*length));
}

void setFlag(bool& value, QStringView text) {
    if (const std::optional<bool> given = flag(text))
        value = *given;
}

} // namespace

DialogFeatures DialogFeatures::parse(QStringView text) {
    DialogFeatures features;
    const QString separated = text.toString().replace(QLatin1Char(','), QLatin1Char(';'));
    for (QStringView pair : QStringView(separated).split(QLatin1Char(';'))) {
        qsizetype split = pair.indexOf(QLatin1Char(':'));
        if (split < 0)
            split = pair.indexOf(QLatin1Char('='));
        if (split < 0)
            continue;
        const QStringView name = pair.left(split).trimmed();
        const QStringView value = pair.mid(split + 1).trimmed();
        const auto is = [&name](const char* wanted) {
            return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
        };
        if (is("dialogWidth"))
            setSize(features.width, value);
        else if (is("dialogHeight"))
            setSize(features.height, value);
        else if (is("dialogLeft"))
            setCorner(features.left, value);
        else if (is("dialogTop"))
            setCorner(features.top, value);
        else if (is("center"))
            setFlag(features.center, value);
        else if (is("resizable"))
            setFlag(features.resizable, value);
        else if (is("scroll"))
            setFlag(features.scroll, value);
    }
    return features;
}

} // namespace tolvane
