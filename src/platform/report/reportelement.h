#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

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
 * shape. Left, Top, Width and Height are report pixels relative to the band's
 * top left corner. The attributes that do not belong to an element's kind are
 * kept but not used when printing.
 */
class ReportElement : public QObject
{
    Q_OBJECT
public:
    ~ReportElement() override;

    ElementKind kind() const;
    Band *band() const;
    Report *report() const;

    /** The element's name; empty for an unnamed element. */
    QString name() const;
    /**
     * Sets the name. A non-empty name must be unique among the components of the
     * report's owner (the report form); a clash throws TabulonError. The caption
     * is never touched.
     */
    void setName(const QString &name);

    int left() const;
    int top() const;
    int width() const;
    int height() const;
    /** Sets Left; ignored while align-to-band places the element. */
    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);

    // Text kinds
    QString caption() const;
    /** Sets the caption; with auto-size on the width follows it. */
    void setCaption(const QString &caption);
    /** The font: name, size in points, bold, underline. */
    QFont font() const;
    void setFont(const QFont &font);
    TextAlignment alignment() const;
    void setAlignment(TextAlignment alignment);
    bool alignToBand() const;
    void setAlignToBand(bool on);
    bool autoSize() const;
    void setAutoSize(bool on);
    bool autoStretch() const;
    void setAutoStretch(bool on);
    bool wordWrap() const;
    void setWordWrap(bool on);
    /**
     * Print event: called on the producing thread each time the element prints,
     * with the text about to print; the handler may replace it.
     */
    std::function<void(ReportElement *element, QString &text)> OnPrint;

    // Data text
    DataSet *dataSet() const;
    void setDataSet(DataSet *dataSet);
    QString dataField() const;
    void setDataField(const QString &field);

    // Data text and expression
    /** Number mask (",#0.000"); empty for none. */
    QString mask() const;
    void setMask(const QString &mask);

    // Expression
    QString expression() const;
    void setExpression(const QString &expression);
    bool resetAfterPrint() const;
    void setResetAfterPrint(bool on);

    // System data
    SysDataKind sysData() const;
    void setSysData(SysDataKind kind);

    // Shape
    ShapeKind shape() const;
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
