#pragma once

#include <tabulon/tabulon_export.h>

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Tabulon {

class Band;
class DataSet;
class Report;

/** Kinds of report elements. */
enum class ElementKind { Label, DBText, Expr, SysData, Shape };

/** Kinds of a shape element. */
enum class ShapeKind { Rectangle, VertLine, HorzLine };

/** What a system data element prints. */
enum class SysDataKind { DetailNo, PageNumber, ReportTitle };

/** Alignment of an element's text within its box. */
enum class TextAlignment { Left, Right, Center };

/**
 * A printable child of one band: label, data text, expression, system data or
 * shape. Left, Top, Width and Height are report pixels (96 per inch) relative
 * to the band's top left corner. The attributes that do not belong to an
 * element's kind are kept but not used when printing.
 *
 * Made by Band::addElement() and owned by its band. Set up on the
 * user-interface thread; a production copies what it needs when it starts, so
 * changes affect the next production only.
 */
class TABULON_EXPORT ReportElement : public QObject
{
    Q_OBJECT
public:
    ~ReportElement() override;

    /** The element's kind, fixed when the band made it. */
    ElementKind kind() const;
    /** The band that owns the element. */
    Band *band() const;
    /** The band's report. */
    Report *report() const;

    /** The element's name; empty for an unnamed element. */
    QString name() const;
    /**
     * Sets the name. A non-empty name must be unique among the components of the
     * report's owner (the report form); a clash throws Error. The caption
     * is never touched.
     */
    void setName(const QString &name);

    /** Left in report pixels from the band's left edge; the box is 65 x 17 for a new text, 65 x 65 for a shape. */
    int left() const;
    /** Top in report pixels from the band's top edge. */
    int top() const;
    /** Width in report pixels. */
    int width() const;
    /** Height in report pixels. */
    int height() const;
    /** Sets Left; ignored while align-to-band places the element. */
    void setLeft(int left);
    /** Sets Top in report pixels. */
    void setTop(int top);
    /** Sets Width; an element aligned to its band moves with it. */
    void setWidth(int width);
    /** Sets Height in report pixels. */
    void setHeight(int height);

    // Text kinds

    /** A label's text; for the other text kinds it only sizes an auto-sized element. */
    QString caption() const;
    /** Sets the caption; with auto-size on the width follows it. */
    void setCaption(const QString &caption);
    /** The font: name, size in points, bold, underline. */
    QFont font() const;
    /** Sets the font; with auto-size on the width follows the caption in it. */
    void setFont(const QFont &font);
    /** The text's alignment within the box; Left by default. */
    TextAlignment alignment() const;
    /** Sets the alignment; with align-to-band on the element moves with it. */
    void setAlignment(TextAlignment alignment);
    /** When on, the element is placed on the band by its alignment: at its left, right edge or centre. Off by default. */
    bool alignToBand() const;
    /** Sets align-to-band; on places the element at once. */
    void setAlignToBand(bool on);
    /** When on, the width follows the caption in the element's font. On for a new text element. */
    bool autoSize() const;
    /** Sets auto-size; on fits the width to the caption at once. */
    void setAutoSize(bool on);
    /** When on (with word wrap), a text longer than its box makes the box, and its band, taller. Off by default. */
    bool autoStretch() const;
    /** Sets auto-stretch. */
    void setAutoStretch(bool on);
    /** When on, a text breaks into lines at blanks. On for a new text element. */
    bool wordWrap() const;
    /** Sets word wrap. */
    void setWordWrap(bool on);
    /** A print handler: gets the element and the text about to print, which it may replace. */
    using PrintHandler = std::function<void(ReportElement *element, QString &text)>;
    /**
     * Sets the print handler, called each time the element prints with the
     * text about to print. It runs on the production thread, not the
     * user-interface thread: it must touch no widget and read only what is
     * safe from any thread (such as the report's pageNumber()). An exception
     * it throws ends the production with an error (Report::productionError()).
     * An empty function (the default) prints the text as it is. Set up on the
     * user-interface thread; takes effect at the next production.
     */
    void setPrintHandler(PrintHandler handler);
    /** The print handler; empty when none is set. */
    PrintHandler printHandler() const;

    // Data text

    /** The data set whose current record a data text prints; not owned. */
    DataSet *dataSet() const;
    /** Sets the data set (not owned); nullptr for none. */
    void setDataSet(DataSet *dataSet);
    /** The name of the field a data text prints, exactly as the data set names it. */
    QString dataField() const;
    /** Sets the field's name; checked when a production starts. */
    void setDataField(const QString &field);

    // Data text and expression
    /** Number mask (",#0.000"); empty for none. */
    QString mask() const;
    /** Sets the number mask; empty for none. */
    void setMask(const QString &mask);

    // Expression

    /**
     * The expression an expression element prints: numbers, 'texts', + - * /,
     * parentheses, fields of the current record (in brackets when the name is
     * no plain word: [Length (cm)]), the report's environment values
     * (PAGENUMBER, REPORTTITLE ...) and the aggregates SUM, AVERAGE, COUNT, MIN
     * and MAX over the records printed so far. It is checked when a production
     * starts, which throws Error on a fault.
     */
    QString expression() const;
    /** Sets the expression; checked when a production starts. */
    void setExpression(const QString &expression);
    /** When on, the expression's aggregates start again after each print (a page's running total). Off by default. */
    bool resetAfterPrint() const;
    /** Sets whether the aggregates start again after each print. */
    void setResetAfterPrint(bool on);

    // System data

    /** What a system data element prints: the record number, the page number or the report title. */
    SysDataKind sysData() const;
    /** Sets what a system data element prints. */
    void setSysData(SysDataKind kind);

    // Shape

    /** A shape's form: a rectangle (the default) or a vertical or horizontal line through its box. */
    ShapeKind shape() const;
    /** Sets the shape's form. */
    void setShape(ShapeKind shape);

    /** Recomputes Left from the band's width when align-to-band is on. */
    void realign();

private:
    friend class Band;
    ReportElement(ElementKind kind, Band *band);
    void fitCaption();
    bool nameTaken(const QObject *root, const QString &name) const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
