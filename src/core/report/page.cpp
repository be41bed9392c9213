#include "page.h"

#include "pagedecoder.h"
#include "pageformat.h"
#include "textshaper.h"

#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace Tabulon {

using namespace pageformat;

namespace {

quint8 alignmentFlag(int alignment)
{
    if (alignment & Qt::AlignRight)
        return AlignRight;
    if (alignment & Qt::AlignHCenter)
        return AlignCenter;
    return AlignLeft;
}

int alignmentFromFlag(quint8 flags)
{
    switch (flags & AlignMask) {
    case AlignRight: return Qt::AlignRight | Qt::AlignTop;
    case AlignCenter: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

textshaper::HAlign hAlign(quint8 flags)
{
    switch (flags & AlignMask) {
    case AlignRight: return textshaper::HAlign::Right;
    case AlignCenter: return textshaper::HAlign::Center;
    default: return textshaper::HAlign::Left;
    }
}

void writePen(Writer &w, const QPen &pen)
{
    quint8 flags = 0;
    const bool black = pen.color().rgba() == 0xff000000u;
    if (pen.style() == Qt::NoPen)
        flags |= NoPen;
    if (!black)
        flags |= PenColour;
    w.u8(flags);
    w.u8(quint8(qBound(0, qRound(pen.widthF() * 4), 255)));
    if (!black)
        w.u32(pen.color().rgba());
}

void writeBrush(Writer &w, const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush) {
        w.u8(NoBrush);
    } else if (brush.color().rgba() == 0xffffffffu) {
        w.u8(WhiteBrush);
    } else {
        w.u8(ColourBrush);
        w.u32(brush.color().rgba());
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Page

Page::Page() = default;
Page::~Page() = default;
Page::Page(const Page &) = default;
Page &Page::operator=(const Page &) = default;
Page::Page(Page &&) noexcept = default;
Page &Page::operator=(Page &&) noexcept = default;

bool Page::isNull() const
{
    return m_size.isEmpty();
}

QSize Page::size() const
{
    return m_size;
}

qsizetype Page::byteSize() const
{
    return m_data.size();
}

bool Page::isCompressed() const
{
    return m_compressed;
}

Page Page::compressed(bool on) const
{
    if (on == m_compressed || isNull())
        return *this;
    Page p = *this;
    if (on)
        return PageCompressor().compress(*this);
    p.m_data = qUncompress(m_data);
    p.m_compressed = false;
    return p;
}

const QByteArray &Page::encoded() const
{
    return m_data;
}

const std::shared_ptr<const FontTable> &Page::fontTable() const
{
    return m_fonts;
}

const std::shared_ptr<const StampTable> &Page::stampTable() const
{
    return m_stamps;
}

namespace {

/** The texts of a page as tests and text export see them. */
class TextCollector : public PageVisitor
{
public:
    explicit TextCollector(const FontTable *fonts)
        : PageVisitor(Texts),
          m_fonts(fonts)
    {
    }

    void text(const TextItem &item) override
    {
        PageText t;
        t.text = item.text();
        if (item.shaped) {
            // Shaped glyphs keep no link to their characters: the lines are the text's.
            t.lines = t.text.split(QLatin1Char('\n'));
        } else if (item.natural()) {
            t.lines.append(t.text);
        } else {
            for (const textshaper::SimpleLine &l : item.lines)
                t.lines.append(t.text.mid(l.start, l.length));
        }
        t.box = item.box;
        t.font = fontOf(item.font);
        t.alignment = alignmentFromFlag(item.flags);
        t.wordWrap = item.flags & WordWrap;
        texts.append(std::move(t));
    }

    QList<PageText> texts;

private:
    /** A font of the table, looked up once a page. */
    const QFont &fontOf(int index)
    {
        if (size_t(index) >= m_resolved.size())
            m_resolved.resize(size_t(index) + 1);
        std::optional<QFont> &font = m_resolved[size_t(index)];
        if (!font)
            font = m_fonts ? m_fonts->font(index) : QFont();
        return *font;
    }

    const FontTable *m_fonts;
    std::vector<std::optional<QFont>> m_resolved;
};

/** The lines and rectangles of a page, those of its stamps among them. */
class ShapeCollector : public PageVisitor
{
public:
    ShapeCollector()
        : PageVisitor(Shapes)
    {
    }

    void shape(const ShapeItem &item) override
    {
        PageShape s;
        s.pen = item.pen.visible() ? QPen(item.pen.color(), item.pen.width) : QPen(Qt::NoPen);
        if (item.pen.visible()) {
            s.pen.setCapStyle(Qt::FlatCap);
            s.pen.setJoinStyle(Qt::MiterJoin);
        }
        if (item.op == Line) {
            s.kind = PageShape::Line;
            s.exactLine = item.line;
            s.line = QLine(int(std::floor(item.line.x1())), int(std::floor(item.line.y1())),
                           int(std::floor(item.line.x2())), int(std::floor(item.line.y2())));
            s.rect = QRect(QPoint(std::min(s.line.x1(), s.line.x2()), std::min(s.line.y1(), s.line.y2())),
                           QPoint(std::max(s.line.x1(), s.line.x2()), std::max(s.line.y1(), s.line.y2())));
        } else {
            s.kind = PageShape::Rectangle;
            s.brush = item.brush.brush();
            s.rect = item.box;
        }
        shapes.append(std::move(s));
    }

    QList<PageShape> shapes;
};

} // namespace

QList<PageText> Page::texts() const
{
    TextCollector collector(m_fonts.get());
    decodePage(*this, collector);
    return std::move(collector.texts);
}

QStringList Page::textStrings() const
{
    QStringList list;
    for (const PageText &t : texts())
        list.append(t.text);
    return list;
}

QList<PageShape> Page::shapes() const
{
    ShapeCollector collector;
    decodePage(*this, collector);
    return std::move(collector.shapes);
}

// ---------------------------------------------------------------------------
// PageBuilder

// qCompress's format: the plain length, 4 bytes big endian, then a zlib stream.
struct PageCompressor::Private
{
    z_stream stream{};
    bool ready = false;
    QByteArray buffer;
};

PageCompressor::PageCompressor()
    : d(std::make_unique<Private>())
{
}

PageCompressor::~PageCompressor()
{
    if (d->ready)
        deflateEnd(&d->stream);
}

QByteArray PageCompressor::compress(const char *data, qsizetype size)
{
    if (!d->ready) {
        d->stream = z_stream{};
        if (deflateInit(&d->stream, 1) != Z_OK)
            return qCompress(QByteArray::fromRawData(data, size), 1);
        d->ready = true;
    } else {
        deflateReset(&d->stream);
    }
    const uLong bound = deflateBound(&d->stream, uLong(size));
    if (d->buffer.size() < qsizetype(bound) + 4)
        d->buffer.resize(qsizetype(bound) + 4);
    const quint32 n = quint32(size);
    uchar *out = reinterpret_cast<uchar *>(d->buffer.data());
    out[0] = uchar(n >> 24);
    out[1] = uchar(n >> 16);
    out[2] = uchar(n >> 8);
    out[3] = uchar(n);
    d->stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    d->stream.avail_in = uInt(size);
    d->stream.next_out = out + 4;
    d->stream.avail_out = uInt(bound);
    if (deflate(&d->stream, Z_FINISH) != Z_STREAM_END)
        return qCompress(QByteArray::fromRawData(data, size), 1);
    return QByteArray(d->buffer.constData(), qsizetype(4 + d->stream.total_out));
}

Page PageCompressor::compress(const Page &page)
{
    if (page.isNull() || page.m_compressed)
        return page;
    Page p = page;
    p.m_data = compress(page.m_data.constData(), page.m_data.size());
    p.m_compressed = true;
    return p;
}

namespace {

/** A size in report pixels as whole quarter points, rounded down. */
int quarterPoints(double pixels)
{
    return int(std::floor(pixels * 72.0 / 96.0 * 4 + 1e-6));
}

int nonBlanks(const QString &text, int from, int length)
{
    int n = 0;
    for (int i = from; i < from + length; ++i) {
        const char16_t u = text.at(i).unicode();
        n += !(u == u' ' || u == u'\t' || u == u'\n' || u == u'\r');
    }
    return n;
}

/** True when the lines laid out hold every character of text but blanks. */
bool holdsAll(const QString &text, const std::vector<textshaper::SimpleLine> &lines)
{
    int drawn = 0;
    for (const auto &l : lines)
        drawn += nonBlanks(text, l.start, l.length);
    return drawn == nonBlanks(text, 0, int(text.size()));
}

} // namespace

struct PageBuilder::Private
{
    PageCompressor compressor;
    std::string stampData;
    bool inStamp = false;
    QSize size;
    std::shared_ptr<FontTable> fonts;
    std::shared_ptr<StampTable> stamps = std::make_shared<StampTable>();
    std::string data;
    int items = 0;
    std::vector<textshaper::SimpleLine> lines;
    std::vector<textshaper::ShapedRun> runs;
    QString missing; // characters of the last shaped text that no installed font has
    // The metrics of the table's fonts on this (the building) thread, by index.
    std::vector<const textshaper::FontMetrics *> metrics;

    // A font of the table in a smaller size, made while fitting; its index in
    // the table once a text is drawn in it.
    struct Sized
    {
        QFont font;
        const textshaper::FontMetrics *fm = nullptr;
        int index = -1;
    };
    std::unordered_map<quint64, Sized> sized;
    // The size found for a text fitted before in the same font, box size and
    // flags (headings repeat on every page): quarter points, 0 for "fits as designed".
    struct FitKey
    {
        QString text;
        int font;
        int width;
        int height;
        int flags;
        bool operator==(const FitKey &o) const
        {
            return font == o.font && width == o.width && height == o.height && flags == o.flags && text == o.text;
        }
    };
    struct FitKeyHash
    {
        size_t operator()(const FitKey &k) const { return qHashMulti(0, k.text, k.font, k.width, k.height, k.flags); }
    };
    std::unordered_map<FitKey, int, FitKeyHash> fittedSizes;

    const textshaper::FontMetrics *metricsOf(int fontIndex);
    Sized &sizedFont(int fontIndex, int quarters);
    void header(Writer &w, quint8 op, int fontIndex, quint8 flags, QRgb colour, const QRect &box);
    void writeSimple(const QRect &box, const QString &text, int fontIndex, quint8 flags, QRgb colour);
    void writeShaped(const QRect &box, const QString &text, int fontIndex, quint8 flags, QRgb colour, const QFont &font,
                     double dy = 0);
    bool fits(const textshaper::FontMetrics &fm, const QString &text, const QRect &box, quint8 flags,
              PageBuilder::Fit fit, bool simple, int maxLines);
    int fittedSize(const QRect &box, const QString &text, int fontIndex, quint8 flags, PageBuilder::Fit fit,
                   bool simple, double width);
    bool addFitted(const QRect &box, const QString &text, int fontIndex, quint8 flags, QRgb colour,
                   PageBuilder::Fit fit, bool simple, double width);
};

const textshaper::FontMetrics *PageBuilder::Private::metricsOf(int fontIndex)
{
    if (size_t(fontIndex) >= metrics.size())
        metrics.resize(size_t(fontIndex) + 1, nullptr);
    const textshaper::FontMetrics *&fm = metrics[size_t(fontIndex)];
    if (!fm) {
        auto e = fonts->entry(fontIndex);
        if (!e)
            return nullptr;
        fm = &textshaper::metrics(e->font);
    }
    return fm;
}

PageBuilder::Private::Sized &PageBuilder::Private::sizedFont(int fontIndex, int quarters)
{
    Sized &s = sized[(quint64(quint32(fontIndex)) << 16) | quint16(quarters)];
    if (!s.fm) {
        s.font = textshaper::ownFont(fonts->font(fontIndex));
        s.font.setPointSizeF(quarters / 4.0);
        s.fm = &textshaper::metrics(s.font);
    }
    return s;
}

void PageBuilder::Private::header(Writer &w, quint8 op, int fontIndex, quint8 flags, QRgb colour, const QRect &box)
{
    // Every text has one: put together on the stack and appended at once.
    char bytes[16];
    char *at = bytes;
    const auto put = [&at](const auto value) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    };
    const auto put16 = [&put](int v) { put(qint16(qBound(-32768, v, 32767))); };
    put(op);
    put(quint16(fontIndex));
    put(flags);
    if (flags & HasColour)
        put(quint32(colour));
    put16(box.x());
    put16(box.y());
    put16(box.width());
    put16(box.height());
    w.raw(bytes, at - bytes);
}

/** Writes a simple text with the lines of this->lines (none when flags has Natural). */
void PageBuilder::Private::writeSimple(const QRect &box, const QString &text, int fontIndex, quint8 flags, QRgb colour)
{
    Writer w(data);
    header(w, TextSimple, fontIndex, flags, colour, box);
    const qsizetype n = text.size();
    w.varint(quint32(n));
    const size_t at = data.size();
    data.resize(at + size_t(n));
    char *dst = data.data() + at;
    const QChar *src = text.constData();
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = char(src[i].unicode());
    ++items;
    if (flags & Natural)
        return;
    w.varint(quint32(lines.size()));
    for (const auto &l : lines) {
        w.varint(quint32(l.start));
        w.varint(quint32(l.length));
        w.f32(l.x);
        w.f32(l.baseline);
    }
}

/** Shapes text in font and writes it; dy moves every glyph down. */
void PageBuilder::Private::writeShaped(const QRect &box, const QString &text, int fontIndex, quint8 flags, QRgb colour,
                                       const QFont &font, double dy)
{
    runs.clear();
    missing.clear();
    textshaper::layoutShaped(font, text, QRectF(box), hAlign(flags), flags & WordWrap, runs, &missing);
    if (!missing.isEmpty())
        fonts->addMissing(missing);
    Writer w(data);
    header(w, TextShaped, fontIndex, flags, colour, box);
    w.varint(quint32(text.size()));
    w.raw(text.constData(), text.size() * 2);
    w.varint(quint32(runs.size()));
    for (const auto &run : runs) {
        // Characters that no installed font has: the missing-glyph box of the text's font.
        const int face = fonts->addFallback(run.rawFont);
        w.u16(quint16(face < 0 ? fontIndex : face));
        w.varint(quint32(run.glyphs.size()));
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            w.varint(run.glyphs[i]);
            w.f32(float(run.positions[i].x()));
            w.f32(float(run.positions[i].y() + dy));
        }
    }
    ++items;
}

/** Whether text drawn in fm leaves nothing out of box, in at most maxLines lines. */
bool PageBuilder::Private::fits(const textshaper::FontMetrics &fm, const QString &text, const QRect &box, quint8 flags,
                                PageBuilder::Fit fit, bool simple, int maxLines)
{
    if (simple && fit == PageBuilder::Fit::Shrink) {
        lines.clear();
        textshaper::layoutSimple(fm, text, QRectF(box), hAlign(flags), flags & WordWrap, lines);
        return int(lines.size()) <= maxLines && holdsAll(text, lines);
    }
    // A number, or a text that needs full shaping: its lines as they stand.
    if (int(text.count(QLatin1Char('\n'))) + 1 > maxLines)
        return false;
    double width = 0;
    bool special = false;
    if (!simple || !fm.measureSimple(text, width, special) || special)
        width = textshaper::textWidth(fm.font(), text);
    return width <= box.width() + 0.01;
}

/**
 * The largest size, in quarter points, below the designed one at which text
 * fits its box; 0 when it fits as designed; -q when it does not fit even in
 * the smallest size q.
 */
int PageBuilder::Private::fittedSize(const QRect &box, const QString &text, int fontIndex, quint8 flags,
                                     PageBuilder::Fit fit, bool simple, double width)
{
    const textshaper::FontMetrics &fm = *metricsOf(fontIndex);
    const int designed = quarterPoints(textshaper::reportPixelSize(fm.font()));
    const int smallest = std::min(designed, int(minimumPointSize * 4));
    // A smaller size keeps to the lines the box shows in the designed size (a
    // heading to its one line), so that it never runs into what lies below.
    const int maxLines = fit == PageBuilder::Fit::Number
                             ? 1
                             : std::max(1, int(std::floor((box.height() + 0.5) / fm.lineHeight())));
    // A number measured as one line already (width > 0: no line feeds or tabs)
    // fits as designed when that width does.
    const bool measured = fit == PageBuilder::Fit::Number && simple && width > 0;
    if (measured ? width <= box.width() + 0.01 : fits(fm, text, box, flags, fit, simple, maxLines))
        return 0;
    // A text on one line shrinks in proportion to its width: start there.
    int q = designed - 1;
    if (maxLines == 1 && !text.contains(QLatin1Char('\n'))) {
        if (width <= 0)
            width = textshaper::textWidth(fm.font(), text);
        if (width > 0)
            q = std::min(q, quarterPoints(textshaper::reportPixelSize(fm.font()) * box.width() / width));
    }
    for (; q >= smallest; --q) {
        if (fits(*sizedFont(fontIndex, q).fm, text, box, flags, fit, simple, maxLines))
            return q;
    }
    return -smallest;
}

/**
 * Draws a text that does not fit its box as its fit says; false when it is to
 * be drawn as designed after all.
 */
bool PageBuilder::Private::addFitted(const QRect &box, const QString &text, int fontIndex, quint8 flags, QRgb colour,
                                     PageBuilder::Fit fit, bool simple, double width)
{
    const textshaper::FontMetrics &designed = *metricsOf(fontIndex);
    int q = 0;
    if (fit == PageBuilder::Fit::Number) {
        q = fittedSize(box, text, fontIndex, flags, fit, simple, width);
    } else {
        // Headings repeat on every page: fit each once.
        FitKey key{text, fontIndex, box.width(), box.height(), flags};
        auto it = fittedSizes.find(key);
        if (it != fittedSizes.end()) {
            q = it->second;
        } else {
            q = fittedSize(box, text, fontIndex, flags, fit, simple, width);
            if (fittedSizes.size() > 1024)
                fittedSizes.clear();
            fittedSizes.emplace(std::move(key), q);
        }
    }
    if (q == 0)
        return false;
    if (q < 0 && fit == PageBuilder::Fit::Number) {
        // Marks across the box, as many as fit in the designed size, else in the smallest.
        int markFont = fontIndex;
        const textshaper::FontMetrics *fm = &designed;
        int count = fm->advance('#') > 0 ? int((box.width() + 0.01) / fm->advance('#')) : 0;
        if (count == 0) {
            Sized &small = sizedFont(fontIndex, -q);
            if (small.index < 0)
                small.index = fonts->add(small.font);
            fm = small.fm;
            markFont = small.index;
            count = fm->advance('#') > 0 ? int((box.width() + 0.01) / fm->advance('#')) : 0;
        }
        if (count > 0) {
            metricsOf(markFont);
            const QString marks(count, QLatin1Char('#'));
            double w = 0;
            bool special = false;
            fm->measureSimple(marks, w, special);
            double x = box.left();
            if ((flags & AlignMask) == AlignRight)
                x = box.left() + box.width() - w;
            else if ((flags & AlignMask) == AlignCenter)
                x = box.left() + (box.width() - w) / 2;
            lines.assign(1, textshaper::SimpleLine{0, count, float(x), float(box.top() + designed.ascent())});
            writeSimple(box, marks, markFont, quint8(flags & ~Natural), colour);
        }
        return true;
    }
    if (q < 0 && !simple)
        return false; // not even the smallest size holds it: as designed
    Sized &small = sizedFont(fontIndex, std::abs(q));
    if (small.index < 0)
        small.index = fonts->add(small.font);
    metricsOf(small.index);
    const textshaper::FontMetrics &fm = *small.fm;
    if (simple) {
        lines.clear();
        textshaper::layoutSimple(fm, text, QRectF(box), hAlign(flags), flags & WordWrap, lines);
        // Cut in the smallest size, still to the lines the box shows as designed.
        const size_t maxLines = size_t(std::max(1, int(std::floor((box.height() + 0.5) / designed.lineHeight()))));
        if (lines.size() > maxLines)
            lines.resize(maxLines);
        // One line stays on the baseline of the designed size, in line with its neighbours.
        if (lines.size() == 1 && !text.contains(QLatin1Char('\n')))
            lines.front().baseline = float(box.top() + designed.ascent());
        writeSimple(box, text, small.index, quint8(flags & ~Natural), colour);
    } else {
        const bool oneLine = !text.contains(QLatin1Char('\n'));
        writeShaped(box, text, small.index, flags, colour, small.font, oneLine ? designed.ascent() - fm.ascent() : 0);
    }
    return true;
}

PageBuilder::PageBuilder(QSize size, std::shared_ptr<FontTable> fonts)
    : d(std::make_unique<Private>())
{
    d->size = size;
    d->fonts = fonts ? std::move(fonts) : std::make_shared<FontTable>();
    d->data.reserve(4096);
}

PageBuilder::~PageBuilder() = default;

const std::shared_ptr<FontTable> &PageBuilder::fonts() const
{
    return d->fonts;
}

int PageBuilder::itemCount() const
{
    return d->items;
}

void PageBuilder::addText(const QRect &box, const QString &text, const QFont &font, int alignment, bool wordWrap,
                          Fit fit)
{
    addText(box, text, d->fonts->add(font), alignment, wordWrap, Qt::black, fit);
}

void PageBuilder::addText(const QRect &box, const QString &text, int fontIndex, int alignment, bool wordWrap,
                          const QColor &colour, Fit fit)
{
    if (fontIndex < 0)
        return;
    const textshaper::FontMetrics *fm = d->metricsOf(fontIndex);
    if (!fm)
        return;

    quint8 flags = alignmentFlag(alignment);
    if (wordWrap)
        flags |= WordWrap;
    const QRgb rgba = colour.rgba();
    if (rgba != 0xff000000u)
        flags |= HasColour;
    double width = 0;
    bool special = false;
    if (fm->measureSimple(text, width, special)) {
        d->lines.clear();
        // The common case, one line that fits its box, needs no further layout.
        double x = box.left();
        if ((flags & AlignMask) == AlignRight)
            x = box.left() + box.width() - width;
        else if ((flags & AlignMask) == AlignCenter)
            x = box.left() + (box.width() - width) / 2;
        if (!special && x >= box.left() - 0.01 && x + width <= box.left() + box.width() + 0.01) {
            d->writeSimple(box, text, fontIndex, flags | Natural, rgba);
            return;
        }
        if (fit != Fit::Clip && d->addFitted(box, text, fontIndex, flags, rgba, fit, true, special ? 0 : width))
            return;
        d->lines.clear();
        textshaper::layoutSimple(*fm, text, QRectF(box), hAlign(flags), wordWrap, d->lines);
        d->writeSimple(box, text, fontIndex, flags, rgba);
    } else {
        if (fit != Fit::Clip && d->addFitted(box, text, fontIndex, flags, rgba, fit, false, 0))
            return;
        d->writeShaped(box, text, fontIndex, flags, rgba, fm->font());
    }
}

void PageBuilder::addLine(const QLine &line, const QPen &pen)
{
    addLine(QLineF(line), pen);
}

void PageBuilder::beginStamp()
{
    d->stampData.clear();
    d->inStamp = true;
}

int PageBuilder::endStamp()
{
    d->inStamp = false;
    return d->stamps->add(d->stampData);
}

void PageBuilder::addStamp(int stamp, QPoint offset)
{
    Writer w(d->data);
    w.u8(Stamp);
    w.u16(quint16(stamp));
    w.i16(offset.x());
    w.i16(offset.y());
    ++d->items;
}

void PageBuilder::addLine(const QLineF &line, const QPen &pen)
{
    Writer w(d->inStamp ? d->stampData : d->data);
    w.u8(Line);
    writePen(w, pen);
    w.i16(qRound(line.x1() * 2));
    w.i16(qRound(line.y1() * 2));
    w.i16(qRound(line.x2() * 2));
    w.i16(qRound(line.y2() * 2));
    if (!d->inStamp)
        ++d->items;
}

void PageBuilder::addRect(const QRect &rect, const QPen &pen, const QBrush &brush)
{
    Writer w(d->inStamp ? d->stampData : d->data);
    w.u8(Rect);
    writePen(w, pen);
    writeBrush(w, brush);
    w.i16(rect.x());
    w.i16(rect.y());
    w.i16(rect.width());
    w.i16(rect.height());
    if (!d->inStamp)
        ++d->items;
}

Page PageBuilder::take(bool compress)
{
    Page p;
    p.m_size = d->size;
    p.m_fonts = d->fonts;
    p.m_stamps = d->stamps;
    if (compress) {
        p.m_data = d->compressor.compress(d->data.data(), qsizetype(d->data.size()));
        p.m_compressed = true;
    } else {
        p.m_data = QByteArray(d->data.data(), qsizetype(d->data.size()));
    }
    // The buffer keeps its capacity for the next page.
    d->data.clear();
    d->items = 0;
    return p;
}

} // namespace Tabulon
