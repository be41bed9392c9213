#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace Tabulon {

/**
 * A pair of arrow buttons that step a whole number within a range. Bound to
 * an edit box (its associate), it sits against the box's right edge, starts
 * from the number the box holds when an arrow is pressed and writes the new
 * position into the box; the Up and Down keys in the box step it as well. It
 * takes no keyboard focus.
 */
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    explicit TUpDown(QWidget *parent = nullptr);
    ~TUpDown() override;

    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    /** Sets the range; the position is brought into it without writing the associate. */
    void setRange(int minimum, int maximum);

    int position() const { return m_position; }
    /** Sets the position, kept within the range, and writes it into the associate if its text differs. */
    void setPosition(int position);

    int increment() const { return m_increment; }
    void setIncrement(int increment) { m_increment = increment; }

    /** Whether stepping past one end continues at the other; false stops at the end. */
    bool wraps() const { return m_wrap; }
    void setWrap(bool wrap) { m_wrap = wrap; }

    /** Whether Up and Down in the associate step the position; true by default. */
    bool arrowKeys() const { return m_arrowKeys; }
    void setArrowKeys(bool on) { m_arrowKeys = on; }

    QLineEdit *associate() const { return m_associate; }
    /**
     * Binds the edit box: moves this control against the box's right edge,
     * at the box's height, and writes the position into the box.
     */
    void setAssociate(QLineEdit *edit);

    /**
     * Steps by the given number of increments as the arrows do: from the
     * associate's number when it holds one (blanks ignored), else from the
     * position; stops at the range's ends unless it wraps.
     */
    void stepBy(int steps);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    /** An arrow or arrow key was used; up tells which way. */
    void clicked(bool up);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeAssociate();

    QToolButton *m_up;
    QToolButton *m_down;
    QPointer<QLineEdit> m_associate;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_increment = 1;
    bool m_wrap = false;
    bool m_arrowKeys = true;
};

} // namespace Tabulon
