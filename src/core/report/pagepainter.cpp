#include "pagepainter.h"

#include "page.h"
#include "pagedecoder.h"
#include "textshaper.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>

#include <unordered_map>

namespace Tabulon {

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
    GlyphBatch(QPainter &painter, double scale)
        : m_painter(painter),
          m_scale(scale)
    {
    }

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
    /**
     * A rule drawn with the rules before it of the same pen, in one path: one
     * call a run of rules instead of one a rule. Rules are drawn before the
     * texts gathered with them, as they were given before them.
     */
    void addLine(const QPen &pen, const QLineF &line)
    {
        if (!m_lines.isEmpty() && pen != m_linePen)
            flushLines();
        if (m_lines.isEmpty())
            m_linePen = pen;
        m_lines.append(line);
    }
    void flushLines()
    {
        if (m_lines.isEmpty())
            return;
        m_painter.setPen(m_linePen);
        m_painter.drawLines(m_lines.constData(), int(m_lines.size()));
        m_lines.clear();
    }
    void flush()
    {
        flushLines();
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
    QPen m_linePen;
    QList<QLineF> m_lines;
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

/** Draws the items of a page as the decoder visits them. */
class PaintVisitor : public PageVisitor
{
public:
    PaintVisitor(QPainter &painter, const FontTable &fonts, double scale)
        : m_painter(painter),
          m_fonts(fonts),
          m_scale(scale),
          m_batch(painter, scale)
    {
    }

    void text(const TextItem &item) override
    {
        if (item.natural())
            naturalText(item);
        else if (!item.shaped)
            simpleText(item);
        else
            shapedText(item);
    }

    void shape(const ShapeItem &item) override
    {
        QPen pen = item.pen.visible() ? QPen(item.pen.color(), item.pen.width) : QPen(Qt::NoPen);
        pen.setCapStyle(Qt::FlatCap);
        if (item.op == Line) {
            if (pen.style() == Qt::NoPen)
                return;
            if (pen.widthF() * m_scale < 1)
                pen.setWidthF(0); // a rule never thins away on a small zoom: one device pixel
            m_batch.addLine(pen, item.line);
            return;
        }
        const QBrush brush = item.brush.brush();
        // A filled rectangle covers what was drawn before it: texts first.
        if (brush.style() != Qt::NoBrush)
            m_batch.flush();
        else
            m_batch.flushLines();
        drawRectangle(m_painter, QRectF(item.box), pen, brush, m_scale);
    }

    void finish() { m_batch.flush(); }

private:
    // Fonts of finished productions are cheap to make again; the metrics a
    // page resolves stay alive while it is drawn.
    const textshaper::FontMetrics *metricsOf(int index)
    {
        if (index < 0)
            return nullptr;
        if (size_t(index) >= m_resolved.size())
            m_resolved.resize(size_t(index) + 1, nullptr);
        if (!m_resolved[size_t(index)])
            m_resolved[size_t(index)] = threadMetrics(m_fonts, index);
        return m_resolved[size_t(index)];
    }

    /** One line placed by the alignment at the box's top. */
    void naturalText(const TextItem &item)
    {
        const textshaper::FontMetrics *fm = metricsOf(item.font);
        if (!fm)
            return;
        const uchar *text = reinterpret_cast<const uchar *>(item.chars);
        const quint32 n = item.length;
        double width = 0;
        for (quint32 k = 0; k < n; ++k)
            width += fm->advance(text[k]);
        const int bx = item.box.x();
        const int bw = item.box.width();
        double x = bx;
        if ((item.flags & AlignMask) == AlignRight)
            x = bx + bw - width;
        else if ((item.flags & AlignMask) == AlignCenter)
            x = bx + (bw - width) / 2;
        const double y = item.box.y() + fm->ascent();
        m_batch.begin(fm, item.colour);
        for (quint32 k = 0; k < n; ++k) {
            if (const quint32 g = fm->glyph(text[k]))
                m_batch.add(g, QPointF(x, y));
            x += fm->advance(text[k]);
        }
        m_batch.endLine();
    }

    /** Lines laid out by the builder; a tab is drawn as a blank. */
    void simpleText(const TextItem &item)
    {
        const textshaper::FontMetrics *fm = metricsOf(item.font);
        if (!fm)
            return;
        const uchar *text = reinterpret_cast<const uchar *>(item.chars);
        for (const textshaper::SimpleLine &line : item.lines) {
            double x = line.x;
            const double y = line.baseline;
            m_batch.begin(fm, item.colour);
            for (int k = line.start; k < line.start + line.length; ++k) {
                const uchar c = text[k] == '\t' ? uchar(' ') : text[k];
                if (const quint32 g = fm->glyph(c))
                    m_batch.add(g, QPointF(x, y));
                x += fm->advance(c);
            }
            m_batch.endLine();
        }
    }

    /** Glyphs placed by the shaper, in the faces it found. */
    void shapedText(const TextItem &item)
    {
        // Runs carry the faces found while shaping; the decoration is the element's.
        const int decoration = decorationOf(metricsOf(item.font));
        for (const GlyphRun &run : item.runs) {
            const textshaper::FontMetrics *fm = metricsOf(run.font);
            if (fm) {
                m_batch.begin(fm, item.colour, decoration);
                for (const Glyph &g : item.glyphsOf(run))
                    m_batch.add(g.index, QPointF(g.x, g.y));
            }
            m_batch.endLine();
        }
    }

    QPainter &m_painter;
    const FontTable &m_fonts;
    const double m_scale;
    GlyphBatch m_batch;
    std::vector<const textshaper::FontMetrics *> m_resolved;
};

} // namespace

void PagePainter::paint(QPainter &painter, const Page &page, double zoom, QPointF origin, int options)
{
    if (page.isNull() || !page.fontTable())
        return;

    painter.save();
    double sx = zoom, sy = zoom;
    if (QPaintDevice *dev = painter.device()) {
        sx *= dev->logicalDpiX() / reportDpi;
        sy *= dev->logicalDpiY() / reportDpi;
    }
    painter.translate(origin);
    painter.scale(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (options & PaintBackground)
        painter.fillRect(QRect(QPoint(0, 0), page.size()), Qt::white);

    if (threadCache().size() > 512)
        threadCache().clear();
    PaintVisitor visitor(painter, *page.fontTable(), std::min(sx, sy));
    decodePage(page, visitor);
    visitor.finish();
    painter.restore();
}

} // namespace Tabulon
