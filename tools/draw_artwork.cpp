// Draws all of Tolvane's artwork with QPainter so that it can be drawn again at any time:
// the launcher's background picture, the program icon, the client windows' icons and the
// pointing-hand cursor.
//
//   draw_artwork <output folder>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Small helpers

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Takes the colour by value, so the caller's QColor is left unchanged; only the alpha channel
// (0–255) of the copy is replaced.
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

const QColor kWhite(255, 255, 255);

// Returns a font for the Chinese labels that tries the two listed families in order. The size is
// rounded to whole pixels. Hinting is turned off so that glyph shapes scale smoothly and are not
// snapped to the grid; drawCai turns full hinting back on for its own use.
QFont cjkFont(qreal pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")});
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Premultiplied ARGB is the format QPainter draws into fastest. Filling with transparent matters
// because a new QImage holds undefined pixel data.
QImage transparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Pixel art for the smallest sizes, where antialiased shapes turn to mush: one string per
// row, one character per pixel, '.' transparent, other characters looked up in the palette.
struct PaletteEntry {
    // The character that stands for this colour in a row string. If a key appears twice in the
    // palette, the later entry wins, because pixelArt does not stop at the first match.
    char key;
    // Straight (non-premultiplied) ARGB; qRgb gives full opacity.
    QRgb colour;
};

// Precondition: rows must not be empty, because the width is read from rows.front(). Every row
// must have that same length; the Q_ASSERT only checks this in debug builds. Any character with no
// palette entry, including '.', stays transparent from the fill.
QImage pixelArt(const std::vector<const char*>& rows, const std::vector<PaletteEntry>& palette) {
    const int height = int(rows.size());
    const int width = int(qstrlen(rows.front()));
    // Pixels are set in straight ARGB32 so that the QRgb values land unchanged. The image is
    // converted to the premultiplied format only at the end, to match transparentImage.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        Q_ASSERT(int(qstrlen(rows[y])) == width);
        for (int x = 0; x < width; ++x) {
            const char key = rows[y][x];
            for (const PaletteEntry& entry : palette)
                if (entry.key == key)
                    image.setPixel(x, y, entry.colour);
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Writes the generated files into one folder and keeps a failure flag. A failed write does not
// stop the run: main keeps drawing and saving the rest and checks ok() only at the end.
class Output {
public:
    explicit Output(const QString& folder) : m_dir(folder) {}

    // QImageWriter picks the format from the file name's suffix, so ".jpg" and ".png" decide the
    // encoding. A quality of -1 leaves the writer's default, and main passes 92 only for the JPEG
    // backgrounds. Success and failure are both reported, on stdout and stderr respectively.
    bool save(const QImage& image, const QString& name, int quality = -1) {
        const QString path = m_dir.filePath(name);
        QImageWriter writer(path);
        if (quality >= 0)
            writer.setQuality(quality);
        if (!writer.write(image)) {
            std::fprintf(stderr, "draw_artwork: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            // Once cleared, m_ok is never set back to true, so one failed file makes the whole run
            // fail.
            m_ok = false;
            return false;
        }
        std::printf("wrote %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
        return true;
    }

    // Writes raw bytes, used for the hand-built ICO and the hotspot text file. A short write
    // counts as a failure just like a failed open.
    bool saveBytes(const QByteArray& bytes, const QString& name) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "draw_artwork: cannot write %s\n", qPrintable(path));
            m_ok = false;
            return false;
        }
        std::printf("wrote %s (%lld bytes)\n", qPrintable(path),
                    static_cast<long long>(bytes.size()));
        return true;
    }

    bool ok() const { return m_ok; }

private:
    QDir m_dir;
    bool m_ok = true;
};

// A soft round shadow under a disc of radius r centred at c.
void drawDiscShadow(QPainter& p, QPointF c, qreal r, qreal spread, QPointF offset, int alpha) {
    // Draws a radial gradient, moved by offset, that fills a circle spread pixels wider than the
    // disc. It stays at full alpha out to a little inside the rim, drops to a quarter alpha
    // halfway from there to the edge, and ends fully transparent.
    const QPointF sc = c + offset;
    const qreal outer = r + spread;
    QRadialGradient g(sc, outer);
    // Stop position as a fraction of the outer radius. Worked example from drawProductButton: r =
    // 57.5 and spread = 9 give outer = 66.5, inner = 53 / 66.5 ≈ 0.797, and a middle stop at ≈
    // 0.898.
    const qreal inner = (r - spread * 0.5) / outer;
    g.setColorAt(0.0, QColor(0, 40, 60, alpha));
    // The clamp keeps the stop valid when the spread is more than twice the radius, where inner
    // would go negative.
    g.setColorAt(qMax<qreal>(0.0, inner), QColor(0, 40, 60, alpha));
    g.setColorAt(qMin<qreal>(1.0, (inner + 1.0) / 2.0), QColor(0, 40, 60, alpha / 4));
    g.setColorAt(1.0, QColor(0, 40, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(sc, outer, outer);
}

// ---------------------------------------------------------------------------------------------
// The launcher's background

enum class Pictogram { None, Document, Coin, Shop, Briefcase, Building, People };

// One round product button on the launcher background. All coordinates are in the 803×550 logical
// units of drawBackground.
struct ProductButton {
    QString name; // drawn small in the button's lower part
    // The button's circle is centred on this rectangle and sized from its shorter side, so moving
    // or resizing the label moves the drawn button with it.
    QRectF label; // the window's transparent text label that lies over the button
    QColor colour;
    Pictogram pictogram;
    bool nameBelow; // too small for the name inside: put it under the circle
};

// The order of entries matters: drawBackground links the buttons by index (order[] = 0, 6, 4, 2,
// 5, 3, 1, 0). Inserting or reordering entries therefore changes which buttons the connectors
// join.
std::vector<ProductButton> productButtons() {
    return {
        {QStringLiteral("办公自动化"), QRectF(440, 64, 105, 89), QColor(0x2f, 0x7d, 0xe1),
         Pictogram::Document, false},
        {QStringLiteral("财务管理专业版"), QRectF(344, 200, 113, 105), QColor(0xe3, 0x8c, 0x12),
         Pictogram::Coin, false},
        {QStringLiteral("财务管理个体版"), QRectF(432, 315, 113, 105), QColor(0xe0, 0x56, 0x48),
         Pictogram::Shop, false},
        {QStringLiteral("商务通专业版"), QRectF(208, 352, 113, 105), QColor(0x7f, 0x5a, 0xd6),
         Pictogram::Briefcase, false},
        {QStringLiteral("物业管理"), QRectF(592, 300, 113, 105), QColor(0x2a, 0xa0, 0x5e),
         Pictogram::Building, false},
        {QStringLiteral("进销存"), QRectF(328, 408, 49, 65), QColor(0xd6, 0x4a, 0x88),
         Pictogram::None, true},
        {QStringLiteral("人力资源"), QRectF(536, 128, 89, 81), QColor(0x10, 0x98, 0xab),
         Pictogram::People, false},
    };
}

qreal buttonRadius(const ProductButton& b) {
    // The radius is half the shorter side plus 2. For example, 113×105 gives 54.5, 105×89 gives
    // 46.5, 89×81 gives 42.5 and 49×65 gives 26.5. This decides the tag size in drawProductButton,
    // where the cut-off is 50.
    return qMin(b.label.width(), b.label.height()) / 2.0 + 2.0;
}

// Small line pictograms, centred at c, roughly 2u wide.
void drawPictogram(QPainter& p, Pictogram kind, QPointF c, qreal u, const QColor& colour) {
    // The stroke grows with the pictogram but never falls below 1.6 px. With u = 54.5 × 0.21 ≈
    // 11.4, the width is ≈ 1.94.
    QPen pen(colour, qMax<qreal>(1.6, u * 0.17), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal x = c.x();
    const qreal y = c.y();
    switch (kind) {
    case Pictogram::None:
        break;
    case Pictogram::Document: {
        QPainterPath page;
        page.moveTo(x - u * 0.75, y - u);
        page.lineTo(x + u * 0.35, y - u);
        page.lineTo(x + u * 0.75, y - u * 0.6);
        page.lineTo(x + u * 0.75, y + u);
        page.lineTo(x - u * 0.75, y + u);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(x - u * 0.38, y - u * 0.3), QPointF(x + u * 0.38, y - u * 0.3));
        p.drawLine(QPointF(x - u * 0.38, y + u * 0.08), QPointF(x + u * 0.38, y + u * 0.08));
        p.drawLine(QPointF(x - u * 0.38, y + u * 0.46), QPointF(x + u * 0.1, y + u * 0.46));
        break;
    }
    case Pictogram::Coin: {
        p.drawEllipse(c, u, u);
        const qreal t = u * 0.5;
        p.drawLine(QPointF(x - t * 0.8, y - t * 1.0), QPointF(x, y - t * 0.05));
        p.drawLine(QPointF(x + t * 0.8, y - t * 1.0), QPointF(x, y - t * 0.05));
        p.drawLine(QPointF(x, y - t * 0.05), QPointF(x, y + t * 1.1));
        p.drawLine(QPointF(x - t * 0.7, y + t * 0.15), QPointF(x + t * 0.7, y + t * 0.15));
        p.drawLine(QPointF(x - t * 0.7, y + t * 0.6), QPointF(x + t * 0.7, y + t * 0.6));
        break;
    }
    case Pictogram::Shop: {
        // Awning with three scallops over a small shop front with a door.
        QPainterPath awning;
        awning.moveTo(x - u, y - u * 0.35);
        awning.lineTo(x - u * 0.8, y - u);
        awning.lineTo(x + u * 0.8, y - u);
        awning.lineTo(x + u, y - u * 0.35);
        // Three arcs, each 2u/3 wide, step from the right edge to the left and together span the
        // full 2u width. Starting at 0° with a −180° sweep runs clockwise through 6 o'clock, so
        // each scallop hangs below the awning's lower edge at y − 0.35u.
        for (int i = 0; i < 3; ++i) {
            const qreal right = x + u - i * (2 * u / 3);
            awning.arcTo(QRectF(right - 2 * u / 3, y - u * 0.35 - u / 3, 2 * u / 3, 2 * u / 3), 0,
                         -180);
        }
        awning.closeSubpath();
        p.drawPath(awning);
        p.drawLine(QPointF(x - u * 0.8, y - u * 0.1), QPointF(x - u * 0.8, y + u));
        p.drawLine(QPointF(x + u * 0.8, y - u * 0.1), QPointF(x + u * 0.8, y + u));
        p.drawLine(QPointF(x - u * 0.95, y + u), QPointF(x + u * 0.95, y + u));
        p.drawRect(QRectF(x - u * 0.25, y + u * 0.35, u * 0.5, u * 0.65));
        break;
    }
    case Pictogram::Briefcase: {
        p.drawRoundedRect(QRectF(x - u, y - u * 0.45, 2 * u, u * 1.4), u * 0.2, u * 0.2);
        p.drawRoundedRect(QRectF(x - u * 0.38, y - u * 0.85, u * 0.76, u * 0.4), u * 0.1, u * 0.1);
        p.drawLine(QPointF(x - u, y + u * 0.1), QPointF(x + u, y + u * 0.1));
        // The clasp is the one filled shape; the brush is set only after the outlines above have
        // been drawn without fill.
        p.setBrush(colour);
        p.drawRect(QRectF(x - u * 0.14, y - u * 0.02, u * 0.28, u * 0.24));
        break;
    }
    case Pictogram::Building: {
        p.drawRect(QRectF(x - u * 0.8, y - u, u * 1.0, u * 2));
        p.drawRect(QRectF(x + u * 0.2, y - u * 0.3, u * 0.65, u * 1.3));
        p.drawLine(QPointF(x - u * 1.05, y + u), QPointF(x + u * 1.05, y + u));
        // The windows are filled squares with no outline, so they keep exactly the size w = 0.2u
        // at any scale.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const qreal w = u * 0.2;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRect(
                    QRectF(x - u * 0.58 + col * u * 0.38, y - u * 0.72 + row * u * 0.5, w, w));
        p.drawRect(QRectF(x + u * 0.42, y - u * 0.02, w, w));
        p.drawRect(QRectF(x + u * 0.42, y + u * 0.42, w, w));
        break;
    }
    case Pictogram::People: {
        p.drawEllipse(QPointF(x - u * 0.3, y - u * 0.45), u * 0.38, u * 0.38);
        QPainterPath body;
        body.moveTo(x - u * 1.0, y + u);
        body.cubicTo(QPointF(x - u * 1.0, y + u * 0.05), QPointF(x + u * 0.4, y + u * 0.05),
                     QPointF(x + u * 0.4, y + u));
        p.drawPath(body);
        // QPainter arc angles are in 1/16 degree. This draws the second head as an open 250° arc
        // that starts at 200°, leaving a gap where it sits behind the first figure.
        p.drawArc(QRectF(x + u * 0.22, y - u * 0.78, u * 0.64, u * 0.64), 200 * 16, 250 * 16);
        QPainterPath second;
        second.moveTo(x + u * 0.3, y + u * 0.05);
        second.cubicTo(QPointF(x + u * 0.7, y), QPointF(x + u * 1.05, y + u * 0.3),
                       QPointF(x + u * 1.05, y + u * 0.8));
        p.drawPath(second);
        break;
    }
    }
}

void drawProductButton(QPainter& p, const ProductButton& b) {
    const QPointF c = b.label.center();
    const qreal r = buttonRadius(b);
    const QColor base = b.colour;
    // The darker shade (18% of the way to black) is used for the bottom of the rim, the tag
    // gradient and the name below the small button.
    const QColor deep = mix(base, QColor(0, 0, 0), 0.18);

    // The shadow uses the same r + 3 as the white ring below, so it surrounds the whole button and
    // is pushed 4 px down.
    drawDiscShadow(p, c, r + 3, 9, QPointF(0, 4), 70);

    // Highlight ring.
    p.setPen(Qt::NoPen);
    // Order of drawing: white ring at r + 3, then the coloured rim at r, then the light face at r
    // − rimWidth. Each disc covers the middle of the one before, so only a band of each is left
    // visible.
    p.setBrush(withAlpha(kWhite, 240));
    p.drawEllipse(c, r + 3, r + 3);

    // Coloured rim.
    QLinearGradient rim(c.x(), c.y() - r, c.x(), c.y() + r);
    rim.setColorAt(0.0, mix(base, kWhite, 0.30));
    rim.setColorAt(1.0, deep);
    p.setBrush(rim);
    p.drawEllipse(c, r, r);

    // Light face for the window's caption.
    const qreal rimWidth = qMax<qreal>(4.0, r * 0.11);
    const qreal face = r - rimWidth;
    QLinearGradient faceGrad(c.x(), c.y() - face, c.x(), c.y() + face);
    faceGrad.setColorAt(0.0, kWhite);
    faceGrad.setColorAt(1.0, mix(base, kWhite, 0.84));
    p.setBrush(faceGrad);
    p.drawEllipse(c, face, face);

    // A soft gloss over the upper half of the face.
    {
        QPainterPath gloss;
        gloss.addEllipse(QPointF(c.x(), c.y() - face * 0.42), face * 0.82, face * 0.52);
        QLinearGradient g(c.x(), c.y() - face, c.x(), c.y());
        g.setColorAt(0.0, QColor(255, 255, 255, 200));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawPath(gloss);
    }

    // The pictogram sits in the upper part of the face, 0.54 r above the centre, with unit u =
    // 0.21 r, so it scales with the button.
    if (b.pictogram != Pictogram::None)
        drawPictogram(p, b.pictogram, QPointF(c.x(), c.y() - r * 0.54), r * 0.21,
                      mix(base, kWhite, 0.10));

    if (!b.nameBelow) {
        // A name tag across the lower rim.
        QFont font = cjkFont(r >= 50 ? 12 : 11, QFont::Bold);
        const QFontMetricsF fm(font);
        const qreal textWidth = fm.horizontalAdvance(b.name);
        const qreal tagHeight = r >= 50 ? 21 : 19;
        // Adding the tag height to the text width leaves half a height of padding on each side,
        // which the fully rounded ends (radius = height/2) take up.
        const qreal tagWidth = textWidth + tagHeight;
        const QRectF tag(c.x() - tagWidth / 2.0, c.y() + r * 0.70 - tagHeight / 2.0, tagWidth,
                         tagHeight);

        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 40, 60, 40));
        // A faint copy 1.5 px lower is drawn first as the tag's drop shadow.
        p.drawRoundedRect(tag.translated(0, 1.5), tagHeight / 2.0, tagHeight / 2.0);
        QLinearGradient tagGrad(tag.topLeft(), tag.bottomLeft());
        tagGrad.setColorAt(0.0, mix(base, kWhite, 0.08));
        tagGrad.setColorAt(1.0, deep);
        p.setBrush(tagGrad);
        p.setPen(QPen(withAlpha(kWhite, 235), 1.5));
        p.drawRoundedRect(tag, tagHeight / 2.0, tagHeight / 2.0);

        p.setFont(font);
        p.setPen(kWhite);
        // The text box is raised half a pixel to centre the glyphs visually inside the pill.
        p.drawText(tag.adjusted(0, -0.5, 0, -0.5), Qt::AlignCenter, b.name);
    } else {
        QFont font = cjkFont(11, QFont::Bold);
        p.setFont(font);
        p.setPen(deep);
        // An 80 px wide box starting 4 px below the circle, centred on the button. Longer names
        // are not wrapped.
        const QRectF textRect(c.x() - 40, c.y() + r + 4, 80, 16);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, b.name);
    }
}

// All proportions are fractions of the box width s, so the mark keeps its shape at any size. The
// stroke is 13% of s, which is about 4.2 px for the 32 px box used in the background.
void drawKelvraMark(QPainter& p, const QRectF& box) {
    // Rounded square, blue to teal, with a white "K" built from a bar and two chevron strokes.
    const qreal s = box.width();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0.0, QColor(0x1f, 0x6f, 0xd6));
    g.setColorAt(1.0, QColor(0x12, 0xb0, 0xc0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, s * 0.24, s * 0.24);

    const qreal x0 = box.left() + s * 0.30;
    const qreal top = box.top() + s * 0.24;
    const qreal bottom = box.bottom() - s * 0.24;
    const qreal mid = (top + bottom) / 2.0;
    QPen pen(kWhite, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(x0, top), QPointF(x0, bottom));
    QPainterPath chevron;
    chevron.moveTo(box.left() + s * 0.70, top);
    chevron.lineTo(x0 + s * 0.08, mid);
    chevron.lineTo(box.left() + s * 0.70, bottom);
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
    // A small gold dot: the hub the family of systems meets at.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd1, 0x5c));
    p.drawEllipse(QPointF(box.left() + s * 0.76, mid), s * 0.085, s * 0.085);
}

// Builds a closed shape from a sine edge down to 2 px below the image bottom. The wave is sampled
// every 4 px up to width + 4, so antialiasing leaves no gap at the right or bottom edge. The phase
// is in radians, and one full cycle spans wavelength pixels.
QPainterPath wavePath(qreal width, qreal height, qreal baseY, qreal amplitude, qreal wavelength,
                      qreal phase) {
    QPainterPath path;
    path.moveTo(0, height + 2);
    path.lineTo(0, baseY + amplitude * qSin(phase));
    for (qreal x = 0; x <= width + 4; x += 4)
        path.lineTo(x, baseY + amplitude * qSin(phase + x / wavelength * 2 * M_PI));
    path.lineTo(width + 4, height + 2);
    path.closeSubpath();
    return path;
}

// `scale` 2 draws the same picture with twice the pixels in each direction, for scaled screens.
QImage drawBackground(bool debugOverlay, int scale = 1) {
    // These are logical units. With scale 2 the painter's transform maps every coordinate below
    // onto a 1606×1100 image, so none of the drawing code changes.
    const int W = 803;
    const int H = 550;
    // RGB32 has no alpha, which suits the JPEG output. The first gradient fills every pixel, so
    // nothing undefined is left.
    QImage image(W * scale, H * scale, QImage::Format_RGB32);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Soft gradient: near-white at the top left, the window's light cyan towards the bottom.
    {
        // The gradient line runs from the top left diagonally down to (0.35 W, H), which tilts the
        // colour change slightly to the right.
        QLinearGradient g(0, 0, W * 0.35, H);
        g.setColorAt(0.0, QColor(0xf8, 0xfd, 0xff));
        g.setColorAt(0.55, QColor(0xe6, 0xf8, 0xfc));
        g.setColorAt(1.0, QColor(0xc8, 0xf6, 0xfa));
        p.fillRect(QRect(0, 0, W, H), g);
    }
    // A wide white glow behind the buttons.
    {
        // The centre (470, 290) is the same point that the connectors below treat as the hub.
        QRadialGradient g(QPointF(470, 290), 330);
        g.setColorAt(0.0, QColor(255, 255, 255, 170));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(QRect(0, 0, W, H), g);
    }

    // Two large, very soft colour clouds for depth.
    {
        QRadialGradient g(QPointF(300, 40), 260);
        g.setColorAt(0.0, QColor(0xb9, 0xdc, 0xff, 70));
        g.setColorAt(1.0, QColor(0xb9, 0xdc, 0xff, 0));
        p.fillRect(QRect(0, 0, W, H), g);
        QRadialGradient h(QPointF(790, 470), 260);
        h.setColorAt(0.0, QColor(0xa8, 0xf0, 0xd8, 80));
        h.setColorAt(1.0, QColor(0xa8, 0xf0, 0xd8, 0));
        p.fillRect(QRect(0, 0, W, H), h);
    }

    // Concentric arcs in the lower-left corner, like a radar sweeping out from the hub.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) {
        // Five rings centred just beyond the bottom-left corner, with radii 90, 152, 214, 276 and
        // 338. Their alpha drops by 4 per ring (30 down to 14), so the outer ones fade.
        const qreal radius = 90 + i * 62;
        p.setPen(QPen(QColor(0x2a, 0x9d, 0xb8, 30 - i * 4), 1.2));
        p.drawEllipse(QPointF(-10, H + 10), radius, radius);
    }

    // A dotted grid at the right edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x9d, 0xb8, 55));
    // A 5×5 grid of dots with a 13 px pitch, starting at (732, 196).
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawEllipse(QPointF(732 + col * 13, 196 + row * 13), 1.6, 1.6);

    // Faint connectors between the buttons: the systems share one hub.
    const auto buttons = productButtons();
    {
        QPen pen(QColor(0x2a, 0x9d, 0xb8, 80), 1.6, Qt::DashLine, Qt::RoundCap);
        pen.setDashPattern({2.0, 4.0});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A closed tour that visits each of the seven buttons once and returns to button 0, giving
        // seven connectors.
        const int order[] = {0, 6, 4, 2, 5, 3, 1, 0};
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            const QPointF a = buttons[order[i]].label.center();
            const QPointF b = buttons[order[i + 1]].label.center();
            const QPointF mid = (a + b) / 2.0;
            const QPointF towardsHub = QPointF(470, 290) - mid;
            // The control point is set 25% of the way from the midpoint away from the hub, so
            // every connector bows outwards. The connectors are drawn before the buttons so that
            // their ends are hidden under the discs.
            const QPointF ctrl = mid - towardsHub * 0.25;
            QPainterPath path;
            path.moveTo(a);
            path.quadTo(ctrl, b);
            p.drawPath(path);
        }
    }

    // Waves along the bottom edge; the last one meets the window's own #C0FFFF.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9a, 0xe6, 0xef, 70));
    // The waves are painted back to front. Each later wave sits lower, with a smaller amplitude,
    // and covers the lower part of the one before.
    p.drawPath(wavePath(W, H, 492, 12, 520, 0.6));
    p.setBrush(QColor(0x7f, 0xd8, 0xe6, 60));
    p.drawPath(wavePath(W, H, 510, 10, 390, 2.4));
    {
        // The last wave's gradient ends exactly at the colour named in the comment above, so the
        // picture's bottom edge blends into the window background.
        QLinearGradient g(0, 515, 0, H);
        g.setColorAt(0.0, QColor(0xc4, 0xf9, 0xfd));
        g.setColorAt(1.0, QColor(0xc0, 0xff, 0xff));
        p.setBrush(g);
        p.drawPath(wavePath(W, H, 530, 6, 300, 4.0));
    }

    // The maker's logo, top left.
    drawKelvraMark(p, QRectF(16, 9, 32, 32));
    {
        QFont font = cjkFont(27, QFont::Bold);
        // Letter spacing of 0.5 px is added to the bold 27 px word, which sits to the right of the
        // 32 px mark with its baseline at y = 36.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        p.setFont(font);
        p.setPen(QColor(0x17, 0x3a, 0x5e));
        p.drawText(QPointF(56, 36), QStringLiteral("Kelvra"));
    }

    // Tagline in the free space left of the buttons.
    {
        const qreal x = 40;
        p.setFont(cjkFont(30, QFont::Bold));
        p.setPen(QColor(0x17, 0x3a, 0x5e));
        p.drawText(QPointF(x, 202), QStringLiteral("企业管理软件"));
        QLinearGradient accent(x, 0, x + 160, 0);
        accent.setColorAt(0.0, QColor(0x1f, 0x6f, 0xd6));
        accent.setColorAt(1.0, QColor(0x12, 0xb0, 0xc0));
        {
            QPainterPath text;
            // The second line is turned into a path so it can be filled with the horizontal
            // gradient brush. The path is filled with no pen, so no outline is stroked around the
            // glyphs.
            text.addText(QPointF(x, 244), cjkFont(30, QFont::Bold), QStringLiteral("一站式入口"));
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawPath(text);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        // A short 36×4 accent bar under the second line uses the same gradient.
        p.drawRoundedRect(QRectF(x + 1, 260, 36, 4), 2, 2);

        // Product families, separated by small dots rather than the wide full-width ones.
        const QFont small = cjkFont(13);
        const QFontMetricsF fm(small);
        p.setFont(small);
        const QStringList lines[] = {
            {QStringLiteral("办公"), QStringLiteral("财务"), QStringLiteral("商务")},
            {QStringLiteral("物业"), QStringLiteral("人事"), QStringLiteral("进销存")},
        };
        // Two rows of 13 px words, starting at baseline 290 and spaced 21 px apart.
        qreal baseline = 290;
        for (const QStringList& words : lines) {
            qreal cx = x + 1;
            for (int i = 0; i < words.size(); ++i) {
                // Between words a 14 px gap is left with a dot at its centre (cx + 7), raised 4.5
                // px from the baseline to sit near mid-height of the glyphs.
                if (i > 0) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(0x12, 0xb0, 0xc0));
                    p.drawEllipse(QPointF(cx + 7, baseline - 4.5), 1.6, 1.6);
                    cx += 14;
                }
                p.setPen(QColor(0x4a, 0x6b, 0x85));
                p.drawText(QPointF(cx, baseline), words.at(i));
                cx += fm.horizontalAdvance(words.at(i));
            }
            baseline += 21;
        }
    }

    // A calm panel for the four text lines on the right.
    {
        const QRectF panel(648, 8, 146, 146);
        p.setPen(Qt::NoPen);
        // Six stacked rectangles, each at alpha 5, drawn largest first. Near the panel edge all
        // six overlap, for up to alpha 30, and they fade outwards. They grow more downward (1.2
        // per step) than upward (0.3), so the shadow falls below the panel.
        for (int i = 6; i >= 1; --i) {
            p.setBrush(QColor(0, 60, 80, 5));
            p.drawRoundedRect(panel.adjusted(-i * 0.7, -i * 0.3, i * 0.7, i * 1.2), 12 + i, 12 + i);
        }
        p.setBrush(QColor(255, 255, 255, 200));
        p.setPen(QPen(QColor(255, 255, 255, 255), 1));
        p.drawRoundedRect(panel, 12, 12);
    }

    // The buttons are drawn last so that they cover the connectors, waves and glow beneath them.
    for (const auto& b : buttons)
        drawProductButton(p, b);

    // Outlines in red each button's label rectangle and marks its centre with a cross, so the
    // drawn circles can be checked against the window layout. The blue and green rectangles mark
    // further fixed areas.
    if (debugOverlay) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 0, 0), 1));
        for (const auto& b : buttons) {
            p.drawRect(b.label.adjusted(0.5, 0.5, -0.5, -0.5));
            p.drawLine(b.label.center() - QPointF(5, 0), b.label.center() + QPointF(5, 0));
            p.drawLine(b.label.center() - QPointF(0, 5), b.label.center() + QPointF(0, 5));
        }
        p.setPen(QPen(QColor(0, 0, 255), 1));
        p.drawRect(QRectF(656.5, 16.5, 129, 129));
        p.drawRect(QRectF(56.5, 43.5, 288, 24));
        p.setPen(QPen(QColor(0, 160, 0), 1));
        p.drawRect(QRectF(0.5, 0.5, 799, 549));
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// Icons

// A multi-size ICO with 32-bit DIB entries (XOR bitmap plus AND mask), which every Windows
// version reads; Qt's own ICO writer stores a single picture only.
QByteArray icoFile(const std::vector<QImage>& images) {
    // Builds the file in memory. Each image becomes a blob made of a 40-byte bitmap header, then
    // bottom-up BGRA pixel rows, then a 1-bit mask. Only after all blobs exist are the 6-byte
    // header and the 16-byte directory entries written, because the entries need each blob's size
    // and offset.
    QByteArray out;
    auto put16 = [&out](quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    auto put32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };

    std::vector<QByteArray> blobs;
    for (const QImage& source : images) {
        // ICO pixel data holds straight alpha, so premultiplied input is converted first.
        const QImage img = source.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width();
        const int h = img.height();
        // Mask rows are 1 bit per pixel, padded to a multiple of 4 bytes. For example, w = 48
        // gives (48 + 31) / 32 × 4 = 8 bytes, and w = 16 gives 4.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray blob;
        auto b16 = [&blob](quint16 v) {
            blob.append(char(v & 0xff));
            blob.append(char(v >> 8));
        };
        auto b32 = [&blob](quint32 v) {
            for (int i = 0; i < 4; ++i)
                blob.append(char((v >> (8 * i)) & 0xff));
        };
        // Header fields in order: header size 40, width, height, planes 1, 32 bits per pixel, no
        // compression, image byte count, then four zero fields (resolution and palette counts).
        b32(40);
        b32(quint32(w));
        // The height is doubled because the colour rows and the mask rows are counted together.
        b32(quint32(h * 2));
        b16(1);
        b16(32);
        b32(0);
        // For a 16 px icon this is 16 × 16 × 4 + 4 × 16 = 1088 bytes, plus the 40-byte header, for
        // a blob of 1128 bytes.
        b32(quint32(w * h * 4 + maskStride * h));
        b32(0);
        b32(0);
        b32(0);
        b32(0);
        // Rows are written from the bottom up, as this bitmap layout expects.
        for (int y = h - 1; y >= 0; --y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                blob.append(char(qBlue(line[x])));
                blob.append(char(qGreen(line[x])));
                blob.append(char(qRed(line[x])));
                blob.append(char(qAlpha(line[x])));
            }
        }
        for (int y = h - 1; y >= 0; --y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < w; ++x) {
                // A set mask bit marks a fully transparent pixel, with the most significant bit
                // first. Pixels with partial alpha keep their bit clear and rely on the alpha
                // channel.
                if (qAlpha(line[x]) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            blob.append(row);
        }
        blobs.push_back(blob);
    }

    // Reserved 0, type 1 (icon), then the number of images.
    put16(0);
    put16(1);
    put16(quint16(images.size()));
    // The first image starts right after the header and all the entries. With the four program
    // icons that is 6 + 64 = 70, and each blob then moves the offset on by its own size.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width();
        const int h = images[i].height();
        // A byte cannot hold 256, so the format stores 0 to mean 256.
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(h >= 256 ? 0 : h));
        out.append(char(0));
        out.append(char(0));
        put16(1);
        put16(32);
        put32(quint32(blobs[i].size()));
        put32(offset);
        offset += quint32(blobs[i].size());
    }
    for (const QByteArray& blob : blobs)
        out.append(blob);
    return out;
}

// Program icon: a rounded square with a hub and its spokes.
QImage drawProgramIcon(int size) {
    // The 16 px version is fitted to the pixel grid by hand with a 1 px outline, four spokes and
    // fixed pixel sizes. Larger sizes scale every measure with s and add a ring and a gold first
    // satellite.
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // At 16 px the 0.5 inset puts the 1 px outline on pixel centres, so it stays sharp.
    const qreal inset = size <= 16 ? 0.5 : s * 0.04;
    const QRectF box(inset, inset, s - 2 * inset, s - 2 * inset);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0.0, QColor(0x1f, 0x6f, 0xd6));
    g.setColorAt(1.0, QColor(0x10, 0xb3, 0xc2));
    p.setPen(size <= 16 ? QPen(QColor(0x13, 0x4f, 0x9e), 1) : QPen(Qt::NoPen));
    p.setBrush(g);
    const qreal corner = s * 0.22;
    p.drawRoundedRect(box, corner, corner);

    const QPointF c(s / 2.0, s / 2.0);
    // Four spokes at 16 px, starting at 45°. The orbit 4√2 then puts each satellite exactly 4 px
    // away on both axes, at (4, 4), (12, 4), (4, 12) and (12, 12) around the centre (8, 8).
    const int spokes = size <= 16 ? 4 : 6;
    // At 16 px the hub and the satellites sit on whole pixels.
    const qreal orbit = size <= 16 ? 4.0 * M_SQRT2 : s * 0.30;
    // Larger icons start at −90° so the first spoke points straight up, since y grows downward;
    // that first satellite is the gold one.
    const qreal start = size <= 16 ? 45.0 : -90.0;
    const qreal node = size <= 16 ? 2.0 : s * 0.085;
    const qreal hub = size <= 16 ? 3.0 : s * 0.13;
    const qreal line = size <= 16 ? 1.0 : qMax<qreal>(1.5, s * 0.045);

    p.setPen(QPen(QColor(255, 255, 255, 220), line, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < spokes; ++i) {
        const qreal a = qDegreesToRadians(start + i * 360.0 / spokes);
        p.drawLine(c, c + QPointF(qCos(a), qSin(a)) * orbit);
    }
    if (size > 16) {
        // A faint ring through the satellites.
        p.setPen(QPen(QColor(255, 255, 255, 90), line * 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, orbit, orbit);
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < spokes; ++i) {
        const qreal a = qDegreesToRadians(start + i * 360.0 / spokes);
        p.setBrush(i == 0 && size > 16 ? QColor(0xff, 0xd1, 0x5c) : kWhite);
        p.drawEllipse(c + QPointF(qCos(a), qSin(a)) * orbit, node, node);
    }
    p.setBrush(kWhite);
    p.drawEllipse(c, hub, hub);
    p.setBrush(QColor(0x10, 0x8f, 0xc8));
    // A small blue dot in the middle of the white hub, 1 px in radius at 16 px, otherwise 45% of
    // the hub.
    p.drawEllipse(c, size <= 16 ? 1.0 : hub * 0.45, size <= 16 ? 1.0 : hub * 0.45);
    return image;
}

// A heart-shaped clover leaf pointing up from the origin, of the given length.
QPainterPath cloverLeaf(qreal length) {
    // The tip of the leaf is at the origin and the leaf reaches up to −length, so drawClover can
    // rotate copies about one shared centre.
    const qreal r = length * 0.30;
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(QPointF(-length * 0.55, -length * 0.35), QPointF(-length * 0.62, -length * 1.02),
                 QPointF(-r * 0.2, -length * 0.98));
    // The two quadratic curves meet at 0.78 of the length, forming the notch between the leaf's
    // two lobes.
    leaf.quadTo(QPointF(0, -length * 0.95), QPointF(0, -length * 0.78));
    leaf.quadTo(QPointF(0, -length * 0.95), QPointF(r * 0.2, -length * 0.98));
    leaf.cubicTo(QPointF(length * 0.62, -length * 1.02), QPointF(length * 0.55, -length * 0.35),
                 QPointF(0, 0));
    leaf.closeSubpath();
    return leaf;
}

// Sizes of 16 or less use fixed pixel art. Every other size, including the 32 px drawn for the 16
// px @2x file, is painted with paths.
QImage drawClover(int size) {
    if (size <= 16) {
        return pixelArt(
            {
                "................",
                ".....DD.DD......",
                "....DLLDLLD.....",
                "....DLLLLLD.....",
                "..DD.DLLGD.DD...",
                ".DLLD.DGD.DLLD..",
                ".DLLLD.D.DLLLD..",
                "..DLLGDDDGLLD...",
                ".DLLGD.DSDGLLD..",
                ".DLLD.DGDSDLLD..",
                "..DD.DLLGDSDD...",
                "....DLLLLLDS....",
                "....DLLDLLD.S...",
                ".....DD.DD..S...",
                ".............S..",
                "................",
            },
            {{'D', qRgb(0x1b, 0x6e, 0x2a)},
             {'L', qRgb(0x5c, 0xc2, 0x4f)},
             {'G', qRgb(0x35, 0xa0, 0x40)},
             {'S', qRgb(0x2a, 0x6a, 0x22)}});
    }
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The centre sits slightly above the middle to leave room for the stem that curves down to the
    // right.
    const QPointF c(s * 0.5, s * 0.47);
    const qreal leafLength = s * 0.46;

    const QColor dark(0x1b, 0x6e, 0x2a);
    const QColor light(0x5c, 0xc2, 0x4f);
    const QColor mid(0x2e, 0x9a, 0x3c);

    // Stem.
    QPainterPath stem;
    // The stem is drawn first, so the leaves and the centre dot cover its root.
    stem.moveTo(c);
    stem.quadTo(c + QPointF(s * 0.30, s * 0.22), c + QPointF(s * 0.40, s * 0.48));
    p.setPen(QPen(dark, qMax<qreal>(1.4, s * 0.07), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stem);

    const qreal outline = size <= 16 ? 1.0 : qMax<qreal>(1.0, s * 0.035);
    // The same leaf is drawn four times, turned by 90° about the centre. Saving and restoring the
    // painter undoes each turn before the next one.
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 90.0);
        QRadialGradient g(QPointF(0, -leafLength * 0.65), leafLength * 0.8);
        g.setColorAt(0.0, light);
        g.setColorAt(1.0, mid);
        p.setBrush(g);
        p.setPen(QPen(dark, outline));
        p.drawPath(cloverLeaf(leafLength));
        // A white vein is added only from 32 px upward, where it has room.
        if (size >= 32) {
            p.setPen(QPen(QColor(255, 255, 255, 110), qMax<qreal>(1.0, s * 0.025), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(QPointF(0, -leafLength * 0.12), QPointF(0, -leafLength * 0.66));
        }
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // The dark dot hides the point where the four leaf tips meet. The extra 0.3 px keeps it
    // visible at small sizes.
    p.drawEllipse(c, s * 0.045 + 0.3, s * 0.045 + 0.3);
    return image;
}

// The contours of a path, each as its own path (holes included, so they must be filled
// together with the outline they belong to).
std::vector<QPainterPath> contours(const QPainterPath& path) {
    // Splits a path into one subpath per move-to. Each contour is assumed to begin with a move-to
    // element, because lineTo and curveTo append to result.back().
    std::vector<QPainterPath> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            result.emplace_back();
            result.back().moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            result.back().lineTo(e.x, e.y);
        } else if (e.isCurveTo()) {
            // In QPainterPath a cubic curve takes three elements: this one holds the first control
            // point, and the next two hold the second control point and the end point. That is why
            // they are read here and skipped with i += 2.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            result.back().cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            i += 2;
        }
    }
    return result;
}

// The character 财: the "money" radical 贝 in red, the phonetic part 才 in blue.
QImage drawCai(int size) {
    // Sizes of 16 or less use fixed two-colour pixel art. Larger sizes draw the hinted glyph once
    // as a coverage layer, then choose red or blue for each pixel from which half of the outline
    // covers it more.
    const QRgb red = qRgb(0xd3, 0x2f, 0x2f);
    const QRgb blue = qRgb(0x1e, 0x4f, 0xc2);
    if (size <= 16) {
        return pixelArt(
            {
                "................",
                "............B...",
                ".RRRRRR.....B...",
                ".R....R.....B...",
                ".R..R.R.....B...",
                ".R..R.R.BBBBBBBB",
                ".R..R.R.....B...",
                ".R..R.R....BB...",
                ".R..R.R...B.B...",
                ".R..R.R..B..B...",
                ".R..R.R.B...B...",
                "....R..B....B...",
                "...R.R......B...",
                "..R...R...B.B...",
                ".R.....R...BB...",
                "................",
            },
            {{'R', red}, {'B', blue}});
    }
    // Hinted text keeps the strokes on whole pixels; the outline, split into its two parts,
    // decides which colour each pixel of it gets.
    QFont font = cjkFont(size, QFont::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    // 3% of the size is left as a margin at top and bottom.
    const qreal margin = size * 0.03;
    {
        QPainterPath probe;
        probe.addText(QPointF(0, 0), font, QStringLiteral("财"));
        // Measures the outline at pixel size = size, then scales the font so that the outline's
        // height becomes size − 2·margin. For example, at size 32 the target is 30.08; if the
        // probe were 28 px tall, the new size would be 32 × 30.08 / 28 ≈ 34.4, rounded to 34.
        font.setPixelSize(qRound(size * (size - 2 * margin) / probe.boundingRect().height()));
    }
    QPainterPath glyph;
    glyph.addText(QPointF(0, 0), font, QStringLiteral("财"));
    const QRectF bounds = glyph.boundingRect();
    // Centres the glyph's bounding box and rounds the offset to whole pixels, so the hinted
    // strokes stay on pixel boundaries.
    const QPointF origin(qRound((size - bounds.width()) / 2.0 - bounds.left()),
                         qRound((size - bounds.height()) / 2.0 - bounds.top()));

    // Contours whose bounding-box centre lies left of 45% of the glyph width go to the red half,
    // and all others go to blue. The fill rule is copied so that holes still cut out correctly
    // when the pieces are filled apart.
    const qreal split = bounds.left() + bounds.width() * 0.45;
    QPainterPath left;
    QPainterPath right;
    left.setFillRule(glyph.fillRule());
    right.setFillRule(glyph.fillRule());
    for (const QPainterPath& contour : contours(glyph)) {
        if (contour.boundingRect().center().x() < split)
            left.addPath(contour);
        else
            right.addPath(contour);
    }

    // Paints into a fresh transparent layer of the icon's size and returns it. All three layers
    // share the same size, so they can be compared pixel by pixel.
    auto render = [&](const std::function<void(QPainter&)>& draw) {
        QImage layer = transparentImage(size, size);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
        return layer;
    };
    // This layer supplies only the alpha: the coverage of the hinted text as it would really be
    // drawn.
    const QImage text = render([&](QPainter& p) {
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(origin, QStringLiteral("财"));
    });
    auto part = [&](const QPainterPath& path) {
        return render([&](QPainter& p) {
            p.translate(origin);
            // The 2 px pen widens each mask beyond the outline, so antialiased edge pixels of the
            // text are still claimed by a half.
            p.setPen(QPen(Qt::black, 2.0));
            p.setBrush(Qt::black);
            p.drawPath(path);
        });
    };
    const QImage leftMask = part(left);
    const QImage rightMask = part(right);

    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int alpha = qAlpha(text.pixel(x, y));
            // Whichever mask covers the pixel more wins; ties, including pixels neither mask
            // reaches, go to red. The colour then carries the text layer's alpha unchanged.
            const bool isLeft = qAlpha(leftMask.pixel(x, y)) >= qAlpha(rightMask.pixel(x, y));
            const QRgb c = isLeft ? red : blue;
            image.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The ground is a rounded olive square with a vertical gradient. The apple is a symmetric closed
// path with a dip at the top and the bottom. The stem is drawn before the body and the leaf after
// it, and the shine is added only from 32 px upward.
QImage drawApple(int size) {
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // Olive ground.
    const qreal inset = size <= 16 ? 0.0 : s * 0.03;
    const QRectF ground(inset, inset, s - 2 * inset, s - 2 * inset);
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0.0, QColor(0x8a, 0x8c, 0x34));
    g.setColorAt(1.0, QColor(0x5e, 0x61, 0x1e));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(ground, s * 0.18, s * 0.18);

    // Apple body: two overlapping lobes with a dip at the top.
    const QPointF c(s * 0.5, s * 0.56);
    const qreal w = s * 0.36;
    const qreal h = s * 0.34;
    QPainterPath body;
    // The path starts at the top dip and runs clockwise: right lobe, bottom notch, left lobe, and
    // back to the dip.
    body.moveTo(c.x(), c.y() - h * 0.78);
    body.cubicTo(c.x() + w * 0.45, c.y() - h * 1.08, c.x() + w * 1.08, c.y() - h * 0.90,
                 c.x() + w * 1.0, c.y() - h * 0.05);
    body.cubicTo(c.x() + w * 0.95, c.y() + h * 0.72, c.x() + w * 0.45, c.y() + h * 1.08,
                 c.x() + w * 0.20, c.y() + h * 0.98);
    body.quadTo(c.x(), c.y() + h * 0.90, c.x() - w * 0.20, c.y() + h * 0.98);
    body.cubicTo(c.x() - w * 0.45, c.y() + h * 1.08, c.x() - w * 0.95, c.y() + h * 0.72,
                 c.x() - w * 1.0, c.y() - h * 0.05);
    body.cubicTo(c.x() - w * 1.08, c.y() - h * 0.90, c.x() - w * 0.45, c.y() - h * 1.08, c.x(),
                 c.y() - h * 0.78);
    body.closeSubpath();

    // Stem, under the body so that the body hides its root.
    if (size <= 16) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5a, 0x3a, 0x1a));
        p.drawRect(QRectF(8, 1, 1, 5));
    } else {
        p.setPen(QPen(QColor(0x5a, 0x3a, 0x1a), qMax<qreal>(1.2, s * 0.045), Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(QPointF(c.x(), c.y() - h * 0.72), QPointF(c.x() + s * 0.04, c.y() - h * 1.40));
    }
    QRadialGradient bodyGrad(c + QPointF(-w * 0.35, -h * 0.40), w * 1.5);
    bodyGrad.setColorAt(0.0, QColor(0xc6, 0xf0, 0x6a));
    bodyGrad.setColorAt(0.55, QColor(0x7c, 0xc8, 0x34));
    bodyGrad.setColorAt(1.0, QColor(0x3d, 0x8c, 0x1d));
    p.setBrush(bodyGrad);
    // Sizes up to 32 get a fixed outline width, 1.0 at 16 and 1.2 otherwise. Larger ones use 1.2%
    // of the size, so 256 gets about 3.1 px.
    p.setPen(size <= 32 ? QPen(QColor(0x2b, 0x5e, 0x12), size <= 16 ? 1.0 : 1.2)
                        : QPen(QColor(0x2b, 0x5e, 0x12), s * 0.012));
    p.drawPath(body);

    // Leaf.
    QPainterPath leaf;
    // The leaf starts just above the stem's top, slightly right of centre, and bends out to the
    // upper right.
    const QPointF leafBase(c.x() + s * 0.05, c.y() - h * 1.16);
    leaf.moveTo(leafBase);
    leaf.quadTo(leafBase + QPointF(s * 0.06, -s * 0.16), leafBase + QPointF(s * 0.24, -s * 0.12));
    leaf.quadTo(leafBase + QPointF(s * 0.14, s * 0.04), leafBase);
    p.setPen(size <= 16 ? QPen(Qt::NoPen)
                        : QPen(QColor(0x1f, 0x5c, 0x16), qMax<qreal>(0.8, s * 0.01)));
    p.setBrush(QColor(0x3f, 0xa3, 0x2c));
    p.drawPath(leaf);

    // A tilted white ellipse on the upper left of the body, where the body gradient is lightest.
    // It is left out below 32 px.
    if (size >= 32) {
        // Shine.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.save();
        p.translate(c + QPointF(-w * 0.52, -h * 0.25));
        p.rotate(-30);
        p.drawEllipse(QPointF(0, 0), w * 0.13, h * 0.26);
        p.restore();
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// The pointing-hand cursor, drawn as pixel art so that every edge lands on a whole pixel.

struct Capsule {
    // A line segment from a to b, thickened by radius r with round ends. Used as a finger shape
    // for the hand cursor.
    QPointF a, b;
    qreal r;
    bool contains(QPointF p) const {
        const QPointF ab = b - a;
        const qreal len2 = QPointF::dotProduct(ab, ab);
        // t is where the point's projection falls along the segment, clamped to the ends. If a
        // equals b, the length is zero and t is 0, so the capsule acts as a circle around a.
        qreal t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
        t = qBound<qreal>(0, t, 1);
        const QPointF d = p - (a + ab * t);
        return QPointF::dotProduct(d, d) <= r * r;
    }
};

// At 16 px returns fixed pixel art with hotspot (5, 0). Larger sizes fill pixels whose centres lie
// inside the finger capsules, the palm or the wrist. Any empty pixel within the outline distance
// of a filled one is painted black, and the hotspot is found from the result. The hotspot pointer
// may be null.
QImage drawHand(int size, QPoint* hotspot) {
    if (size <= 16) {
        if (hotspot)
            *hotspot = QPoint(5, 0);
        return pixelArt(
            {
                ".....##.........",
                "....#ww#........",
                "....#ww#........",
                "....#ww#........",
                "....#ww#........",
                "....#ww###......",
                "....#ww#ww###...",
                "....#ww#ww#ww##.",
                ".##.#ww#ww#ww#w#",
                "#ww##wwwwwwwwww#",
                "#www#wwwwwwwwww#",
                ".#wwwwwwwwwwwww#",
                "..#wwwwwwwwwwww#",
                "...#wwwwwwwwww#.",
                "....#wwwwwwwww#.",
                "....##########..",
            },
            {{'#', qRgb(0, 0, 0)}, {'w', qRgb(255, 255, 255)}});
    }
    // Coordinates in a 32-unit grid.
    const qreal k = size / 32.0;
    // Shape coordinates are written for a 32 px cursor and multiplied by size / 32, so 64 gives
    // the same hand at twice the detail.
    auto sc = [k](qreal v) { return v * k; };
    const std::vector<Capsule> parts = {
        {QPointF(sc(11), sc(3.2)), QPointF(sc(11), sc(20)), sc(2.2)},      // index finger
        {QPointF(sc(16), sc(13.2)), QPointF(sc(16), sc(20)), sc(2.2)},     // middle finger
        {QPointF(sc(21), sc(14.2)), QPointF(sc(21), sc(20)), sc(2.2)},     // ring finger
        {QPointF(sc(25.6), sc(16.2)), QPointF(sc(25.6), sc(21)), sc(1.9)}, // little finger
        {QPointF(sc(4.2), sc(17.2)), QPointF(sc(9.5), sc(24)), sc(2.2)},   // thumb
    };
    const QRectF palm(sc(8.8), sc(18.5), sc(18.8), sc(8.5));
    const QRectF wrist(sc(10.5), sc(24), sc(15), sc(6.8));

    auto inside = [&](qreal x, qreal y) {
        const QPointF pt(x, y);
        for (const Capsule& c : parts)
            if (c.contains(pt))
                return true;
        return palm.contains(pt) || wrist.contains(pt);
    };

    // The fill test is sampled once, at each pixel's centre, so every edge lands on whole pixels
    // without antialiasing.
    std::vector<std::vector<int>> grid(size, std::vector<int>(size, 0));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            grid[y][x] = inside(x + 0.5, y + 0.5) ? 1 : 0;

    // Gives 1 px at 32 and 2 px at 64. The neighbourhood check below uses a square window, so
    // diagonal neighbours count too.
    const int outline = qMax(1, size / 32); // as thick as a pixel of the 32-pixel cursor
    QImage image = transparentImage(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (grid[y][x]) {
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
                continue;
            }
            bool edge = false;
            // Only pixels inside the image are looked at. Filled pixels returned early above, so
            // the outline never covers the white hand.
            for (int dy = -outline; dy <= outline && !edge; ++dy)
                for (int dx = -outline; dx <= outline && !edge; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < size && ny < size && grid[ny][nx])
                        edge = true;
                }
            if (edge)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }

    // The tip of the index finger: the middle of the topmost outline row.
    for (int y = 0; y < size && hotspot; ++y) {
        // Scans rows from the top and stops at the first row that has any visible pixel, which is
        // the outline above the index fingertip. The hotspot is the middle of that row's first and
        // last visible pixel.
        int first = -1;
        int last = -1;
        for (int x = 0; x < size; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0) {
            *hotspot = QPoint((first + last) / 2, y);
            break;
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Chooses the offscreen platform unless one is already set, so the tool runs with no display.
    // A QGuiApplication is still needed for fonts and text drawing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QGuiApplication::arguments();
    bool debug = false;
    QString folder;
    // Any argument other than the flag is taken as the folder; if there are several, the last one
    // wins.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--debug-overlay"))
            debug = true;
        else
            folder = args.at(i);
    }
    // Exit code 2 is for bad usage and 1 for a failure to create or write files.
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: draw_artwork [--debug-overlay] <output folder>\n");
        return 2;
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "draw_artwork: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Output out(folder);

    // Debug mode writes only the annotated background as a lossless PNG, then exits.
    if (debug) {
        out.save(drawBackground(true), QStringLiteral("background-debug.png"));
        return out.ok() ? 0 : 1;
    }

    // Every picture also at twice its size, as Qt's "@2x" file that scaled screens use.
    out.save(drawBackground(false), QStringLiteral("background.jpg"), 92);
    // The same picture at double resolution. The drawing code works in logical units, so the
    // layout is identical.
    out.save(drawBackground(false, 2), QStringLiteral("background@2x.jpg"), 92);

    // Only the 1× program icons (16, 32, 48 and 128) go into the ICO file. Their @2x versions are
    // written as PNGs only.
    std::vector<QImage> programIcons;
    for (int size : {16, 32, 48, 128}) {
        programIcons.push_back(drawProgramIcon(size));
        out.save(programIcons.back(), QStringLiteral("tolvane-%1.png").arg(size));
        out.save(drawProgramIcon(2 * size), QStringLiteral("tolvane-%1@2x.png").arg(size));
    }
    out.saveBytes(icoFile(programIcons), QStringLiteral("tolvane.ico"));

    const auto saveIcon = [&out](const std::function<QImage(int)>& draw, const QString& name,
                                 std::initializer_list<int> sizes) {
        for (int size : sizes) {
            out.save(draw(size), QStringLiteral("%1-%2.png").arg(name).arg(size));
            out.save(draw(2 * size), QStringLiteral("%1-%2@2x.png").arg(name).arg(size));
        }
    };
    saveIcon(drawClover, QStringLiteral("clover"), {16, 32, 48});
    saveIcon(drawCai, QStringLiteral("cai"), {16, 24, 32, 48});
    saveIcon(drawApple, QStringLiteral("apple"), {16, 32, 48, 256});

    // Only the 32 px hand reports a hotspot, and that is the value written to the text file. The
    // other calls pass null.
    QPoint hotspot;
    out.save(drawHand(32, &hotspot), QStringLiteral("hand-32.png"));
    out.save(drawHand(16, nullptr), QStringLiteral("hand-16.png"));
    out.save(drawHand(64, nullptr), QStringLiteral("hand-32@2x.png"));
    // The @2x file for the 16 px cursor is the drawn 32 px hand, not an enlarged copy of the 16 px
    // pixel art.
    out.save(drawHand(32, nullptr), QStringLiteral("hand-16@2x.png"));
    {
        // The hotspot is written as two decimal integers, x then y, separated by a space and
        // ending with a newline.
        QByteArray text =
            QByteArray::number(hotspot.x()) + ' ' + QByteArray::number(hotspot.y()) + '\n';
        out.saveBytes(text, QStringLiteral("cursor-hotspot.txt"));
    }
    // Any write that failed earlier makes the run return 1, even though every other file was still
    // attempted.
    return out.ok() ? 0 : 1;
}
