#pragma once

// Internal: the one reader of a page's display list (see pageformat.h for its
// byte layout). The decoder walks the list once, in drawing order, and hands
// each whole item to a visitor: the page's texts and shapes and the painter are
// such visitors, so the list is read in this one place only.

#include "pageformat.h"
#include "textshaper.h"

#include <QBrush>
#include <QColor>
#include <QLineF>
#include <QRect>
#include <QString>

#include <span>

namespace Tabulon {

class Page;

namespace pageformat {

/** A pen as the list keeps it. */
struct PenSpec
{
    quint8 flags = 0; // PenFlag
    double width = 0; // report pixels
    QRgb colour = 0xff000000;

    bool visible() const { return !(flags & NoPen); }
    QColor color() const { return (flags & PenColour) ? QColor::fromRgba(colour) : QColor(Qt::black); }
};

/** A rectangle's fill as the list keeps it. */
struct BrushSpec
{
    quint8 kind = NoBrush; // BrushKind
    QRgb colour = 0xffffffff;

    bool filled() const { return kind != NoBrush; }
    QBrush brush() const;
};

/** One glyph of a shaped text at its place on the page. */
struct Glyph
{
    quint32 index = 0;
    float x = 0;
    float y = 0;
};

/** Consecutive glyphs of a shaped text in one face of the font table. */
struct GlyphRun
{
    int font = 0;
    quint32 first = 0; // index of the run's first glyph in TextItem::glyphs
    quint32 count = 0;
};

/** A text item. Its views point into the decoder's buffers and stay valid during the visit only. */
struct TextItem
{
    bool shaped = false; // TextShaped; else TextSimple
    int font = 0;        // the element's font in the font table
    quint8 flags = 0;    // TextFlag
    QRgb colour = 0xff000000;
    QRect box;
    const char *chars = nullptr;                   // Latin-1 bytes (simple) or UTF-16 units, not aligned (shaped)
    quint32 length = 0;                            // in characters
    std::span<const textshaper::SimpleLine> lines; // a simple text's lines, within its text; none when natural
    std::span<const GlyphRun> runs;                // a shaped text's runs
    std::span<const Glyph> glyphs;                 // a shaped text's glyphs, run after run

    /** A simple text of one line placed by its alignment at the box's top, without line records. */
    bool natural() const { return !shaped && (flags & Natural); }
    QString text() const;
    std::span<const Glyph> glyphsOf(const GlyphRun &run) const { return glyphs.subspan(run.first, run.count); }
};

/** A line or rectangle item, moved by the offset of the stamp it is drawn from. */
struct ShapeItem
{
    quint8 op = Line; // Line or Rect
    PenSpec pen;
    BrushSpec brush; // a rectangle's
    QLineF line;     // a line's end points, report pixels to the half pixel
    QRect box;       // a rectangle's box
};

class PageVisitor
{
public:
    /** The items a visitor is given; the others are read past, stamps not even opened. */
    enum Items { Texts = 0x1, Shapes = 0x2, AllItems = Texts | Shapes };

    explicit PageVisitor(int items = AllItems)
        : m_items(items)
    {
    }
    virtual ~PageVisitor() = default;
    virtual void text(const TextItem &) {}
    virtual void shape(const ShapeItem &) {}
    int items() const { return m_items; }

private:
    int m_items;
};

/**
 * Visits the items of page in drawing order, those visitor.items() asks for; a
 * stamp is visited as its lines and rectangles, moved to where the page draws
 * it, and a stamp the page's table does not hold is passed over. An item that is cut short is not
 * visited, and the visit ends there, as it does at an unknown item: the list
 * is damaged. A null page has no items.
 */
void decodePage(const Page &page, PageVisitor &visitor);

} // namespace pageformat

} // namespace Tabulon
