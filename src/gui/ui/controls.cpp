/*
 * Implements the form controls and the lists that hold them. Each control pairs a Qt widget with a
 * TControl part, and that part and its ControlContainer point at each other, so insertion, removal
 * and destruction must keep both sides in step. Changes to a list's members or names mark its name
 * index stale, and findControl rebuilds it on demand. Work that would repeat during bulk changes,
 * such as showing an edit's text or measuring a scroll box, is queued once on the event loop and
 * can also be run at once. Handlers run guarded after a user's click but directly when code
 * changes the state.
 */
#include "controls.h"

#include "application.h"
#include <tabulon/tabulonerror.h>

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace Tabulon {

namespace ui {

QColor colorFromBGR(quint32 bgr)
{
    // Red sits in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128,
    // blue 255.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace ui

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(ControlKind kind, QWidget *widget)
    : m_kind(kind),
      m_widget(widget),
      m_name(widget->objectName())
{
    // setName only sets the object name; this connection brings the cached copy up to date, so a
    // direct setObjectName counts too. The container's name index goes stale with it, or
    // findControl would still answer to the old name.
    QObject::connect(widget, &QObject::objectNameChanged, widget, [this](const QString &name) {
        m_name = name;
        if (m_container)
            m_container->m_namesDirty = true;
    });
}

// The control classes list their Qt base before TControl, so this runs while the widget part still
// exists. removeControl depends on that, since a scroll box then takes its event filter off the
// widget.
TControl::~TControl()
{
    if (m_container)
        m_container->removeControl(this);
}

// Unlike QWidget::isVisible(), this is true for a child of a window not yet shown, which lets
// TScrollBox::updateScrollRange measure a box before it appears.
bool TControl::Visible() const
{
    // Qt marks every child hidden until its window is first shown; only an
    // explicit hide makes a control invisible in its own right.
    return !(m_widget->testAttribute(Qt::WA_WState_Hidden) && m_widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void TControl::setBounds(int left, int top, int width, int height)
{
    // A negative size counts as 0: a width of -3 and a height of 10 give a box 0 wide and 10 high.
    m_widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// ---------------------------------------------------------------------------
// ControlContainer

ControlContainer::ControlContainer(QWidget *host)
    : m_host(host)
{
}

ControlContainer::~ControlContainer()
{
    // The controls outlive the list for a moment while Qt deletes the host's
    // children; they must not call back into it.
    for (TControl *c : m_light)
        c->m_container = nullptr;
    for (TControl *c : m_windowed)
        c->m_container = nullptr;
}

void ControlContainer::insertControl(TControl *control)
{
    // Inserting a control already listed here does nothing, so it keeps its index and is never
    // listed twice.
    if (!control || control->m_container == this)
        return;
    if (control->m_container)
        control->m_container->removeControl(control);

    QWidget *w = control->asWidget();
    // Read before setParent, which hides the widget itself; afterwards a control hidden on purpose
    // could not be told from one hidden by the move.
    const bool hidden = w->testAttribute(Qt::WA_WState_Hidden) && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (w->parentWidget() != m_host)
        w->setParent(m_host);
    // Qt does not show a child added to a visible parent by itself. Under a parent still hidden,
    // this only lets the child appear along with it.
    if (!hidden)
        w->show();

    (control->isWindowed() ? m_windowed : m_light).push_back(control);
    control->m_container = this;
    m_namesDirty = true;
    // Comes last, so that an override sees the list and the back pointer already in their new
    // state.
    controlsChanged(control, true);
}

void ControlContainer::removeControl(TControl *control)
{
    if (!control || control->m_container != this)
        return;
    auto &list = control->isWindowed() ? m_windowed : m_light;
    // The check above guarantees a match: m_container is this container exactly while the control
    // is in one of its two lists. The kind is fixed at construction, so the list chosen here is
    // the one insertControl used.
    list.erase(std::find(list.begin(), list.end(), control));
    control->m_container = nullptr;
    m_namesDirty = true;
    controlsChanged(control, false);
}

TControl *ControlContainer::controls(int index) const
{
    const int light = int(m_light.size());
    if (index >= 0 && index < light)
        return m_light[size_t(index)];
    // With 2 light and 3 windowed controls, index 3 is m_windowed[1] and index 5 throws. Inserting
    // a light control therefore shifts the index of every windowed one by one.
    if (index >= light && index < controlCount())
        return m_windowed[size_t(index - light)];
    throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int ControlContainer::indexOf(const TControl *control) const
{
    if (!control || control->m_container != this)
        return -1;
    const auto &list = control->isWindowed() ? m_windowed : m_light;
    const auto it = std::find(list.begin(), list.end(), control);
    if (it == list.end())
        return -1;
    // The reverse of controls(): windowed positions start after all the light ones.
    const int offset = control->isWindowed() ? int(m_light.size()) : 0;
    return offset + int(it - list.begin());
}

TControl *ControlContainer::findControl(const QString &name) const
{
    if (m_namesDirty) {
        m_names.clear();
        m_names.reserve(controlCount());
        // Walk down so that the lowest index of a repeated name is the one kept.
        for (int i = controlCount() - 1; i >= 0; --i) {
            TControl *c = controls(i);
            // QHash::insert replaces the value of an existing key, so with the same name at
            // indexes 1 and 4 the entry for 4 is written first and then overwritten by 1.
            m_names.insert(c->name(), c);
        }
        m_namesDirty = false;
    }
    return m_names.value(name, nullptr);
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(QWidget *parent)
    : QLabel(parent),
      TControl(ControlKind::Label, this)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TLabel::setCaption(const QString &caption)
{
    setText(caption);
    if (m_autoSize)
        fitCaption();
}

void TLabel::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (m_autoSize)
        fitCaption();
}

void TLabel::setTextAlignment(Qt::Alignment horizontal)
{
    // Vertical flags in the argument are dropped, so a caller cannot move the text away from the
    // top.
    setAlignment((horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The base class has handled the event by now. A new font changes the measured width and
    // height, so a label that sizes itself must be fitted again.
    if (m_autoSize && event->type() == QEvent::FontChange)
        fitCaption();
}

void TLabel::fitCaption()
{
    const QFontMetrics fm(font());
    // Only the size changes; the top left corner stays put, whatever the text alignment.
    resize(fm.horizontalAdvance(text()), fm.height());
}

// ---------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(QWidget *parent)
    : QCheckBox(parent),
      TControl(ControlKind::CheckBox, this)
{
    // A button outside any group looks for checked siblings among all its
    // parent's children whenever it is unchecked; a group of its own answers
    // at once, which matters in boxes of thousands of controls.
    auto *own = new QButtonGroup(this);
    // An exclusive group keeps its checked button on, so a box alone in one could not be unchecked
    // by a click.
    own->setExclusive(false);
    own->addButton(this);
    // clicked() comes only from the user (mouse, keyboard) after the toggle.
    connect(this, &QAbstractButton::clicked, this, [this] { ui::guard([this] { Click(); }); });
}

void TCheckBox::setChecked(bool checked)
{
    // Returning here keeps a handler that sets the same state again from calling itself without
    // end.
    if (isChecked() == checked)
        return;
    QAbstractButton::setChecked(checked);
    // QAbstractButton::setChecked does not emit clicked(), so the handler runs once here, and an
    // error it throws reaches the caller.
    Click();
}

void TCheckBox::Click()
{
    if (OnClick)
        OnClick(this);
}

// ---------------------------------------------------------------------------
// TEdit

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent),
      TControl(ControlKind::Edit, this)
{
    // What the user types, or code sets through QLineEdit, is the text at once.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // During a flush the line is being brought to m_text, not the other way round. Without
        // this test, a line that shortens the text to its maximum length would cut m_text as well.
        if (!m_flushing)
            m_text = text;
    });
}

void TEdit::setText(const QString &text)
{
    // Unless a flush is pending, the line shows m_text already.
    if (text == m_text)
        return;
    m_text = text;
    // The flush already queued reads m_text when it runs: setting "1", "2" and "3" in one go
    // queues one call, which shows "3".
    if (m_flushPending)
        return;
    m_flushPending = true;
    QMetaObject::invokeMethod(this, &TEdit::flushText, Qt::QueuedConnection);
}

void TEdit::flushText()
{
    // A direct call leaves the queued one behind; that one finds the flag cleared and does
    // nothing.
    if (!m_flushPending)
        return;
    // Cleared before the line changes, so that a textChanged handler calling setText during the
    // flush can queue a new one.
    m_flushPending = false;
    m_flushing = true;
    // The qualified call reads what the line shows; plain text() is hidden by TEdit and would
    // return m_text itself.
    if (QLineEdit::text() != m_text)
        QLineEdit::setText(m_text);
    m_flushing = false;
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(QWidget *parent)
    : QWidget(parent),
      TControl(ControlKind::Shape, this)
{
}

void TShape::setBrushColor(const QColor &color)
{
    m_brush = color;
    update();
}

void TShape::setPen(const QPen &pen)
{
    m_pen = pen;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A pen of width 0 still draws an outline 1 pixel wide.
    const int pw = std::max(1, m_pen.width());
    // The outline lies inside the box: a box as thin as the pen shows only the pen.
    const QRect outer = rect();
    if (m_pen.style() == Qt::NoPen) {
        p.fillRect(outer, m_brush);
        return;
    }
    const QRect inner = outer.adjusted(pw, pw, -pw, -pw);
    // A box 20 by 1 with a 1 pixel pen leaves an inner height of -1, so there is nothing to fill.
    if (inner.isValid())
        p.fillRect(inner, m_brush);
    const QColor penColor = m_pen.color();
    p.fillRect(QRect(outer.left(), outer.top(), outer.width(), std::min(pw, outer.height())), penColor);
    // QRect::bottom() is the last row inside the box, hence the + 1: at height 10 and pen width 3
    // the band starts at row 7 and covers rows 7 to 9. The max and min keep it inside a box
    // thinner than the pen.
    p.fillRect(QRect(outer.left(), std::max(outer.top(), outer.bottom() - pw + 1), outer.width(),
                     std::min(pw, outer.height())),
               penColor);
    p.fillRect(QRect(outer.left(), outer.top(), std::min(pw, outer.width()), outer.height()), penColor);
    p.fillRect(QRect(std::max(outer.left(), outer.right() - pw + 1), outer.top(), std::min(pw, outer.width()),
                     outer.height()),
               penColor);
}

// ---------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent),
      TControl(ControlKind::RadioGroup, this),
      m_group(new QButtonGroup(this)),
      m_layout(new QGridLayout(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(8, 2, 8, 2);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the chosen item leaves it chosen and is no change.
        if (id == m_itemIndex)
            return;
        m_itemIndex = id;
        ui::guard([this] { Click(); });
    });
}

void TRadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    // The choice is kept by position, not by text, and is dropped without running OnClick when its
    // position is gone. This must precede rebuild(), where showChoice() uses the index to pick a
    // button.
    if (m_itemIndex >= m_items.size())
        m_itemIndex = -1;
    rebuild();
}

void TRadioGroup::setColumns(int columns)
{
    m_columns = std::max(1, columns);
    rebuild();
}

void TRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    // The buttons show the new choice before OnClick runs. Checking them from code does not emit
    // idClicked, so the handler runs once.
    showChoice();
    if (index >= 0)
        Click();
}

QRadioButton *TRadioGroup::button(int i) const
{
    return i >= 0 && i < m_buttons.size() ? m_buttons.at(i) : nullptr;
}

void TRadioGroup::Click()
{
    if (OnClick)
        OnClick(this);
}

void TRadioGroup::rebuild()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const int count = int(m_items.size());
    // Items run down the first column, then down the next.
    const int perColumn = std::max(1, (count + m_columns - 1) / m_columns);
    for (int i = 0; i < count; ++i) {
        auto *b = new QRadioButton(m_items.at(i), this);
        m_group->addButton(b, i);
        // The button id is the item index, filled column by column: 7 items in 3 columns make 3
        // rows per column, so item 4 lands in row 1, column 1.
        m_layout->addWidget(b, i % perColumn, i / perColumn);
        m_buttons.append(b);
    }
    for (int c = 0; c < m_columns; ++c)
        m_layout->setColumnStretch(c, 1);
    showChoice();
}

void TRadioGroup::showChoice()
{
    if (m_itemIndex >= 0) {
        m_buttons.at(m_itemIndex)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on; let go of it to show no choice.
    m_group->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    m_group->setExclusive(true);
}

// ---------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent),
      TControl(ControlKind::GroupBox, this),
      ControlContainer(this)
{
}

TGroupBox::~TGroupBox() = default;

void TGroupBox::setColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------
// TScrollBox

TScrollBox::TScrollBox(QWidget *parent)
    : QScrollArea(parent),
      TControl(ControlKind::ScrollBox, this),
      ControlContainer(new QWidget)
{
    // The content keeps the size updateScrollRange gives it instead of being stretched by the
    // scroll area.
    setWidgetResizable(false);
    // The scroll area takes ownership of the content widget, which the constructor made without a
    // parent.
    setWidget(host());
    host()->resize(0, 0);
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::setColor(const QColor &color)
{
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, color);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    host()->setPalette(pal);
    host()->setAutoFillBackground(true);
}

int TScrollBox::horzScrollPosition() const
{
    return horizontalScrollBar()->value();
}

void TScrollBox::setHorzScrollPosition(int position)
{
    // A scroll bar clamps its value to its range, so controls added or moved during this turn must
    // be counted before the position is set.
    updateScrollRange();
    horizontalScrollBar()->setValue(position);
}

int TScrollBox::vertScrollPosition() const
{
    return verticalScrollBar()->value();
}

void TScrollBox::setVertScrollPosition(int position)
{
    updateScrollRange();
    verticalScrollBar()->setValue(position);
}

void TScrollBox::updateScrollRange()
{
    // Cleared first, so that a pass still queued finds nothing left to do.
    m_rangePending = false;
    int right = 0;
    int bottom = 0;
    for (int i = 0, n = controlCount(); i < n; ++i) {
        const TControl *c = controls(i);
        if (!c->Visible())
            continue;
        const QRect g = c->asWidget()->geometry();
        right = std::max(right, g.x() + g.width());
        bottom = std::max(bottom, g.y() + g.height());
    }
    // The content covers the viewport as well, so that its colour fills the box.
    const QSize view = viewport()->size();
    // With a view of 200 by 100 and controls reaching to 150 and 300, the content becomes 200 by
    // 300.
    host()->resize(std::max(right, view.width()), std::max(bottom, view.height()));
}

void TScrollBox::controlsChanged(TControl *control, bool inserted)
{
    if (inserted)
        control->asWidget()->installEventFilter(this);
    else
        control->asWidget()->removeEventFilter(this);
    scheduleScrollRange();
}

bool TScrollBox::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // QScrollArea also filters the content widget's own events through here. Their parent is
        // not the host, so the resize made by updateScrollRange does not schedule another pass
        // from this place.
        if (watched->parent() == host())
            scheduleScrollRange();
        break;
    default: break;
    }
    // The base class needs these events too: it adjusts the scroll bars when the content widget is
    // resized.
    return QScrollArea::eventFilter(watched, event);
}

void TScrollBox::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    scheduleScrollRange();
}

void TScrollBox::scheduleScrollRange()
{
    // Building a box adds thousands of controls; one pass per event loop turn is enough.
    if (m_rangePending)
        return;
    m_rangePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A setter may have run updateScrollRange since this was queued; the flag is then down
            // and the pass is skipped.
            if (m_rangePending)
                updateScrollRange();
        },
        Qt::QueuedConnection);
}

} // namespace Tabulon
