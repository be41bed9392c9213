#pragma once

#include <QLineEdit>
#include <QList>
#include <QString>

class QValidator;

namespace Tabulon {

/**
 * An edit box whose typing is limited by an edit mask. The mask has up to
 * three parts separated by ";": the mask itself, "1" or "0" for whether
 * literals belong to the value, and the character shown for an empty
 * position (default "_").
 *
 * Mask characters: "0" digit, "9" optional digit, "#" optional digit or sign,
 * "L" letter, "l" optional letter, "A" letter or digit, "a" optional letter or
 * digit, "C" any character, "c" optional any character; ">" upper case and
 * "<" lower case for what follows, "<>" neither; "!" puts the blanks of
 * missing optional characters in front instead of behind; "_" stands for a
 * literal blank and "\" makes the next character literal; every other
 * character is a literal that is inserted while typing.
 *
 * Typing that does not fit the mask is refused; text set by the program is
 * taken as it is. When editing finishes, the text is brought into the mask's
 * shape (" 3" for "3" under "!99"); a text without any character becomes
 * empty. An empty mask admits any text.
 */
class TMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *parent = nullptr);
    ~TMaskEdit() override;

    QString editMask() const { return m_editMask; }
    void setEditMask(const QString &mask);

    /** The blank of empty positions; "_" unless the mask names another. */
    QChar blankChar() const { return m_blank; }

    /** The number of positions of the mask; 0 for an empty mask. */
    int maskLength() const { return int(m_slots.size()); }

    /**
     * The text in the mask's shape: characters moved behind (with "!") or in
     * front of the blanks, literals in place, case converted. A text with no
     * character becomes empty; a text that does not fit the mask is returned
     * unchanged.
     */
    QString formatText(const QString &text) const;

    /** Sets the text in the mask's shape (see formatText()). */
    void setMaskedText(const QString &text);

    /** The text without the mask's literals when the mask keeps them out of the value; else text(). */
    QString value() const;

    /** Whether the text fills every position the mask requires. */
    bool isComplete() const;

private:
    friend class MaskValidator;

    struct Slot
    {
        enum Class { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, Any };
        Class cls = Literal;
        bool required = false;
        QChar literal;
        int caseMode = 0; // 0 as typed, 1 upper, 2 lower
    };

    /** QValidator's answer for the text, with case converted and literals inserted in place. */
    int validateText(QString &input, int *pos) const;
    bool fits(const Slot &slot, QChar c) const;
    QChar convertCase(const Slot &slot, QChar c) const;

    QString m_editMask;
    QList<Slot> m_slots;
    bool m_rightAlign = false;
    bool m_saveLiterals = true;
    QChar m_blank = u'_';
    QValidator *m_validator = nullptr;
};

} // namespace Tabulon
