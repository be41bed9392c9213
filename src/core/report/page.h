#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QLine>
#include <QList>
#include <QPen>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "pagetables.h"

#include <memory>

namespace Tabulon {

/** One text of a page as tests and text export see it: box in report pixels, font, alignment. */
struct PageText
{
    QString text;      // the whole text; "#" marks for a number that does not fit its box
    QStringList lines; // what is drawn: each line that fits the box, without characters outside it
    QRect box;         // the element's box on the page, report pixels
    QFont font;        // the font drawn: as designed, or smaller for a text fitted to its box
    int alignment = 0; // Qt::Alignment flags of the text within the box
    bool wordWrap = false;
};

/** One line or rectangle of a page, report pixels. */
struct PageShape
{
    enum Kind { Line, Rectangle };
    Kind kind = Line;
    QRect rect;       // a rectangle's box, or the bounding box of a line from its start to its end
    QLine line;       // for a line: its two end points, whole pixels (rounded down)
    QLineF exactLine; // for a line: its end points to the half pixel
    QPen pen;
    QBrush brush; // for a rectangle: its fill (Qt::NoBrush for none)
};

/**
 * The display list of one produced page: what to draw, in report pixels (96 per
 * inch), origin at the top left corner of the paper. A page is a compact byte
 * buffer that refers to the font and stamp tables of its production; copies are
 * cheap and share the buffer. A null page (isNull()) has no size and draws nothing.
 */
class Page
{
public:
    Page();
    ~Page();
    Page(const Page &);
    Page &operator=(const Page &);
    Page(Page &&) noexcept;
    Page &operator=(Page &&) noexcept;

    bool isNull() const;
    /** Size of the paper in report pixels (794 x 1123 for A4 portrait). */
    QSize size() const;

    /** The texts of the page in drawing order; decoded on each call. */
    QList<PageText> texts() const;
    /** Just the strings of texts(), in drawing order. */
    QStringList textStrings() const;
    /** The lines and rectangles of the page in drawing order. */
    QList<PageShape> shapes() const;

    /** Bytes the page keeps (its encoded, possibly compressed, list). */
    qsizetype byteSize() const;
    bool isCompressed() const;
    /** The same page with its list compressed (true) or plain (false). */
    Page compressed(bool on) const;

    /** Internal: the encoded list and the tables it refers to, for the decoder and the painter. */
    const QByteArray &encoded() const;
    const std::shared_ptr<const FontTable> &fontTable() const;
    const std::shared_ptr<const StampTable> &stampTable() const;

private:
    friend class PageBuilder;
    friend class PageCompressor;
    friend class PageStore;
    QByteArray m_data;
    std::shared_ptr<const FontTable> m_fonts;
    std::shared_ptr<const StampTable> m_stamps;
    QSize m_size;
    bool m_compressed = false;
};

/**
 * Compresses pages one after another, keeping its compression state from one
 * page to the next (a fresh state per page would cost a quarter megabyte of new
 * memory each time). For one thread at a time.
 */
class PageCompressor
{
public:
    PageCompressor();
    ~PageCompressor();
    PageCompressor(const PageCompressor &) = delete;
    PageCompressor &operator=(const PageCompressor &) = delete;

    /** The page with its list compressed; a page already compressed or null comes back as it is. */
    Page compress(const Page &page);
    /** Compressed bytes of a list, in the format qUncompress() reads. */
    QByteArray compress(const char *data, qsizetype size);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/**
 * Builds one page's display list. Coordinates are report pixels; texts are
 * placed in their box with the given horizontal alignment (top aligned), wrapped at
 * blanks when wordWrap is on; lines below the box and characters wholly outside it
 * are left out, unless the text is fitted (see Fit).
 */
class PageBuilder
{
public:
    /** How a text that does not fit its box is drawn; the box itself never changes. */
    enum class Fit {
        /** As laid out: lines below the box and characters wholly outside it are left out. */
        Clip,
        /**
         * A text that carries meaning (a heading): drawn in the largest smaller size
         * of its font, in quarter points down to minimumPointSize, at which nothing
         * is left out; a single line keeps the baseline of the designed size. When
         * even that size leaves something out, it is cut as Clip in that size.
         */
        Shrink,
        /**
         * A number: never drawn in part. Shrunk as Shrink to fit on its line; when
         * it does not fit in minimumPointSize, the box is filled with "#" marks.
         */
        Number,
    };
    /** The smallest size a text is shrunk to, in points; a font designed smaller is never shrunk. */
    static constexpr double minimumPointSize = 6.0;

    /**
     * A builder for pages of the given paper size, their fonts kept in fonts (a
     * new table when null). The stamps it keeps are shared by all pages it makes.
     */
    explicit PageBuilder(QSize size, std::shared_ptr<FontTable> fonts = nullptr);
    ~PageBuilder();
    PageBuilder(const PageBuilder &) = delete;
    PageBuilder &operator=(const PageBuilder &) = delete;

    void addText(const QRect &box, const QString &text, const QFont &font, int alignment = Qt::AlignLeft | Qt::AlignTop,
                 bool wordWrap = false, Fit fit = Fit::Clip);
    /** The same with a font of fonts() given by its index (see FontTable::add), and a colour. */
    void addText(const QRect &box, const QString &text, int fontIndex, int alignment = Qt::AlignLeft | Qt::AlignTop,
                 bool wordWrap = false, const QColor &colour = Qt::black, Fit fit = Fit::Clip);
    void addLine(const QLine &line, const QPen &pen = QPen(Qt::black, 1));
    /** A line whose end points are kept to the half pixel (a 1-pixel rule centred in its pixel column). */
    void addLine(const QLineF &line, const QPen &pen = QPen(Qt::black, 1));
    void addRect(const QRect &rect, const QPen &pen = QPen(Qt::black, 1), const QBrush &brush = Qt::white);

    /**
     * Stamps: lines and rectangles added between beginStamp() and endStamp() are
     * kept once in the stamp table as a stamp instead of going on the page; each
     * addStamp() then draws them all, moved by offset. For the rules that repeat
     * on every row.
     */
    void beginStamp();
    /** Ends the stamp begun; returns its index for addStamp(). */
    int endStamp();
    void addStamp(int stamp, QPoint offset);

    /** Items added so far. */
    int itemCount() const;
    /** Finishes the page (compressed when asked) and starts an empty one of the same size. */
    Page take(bool compress = false);

    const std::shared_ptr<FontTable> &fonts() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
