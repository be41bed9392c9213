#pragma once

// Internal: text measurement and line layout in report pixels, shared by the
// elements' auto-size, the page producer and the painter, so that what was
// measured is what is drawn.

#include <QByteArray>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace Tabulon {

namespace textshaper {

/**
 * A copy of font with private data of its own. A QFont caches the font engine
 * of the thread that used it last, so threads never share one: each makes its
 * raw fonts from such a copy.
 */
QFont ownFont(const QFont &font);

/** A font's size in report pixels (96 per inch), from its point or pixel size. */
double reportPixelSize(const QFont &font);

/**
 * Metrics of one font at its report pixel size, made on and for one thread: a
 * raw font plus glyph and advance tables for the Latin-1 characters, filled on
 * first use. Nothing here is shared between threads.
 */
class FontMetrics
{
public:
    explicit FontMetrics(const QFont &font);

    const QRawFont &rawFont() const { return m_raw; }
    const QFont &font() const { return m_font; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double lineHeight() const { return m_ascent + m_descent; }
    bool underline() const { return m_font.underline(); }
    bool strikeOut() const { return m_font.strikeOut(); }

    /** Glyph of a Latin-1 character; 0 when the font has none. */
    quint32 glyph(uchar c) const
    {
        ensure(c);
        return m_glyph[c];
    }
    float advance(uchar c) const
    {
        ensure(c);
        return m_advance[c];
    }
    /** True when every character of text is Latin-1 and has a glyph in this font. */
    bool isSimple(const QString &text) const;
    /**
     * One pass over text: false when it is not simple; otherwise its width (as
     * one line) and whether it holds line feeds or tabs.
     */
    bool measureSimple(const QString &text, double &width, bool &special) const;
    /** Width of a simple text's characters [from, from + len). */
    double simpleWidth(const QString &text, int from, int len) const;

private:
    void ensure(uchar c) const
    {
        if (!(m_filled[c >> 6] & (quint64(1) << (c & 63))))
            fill(c);
    }
    void fill(uchar c) const;

    QFont m_font;
    QRawFont m_raw;
    double m_ascent = 0;
    double m_descent = 0;
    mutable std::array<quint32, 256> m_glyph{};
    mutable std::array<float, 256> m_advance{};
    mutable std::array<quint64, 4> m_filled{};
    mutable std::array<bool, 256> m_drawn{}; // looked up, and the font has a glyph for it
};

/** The calling thread's metrics of font (kept per thread, keyed by the font). */
const FontMetrics &metrics(const QFont &font);

/** One laid-out line of a simple text: characters [start, start + length) drawn from x on baseline y. */
struct SimpleLine
{
    int start = 0;
    int length = 0;
    float x = 0;
    float baseline = 0;
};

/**
 * One run of shaped glyphs for texts that need full shaping (other scripts,
 * missing glyphs). A run of characters that no installed font has carries no
 * face (hasFace(rawFont) is false): its glyphs are the missing-glyph box (0)
 * of the text's own font.
 */
struct ShapedRun
{
    QRawFont rawFont;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions; // report pixels, absolute
};

/**
 * Whether a raw font met while shaping is a face of an installed font. Shaping
 * gives characters that no installed font has a stand-in without a face (no
 * family, no size), which must not be asked for its family.
 */
bool hasFace(const QRawFont &rawFont);

enum class HAlign { Left, Right, Center };

/**
 * Lays a simple text out in box: lines broken at line feeds and, with wrap on,
 * at blanks to fit the width; placed by alignment, first baseline at the box's
 * top plus the ascent. Lines starting below the box are dropped, and so are
 * characters wholly outside the box on the left or right.
 */
void layoutSimple(const FontMetrics &fm, const QString &text, const QRectF &box, HAlign align, bool wrap,
                  std::vector<SimpleLine> &out);

/**
 * The same for any text, through full shaping; runs carry their own raw fonts.
 * The lines kept are those layoutSimple() keeps: the first, and each next one
 * whose bottom lies within the box; lines start where the one above ends.
 * Characters that no installed font has are added to missing (when given),
 * each once, in the order met.
 */
void layoutShaped(const QFont &font, const QString &text, const QRectF &box, HAlign align, bool wrap,
                  std::vector<ShapedRun> &out, QString *missing = nullptr);

/** Width of the widest line of text (lines broken at line feeds only). */
double textWidth(const QFont &font, const QString &text);

} // namespace textshaper

} // namespace Tabulon
