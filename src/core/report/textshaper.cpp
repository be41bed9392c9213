#include "textshaper.h"

#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace Tabulon {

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

QFont ownFont(const QFont &font)
{
    QFont copy;
    copy.fromString(font.toString());
    copy.setStyleStrategy(font.styleStrategy());
    copy.setKerning(font.kerning());
    return copy;
}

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
    m_drawn[c] = glyph != 0;
    m_filled[c >> 6] |= quint64(1) << (c & 63);
}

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

bool FontMetrics::measureSimple(const QString &text, double &width, bool &special) const
{
    double w = 0;
    special = false;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u > 0xff)
            return false;
        const uchar c = uchar(u);
        if (m_drawn[c]) { // the common case: a character looked up before, with a glyph
            w += m_advance[c];
            continue;
        }
        if (u == u'\n' || u == u'\r' || u == u'\t') {
            special = true;
            continue;
        }
        ensure(c);
        if (!m_glyph[c])
            return false;
        w += m_advance[c];
    }
    width = w;
    return true;
}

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

const FontMetrics &metrics(const QFont &font)
{
    // The same font objects come back all through a production (an element's
    // font for every row or page): a copy of one is found without making its key.
    struct Recent
    {
        QFont font;
        const FontMetrics *metrics = nullptr;
    };
    thread_local std::array<Recent, 8> recent;
    thread_local size_t oldest = 0;
    for (const Recent &r : recent)
        if (r.metrics && r.font.isCopyOf(font))
            return *r.metrics;
    thread_local QHash<QString, std::shared_ptr<FontMetrics>> cache;
    const QString key = font.key();
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, std::make_shared<FontMetrics>(font));
    recent[oldest] = Recent{font, it->get()};
    oldest = (oldest + 1) % recent.size();
    return **it;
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
        if (last > first)
            out.push_back(SimpleLine{first, last - first, float(cx), float(top + fm.ascent())});
        ++lineIndex;
        return true;
    };

    int paraStart = 0;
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

bool hasFace(const QRawFont &rawFont)
{
    // The stand-in for characters without a font is made from an empty font
    // definition: it has no size (and no family).
    return rawFont.isValid() && rawFont.pixelSize() > 0;
}

namespace {

/** Whether a character leaves no mark of its own: blanks, line breaks, controls, format marks. */
bool leavesNoMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format: return true;
    default: return false;
    }
}

/**
 * Characters [0, end) of a laid-out text that no installed font has: their
 * glyphs have no face, or are the missing glyph of the face they were given.
 * Adds them to missing (each once) and gives the places of glyphs that stand
 * for a character leaving no mark, which are not to be drawn as boxes.
 */
void findMissing(const QTextLayout &layout, const QString &text, int end, QString *missing,
                 std::vector<QPointF> &unmarked)
{
    for (int i = 0; i < end;) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate();
        const int length = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const bool noMark = leavesNoMark(c);
        bool lacking = false;
        for (const QGlyphRun &run : layout.glyphRuns(i, length)) {
            const bool face = hasFace(run.rawFont());
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                if (face && glyphs.at(g) != 0)
                    continue;
                if (noMark)
                    unmarked.push_back(positions.at(g));
                else
                    lacking = true;
            }
        }
        if (lacking && missing) {
            const QString ch = text.mid(i, length);
            if (!missing->contains(ch))
                missing->append(ch);
        }
        i += length;
    }
}

bool isUnmarked(const std::vector<QPointF> &unmarked, QPointF p)
{
    for (const QPointF &u : unmarked)
        if (std::abs(u.x() - p.x()) < 0.01 && std::abs(u.y() - p.y()) < 0.01)
            return true;
    return false;
}

} // namespace

void layoutShaped(const QFont &font, const QString &text, const QRectF &box, HAlign align, bool wrap,
                  std::vector<ShapedRun> &out, QString *missing)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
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
    // A line is never lower than one of the text's own font, as in layoutSimple(),
    // even when it holds only glyphs of a lower face or characters without a font.
    const double minHeight = metrics(font).lineHeight();
    int keptEnd = 0; // the characters of the kept lines: [0, keptEnd)
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width > 0 ? width : 1e6);
        const double height = std::max(line.height(), minHeight);
        // The first line always, the next ones while they end within the box.
        if (line.lineNumber() > 0 && box.top() + y + height > box.bottom() + 0.5)
            break;
        double x = 0;
        if (width <= 0 || !wrap) {
            // Unwrapped lines are placed by their natural width.
            const double w = line.naturalTextWidth();
            if (align == HAlign::Right)
                x = width - w;
            else if (align == HAlign::Center)
                x = (width - w) / 2;
            line.setLineWidth(w + 1);
        }
        line.setPosition(QPointF(x, y));
        y += height;
        keptEnd = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (keptEnd <= 0)
        return;
    // The glyphs of the kept lines only: the line that did not fit was laid
    // out too, but has no place of its own.
    const QList<QGlyphRun> runs = keptEnd >= t.size() ? layout.glyphRuns() : layout.glyphRuns(0, keptEnd);
    bool lacking = false;
    for (const QGlyphRun &run : runs)
        lacking = lacking || !hasFace(run.rawFont()) || run.glyphIndexes().contains(0);
    std::vector<QPointF> unmarked;
    if (lacking)
        findMissing(layout, t, keptEnd, missing, unmarked);
    const QPointF origin = box.topLeft();
    for (const QGlyphRun &run : runs) {
        ShapedRun r;
        const QRawFont raw = run.rawFont();
        const bool face = hasFace(raw);
        if (face)
            r.rawFont = raw;
        const double ascent = raw.ascent();
        const QList<quint32> g = run.glyphIndexes();
        const QList<QPointF> p = run.positions();
        for (qsizetype i = 0; i < g.size(); ++i) {
            if ((!face || g.at(i) == 0) && isUnmarked(unmarked, p.at(i)))
                continue;
            const QPointF pos = p.at(i) + origin;
            if (pos.x() >= box.right() - 0.01 || pos.y() - ascent > box.bottom() + 0.5)
                continue;
            r.glyphs.push_back(face ? g.at(i) : 0);
            r.positions.push_back(pos);
        }
        if (!r.glyphs.empty())
            out.push_back(std::move(r));
    }
}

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

} // namespace Tabulon
