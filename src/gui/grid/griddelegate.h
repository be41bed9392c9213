#pragma once

#include <tabulon/dbgrid.h>

#include <QFont>
#include <QStyledItemDelegate>

namespace Tabulon {

/** A text as a cell draws it, and the font it is drawn in. */
struct WholeText
{
    QFont font;
    QString text;
};

/**
 * How a cell draws a number, date or time that must not be cut: in font when
 * it fits width, else in the largest smaller size that holds it (down to 6
 * points), else as "#" marks across the width in font.
 */
WholeText fitWhole(const QFont &font, int width, const QString &text);

/** Paints the cells in their column's colour with the grid's lines; edits memos in several lines. */
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(DBGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    DBGrid *m_grid;
};

} // namespace Tabulon
