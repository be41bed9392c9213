/*
 * Keeps one whole number in a range and mirrors it into an optional edit box. Button clicks and
 * the box's filtered key presses both end in stepBy(), which picks the target and passes it to
 * setPosition() to be limited, stored and written out.
 */
#include "updown.h"

#include "maskedit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace Tabulon {

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent),
      m_up(new QToolButton(this)),
      m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::NoFocus);
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
    resize(15, 27);
}

TUpDown::~TUpDown() = default;

void TUpDown::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below the minimum is raised to it, because std::clamp needs ordered bounds: (5, 2)
    // gives the range 5 to 5.
    m_max = std::max(minimum, maximum);
    m_position = std::clamp(m_position, m_min, m_max);
}

void TUpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_min, m_max);
    writeAssociate();
}

void TUpDown::setAssociate(QLineEdit *edit)
{
    if (m_associate)
        m_associate->removeEventFilter(this);
    m_associate = edit;
    if (!edit)
        return;
    edit->installEventFilter(this);
    // Positions are relative to the parent, so only a sibling's geometry can be used here.
    if (edit->parentWidget() == parentWidget())
        setGeometry(edit->x() + edit->width(), edit->y(), width(), edit->height());
    writeAssociate();
}

void TUpDown::stepBy(int steps)
{
    qint64 from = m_position;
    if (m_associate) {
        bool ok = false;
        const int typed = m_associate->text().trimmed().toInt(&ok);
        if (ok)
            from = typed;
    }
    // 64 bits keep a step near int's limits from overflowing before it is limited. Wrapping needs
    // a start already at the end: with 0 to 100 and increment 30, 90 goes to 100, and only the
    // next step gives 0.
    qint64 next = from + qint64(steps) * m_increment;
    if (next > m_max)
        next = m_wrap && from >= m_max ? m_min : m_max;
    else if (next < m_min)
        next = m_wrap && from <= m_min ? m_max : m_min;
    setPosition(int(next));
    emit clicked(steps > 0);
}

void TUpDown::writeAssociate()
{
    if (!m_associate)
        return;
    QString text = QString::number(m_position);
    if (auto *masked = qobject_cast<TMaskEdit *>(m_associate.data()))
        text = masked->formatText(text);
    // Compared after mask formatting; setting an equal text would still move the cursor and clear
    // the undo history.
    if (m_associate->text() != text)
        m_associate->setText(text);
}

void TUpDown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_associate && m_arrowKeys && isEnabled() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key, so the box does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Tabulon
