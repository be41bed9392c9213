/*
 * Measures and places report text in pixels at 96 dots per inch, over two paths. Text made of
 * Latin-1 characters that the font has glyphs for is laid out by adding up cached advances; other
 * text goes through QTextLayout. textWidth() picks the path itself through isSimple(), while
 * layoutSimple() and layoutShaped() leave that choice to the caller. Font metrics and the
 * measuring device are kept per thread, so threads measuring at the same time share neither.
 */
#include "textshaper.h"

#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace textshaper {

namespace {

// A paint device of exactly 96 dots per inch, so that full shaping measures
// in report pixels whatever the screen's resolution is.
QPaintDevice *reportDevice()
{
    thread_local QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(3780); // 96.01 dpi, read back as 96
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &image;
}

bool isBreakingBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// Rebuilds the font from its description, so that the copy shares no internal data with a font
// another thread may hold.
QFont ownFont(const QFont &font)
{
    QFont copy;
    copy.fromString(font.toString());
    copy.setStyleStrategy(font.styleStrategy());
    copy.setKerning(font.kerning());
    return copy;
}

// A size in points wins over one in pixels: 12 points give 12 * 96 / 72 = 16 pixels. A font with
// neither counts as 16 pixels.
double reportPixelSize(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * 96.0 / 72.0;
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return 16.0;
}

FontMetrics::FontMetrics(const QFont &font)
    : m_font(ownFont(font))
{
    m_raw = QRawFont::fromFont(m_font);
    m_raw.setPixelSize(reportPixelSize(font));
    m_ascent = m_raw.ascent();
    m_descent = m_raw.descent();
}

// Computes the table entry of one Latin-1 character. Glyph 0 means not drawable and leaves the
// advance at 0; control characters get it without asking the font.
void FontMetrics::fill(uchar c) const
{
    const QChar ch{char16_t(c)};
    quint32 glyph = 0;
    int count = 1;
    if (c >= 0x20 && !(c >= 0x7f && c < 0xa0)) {
        if (!m_raw.glyphIndexesForChars(&ch, 1, &glyph, &count) || count != 1)
            glyph = 0;
    }
    float adv = 0;
    if (glyph) {
        QPointF a;
        if (m_raw.advancesForGlyphIndexes(&glyph, &a, 1))
            adv = float(a.x());
    }
    m_glyph[c] = glyph;
    m_advance[c] = adv;
    // One bit per character, 64 to a word: 'A' (65) sets bit 1 of word 1. Characters without a
    // glyph are marked too, so the bit says computed, not drawable.
    m_filled[c >> 6] |= quint64(1) << (c & 63);
}

// Line ends and tabs pass without a glyph check, because the simple path handles them itself.
// Empty text is simple.
bool FontMetrics::isSimple(const QString &text) const
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u > 0xff)
            return false;
        if (u == u'\n' || u == u'\r' || u == u'\t')
            continue;
        if (glyph(uchar(u)) == 0)
            return false;
    }
    return true;
}

// Checks and measures in one pass. width is written only on success and leaves out line ends and
// tabs, which special reports.
bool FontMetrics::measureSimple(const QString &text, double &width, bool &special) const
{
    double w = 0;
    special = false;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u > 0xff)
            return false;
        if (u == u'\n' || u == u'\r' || u == u'\t') {
            special = true;
            continue;
        }
        const uchar c = uchar(u);
        ensure(c);
        if (!m_glyph[c])
            return false;
        w += m_advance[c];
    }
    width = w;
    return true;
}

// Needs text that passed isSimple(): the cast keeps only the low byte, so U+0141 would be measured
// as 'A' (0x41). A tab counts as one blank.
double FontMetrics::simpleWidth(const QString &text, int from, int len) const
{
    double w = 0;
    const QChar *p = text.constData() + from;
    for (int i = 0; i < len; ++i) {
        const char16_t u = p[i].unicode();
        w += advance(uchar(u == u'\t' ? u' ' : u));
    }
    return w;
}

// The cache belongs to the thread because fill() writes into the tables although it is const.
// Entries are never removed and are held by pointer, so the returned reference stays valid while
// the cache grows, but it must not be handed to another thread.
const FontMetrics &metrics(const QFont &font)
{
    thread_local QHash<QString, std::shared_ptr<FontMetrics>> cache;
    const QString key = font.key();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return **it;
    auto fm = std::make_shared<FontMetrics>(font);
    cache.insert(key, fm);
    return *fm;
}

void layoutSimple(const FontMetrics &fm, const QString &text, const QRectF &box, HAlign align, bool wrap,
                  std::vector<SimpleLine> &out)
{
    const double lineHeight = fm.lineHeight();
    const double maxWidth = box.width();
    const bool wrapping = wrap && maxWidth > 0;
    const int n = int(text.size());
    const QChar *s = text.constData();
    int lineIndex = 0;

    auto emitLine = [&](int start, int end) -> bool {
        // Trailing blanks do not count for the line's placement.
        int e = end;
        while (e > start && (isBreakingBlank(s[e - 1]) || s[e - 1] == QLatin1Char('\r')))
            --e;
        const double top = box.top() + lineIndex * lineHeight;
        // The first line is kept even in a box too low for it. With a height of 40 and lines of
        // 16, the third would end at 48, beyond 40.5, and layout stops.
        if (lineIndex > 0 && top + lineHeight > box.bottom() + 0.5)
            return false;
        const double width = fm.simpleWidth(text, start, e - start);
        double x = box.left();
        if (align == HAlign::Right)
            x = box.right() - width;
        else if (align == HAlign::Center)
            x = box.left() + (box.width() - width) / 2;
        // Characters wholly outside the box are not drawn.
        int first = start;
        // Text wider than the box can start left of it: 80 pixels right-aligned in a box from 0 to
        // 50 start at -30. Characters cut by an edge are kept whole.
        double cx = x;
        while (first < e) {
            const double a = fm.advance(uchar(s[first].unicode() == u'\t' ? u' ' : s[first].unicode()));
            if (cx + a > box.left() + 0.01)
                break;
            cx += a;
            ++first;
        }
        int last = first;
        double ex = cx;
        while (last < e && ex < box.right() - 0.01) {
            ex += fm.advance(uchar(s[last].unicode() == u'\t' ? u' ' : s[last].unicode()));
            ++last;
        }
        // A blank line adds no entry but still advances lineIndex, so the lines after it keep
        // their place.
        if (last > first)
            out.push_back(SimpleLine{first, last - first, float(cx), float(top + fm.ascent())});
        ++lineIndex;
        return true;
    };

    int paraStart = 0;
    // The bound includes n, so a final line end opens one more, empty line.
    while (paraStart <= n) {
        int paraEnd = paraStart;
        while (paraEnd < n && s[paraEnd] != QLatin1Char('\n'))
            ++paraEnd;
        if (!wrapping) {
            if (!emitLine(paraStart, paraEnd))
                return;
        } else {
            int lineStart = paraStart;
            while (true) {
                double w = 0;
                int i = lineStart;
                int lastBreak = -1; // index of the first blank of the last run of blanks
                while (i < paraEnd) {
                    const QChar c = s[i];
                    if (isBreakingBlank(c) && i > lineStart && !isBreakingBlank(s[i - 1]))
                        lastBreak = i;
                    const double a = fm.advance(uchar(c.unicode() == u'\t' ? u' ' : c.unicode()));
                    // Blanks never overflow, and a word wider than the box runs on when no break
                    // precedes it. At 10 pixels a character and width 50, "aaa bbb" reaches 60 at
                    // the second 'b' and breaks at index 3. The 0.01 absorbs what fitCaption()
                    // rounds away: a caption of 41.005 gets width 41 and still fits a box that
                    // wide.
                    if (!isBreakingBlank(c) && w + a > maxWidth + 0.01 && lastBreak > lineStart)
                        break;
                    w += a;
                    ++i;
                }
                if (i >= paraEnd) {
                    if (!emitLine(lineStart, paraEnd))
                        return;
                    break;
                }
                if (!emitLine(lineStart, lastBreak))
                    return;
                lineStart = lastBreak;
                while (lineStart < paraEnd && isBreakingBlank(s[lineStart]))
                    ++lineStart;
                if (lineStart >= paraEnd)
                    break;
            }
        }
        paraStart = paraEnd + 1;
    }
}

void layoutShaped(const QFont &font, const QString &text, const QRectF &box, HAlign align, bool wrap,
                  std::vector<ShapedRun> &out)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    // QTextLayout does not break lines at '\n', only at a separator character.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QFont f = ownFont(font);
    f.setPointSizeF(reportPixelSize(font) * 72.0 / 96.0);
    QTextLayout layout(t, f, reportDevice());
    QTextOption option;
    option.setWrapMode(wrap && box.width() > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setAlignment(align == HAlign::Right    ? Qt::AlignRight
                        : align == HAlign::Center ? Qt::AlignHCenter
                                                  : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    double y = 0;
    const double width = box.width();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width > 0 ? width : 1e6);
        if (line.lineNumber() > 0 && box.top() + y + line.height() > box.bottom() + 0.5) {
            break;
        }
        double x = 0;
        if (width <= 0 || !wrap) {
            // Unwrapped lines are placed by their natural width.
            const double w = line.naturalTextWidth();
            if (align == HAlign::Right)
                x = width - w;
            else if (align == HAlign::Center)
                x = (width - w) / 2;
            // Shrinks the line to its text, so that the alignment in the option does not shift it
            // again after x has placed it: 60 pixels right-aligned in 100 get x = 40.
            line.setLineWidth(w + 1);
        }
        line.setPosition(QPointF(x, y));
        y += line.height();
    }
    layout.endLayout();
    const QPointF origin = box.topLeft();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        ShapedRun r;
        r.rawFont = run.rawFont();
        const QList<quint32> g = run.glyphIndexes();
        const QList<QPointF> p = run.positions();
        for (qsizetype i = 0; i < g.size(); ++i) {
            const QPointF pos = p.at(i) + origin;
            // The position is on the baseline, so taking off the ascent gives the top used for the
            // bottom check.
            if (pos.x() >= box.right() - 0.01 || pos.y() - r.rawFont.ascent() > box.bottom() + 0.5)
                continue;
            r.glyphs.push_back(g.at(i));
            r.positions.push_back(pos);
        }
        if (!r.glyphs.empty())
            out.push_back(std::move(r));
    }
}

// Returns the widest line's width, which fitCaption() rounds up for auto-sized elements. On the
// simple path trailing blanks count here, unlike in layoutSimple()'s placement.
double textWidth(const QFont &font, const QString &text)
{
    const FontMetrics &fm = metrics(font);
    if (fm.isSimple(text)) {
        double best = 0;
        int start = 0;
        const int n = int(text.size());
        for (int i = 0; i <= n; ++i) {
            if (i == n || text.at(i) == QLatin1Char('\n')) {
                int e = i;
                if (e > start && text.at(e - 1) == QLatin1Char('\r'))
                    --e;
                best = std::max(best, fm.simpleWidth(text, start, e - start));
                start = i + 1;
            }
        }
        return best;
    }
    QString t = text;
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QFont f = ownFont(font);
    f.setPointSizeF(reportPixelSize(font) * 72.0 / 96.0);
    QTextLayout layout(t, f, reportDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    double best = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A line has no width until it is laid out: give it room for all of
        // its text, as layoutShaped() does for an unwrapped line.
        line.setLineWidth(1e6);
        best = std::max(best, line.naturalTextWidth());
    }
    layout.endLayout();
    return best;
}

} // namespace textshaper
