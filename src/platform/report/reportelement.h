#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>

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
    ElementKind kind() const { return m_kind; }
    Band *band() const { return m_band; }
    Report *report() const;

    /** The element's name; empty for an unnamed element. */
    QString name() const { return objectName(); }
    /**
     * Sets the name. A non-empty name must be unique among the components of the
     * report's owner (the report form); a clash throws TabulonError. The caption
     * is never touched.
     */
    void setName(const QString &name);

    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    /** Sets Left; ignored while align-to-band places the element. */
    void setLeft(int left);
    void setTop(int top) { m_top = top; }
    void setWidth(int width);
    void setHeight(int height) { m_height = height; }

    // Text kinds
    QString caption() const { return m_caption; }
    /** Sets the caption; with auto-size on the width follows it. */
    void setCaption(const QString &caption);
    /** The font: name, size in points, bold, underline. */
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    bool alignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool on);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool autoStretch() const { return m_autoStretch; }
    void setAutoStretch(bool on) { m_autoStretch = on; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    /**
     * Print event: called on the producing thread each time the element prints,
     * with the text about to print; the handler may replace it.
     */
    std::function<void(ReportElement *element, QString &text)> OnPrint;

    // Data text
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &field) { m_dataField = field; }

    // Data text and expression
    /** Number mask (",#0.000"); empty for none. */
    QString mask() const { return m_mask; }
    void setMask(const QString &mask) { m_mask = mask; }

    // Expression
    QString expression() const { return m_expression; }
    void setExpression(const QString &expression) { m_expression = expression; }
    bool resetAfterPrint() const { return m_resetAfterPrint; }
    void setResetAfterPrint(bool on) { m_resetAfterPrint = on; }

    // System data
    SysDataKind sysData() const { return m_sysData; }
    void setSysData(SysDataKind kind) { m_sysData = kind; }

    // Shape
    ShapeKind shape() const { return m_shape; }
    void setShape(ShapeKind shape) { m_shape = shape; }

    /** Recomputes Left from the band's width when align-to-band is on. */
    void realign();

private:
    friend class Band;
    ReportElement(ElementKind kind, Band *band);
    void fitCaption();
    bool nameTaken(const QObject *root, const QString &name) const;

    ElementKind m_kind;
    Band *m_band;
    int m_left = 0;
    int m_top = 0;
    int m_width = 65;
    int m_height = 17;
    QString m_caption;
    QFont m_font;
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_alignToBand = false;
    bool m_autoSize = false;
    bool m_autoStretch = false;
    bool m_wordWrap = false;
    DataSet *m_dataSet = nullptr;
    QString m_dataField;
    QString m_mask;
    QString m_expression;
    bool m_resetAfterPrint = false;
    SysDataKind m_sysData = SysDataKind::DetailNo;
    ShapeKind m_shape = ShapeKind::Rectangle;
};
