/*
 * Draws the grid's cells layer by layer and supplies the editor that covers a cell while its value
 * is changed. Painting goes from background through picture or text to grid lines and focus frame,
 * so later layers lie on top. An edit runs from createEditor() through setEditorData() and
 * updateEditorGeometry() to setModelData(), and the later steps tell the two editor kinds apart by
 * qobject_cast. Indexes must belong directly to a GridModel, because they are cast to it without a
 * check.
 */
#include "griddelegate.h"

#include "application.h"
#include "dbgrid_p.h"
#include "gridmodel.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

namespace Tabulon {

namespace {

const QColor kLineColor(128, 128, 128);

} // namespace

// Measures the text again at each step down. A 9 point font tries 8.5, 8 and so on to 6; a 12
// pixel font tries 11, 10, 9 and 8. A font already at the lower limit skips the loop and goes
// straight to the marks.
WholeText fitWhole(const QFont &font, int width, const QString &text)
{
    if (QFontMetricsF(font).horizontalAdvance(text) <= width)
        return {font, text};
    const bool pixels = font.pixelSize() > 0;
    const qreal step = pixels ? 1 : 0.5;
    const qreal smallest = pixels ? 8 : 6; // 6 points in pixels at 96 dpi
    QFont smaller = font;
    for (qreal size = (pixels ? font.pixelSize() : font.pointSizeF()) - step; size >= smallest; size -= step) {
        if (pixels)
            smaller.setPixelSize(int(size));
        else
            smaller.setPointSizeF(size);
        if (QFontMetricsF(smaller).horizontalAdvance(text) <= width)
            return {smaller, text};
    }
    // The marks are measured in the full-size font: with a width of 50 and a mark 8 wide, 50 / 8 =
    // 6.25 gives six marks. A cell narrower than one mark gets an empty text.
    const qreal mark = QFontMetricsF(font).horizontalAdvance(QLatin1Char('#'));
    return {font, QString(mark > 0 ? int(width / mark) : 0, QLatin1Char('#'))};
}

GridDelegate::GridDelegate(DBGrid *grid)
    : QStyledItemDelegate(grid),
      m_grid(grid)
{
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect r = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) && m_grid->d->selectionShown();
    QColor bg = index.data(Qt::BackgroundRole).value<QColor>();
    if (!bg.isValid())
        bg = m_grid->color();
    QColor fg = option.palette.color(QPalette::Text);
    if (selected) {
        // The Active colour group is named outright so that a selected cell keeps the same colours
        // while the window is inactive.
        bg = option.palette.color(QPalette::Active, QPalette::Highlight);
        fg = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    painter->fillRect(r, bg);

    const QRect inner = r.adjusted(2, 1, -2, -1);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QVariant deco = index.data(Qt::DecorationRole);
    if (deco.canConvert<QPixmap>() && !deco.value<QPixmap>().isNull()) {
        const QPixmap pm = deco.value<QPixmap>();
        QRect target(QPoint(0, 0), pm.size().boundedTo(inner.size()));
        if (align & Qt::AlignRight)
            target.moveTopRight(QPoint(inner.right(), inner.top()));
        else if (align & Qt::AlignHCenter)
            target.moveTopLeft(QPoint(inner.left() + (inner.width() - target.width()) / 2, inner.top()));
        else
            target.moveTopLeft(inner.topLeft());
        // Replaces the vertical position set above: the alignment decides only the horizontal
        // place, and the picture is centred by height.
        target.moveTop(inner.top() + (inner.height() - target.height()) / 2);
        painter->drawPixmap(target, pm);
    } else {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            painter->setFont(m_grid->font());
            painter->setPen(fg);
            const auto *model = static_cast<const GridModel *>(index.model());
            if (showsWholeOrNot(model->fieldType(index.column()), text)) {
                // A number, date or time is drawn whole or not at all, as the report prints it.
                const WholeText whole = fitWhole(m_grid->font(), inner.width(), text);
                painter->setFont(whole.font);
                painter->drawText(inner, int(align | Qt::TextSingleLine), whole.text);
            } else {
                const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width());
                painter->drawText(inner, int(align | Qt::TextSingleLine), shown);
            }
        }
    }

    painter->setPen(kLineColor);
    if (m_grid->options() & DBGrid::ColumnLines)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (m_grid->options() & DBGrid::RowLines)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    if ((option.state & QStyle::State_HasFocus) && m_grid->hasFocus()) {
        // drawRect() with a one pixel pen covers one pixel more than the given width and height,
        // so a cell 100 wide is passed as 99 to keep the frame inside it.
        painter->setPen(QPen(fg, 1, Qt::DotLine));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const GridModel *>(index.model());
    if (model->fieldType(index.column()) == FieldType::Memo) {
        auto *edit = new QPlainTextEdit(parent);
        edit->setFont(m_grid->font());
        // Without this, Tab would be typed into the memo as a character instead of leaving it.
        edit->setTabChangesFocus(true);
        return edit;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(m_grid->font());
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    edit->setAlignment(align);
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The view can call this again while the editor is open, when the model reports a change.
        // isModified() turns true once the user types, which keeps the typed text from being
        // overwritten.
        if (line->text() != text && !line->isModified())
            line->setText(text);
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        text = memo->toPlainText();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        text = line->text();
    else
        return;
    if (text == index.data(Qt::EditRole).toString())
        return;
    auto *grid = static_cast<GridModel *>(model);
    if (!grid->setData(index, text, Qt::EditRole) && !grid->lastEditError().isEmpty()) {
        // Copied now because the box appears on a later turn of the event loop, when the model may
        // hold another error. With m_grid as context, the call is dropped if the grid is destroyed
        // first.
        const QString message = grid->lastEditError();
        // Reported once the editor has gone, so that the box does not fight it for the focus.
        QTimer::singleShot(0, m_grid, [message] { ui::showError(message); });
    }
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QRect r = option.rect;
    if (qobject_cast<QPlainTextEdit *>(editor)) {
        // A memo gets room for a few lines below its cell, inside the grid.
        const int lines = 5;
        r.setHeight(std::max(r.height(), QFontMetrics(m_grid->font()).lineSpacing() * lines + 8));
        r.setWidth(std::max(r.width(), 240));
        const QRect area = m_grid->viewport()->rect();
        // Moves the memo up when it would pass the lower edge. The maximum keeps its top inside
        // the viewport: in an area 60 high, a memo 88 high starts at the top and runs over the
        // bottom.
        if (r.bottom() > area.bottom())
            r.moveBottom(std::max(area.top() + r.height() - 1, area.bottom()));
        if (r.right() > area.right())
            r.moveRight(std::max(area.left() + r.width() - 1, area.right()));
    }
    editor->setGeometry(r);
}

} // namespace Tabulon
