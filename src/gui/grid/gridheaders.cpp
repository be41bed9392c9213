/*
 * Paints the grid's title row and indicator column and turns clicks on titles into sorts. Both
 * headers draw their sections by hand as raised boxes and read what they show from the grid at
 * paint time: columns, row view, model and current index. In the title row a press remembers a
 * section, the release decides whether it was a click, and titleClicked() gives the table a new
 * row view, from which the next paint takes the arrows. The filter row's height is part of the
 * title row's height, so sizing, painting and hit testing must all use filterRowHeight().
 */
#include "gridheaders.h"

#include "dbgrid_p.h"
#include "gridfilterrow.h"
#include "gridmodel.h"

#include "application.h"
#include <tabulon/dataset.h>
#include <tabulon/rowview.h>

#include <QMouseEvent>
#include <QPainter>

namespace Tabulon {

namespace {

const QColor kLightEdge(255, 255, 255);
const QColor kDarkEdge(96, 96, 96);

} // namespace

TitleHeader::TitleHeader(DBGrid *grid)
    : QHeaderView(Qt::Horizontal, grid),
      m_grid(grid)
{
    setHighlightSections(false);
    setSectionsClickable(false);
    setMinimumSectionSize(4);
}

QSize TitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height the base class proposes is replaced; only its width is kept. With a font 15
    // pixels high and a filter row of 22, the header is 15 + 5 + 22 = 42 pixels high.
    s.setHeight(QFontMetrics(m_grid->titleFont()).height() + 5 + filterRowHeight());
    return s;
}

int TitleHeader::filterRowHeight() const
{
    const GridFilterRow *row = m_grid->d->filterRow;
    return row && row->isShown() ? row->height() : 0;
}

void TitleHeader::paintSection(QPainter *painter, const QRect &section, int logicalIndex) const
{
    if (!section.isValid())
        return;
    painter->save();
    // The filter row's cells stand in the lower part; the title keeps its height above them.
    const int filter = filterRowHeight();
    // In a section 42 pixels high with a filter row of 22, the title box is the upper 20; without
    // a filter row it is the whole section.
    const QRect rect = section.adjusted(0, 0, 0, -filter);
    if (filter > 0)
        painter->fillRect(section.adjusted(0, section.height() - filter, 0, 0), m_grid->fixedColor());
    QColor bg = m_grid->fixedColor();
    QString text;
    DBGridColumns *cols = m_grid->columns();
    // A section outside the collection is still painted, as an empty box in the fixed colour.
    if (logicalIndex >= 0 && logicalIndex < cols->count()) {
        const Column *c = cols->items(logicalIndex);
        if (c->titleColor().isValid())
            bg = c->titleColor();
        text = c->title();
    }
    painter->fillRect(rect, bg);
    painter->setPen(kLightEdge);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    // The dark edges are drawn after the light ones, so they win the two corners both share,
    // bottom left and top right.
    painter->setPen(kDarkEdge);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setFont(m_grid->titleFont());
    painter->setPen(m_grid->titleFontColor());
    QRect inner = rect.adjusted(3, 1, -3, -1);
    // A sorted column: an arrow up (ascending) or down, and its rank when several columns sort.
    const Table *table = m_grid->d->table();
    if (table && logicalIndex >= 0 && logicalIndex < cols->count()) {
        const std::vector<SortColumn> &sort = table->rowView().sort;
        for (size_t rank = 0; rank < sort.size(); ++rank) {
            // Sorts are matched by field name, not by column position, so two columns showing the
            // same field both carry the arrow.
            if (sort[rank].field != cols->items(logicalIndex)->fieldName())
                continue;
            // The rank counts from 1 and is left out for a single sort: the second of two sorts,
            // descending, gives a down arrow followed by 2.
            const QString mark = (sort[rank].descending ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"))
                                 + (sort.size() > 1 ? QString::number(rank + 1) : QString());
            const int w = painter->fontMetrics().horizontalAdvance(mark);
            // A mark that does not fit is left out. One that fits takes its width plus a gap of 2
            // pixels from the title's space, so the title is elided before it reaches the arrow.
            if (w < inner.width()) {
                painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, mark);
                inner.setRight(inner.right() - w - 2);
            }
            break;
        }
    }
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    painter->restore();
}

void TitleHeader::mousePressEvent(QMouseEvent *event)
{
    // A press on a title's edge resizes; one inside it may become a click.
    m_pressed = -1;
    const int at = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at >= 0) {
        const int x = event->position().toPoint().x();
        const int left = sectionViewportPosition(at);
        const int right = left + sectionSize(at);
        const bool onTitle = event->position().toPoint().y() < height() - filterRowHeight();
        // Four pixels at either edge are kept for resizing. A section from 100 to 160 accepts x
        // from 105 to 155, and one narrower than 10 pixels accepts none.
        if (onTitle && x > left + 4 && x < right - 4) {
            m_pressed = at;
            m_pressAt = event->position().toPoint();
        }
    }
    // The base class gets the press in either case, since it does the resizing at the edges.
    QHeaderView::mousePressEvent(event);
}

void TitleHeader::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    // The pressed section is cleared before any of the checks, so a release that is refused leaves
    // nothing behind for a later one.
    const int pressed = std::exchange(m_pressed, -1);
    // A click ends on the section it began on, at most 4 pixels away counted as x plus y: a move
    // of 3 and 1 still counts, one of 3 and 2 does not.
    if (pressed < 0 || event->button() != Qt::LeftButton || logicalIndexAt(event->position().toPoint()) != pressed
        || (event->position().toPoint() - m_pressAt).manhattanLength() > 4)
        return;
    const bool add = event->modifiers() & Qt::ShiftModifier;
    ui::guard([&] { titleClicked(pressed, add); });
}

void TitleHeader::titleClicked(int logicalIndex, bool add)
{
    Table *table = m_grid->d->table();
    DBGridColumns *cols = m_grid->columns();
    // Checked here as well as in the mouse handlers because the method is public and may be called
    // with any index.
    if (!table || !table->active() || logicalIndex < 0 || logicalIndex >= cols->count())
        return;
    const QString field = cols->items(logicalIndex)->fieldName();
    const Field *f = table->findField(field);
    if (!f || f->dataType() == FieldType::Blob || f->dataType() == FieldType::Graphic
        || f->dataType() == FieldType::Bytes)
        return; // bytes and pictures have no order
    // The new sort is worked out from the table's current row view. The header keeps no sort state
    // of its own, so painting and clicking cannot disagree.
    table->setRowView(rowViewAfterHeadingClick(table->rowView(), field, add));
    viewport()->update();
}

IndicatorHeader::IndicatorHeader(DBGrid *grid)
    : QHeaderView(Qt::Vertical, grid),
      m_grid(grid)
{
    setHighlightSections(false);
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize IndicatorHeader::sizeHint() const
{
    return QSize(12, QHeaderView::sizeHint().height());
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, m_grid->fixedColor());
    painter->setPen(kLightEdge);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(kDarkEdge);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());

    auto *model = m_grid->d->model;
    const bool current = m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex;
    const QPoint c = rect.center();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    // The order of the tests decides which mark wins. An inserted row shows its star even when it
    // is not the current one, while the edit mark needs both: a modified row that is not current
    // shows none.
    if (model && model->rowInserted(logicalIndex)) {
        painter->setFont(m_grid->font());
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else if (current && model && model->rowModified(logicalIndex)) {
        // A text cursor: the row is being edited.
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
        painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
    } else if (current) {
        // A filled triangle pointing right, its tip 2 pixels right of the centre and its base 8
        // pixels from top to bottom.
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
        painter->drawPolygon(tri, 3);
    }
    painter->restore();
}

} // namespace Tabulon
