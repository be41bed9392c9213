#pragma once

// The grid's filter row: under the titles, one condition per column, fit for
// the column's field type, applied to the table as its row view's filter.

#include <tabulon/rowview.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QTimer;
class QToolButton;

namespace Tabulon {

class DBGrid;

/** The operators the filter row offers for a field of this type, the first the one a new condition takes. */
std::vector<FilterCondition::Op> filterRowOpsFor(FieldType type);
/** The short mark of an operator on the filter row's operator button ("=", "≤", "∅"). */
QString filterRowOpMark(FilterCondition::Op op);
/** The operator in words, for the operator's menu and tooltip ("contains", "is not empty"). */
QString filterRowOpWords(FilterCondition::Op op);

/**
 * The condition text typed under a column stands for: the operator chosen on
 * the button, or one typed in front of the value ("> 30", "<=2024-03-31"),
 * which then takes its place; between's two values are written "A and B" (or
 * "A .. B"). No condition (an empty value) gives an empty field. Throws
 * Error naming the field and what is wrong with the value.
 */
FilterCondition filterRowCondition(const QString &field, FieldType type, FilterCondition::Op op, const QString &text);
/** The value text that shows a condition in the filter row (the inverse of filterRowCondition). */
QString filterRowText(const FilterCondition &condition);

/** One column's cell of the filter row: the operator button and the value. */
class FilterCell : public QWidget
{
    Q_OBJECT
public:
    FilterCell(const QString &field, FieldType type, QWidget *parent);

    QString field() const { return m_field; }
    FieldType type() const { return m_type; }
    /** The operator chosen; none ("any value") for a column whose every operator takes no value, until one is chosen. */
    std::optional<FilterCondition::Op> op() const { return m_op; }
    void setOp(std::optional<FilterCondition::Op> op);
    QLineEdit *edit() const { return m_edit; }
    QToolButton *opButton() const { return m_button; }
    /** Shows the condition (or none); shows nothing marked as wrong. */
    void show(const FilterCondition *condition);
    /** Marks the value as not fitting the field (a non-empty reason), or as fitting. */
    void setProblem(const QString &reason);

signals:
    /** The user chose an operator. */
    void opChosen();

private:
    QString m_field;
    FieldType m_type;
    std::optional<FilterCondition::Op> m_op;
    QToolButton *m_button;
    QLineEdit *m_edit;
};

/**
 * The filter row of a grid: a cell under each visible column's title, in the
 * title row's lower part, following the columns as they move, resize and
 * scroll, and a clear control in the corner above the row indicators. A value
 * is applied when Enter is pressed (a value that does not fit its field says
 * so in an error box), when an operator is chosen, and after a short pause in
 * typing when it fits. Conditions of several columns combine with AND. The
 * filter is the table's row view's: what the row does not show (conditions
 * on fields of no visible column) is kept.
 */
class GridFilterRow : public QObject
{
    Q_OBJECT
public:
    explicit GridFilterRow(DBGrid *grid);
    ~GridFilterRow() override;

    /** Height in pixels of the row, for the title row to make room. */
    int height() const;
    /** Shows or hides the row (the grid's FilterRow). */
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    /** Makes the cells again for the grid's columns and the table's fields, showing the table's filter. */
    void rebuild();
    /** Places the cells under their titles. */
    void place();
    /**
     * Applies the typed conditions to the table. loud: a value that does not
     * fit throws (shown by the caller's error handling); quiet: it is marked
     * and nothing is applied.
     */
    void apply(bool loud);
    /** Removes the whole filter: every cell and every condition of the table's view. */
    void clear();
    /** Updates the clear control: enabled and marked while the table has a filter. */
    void updateClearControl();

    /** The cell under the grid column at index, or nullptr. */
    FilterCell *cell(int column) const;
    QToolButton *clearControl() const { return m_clear; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeClearControl();

    DBGrid *m_grid;
    bool m_shown = false;
    std::vector<QPointer<FilterCell>> m_cells; // one per grid column; null where the column has none
    QToolButton *m_clear;
    QPointer<QWidget> m_corner; // the table view's corner, whose lower part the clear control covers
    QTimer *m_typing;
};

} // namespace Tabulon
