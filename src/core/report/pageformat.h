#pragma once

// Internal: the byte layout of a page's display list and the font table's
// entries. page.cpp writes lists; pagedecoder.cpp is their one reader.
//
// A list is a sequence of items, each starting with an opcode byte:
//   TextSimple  font(u16) flags(u8) [colour(u32)] box(4 x i16) text(varint n, n Latin-1 bytes)
//               lines(varint m, m x {start varint, length varint, x f32, baseline f32}),
//               the lines left out when flags has Natural
//   TextShaped  font(u16) flags(u8) [colour(u32)] box(4 x i16) text(varint n, n UTF-16 units)
//               runs(varint r, r x {font u16, glyphs varint g, g x {glyph varint, x f32, y f32}})
//   Line        pen, x1 y1 x2 y2 (i16, half pixels)
//   Rect        pen, brush, box(4 x i16)
//   Stamp       stamp(u16) dx dy (i16): the lines and rectangles of a stamp of the
//               stamp table, moved by (dx, dy); a stamp holds Line and Rect items only
// pen: flags(u8: 1 colour, 2 no pen) width(u8, quarter pixels) [colour(u32)]
// brush: kind(u8: 0 none, 1 white, 2 colour) [colour(u32)]

#include <QByteArray>
#include <QFont>
#include <QRawFont>
#include <QtGlobal>

#include <string>

namespace Tabulon {

namespace pageformat {

enum Op : quint8 { TextSimple = 1, TextShaped = 2, Line = 3, Rect = 4, Stamp = 5 };

enum TextFlag : quint8 {
    AlignLeft = 0,
    AlignRight = 1,
    AlignCenter = 2,
    AlignMask = 3,
    WordWrap = 4,
    HasColour = 8,
    Natural = 16, // TextSimple: one line placed by the alignment at the box's top; no line records
};

enum PenFlag : quint8 { PenColour = 1, NoPen = 2 };
enum BrushKind : quint8 { NoBrush = 0, WhiteBrush = 1, ColourBrush = 2 };

class Writer
{
public:
    explicit Writer(std::string &out)
        : m_out(out)
    {
    }
    void u8(quint8 v) { m_out.push_back(char(v)); }
    void u16(quint16 v) { raw(&v, 2); }
    void u32(quint32 v) { raw(&v, 4); }
    void i16(int v)
    {
        const qint16 s = qint16(qBound(-32768, v, 32767));
        raw(&s, 2);
    }
    void f32(float v) { raw(&v, 4); }
    void varint(quint32 v)
    {
        while (v >= 0x80) {
            u8(quint8(v | 0x80));
            v >>= 7;
        }
        u8(quint8(v));
    }
    void raw(const void *p, qsizetype n) { m_out.append(static_cast<const char *>(p), size_t(n)); }

private:
    std::string &m_out;
};

/** One font of a production: a font as designed, or a fallback face found while shaping. */
struct FontEntry
{
    QFont font; // the designed font; for a fallback face its family, style and size
    bool fallback = false;
    double pixelSize = 0; // a fallback face's size in report pixels
};

} // namespace pageformat

} // namespace Tabulon
