#pragma once

// Controls for forms built in code: labels, check boxes, edits, shapes, a radio
// group, a group box and a scroll box. Containers list their controls by index
// with every lightweight control (label, shape) before every windowed one
// (check box, edit, radio group, box), each kind in creation order; code that
// finds run-time controls again walks that list.

#include "pixelfont.h"
#include "strtoint.h"

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPen>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace Tabulon {

class ControlContainer;

namespace ui {

/** A colour given as 0x00BBGGRR, the encoding of stored form descriptions. */
QColor colorFromBGR(quint32 bgr);

} // namespace ui

/** What kind of control a TControl is; containers and handlers test it without casts. */
enum class ControlKind { Label, Shape, CheckBox, Edit, RadioGroup, GroupBox, ScrollBox };

/**
 * The common part of the program's controls: a kind, a Tag, a name (the
 * widget's object name) and the container that lists the control. Lightweight
 * controls paint on their parent and take no focus; windowed ones may.
 */
class TControl
{
public:
    virtual ~TControl();
    TControl(const TControl &) = delete;
    TControl &operator=(const TControl &) = delete;

    ControlKind kind() const { return m_kind; }
    bool isWindowed() const { return m_kind != ControlKind::Label && m_kind != ControlKind::Shape; }

    /** A free integer for the form's own code; 0 unless set. */
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QWidget *asWidget() const { return m_widget; }
    /** The object name, kept at hand: handlers compare names in long walks. */
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_widget->setObjectName(name); }

    /**
     * The control's own visible flag: true unless it was hidden, whether or not
     * its window is on the screen yet.
     */
    bool Visible() const;

    int Left() const { return m_widget->x(); }
    int Top() const { return m_widget->y(); }
    int Width() const { return m_widget->width(); }
    int Height() const { return m_widget->height(); }
    void setBounds(int left, int top, int width, int height);
    void setLeft(int left) { m_widget->move(left, m_widget->y()); }
    void setTop(int top) { m_widget->move(m_widget->x(), top); }
    void setWidth(int width) { m_widget->resize(width, m_widget->height()); }
    void setHeight(int height) { m_widget->resize(m_widget->width(), height); }

    /** The container listing this control, nullptr when none. */
    ControlContainer *container() const { return m_container; }

    /** The control as T when it is of T's kind, else nullptr; no dynamic cast. */
    template<class T>
    T *as()
    {
        return m_kind == T::Kind ? static_cast<T *>(this) : nullptr;
    }

protected:
    TControl(ControlKind kind, QWidget *widget);

private:
    friend class ControlContainer;
    ControlKind m_kind;
    QWidget *m_widget;
    QString m_name;
    int m_tag = 0;
    ControlContainer *m_container = nullptr;
};

/**
 * The list of a container's controls. Index i runs over the lightweight
 * controls in the order they were inserted, then over the windowed ones in
 * the order they were inserted. Access by index is constant time; lookup by
 * name uses an index rebuilt after names or members change.
 */
class ControlContainer
{
public:
    /** host: the widget that becomes the parent of inserted controls. */
    explicit ControlContainer(QWidget *host);
    virtual ~ControlContainer();
    ControlContainer(const ControlContainer &) = delete;
    ControlContainer &operator=(const ControlContainer &) = delete;

    QWidget *host() const { return m_host; }

    /**
     * Makes the control a child of the host and appends it to its group. It is
     * shown with the host unless it was hidden before.
     */
    void insertControl(TControl *control);
    /** Takes the control out of the list; it keeps its parent. */
    void removeControl(TControl *control);

    int controlCount() const { return int(m_light.size() + m_windowed.size()); }
    /** The control at index; throws Error "List index out of bounds (<index>)" outside. */
    TControl *controls(int index) const;
    /** Index of the first windowed control, which is the number of lightweight ones. */
    int firstWindowedIndex() const { return int(m_light.size()); }
    /** Index of the control, -1 when it is not listed here. */
    int indexOf(const TControl *control) const;

    /** The listed control of this exact (case-sensitive) name; the lowest index wins; nullptr when none. */
    TControl *findControl(const QString &name) const;
    template<class T>
    T *findControl(const QString &name) const
    {
        TControl *c = findControl(name);
        return c ? c->as<T>() : nullptr;
    }

    /**
     * Creates a control of type T in this container, named, at the given
     * bounds. Extra arguments go to T's constructor after the parent.
     */
    template<class T>
    T *createControl(const QString &name, int left, int top, int width, int height)
    {
        auto *c = new T(m_host);
        c->setName(name);
        c->setBounds(left, top, width, height);
        insertControl(c);
        return c;
    }

protected:
    /** Called after a control was inserted into the list or removed from it. */
    virtual void controlsChanged(TControl *control, bool inserted)
    {
        Q_UNUSED(control);
        Q_UNUSED(inserted);
    }

private:
    friend class TControl;
    QWidget *m_host;
    std::vector<TControl *> m_light;
    std::vector<TControl *> m_windowed;
    mutable QHash<QString, TControl *> m_names;
    mutable bool m_namesDirty = true;
};

/** A text label, lightweight. With AutoSize its width follows its caption. */
class TLabel : public QLabel, public TControl
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::Label;
    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString &caption);

    bool AutoSize() const { return m_autoSize; }
    /** Turning it on sizes the label to its caption at once. */
    void setAutoSize(bool autoSize);

    /** Horizontal alignment of the caption; the text stands at the top. */
    void setTextAlignment(Qt::Alignment horizontal);

    /** Transparent labels show their parent's background. */
    bool Transparent() const { return !autoFillBackground(); }
    void setTransparent(bool transparent) { setAutoFillBackground(!transparent); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitCaption();
    bool m_autoSize = true;
};

/**
 * A check box. A click by mouse or keyboard toggles it and then runs OnClick
 * under the application's error handling. setChecked from code runs OnClick
 * directly (an error goes to the caller) and only when the state changes.
 */
class TCheckBox : public QCheckBox, public TControl
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::CheckBox;
    explicit TCheckBox(QWidget *parent = nullptr);

    bool Checked() const { return isChecked(); }
    /**
     * Sets the state; when it differs from the current one, runs OnClick with
     * the new state in place. Hides QAbstractButton::setChecked on purpose.
     */
    void setChecked(bool checked);

    /** Runs OnClick with this box as sender; nothing when none is set. */
    void Click();

    /** The click handler; may be empty. */
    std::function<void(QObject *sender)> OnClick;
};

/**
 * A single-line edit. Text() is the edit's text at once; a text set from code
 * reaches the line on the screen at the next turn of the event loop, so that
 * code renumbering many edits in one go pays for the drawing once per edit.
 */
class TEdit : public QLineEdit, public TControl
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::Edit;
    explicit TEdit(QWidget *parent = nullptr);

    const QString &Text() const { return m_text; }
    /** Sets the text; hides QLineEdit::setText on purpose. */
    void setText(const QString &text);
    /** Same as Text(), hiding QLineEdit::text(), which may lag behind. */
    QString text() const { return m_text; }

    /** Shows a text set from code now rather than at the next turn of the event loop. */
    void flushText();

private:
    QString m_text;
    bool m_flushPending = false;
    bool m_flushing = false;
};

/** A filled rectangle with an outline, lightweight. */
class TShape : public QWidget, public TControl
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::Shape;
    explicit TShape(QWidget *parent = nullptr);

    QColor brushColor() const { return m_brush; }
    /** Fill colour; white unless set. */
    void setBrushColor(const QColor &color);
    QPen pen() const { return m_pen; }
    /** Outline; solid black 1 pixel wide unless set. */
    void setPen(const QPen &pen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush = Qt::white;
    QPen m_pen = QPen(Qt::black, 1);
};

/**
 * A framed group of radio buttons laid out in Columns columns. ItemIndex is the
 * chosen item, -1 for none. A user's choice of another item runs OnClick after
 * the change, under the error handling; choosing the chosen item runs nothing.
 * setItemIndex from code to another item (0 or more) runs OnClick directly;
 * setting -1 clears the choice and runs nothing.
 */
class TRadioGroup : public QGroupBox, public TControl
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::RadioGroup;
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items);
    int Columns() const { return m_columns; }
    void setColumns(int columns);

    int ItemIndex() const { return m_itemIndex; }
    /** Chooses an item; see the class comment. An index outside the items counts as -1. */
    void setItemIndex(int index);

    /** The button of item i, nullptr outside the items. */
    QRadioButton *button(int i) const;

    void Click();
    std::function<void(QObject *sender)> OnClick;

private:
    void rebuild();
    void showChoice();
    QStringList m_items;
    int m_columns = 1;
    int m_itemIndex = -1;
    QButtonGroup *m_group;
    QGridLayout *m_layout;
    QList<QRadioButton *> m_buttons;
};

/** A group box whose controls are listed by index. */
class TGroupBox : public QGroupBox, public TControl, public ControlContainer
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::GroupBox;
    explicit TGroupBox(QWidget *parent = nullptr);
    ~TGroupBox() override;

    /** Background colour; the style's unless set. */
    void setColor(const QColor &color);
};

/**
 * A scroll box: its controls sit on a content area that grows to hold them all
 * (the scroll range) and scrolls under the box's frame.
 */
class TScrollBox : public QScrollArea, public TControl, public ControlContainer
{
    Q_OBJECT
public:
    static constexpr ControlKind Kind = ControlKind::ScrollBox;
    explicit TScrollBox(QWidget *parent = nullptr);
    ~TScrollBox() override;

    /** Background colour of the content area. */
    void setColor(const QColor &color);

    int horzScrollPosition() const;
    /** Scrolls sideways; the range is brought up to date first. */
    void setHorzScrollPosition(int position);
    int vertScrollPosition() const;
    void setVertScrollPosition(int position);

    /** Brings the content area's size up to the extent of the visible controls now. */
    void updateScrollRange();

protected:
    void controlsChanged(TControl *control, bool inserted) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleScrollRange();
    bool m_rangePending = false;
};

} // namespace Tabulon
