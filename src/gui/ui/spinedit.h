#pragma once

#include <QAbstractSpinBox>
#include <QLineEdit>

#include <functional>

namespace Tabulon {

/**
 * A spin box over whole numbers whose value is its text. Reading the value
 * gives the text as an integer, or the lower bound when the text is no number;
 * a typed number outside the range stays as typed. Setting the value stores
 * it limited to the range (unlimited when both bounds are equal) and runs the
 * change handler when the shown text changes, exactly as a user's edit does.
 * The arrows and the Up and Down keys step by the increment from the value.
 */
class TSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent = nullptr);
    ~TSpinEdit() override;

    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    /** Sets a bound; the shown text stays as it is. */
    void setMinValue(int value) { m_min = value; }
    void setMaxValue(int value) { m_max = value; }

    int increment() const { return m_increment; }
    void setIncrement(int increment) { m_increment = increment; }

    /** The text as an integer; the lower bound when the text is no decimal integer. */
    int value() const;
    /** Shows value limited to the range; the change handler runs when the text changes. */
    void setValue(int value);
    /** value limited to the range as setValue() would store it. */
    int checkValue(int value) const;

    /** Replaces the text as typing would, without the range; the change handler runs when it differs. */
    void setText(const QString &text);
    /** The edit box inside, for selecting and typing. */
    QLineEdit *editor() const { return lineEdit(); }

    /** The change handler, run after every change of the text; may be empty. */
    std::function<void(QObject *sender)> OnChange;

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_min = 0;
    int m_max = 0;
    int m_increment = 1;
};

} // namespace Tabulon
