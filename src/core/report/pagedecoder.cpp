/*
 * Walks the encoded byte list of a page and hands each text, line and rectangle it holds to a
 * visitor, in drawing order. decodePage() chooses the working memory, Decoder reads one opcode
 * after another and fills an item, and Reader fetches the values with a bounds check. The item
 * passed to the visitor is overwritten by the next one of its kind, and its characters point into
 * the list itself, so they are to be used during the call. Decoding stops at the first damaged
 * item; what was visited before it stays visited.
 */
#include "pagedecoder.h"

#include "page.h"

#include <QBrush>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace Tabulon {

namespace pageformat {

QBrush BrushSpec::brush() const
{
    switch (kind) {
    case WhiteBrush: return QBrush(Qt::white);
    case ColourBrush: return QBrush(QColor::fromRgba(colour));
    default: return QBrush(Qt::NoBrush);
    }
}

// Copies the characters out of the list. length counts characters: one byte each in Latin-1 when
// not shaped, two bytes each in UTF-16 when shaped.
QString TextItem::text() const
{
    if (!shaped)
        return QString::fromLatin1(chars, qsizetype(length));
    if (length == 0)
        return QString();
    QString s(qsizetype(length), Qt::Uninitialized);
    // Copied bytewise because chars can lie at an odd address in the packed list, where reading it
    // as 16-bit units would be misaligned.
    std::memcpy(s.data(), chars, size_t(length) * 2);
    return s;
}

namespace {

/** Reads what Writer wrote; a read past the end sets failed() and gives zeros. */
class Reader
{
public:
    // Keeps only pointers into data, which must outlive the reader.
    Reader(const char *data, qsizetype size)
        : m_p(data),
          m_end(data + size)
    {
    }
    bool atEnd() const { return m_p >= m_end; }
    bool failed() const { return m_failed; }
    quint8 u8() { return scalar<quint8>(); }
    quint16 u16() { return scalar<quint16>(); }
    quint32 u32() { return scalar<quint32>(); }
    int i16() { return scalar<qint16>(); }
    float f32() { return scalar<float>(); }
    // Seven bits per byte, lowest group first, the high bit meaning that more follow: AC 02 gives
    // 0x2C + (2 << 7) = 300. Five bytes at most; a fifth that still asks for more is a failure.
    // Past the end u8() gives zero, which ends the loop with failed() set.
    quint32 varint()
    {
        quint32 v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const quint8 b = u8();
            v |= quint32(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        m_failed = true;
        return v;
    }
    const char *take(qsizetype n)
    {
        // Compares n with what remains rather than forming m_p + n, which could point beyond the
        // buffer.
        if (n < 0 || m_end - m_p < n) {
            m_failed = true;
            // Moving to the end makes every later read of a byte or more fail too, and loops on
            // atEnd() finish.
            m_p = m_end;
            return nullptr;
        }
        const char *p = m_p;
        m_p += n;
        return p;
    }

private:
    /** The next value of T as stored, native byte order; zero past the end. */
    template<class T>
    T scalar()
    {
        T v{};
        get(&v, sizeof v);
        return v;
    }
    void get(void *dst, qsizetype n)
    {
        if (const char *p = take(n))
            std::memcpy(dst, p, size_t(n));
        else
            std::memset(dst, 0, size_t(n));
    }
    const char *m_p;
    const char *m_end;
    bool m_failed = false;
};

QRect readBox(Reader &r)
{
    // Each read in a statement of its own: reads in one argument list run in any order.
    const int x = r.i16();
    const int y = r.i16();
    const int w = r.i16();
    const int h = r.i16();
    return QRect(x, y, w, h);
}

PenSpec readPen(Reader &r)
{
    PenSpec pen;
    pen.flags = r.u8();
    // The width is stored in quarters: a byte of 6 gives 1.5, and 63.75 is the widest.
    pen.width = r.u8() / 4.0;
    if (pen.flags & PenColour)
        pen.colour = r.u32();
    return pen;
}

BrushSpec readBrush(Reader &r)
{
    BrushSpec brush;
    brush.kind = r.u8();
    // Just ColourBrush is followed by a colour; an unknown kind becomes NoBrush and reads nothing
    // further.
    if (brush.kind == ColourBrush)
        brush.colour = r.u32();
    else if (brush.kind != WhiteBrush)
        brush.kind = NoBrush;
    return brush;
}

/**
 * What decoding a page needs besides the page: the inflater, the plain list
 * and the vectors of a text. One per thread, kept from page to page, so that
 * drawing thousands of pages allocates them once.
 */
struct DecodeScratch
{
    // Zeroed, as inflateInit() looks at the allocator fields; null ones select zlib's own.
    z_stream stream{};
    // Set once inflateInit() has succeeded; from then on the stream is reset rather than set up
    // again, and the destructor must release it.
    bool ready = false;
    bool busy = false; // a page decoded while another is (from a visitor) takes scratch of its own
    QByteArray plain;
    std::vector<textshaper::SimpleLine> lines;
    std::vector<GlyphRun> runs;
    std::vector<Glyph> glyphs;

    DecodeScratch() = default;
    DecodeScratch(const DecodeScratch &) = delete;
    DecodeScratch &operator=(const DecodeScratch &) = delete;
    ~DecodeScratch()
    {
        if (ready)
            inflateEnd(&stream);
    }

    /** The plain list of a compressed one (qCompress's format); empty when it does not inflate. */
    const QByteArray &unpack(const QByteArray &packed)
    {
        plain.resize(0);
        if (packed.size() < 4)
            return plain;
        const uchar *in = reinterpret_cast<const uchar *>(packed.constData());
        // The first four bytes hold the plain size, highest byte first: 00 00 01 00 means 256. The
        // zlib stream starts after them.
        const quint32 n = (quint32(in[0]) << 24) | (quint32(in[1]) << 16) | (quint32(in[2]) << 8) | quint32(in[3]);
        if (!ready) {
            if (inflateInit(&stream) != Z_OK) {
                plain = qUncompress(packed);
                return plain;
            }
            ready = true;
        } else {
            inflateReset(&stream);
        }
        plain.resize(qsizetype(n));
        stream.next_in = const_cast<Bytef *>(in + 4);
        stream.avail_in = uInt(packed.size() - 4);
        stream.next_out = reinterpret_cast<Bytef *>(plain.data());
        stream.avail_out = uInt(n);
        // The output has room for exactly n bytes and must be filled in this one call. A longer
        // stream does not reach Z_STREAM_END, a shorter one leaves total_out below n; both give an
        // empty list.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != n)
            plain.resize(0);
        return plain;
    }
};

class Decoder
{
public:
    Decoder(PageVisitor &visitor, DecodeScratch &scratch)
        : m_visitor(visitor),
          m_scratch(scratch),
          m_lines(scratch.lines),
          m_runs(scratch.runs),
          m_glyphs(scratch.glyphs)
    {
    }

    void run(const Page &page)
    {
        // A reference to the page's own bytes or to the scratch list, which the next unpack()
        // overwrites. A list that did not inflate is empty, so the loop below visits nothing.
        const QByteArray &data = page.isCompressed() ? m_scratch.unpack(page.encoded()) : page.encoded();
        const StampTable *stamps = page.stampTable().get();
        // Unwanted items are still read in full, since an item carries no total size by which it
        // could be skipped.
        const bool texts = m_visitor.items() & PageVisitor::Texts;
        const bool shapes = m_visitor.items() & PageVisitor::Shapes;
        Reader r(data.constData(), data.size());
        while (!r.atEnd()) {
            const quint8 op = r.u8();
            if (op == TextSimple || op == TextShaped) {
                if (!readText(r, op))
                    return;
                if (texts)
                    m_visitor.text(m_text);
            } else if (op == Line || op == Rect) {
                if (!readShape(r, op, QPoint()))
                    return;
                if (shapes)
                    m_visitor.shape(m_shape);
            } else if (op == Stamp) {
                const int index = r.u16();
                const int dx = r.i16();
                const int dy = r.i16();
                if (r.failed())
                    return;
                if (!shapes)
                    continue;
                // Without a stamp table, or when items() gives null, just this stamp is left out
                // and the page goes on.
                if (const auto items = stamps ? stamps->items(index) : nullptr)
                    visitStamp(*items, QPoint(dx, dy));
            } else {
                return; // an unknown item: the list is damaged
            }
        }
    }

private:
    /** The lines and rectangles of a stamp, moved by offset. */
    void visitStamp(const std::string &items, QPoint offset)
    {
        // The same encoding as on a page, but only lines and rectangles are accepted, so stamps
        // cannot nest. Damage here ends the stamp, not the page.
        Reader r(items.data(), qsizetype(items.size()));
        while (!r.atEnd()) {
            const quint8 op = r.u8();
            if ((op != Line && op != Rect) || !readShape(r, op, offset))
                return;
            m_visitor.shape(m_shape);
        }
    }

    bool readShape(Reader &r, quint8 op, QPoint offset)
    {
        ShapeItem &s = m_shape;
        s.op = op;
        s.pen = readPen(r);
        if (op == Line) {
            // End points are stored in half pixels, the offset is in whole ones: a stored 21 moved
            // by 10 gives 20.5.
            const double x1 = r.i16() / 2.0 + offset.x();
            const double y1 = r.i16() / 2.0 + offset.y();
            const double x2 = r.i16() / 2.0 + offset.x();
            const double y2 = r.i16() / 2.0 + offset.y();
            s.line = QLineF(x1, y1, x2, y2);
            // m_shape is reused, so the fields this kind does not use are cleared of the previous
            // shape's values.
            s.brush = BrushSpec();
            s.box = QRect();
        } else {
            s.brush = readBrush(r);
            s.box = readBox(r).translated(offset);
            s.line = QLineF();
        }
        return !r.failed();
    }

    bool readText(Reader &r, quint8 op)
    {
        TextItem &t = m_text;
        t.shaped = op == TextShaped;
        t.font = r.u16();
        t.flags = r.u8();
        // No colour is stored for opaque black unless the flag says so.
        t.colour = (t.flags & HasColour) ? r.u32() : qRgba(0, 0, 0, 255);
        t.box = readBox(r);
        t.length = r.varint();
        t.chars = r.take(t.shaped ? qsizetype(t.length) * 2 : qsizetype(t.length));
        m_lines.clear();
        m_runs.clear();
        m_glyphs.clear();
        if (!t.shaped) {
            // A Natural text has no lines in the list, not even a count, so the item's lines stay
            // empty.
            const quint32 lines = (t.flags & Natural) ? 0 : r.varint();
            // Testing failed() in the loop keeps a damaged, huge count from running on after the
            // data has ended.
            for (quint32 i = 0; i < lines && !r.failed(); ++i) {
                const quint32 start = r.varint();
                const quint32 length = r.varint();
                const float x = r.f32();
                const float baseline = r.f32();
                // Written as a subtraction because start + length could wrap around. In a text of
                // 10, start 8 with length 4 is refused, as 4 > 2.
                if (start > t.length || length > t.length - start)
                    return false; // a line outside its text: damaged
                m_lines.push_back(textshaper::SimpleLine{int(start), int(length), x, baseline});
            }
        } else {
            const quint32 runs = r.varint();
            for (quint32 i = 0; i < runs && !r.failed(); ++i) {
                GlyphRun run;
                run.font = r.u16();
                // The glyphs of all runs share one vector: runs of 3 and 2 glyphs get first 0 and
                // 3.
                run.first = quint32(m_glyphs.size());
                run.count = r.varint();
                for (quint32 k = 0; k < run.count && !r.failed(); ++k) {
                    Glyph g;
                    g.index = r.varint();
                    g.x = r.f32();
                    g.y = r.f32();
                    m_glyphs.push_back(g);
                }
                m_runs.push_back(run);
            }
        }
        t.lines = m_lines;
        t.runs = m_runs;
        t.glyphs = m_glyphs;
        return !r.failed();
    }

    PageVisitor &m_visitor;
    DecodeScratch &m_scratch;
    TextItem m_text;
    ShapeItem m_shape;
    // Kept from one text to the next, and from one page to the next.
    std::vector<textshaper::SimpleLine> &m_lines;
    std::vector<GlyphRun> &m_runs;
    std::vector<Glyph> &m_glyphs;
};

} // namespace

// A null page visits nothing. The visitor may itself decode another page from within a call.
void decodePage(const Page &page, PageVisitor &visitor)
{
    if (page.isNull())
        return;
    thread_local DecodeScratch scratch;
    // The outer decoding is still reading the scratch's list and vectors, so a nested one must not
    // touch them.
    if (scratch.busy) {
        DecodeScratch own;
        Decoder(visitor, own).run(page);
        return;
    }
    scratch.busy = true;
    // Clears busy on every way out, also when a visitor throws; left set, it would make each later
    // page on this thread allocate scratch of its own.
    struct Release
    {
        bool &busy;
        ~Release() { busy = false; }
    } release{scratch.busy};
    Decoder(visitor, scratch).run(page);
}

} // namespace pageformat

} // namespace Tabulon
