#include "pagepainter.h"

#include "page.h"
#include "pageformat.h"
#include "textshaper.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>

#include <unordered_map>

using namespace pageformat;

namespace {

// The painting thread's metrics of productions' fonts. Raw fonts are not
// shared between threads, so every thread that paints keeps its own.
using MetricsCache = std::unordered_map<quint64, std::unique_ptr<textshaper::FontMetrics>>;

MetricsCache &threadCache()
{
    thread_local MetricsCache cache;
    return cache;
}

const textshaper::FontMetrics *threadMetrics(const FontTable &table, int index)
{
    MetricsCache &cache = threadCache();
    const quint64 key = (table.id() << 16) | quint64(quint16(index));
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    auto entry = table.entry(index);
    if (!entry)
        return nullptr;
    auto fm = std::make_unique<textshaper::FontMetrics>(entry->font);
    return cache.emplace(key, std::move(fm)).first->second.get();
}

/** What a text is decorated with: its font's underline and strike-out. */
enum Decoration { Plain = 0, Underline = 1, StrikeOut = 2 };

int decorationOf(const textshaper::FontMetrics *fm)
{
    if (!fm)
        return Plain;
    return (fm->underline() ? Underline : Plain) | (fm->strikeOut() ? StrikeOut : Plain);
}

/**
 * Glyphs of consecutive texts in one font and colour, drawn in one call.
 * Underlines and strike-outs are drawn here as rules in report pixels, one per
 * line of text, from the line's first glyph to the end of its last: the
 * painter's own decorations of glyph runs land elsewhere on some devices once
 * the painter is scaled or moved (on screen at most zooms), and every device
 * must draw the same page.
 */
class GlyphBatch
{
public:
    GlyphBatch(QPainter &painter, double scale) : m_painter(painter), m_scale(scale) {}

    /** Starts or continues a batch; decorated texts give the decoration of their element's font. */
    void begin(const textshaper::FontMetrics *fm, QRgb colour, int decoration = -1)
    {
        if (decoration < 0)
            decoration = decorationOf(fm);
        if (fm != m_fm || colour != m_colour || decoration != m_decoration || decoration != Plain)
            flush();
        m_fm = fm;
        m_colour = colour;
        m_decoration = decoration;
    }
    void add(quint32 glyph, QPointF pos)
    {
        m_glyphs.append(glyph);
        m_positions.append(pos);
    }
    /** Decorated texts draw their decoration per line, so they never share a run. */
    void endLine()
    {
        if (m_decoration != Plain)
            flush();
    }
    void flush()
    {
        if (!m_fm || m_glyphs.isEmpty()) {
            m_glyphs.clear();
            m_positions.clear();
            return;
        }
        QGlyphRun run;
        run.setRawFont(m_fm->rawFont());
        run.setGlyphIndexes(m_glyphs);
        run.setPositions(m_positions);
        const QColor colour = QColor::fromRgba(m_colour);
        m_painter.setPen(colour);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
        if (m_decoration != Plain)
            decorate(colour);
        m_glyphs.clear();
        m_positions.clear();
    }

private:
    void decorate(const QColor &colour)
    {
        const QRawFont &raw = m_fm->rawFont();
        QPointF end;
        const quint32 last = m_glyphs.last();
        raw.advancesForGlyphIndexes(&last, &end, 1);
        const double x1 = m_positions.first().x();
        const double x2 = m_positions.last().x() + end.x();
        const double baseline = m_positions.first().y();
        const double thickness = std::max(raw.lineThickness(), 0.5);
        QPen pen(colour, thickness < 1 / m_scale ? 0.0 : thickness); // never thinner than a device pixel
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        if (m_decoration & Underline) {
            const double y = baseline + std::max(raw.underlinePosition(), thickness / 2);
            m_painter.drawLine(QLineF(x1, y, x2, y));
        }
        if (m_decoration & StrikeOut) {
            const double y = baseline - raw.ascent() / 3;
            m_painter.drawLine(QLineF(x1, y, x2, y));
        }
    }

    QPainter &m_painter;
    const double m_scale;
    const textshaper::FontMetrics *m_fm = nullptr;
    QRgb m_colour = 0;
    int m_decoration = Plain;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};

void drawRectangle(QPainter &painter, const QRectF &box, const QPen &pen, const QBrush &brush, double scale)
{
    // The outline lies inside the box, as wide as the pen.
    const double pw = pen.style() == Qt::NoPen ? 0 : pen.widthF();
    if (pw > 0 && (box.width() <= pw * 2 || box.height() <= pw * 2)) {
        painter.fillRect(box, pen.color());
        return;
    }
    if (brush.style() != Qt::NoBrush)
        painter.fillRect(box, brush);
    if (pw > 0) {
        QPen p = pen;
        if (pw * scale < 1)
            p.setWidthF(0); // at a small zoom the outline stays one device pixel wide
        painter.setPen(p);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(pw / 2, pw / 2, -pw / 2, -pw / 2));
    }
}

/** Draws one Line or Rect item (opcode read already), moved by offset. */
void drawShape(QPainter &painter, Reader &r, quint8 op, QPointF offset, double scale, GlyphBatch &batch)
{
    const quint8 flags = r.u8();
    const double width = r.u8() / 4.0;
    QColor colour = Qt::black;
    if (flags & PenColour)
        colour = QColor::fromRgba(r.u32());
    QPen pen = (flags & NoPen) ? QPen(Qt::NoPen) : QPen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    if (op == Line) {
        const double x1 = r.i16() / 2.0, y1 = r.i16() / 2.0, x2 = r.i16() / 2.0, y2 = r.i16() / 2.0;
        if (pen.style() == Qt::NoPen || r.failed())
            return;
        if (pen.widthF() * scale < 1)
            pen.setWidthF(0); // a rule never thins away on a small zoom: one device pixel
        painter.setPen(pen);
        painter.drawLine(QLineF(x1, y1, x2, y2).translated(offset));
        return;
    }
    QBrush brush;
    switch (r.u8()) {
    case WhiteBrush: brush = QBrush(Qt::white); break;
    case ColourBrush: brush = QBrush(QColor::fromRgba(r.u32())); break;
    default: brush = QBrush(Qt::NoBrush); break;
    }
    const int x = r.i16(), y = r.i16(), w = r.i16(), h = r.i16();
    if (r.failed())
        return;
    // A filled rectangle covers what was drawn before it: texts first.
    if (brush.style() != Qt::NoBrush)
        batch.flush();
    drawRectangle(painter, QRectF(x, y, w, h).translated(offset), pen, brush, scale);
}

} // namespace

void PagePainter::paint(QPainter &painter, const Page &page, double zoom, QPointF origin, int options)
{
    if (page.isNull() || !page.fontTable())
        return;
    const QByteArray data = page.isCompressed() ? qUncompress(page.encoded()) : page.encoded();
    const FontTable &fonts = *page.fontTable();

    painter.save();
    double sx = zoom, sy = zoom;
    if (QPaintDevice *dev = painter.device()) {
        sx *= dev->logicalDpiX() / reportDpi;
        sy *= dev->logicalDpiY() / reportDpi;
    }
    painter.translate(origin);
    painter.scale(sx, sy);
    const double minScale = std::min(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (options & PaintBackground)
        painter.fillRect(QRect(QPoint(0, 0), page.size()), Qt::white);

    // Fonts of finished productions are cheap to make again; the metrics a
    // page resolves stay alive while it is drawn.
    if (threadCache().size() > 512)
        threadCache().clear();
    std::vector<const textshaper::FontMetrics *> resolved;
    auto metricsOf = [&](int index) -> const textshaper::FontMetrics * {
        if (index < 0)
            return nullptr;
        if (size_t(index) >= resolved.size())
            resolved.resize(size_t(index) + 1, nullptr);
        if (!resolved[size_t(index)])
            resolved[size_t(index)] = threadMetrics(fonts, index);
        return resolved[size_t(index)];
    };

    GlyphBatch batch(painter, minScale);
    Reader r(data.constData(), data.size());
    while (!r.atEnd() && !r.failed()) {
        const quint8 op = r.u8();
        if (op == TextSimple || op == TextShaped) {
            const int fontIndex = r.u16();
            const quint8 flags = r.u8();
            const QRgb colour = (flags & HasColour) ? r.u32() : qRgba(0, 0, 0, 255);
            const int bx = r.i16(), by = r.i16(), bw = r.i16();
            r.i16();
            const quint32 n = r.varint();
            if (op == TextSimple && (flags & Natural)) {
                const uchar *text = reinterpret_cast<const uchar *>(r.take(n));
                const textshaper::FontMetrics *fm = metricsOf(fontIndex);
                if (!fm || !text)
                    continue;
                double width = 0;
                for (quint32 k = 0; k < n; ++k)
                    width += fm->advance(text[k]);
                double x = bx;
                if ((flags & AlignMask) == AlignRight)
                    x = bx + bw - width;
                else if ((flags & AlignMask) == AlignCenter)
                    x = bx + (bw - width) / 2;
                const double y = by + fm->ascent();
                batch.begin(fm, colour);
                for (quint32 k = 0; k < n; ++k) {
                    if (const quint32 g = fm->glyph(text[k]))
                        batch.add(g, QPointF(x, y));
                    x += fm->advance(text[k]);
                }
                batch.endLine();
            } else if (op == TextSimple) {
                const uchar *text = reinterpret_cast<const uchar *>(r.take(n));
                const textshaper::FontMetrics *fm = metricsOf(fontIndex);
                const quint32 lines = r.varint();
                for (quint32 i = 0; i < lines && !r.failed(); ++i) {
                    const quint32 start = r.varint();
                    const quint32 length = r.varint();
                    double x = r.f32();
                    const double y = r.f32();
                    if (!fm || !text || start + length > n)
                        continue;
                    batch.begin(fm, colour);
                    for (quint32 k = start; k < start + length; ++k) {
                        const uchar c = text[k] == '\t' ? uchar(' ') : text[k];
                        const quint32 g = fm->glyph(c);
                        if (g)
                            batch.add(g, QPointF(x, y));
                        x += fm->advance(c);
                    }
                    batch.endLine();
                }
            } else {
                r.take(qsizetype(n) * 2);
                // Runs carry the faces found while shaping; the decoration is the element's.
                const int decoration = decorationOf(metricsOf(fontIndex));
                const quint32 runs = r.varint();
                for (quint32 i = 0; i < runs && !r.failed(); ++i) {
                    const textshaper::FontMetrics *fm = metricsOf(r.u16());
                    const quint32 g = r.varint();
                    if (fm)
                        batch.begin(fm, colour, decoration);
                    for (quint32 k = 0; k < g && !r.failed(); ++k) {
                        const quint32 glyph = r.varint();
                        const double x = r.f32();
                        const double y = r.f32();
                        if (fm)
                            batch.add(glyph, QPointF(x, y));
                    }
                    batch.endLine();
                }
            }
        } else if (op == Line || op == Rect) {
            drawShape(painter, r, op, QPointF(), minScale, batch);
        } else if (op == Stamp) {
            const int index = r.u16();
            // Two reads in one argument list would run in any order.
            const int dx = r.i16();
            const int dy = r.i16();
            const QPointF offset(dx, dy);
            const auto stamp = fonts.stamp(index);
            if (!stamp)
                continue;
            Reader sr(stamp->data(), qsizetype(stamp->size()));
            while (!sr.atEnd() && !sr.failed()) {
                const quint8 sop = sr.u8();
                if (sop != Line && sop != Rect)
                    break;
                drawShape(painter, sr, sop, offset, minScale, batch);
            }
        } else {
            break; // damaged list: draw no further
        }
    }
    batch.flush();
    painter.restore();
}
