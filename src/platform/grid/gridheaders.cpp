/*
 * Paints the grid's two headers: the column titles on top and the narrow strip of row marks at the
 * side. Both read colours, fonts and state from the grid each time they paint and keep only the
 * grid pointer, so a change shows at the next repaint. TitleHeader takes texts and colours from
 * the grid's columns, while IndicatorHeader asks the grid's model about inserted and modified
 * rows.
 */
#include "gridheaders.h"

#include "dbgrid_p.h"
#include "gridmodel.h"

#include <QPainter>

namespace {

// Light on the top and left edges with dark on the bottom and right makes a section look raised.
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
    // Only the height is replaced, so that it follows the grid's title font and not the header's
    // own.
    s.setHeight(QFontMetrics(m_grid->titleFont()).height() + 5);
    return s;
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    QColor bg = m_grid->fixedColor();
    QString text;
    DBGridColumns *cols = m_grid->columns();
    // A section without a column behind it is still painted, blank and in the grid's fixed colour.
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
    painter->setPen(kDarkEdge);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setFont(m_grid->titleFont());
    painter->setPen(m_grid->titleFontColor());
    const QRect inner = rect.adjusted(3, 1, -3, -1);
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    painter->restore();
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
    // The order of the tests sets which mark wins. A new row shows its star even when it is not
    // current; the other two marks appear on the current row only.
    if (model && model->rowInserted(logicalIndex)) {
        painter->setFont(m_grid->font());
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else if (current && model && model->rowModified(logicalIndex)) {
        // A text cursor: the row is being edited.
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
        painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
    } else if (current) {
        // The points lie around the centre: for a centre of (6, 10) they are (4, 6), (8, 10) and
        // (4, 14), a triangle pointing right.
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
        painter->drawPolygon(tri, 3);
    }
    painter->restore();
}
