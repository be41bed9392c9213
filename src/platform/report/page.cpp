/*
 * Packs a page's texts, lines, rectangles and stamps into a byte list and reads them back.
 * PageBuilder appends an opcode and its operands per item, and take() hands the bytes over as a
 * Page, compressed if asked, that shares the builder's font table. Page::texts() and
 * Page::shapes() unpack the bytes and walk them from the start. Items carry no length, so a change
 * to what is written must be matched in each reader, including those that only skip. Fonts and
 * stamps live in the table and are named in the bytes by index.
 */
#include "page.h"

#include "pageformat.h"
#include "textshaper.h"

#include <QHash>
#include <QRawFont>

#include <zlib.h>

#include <atomic>
#include <mutex>
#include <cmath>

using namespace pageformat;

// ---------------------------------------------------------------------------
// FontTable

struct FontTable::Private
{
    // Guards the two lists and the key map. The id is set once in the constructor and is read
    // without the lock.
    mutable std::mutex mutex;
    // Grows only at the end, so an index already written into a page keeps its meaning.
    std::vector<std::shared_ptr<const FontEntry>> entries;
    std::vector<std::shared_ptr<const std::string>> stamps;
    // Holds QFont::key() strings and the keys built in addFallback() side by side; both kinds lead
    // into the same list of entries.
    QHash<QString, int> byKey;
    quint64 id = 0;
};

namespace {
// Atomic, so tables made at the same moment on different threads still get different ids. The
// first id is 1.
std::atomic<quint64> g_nextTableId{1};

// Right is tested first and wins if both bits are set; whatever is neither right nor centred,
// justified text included, becomes left. Vertical bits are not kept, and alignmentFromFlag() gives
// back top.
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

// Black, opaque pens take two bytes; other colours set PenColour and add four more. The comparison
// includes alpha, so a half-transparent black is stored as a colour.
void writePen(Writer &w, const QPen &pen)
{
    quint8 flags = 0;
    const bool black = pen.color().rgba() == 0xff000000u;
    if (pen.style() == Qt::NoPen)
        flags |= NoPen;
    if (!black)
        flags |= PenColour;
    w.u8(flags);
    // The width is kept in quarter pixels in one byte: 1.5 is stored as 6 and read as 1.5, 0.3 is
    // stored as 1 and read as 0.25, and the widest is 255 / 4 = 63.75.
    w.u8(quint8(qBound(0, qRound(pen.widthF() * 4), 255)));
    if (!black)
        w.u32(pen.color().rgba());
}

QPen readPen(Reader &r)
{
    const quint8 flags = r.u8();
    const double width = r.u8() / 4.0;
    QColor colour = Qt::black;
    if (flags & PenColour)
        colour = QColor::fromRgba(r.u32());
    // Tested only after the colour is read: writePen() stores a colour for an invisible pen too,
    // and leaving it unread would shift every later field.
    if (flags & NoPen)
        return QPen(Qt::NoPen);
    QPen pen(colour, width);
    // Cap, join and dash pattern are not stored, so each visible pen comes back solid with these
    // two settings, which differ from QPen's defaults.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// No brush and opaque white need one byte; other colours add four. A pattern is not stored, so a
// hatched brush is read back as a solid one of its colour.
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

QBrush readBrush(Reader &r)
{
    switch (r.u8()) {
    case WhiteBrush: return QBrush(Qt::white);
    case ColourBrush: return QBrush(QColor::fromRgba(r.u32()));
    default: return QBrush(Qt::NoBrush);
    }
}

QRect readBox(Reader &r)
{
    const int x = r.i16();
    const int y = r.i16();
    const int w = r.i16();
    const int h = r.i16();
    return QRect(x, y, w, h);
}

} // namespace

FontTable::FontTable()
    : d(std::make_unique<Private>())
{
    d->id = g_nextTableId.fetch_add(1);
}

FontTable::~FontTable() = default;

int FontTable::add(const QFont &font)
{
    const QString key = font.key();
    // Held from the lookup to the insertion, so two threads that add the same font get the same
    // index.
    std::lock_guard lock(d->mutex);
    auto it = d->byKey.constFind(key);
    if (it != d->byKey.constEnd())
        return *it;
    auto e = std::make_shared<FontEntry>();
    e->font = textshaper::ownFont(font);
    const int index = int(d->entries.size());
    d->entries.push_back(std::move(e));
    d->byKey.insert(key, index);
    return index;
}

int FontTable::addFallback(const QRawFont &rawFont)
{
    // The leading \x01 sets these keys apart from those of add(), and the further ones keep the
    // parts from running together.
    const QString key = QStringLiteral("\x01%1\x01%2\x01%3\x01%4\x01%5")
                            .arg(rawFont.familyName(), rawFont.styleName())
                            .arg(rawFont.pixelSize())
                            .arg(int(rawFont.weight()))
                            .arg(int(rawFont.style()));
    {
        // Locked for the lookup alone; the entry below is built without the lock, so other threads
        // can use the table meanwhile.
        std::lock_guard lock(d->mutex);
        auto it = d->byKey.constFind(key);
        if (it != d->byKey.constEnd())
            return *it;
    }
    auto e = std::make_shared<FontEntry>();
    e->fallback = true;
    e->pixelSize = rawFont.pixelSize();
    e->font = QFont(rawFont.familyName());
    e->font.setStyleName(rawFont.styleName());
    e->font.setWeight(QFont::Weight(rawFont.weight()));
    e->font.setStyle(rawFont.style());
    // Converts pixels to points at 96 dots per inch: 16 pixels give 12 points.
    e->font.setPointSizeF(rawFont.pixelSize() * 72.0 / 96.0);
    // Another thread may have added the same key while the lock was free, so the lookup is
    // repeated; without it one font could get two entries.
    std::lock_guard lock(d->mutex);
    auto it = d->byKey.constFind(key);
    if (it != d->byKey.constEnd())
        return *it;
    const int index = int(d->entries.size());
    d->entries.push_back(std::move(e));
    d->byKey.insert(key, index);
    return index;
}

int FontTable::count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->entries.size());
}

// An index outside the table gives a default-constructed font, not an error.
QFont FontTable::font(int index) const
{
    if (auto e = entry(index))
        return e->font;
    return QFont();
}

// Stamps are not compared with earlier ones: adding the same bytes twice gives two indexes.
int FontTable::addStamp(const std::string &items)
{
    std::lock_guard lock(d->mutex);
    d->stamps.push_back(std::make_shared<const std::string>(items));
    return int(d->stamps.size()) - 1;
}

std::shared_ptr<const std::string> FontTable::stamp(int index) const
{
    std::lock_guard lock(d->mutex);
    if (index < 0 || index >= int(d->stamps.size()))
        return nullptr;
    // The shared pointer is copied under the lock, so the caller can go on reading the bytes after
    // it is released, even while another thread adds stamps and the list moves.
    return d->stamps[size_t(index)];
}

quint64 FontTable::id() const
{
    return d->id;
}

std::shared_ptr<const FontEntry> FontTable::entry(int index) const
{
    std::lock_guard lock(d->mutex);
    if (index < 0 || index >= int(d->entries.size()))
        return nullptr;
    return d->entries[size_t(index)];
}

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
    // Decided by the size alone: a page with zero width or height is null even if items were added
    // to it.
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

// Gives a plain copy when the page is already in the wanted form or is null. Otherwise only the
// bytes change; size and font table are carried over.
Page Page::compressed(bool on) const
{
    if (on == m_compressed || isNull())
        return *this;
    Page p = *this;
    // Uses a compressor for this one call, with its own zlib set-up, whereas PageBuilder keeps one
    // for all its pages.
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

QList<PageText> Page::texts() const
{
    QList<PageText> result;
    if (isNull())
        return result;
    // For an uncompressed page this shares the bytes and copies nothing.
    const QByteArray data = m_compressed ? qUncompress(m_data) : m_data;
    Reader r(data.constData(), data.size());
    while (!r.atEnd() && !r.failed()) {
        const quint8 op = r.u8();
        switch (op) {
        case TextSimple:
        case TextShaped: {
            PageText t;
            const int font = r.u16();
            const quint8 flags = r.u8();
            if (flags & HasColour)
                r.u32();
            t.box = readBox(r);
            const quint32 n = r.varint();
            if (op == TextSimple) {
                const char *p = r.take(n);
                t.text = p ? QString::fromLatin1(p, n) : QString();
                // A Natural item has no line records; its whole text is its one line. Reading a
                // count here would take bytes of the next item.
                const quint32 lines = (flags & Natural) ? 0 : r.varint();
                if (flags & Natural)
                    t.lines.append(t.text);
                // Start and length count characters of the text: for "ab cd", start 3 and length 2
                // give "cd". The two floats, x and baseline, are read only to get past them.
                for (quint32 i = 0; i < lines && !r.failed(); ++i) {
                    const quint32 start = r.varint();
                    const quint32 length = r.varint();
                    r.f32();
                    r.f32();
                    t.lines.append(t.text.mid(start, length));
                }
            } else {
                // Two bytes per UTF-16 unit. The count is widened before doubling, so that it
                // cannot wrap at 32 bits on a 64-bit build.
                const char *p = r.take(qsizetype(n) * 2);
                if (p) {
                    t.text.resize(n);
                    std::memcpy(t.text.data(), p, size_t(n) * 2);
                }
                const quint32 runs = r.varint();
                for (quint32 i = 0; i < runs && !r.failed(); ++i) {
                    r.u16();
                    const quint32 g = r.varint();
                    for (quint32 k = 0; k < g && !r.failed(); ++k) {
                        r.varint();
                        r.f32();
                        r.f32();
                    }
                }
                // Shaped glyphs keep no link to their characters: the lines are the text's.
                t.lines = t.text.split(QLatin1Char('\n'));
            }
            t.font = m_fonts ? m_fonts->font(font) : QFont();
            t.alignment = alignmentFromFlag(flags);
            t.wordWrap = flags & WordWrap;
            // An item cut short by the end of the data is dropped; the texts before it are still
            // returned.
            if (!r.failed())
                result.append(t);
            break;
        }
        // Shapes are decoded and thrown away, since reading an item is the only way to find where
        // the next begins.
        case Line:
            readPen(r);
            for (int i = 0; i < 4; ++i)
                r.i16();
            break;
        case Rect:
            readPen(r);
            readBrush(r);
            readBox(r);
            break;
        // Not opened: addText() writes to the page even between beginStamp() and endStamp(), so
        // stamps hold no text.
        case Stamp:
            r.u16();
            r.i16();
            r.i16();
            break;
        default:
            return result; // unknown item: the list is damaged; stop here
        }
    }
    return result;
}

QStringList Page::textStrings() const
{
    QStringList list;
    for (const PageText &t : texts())
        list.append(t.text);
    return list;
}

namespace {

/** Reads one Line or Rect item (opcode read already) into a shape moved by offset. */
bool readShape(Reader &r, quint8 op, QPoint offset, PageShape &s)
{
    if (op == Line) {
        s.kind = PageShape::Line;
        s.pen = readPen(r);
        // Ends are stored in half pixels: 21 is read as 10.5. Declarators are initialised left to
        // right, so x1 is read before y1, as addLine() wrote them.
        const double x1 = r.i16() / 2.0 + offset.x(), y1 = r.i16() / 2.0 + offset.y();
        const double x2 = r.i16() / 2.0 + offset.x(), y2 = r.i16() / 2.0 + offset.y();
        s.exactLine = QLineF(x1, y1, x2, y2);
        // Floor, not a cast: -0.5 must become -1, while a cast would give 0 and pull lines left of
        // or above the origin inward.
        s.line = QLine(int(std::floor(x1)), int(std::floor(y1)), int(std::floor(x2)), int(std::floor(y2)));
        // Sorts the ends, so a line drawn right to left still has a valid box. Both corners belong
        // to the QRect, so a vertical line has a box of width 1.
        s.rect = QRect(QPoint(std::min(s.line.x1(), s.line.x2()), std::min(s.line.y1(), s.line.y2())),
                       QPoint(std::max(s.line.x1(), s.line.x2()), std::max(s.line.y1(), s.line.y2())));
    } else {
        s.kind = PageShape::Rectangle;
        s.pen = readPen(r);
        s.brush = readBrush(r);
        s.rect = readBox(r).translated(offset);
    }
    return !r.failed();
}

// Moves the reader past one text item whose opcode is already read. It follows the field order of
// addText() and has to change with it.
void skipText(Reader &r, quint8 op)
{
    r.u16();
    const quint8 flags = r.u8();
    if (flags & HasColour)
        r.u32();
    readBox(r);
    const quint32 n = r.varint();
    r.take(op == TextSimple ? qsizetype(n) : qsizetype(n) * 2);
    if (op == TextSimple && (flags & Natural))
        return;
    // The number of line records for simple text, of glyph runs for shaped text.
    const quint32 count = r.varint();
    for (quint32 i = 0; i < count && !r.failed(); ++i) {
        if (op == TextSimple) {
            r.varint();
            r.varint();
            r.f32();
            r.f32();
        } else {
            r.u16();
            const quint32 g = r.varint();
            for (quint32 k = 0; k < g && !r.failed(); ++k) {
                r.varint();
                r.f32();
                r.f32();
            }
        }
    }
}

} // namespace

// Returns the shapes in the order they were added. A stamp is opened where it is placed, so its
// shapes come between those before and after it, moved by its offset.
QList<PageShape> Page::shapes() const
{
    QList<PageShape> result;
    if (isNull())
        return result;
    const QByteArray data = m_compressed ? qUncompress(m_data) : m_data;
    Reader r(data.constData(), data.size());
    while (!r.atEnd() && !r.failed()) {
        const quint8 op = r.u8();
        if (op == TextSimple || op == TextShaped) {
            skipText(r, op);
        } else if (op == Line || op == Rect) {
            PageShape s;
            if (readShape(r, op, QPoint(), s))
                result.append(s);
        } else if (op == Stamp) {
            const int index = r.u16();
            // Two reads in one argument list would run in any order.
            const int dx = r.i16();
            const int dy = r.i16();
            const QPoint offset(dx, dy);
            const auto stamp = m_fonts ? m_fonts->stamp(index) : nullptr;
            // The stamp's operands are already read, so the walk can go on with the next item.
            if (!stamp)
                continue;
            // Stamp bytes are kept plain in the table, even for a compressed page.
            Reader sr(stamp->data(), qsizetype(stamp->size()));
            while (!sr.atEnd() && !sr.failed()) {
                const quint8 sop = sr.u8();
                PageShape s;
                // A text or another stamp inside a stamp ends this stamp only; the page's own walk
                // continues.
                if ((sop != Line && sop != Rect) || !readShape(sr, sop, offset, s))
                    break;
                result.append(s);
            }
        } else {
            // The length of an unknown item cannot be told, so the walk stops with the shapes
            // found so far.
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// PageBuilder

// qCompress's format: the plain length, 4 bytes big endian, then a zlib stream.
struct PageCompressor::Private
{
    z_stream stream{};
    // True once deflateInit() has succeeded, which is when there is state to reset or to free.
    bool ready = false;
    // Output space kept between calls; it grows to the largest bound needed and does not shrink.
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
        // Level 1 favours speed over size. On failure the stream stays unready, so this call uses
        // qCompress() and the next tries again.
        if (deflateInit(&d->stream, 1) != Z_OK)
            return qCompress(QByteArray::fromRawData(data, size), 1);
        d->ready = true;
    } else {
        // A finished stream takes no more input until it is reset. The reset keeps zlib's memory,
        // which saves a fresh set-up per page, and sets total_out back to zero.
        deflateReset(&d->stream);
    }
    // The bound covers the worst case, so one deflate() call with Z_FINISH can complete the
    // stream.
    const uLong bound = deflateBound(&d->stream, uLong(size));
    if (d->buffer.size() < qsizetype(bound) + 4)
        d->buffer.resize(qsizetype(bound) + 4);
    const quint32 n = quint32(size);
    uchar *out = reinterpret_cast<uchar *>(d->buffer.data());
    // qUncompress() reads this length first: a size of 300 is written as 0, 0, 1, 44.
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
    // Copies only the bytes used, so the result is independent of the buffer, which the next call
    // overwrites.
    return QByteArray(d->buffer.constData(), qsizetype(4 + d->stream.total_out));
}

Page PageCompressor::compress(const Page &page)
{
    // Readers unpack once, so a page that is already compressed must not be compressed again.
    if (page.isNull() || page.m_compressed)
        return page;
    Page p = page;
    p.m_data = compress(page.m_data.constData(), page.m_data.size());
    p.m_compressed = true;
    return p;
}

struct PageBuilder::Private
{
    PageCompressor compressor;
    std::string stampData;
    bool inStamp = false;
    QSize size;
    std::shared_ptr<FontTable> fonts;
    std::string data;
    int items = 0;
    // Working lists for addText(), cleared per text but kept here so that their memory is reused.
    std::vector<textshaper::SimpleLine> lines;
    std::vector<textshaper::ShapedRun> runs;
    // The metrics of the table's fonts on this (the building) thread, by index.
    std::vector<const textshaper::FontMetrics *> metrics;
};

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
    // A placed stamp counts as one item, however many shapes it holds; shapes recorded into a
    // stamp are not counted.
    return d->items;
}

void PageBuilder::addText(const QRect &box, const QString &text, const QFont &font, int alignment, bool wordWrap)
{
    addText(box, text, d->fonts->add(font), alignment, wordWrap);
}

// Adds nothing when the index is negative or not in the table. Text that measureSimple() accepts
// is stored one byte per character; other text is stored as UTF-16 with its glyph runs.
void PageBuilder::addText(const QRect &box, const QString &text, int fontIndex, int alignment, bool wordWrap,
                          const QColor &colour)
{
    if (fontIndex < 0)
        return;
    if (size_t(fontIndex) >= d->metrics.size())
        d->metrics.resize(size_t(fontIndex) + 1, nullptr);
    // A reference to the slot, so that the assignment below fills it for later texts in this font.
    // It is taken after the resize, which may move the slots.
    const textshaper::FontMetrics *&fm = d->metrics[size_t(fontIndex)];
    if (!fm) {
        auto e = d->fonts->entry(fontIndex);
        if (!e)
            return;
        fm = &textshaper::metrics(e->font);
    }

    quint8 flags = alignmentFlag(alignment);
    if (wordWrap)
        flags |= WordWrap;
    const bool black = colour.rgba() == 0xff000000u;
    if (!black)
        flags |= HasColour;
    Writer w(d->data);
    const QRectF boxF(box);
    double width = 0;
    bool special = false;
    if (fm->measureSimple(text, width, special)) {
        d->lines.clear();
        // The common case, one line that fits its box, needs no further layout.
        double x = box.left();
        // In a box at 10 that is 100 wide, a text 30 wide starts at 80 when right-aligned and at
        // 45 when centred.
        if ((flags & AlignMask) == AlignRight)
            x = box.left() + box.width() - width;
        else if ((flags & AlignMask) == AlignCenter)
            x = box.left() + (box.width() - width) / 2;
        // The 0.01 allows for rounding in the measured width. Natural must be settled before the
        // flags are written below, since readers use it to tell whether line records follow.
        if (!special && x >= box.left() - 0.01 && x + width <= box.left() + box.width() + 0.01)
            flags |= Natural;
        else
            textshaper::layoutSimple(*fm, text, boxF, hAlign(flags), wordWrap, d->lines);
        w.u8(TextSimple);
        w.u16(quint16(fontIndex));
        w.u8(flags);
        if (!black)
            w.u32(colour.rgba());
        w.i16(box.x());
        w.i16(box.y());
        w.i16(box.width());
        w.i16(box.height());
        const qsizetype n = text.size();
        w.varint(quint32(n));
        const size_t at = d->data.size();
        d->data.resize(at + size_t(n));
        char *dst = d->data.data() + at;
        const QChar *src = text.constData();
        // Keeps the low byte of each character, which texts() reads as Latin-1: U+00E9 is stored
        // as E9 and comes back unchanged.
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = char(src[i].unicode());
        if (flags & Natural) {
            ++d->items;
            return;
        }
        w.varint(quint32(d->lines.size()));
        for (const auto &l : d->lines) {
            w.varint(quint32(l.start));
            w.varint(quint32(l.length));
            w.f32(l.x);
            w.f32(l.baseline);
        }
    } else {
        d->runs.clear();
        textshaper::layoutShaped(fm->font(), text, boxF, hAlign(flags), wordWrap, d->runs);
        w.u8(TextShaped);
        w.u16(quint16(fontIndex));
        w.u8(flags);
        if (!black)
            w.u32(colour.rgba());
        w.i16(box.x());
        w.i16(box.y());
        w.i16(box.width());
        w.i16(box.height());
        w.varint(quint32(text.size()));
        w.raw(text.constData(), text.size() * 2);
        w.varint(quint32(d->runs.size()));
        for (const auto &run : d->runs) {
            // Each run names its own font, which may differ from the item's, so it is entered in
            // the shared table and stored by index.
            w.u16(quint16(d->fonts->addFallback(run.rawFont)));
            w.varint(quint32(run.glyphs.size()));
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                w.varint(run.glyphs[i]);
                w.f32(float(run.positions[i].x()));
                w.f32(float(run.positions[i].y()));
            }
        }
    }
    ++d->items;
}

void PageBuilder::addLine(const QLine &line, const QPen &pen)
{
    addLine(QLineF(line), pen);
}

// From here to endStamp(), addLine() and addRect() write to the stamp and not to the page.
// Starting again drops what was recorded but not ended.
void PageBuilder::beginStamp()
{
    d->stampData.clear();
    d->inStamp = true;
}

// Returns the index to pass to addStamp(). Since the stamp lives in the table, it can be placed
// many times and on later pages.
int PageBuilder::endStamp()
{
    d->inStamp = false;
    return d->fonts->addStamp(d->stampData);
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
    // Rounded to the nearest half pixel: 10.25 doubles to 20.5, is stored as 21 and is read as
    // 10.5.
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

// Ends the page and leaves the builder ready for another of the same size. Font table, stamps and
// cached metrics stay, so indexes from earlier pages can be used again.
Page PageBuilder::take(bool compress)
{
    Page p;
    p.m_size = d->size;
    p.m_fonts = d->fonts;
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
