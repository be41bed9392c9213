#include "maskedit.h"

#include <QValidator>

namespace Tabulon {

class MaskValidator : public QValidator
{
public:
    explicit MaskValidator(TMaskEdit *edit)
        : QValidator(edit),
          m_edit(edit)
    {
    }

    State validate(QString &input, int &pos) const override { return State(m_edit->validateText(input, &pos)); }

private:
    TMaskEdit *m_edit;
};

namespace {

/** Splits "mask;save;blank" at the last two unescaped ";". */
QStringList splitMask(const QString &mask)
{
    QList<qsizetype> cuts;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (mask.at(i) == u';')
            cuts.append(i);
    }
    while (cuts.size() > 2)
        cuts.removeFirst();
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype cut : cuts) {
        parts.append(mask.mid(start, cut - start));
        start = cut + 1;
    }
    parts.append(mask.mid(start));
    return parts;
}

} // namespace

TMaskEdit::TMaskEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QString shaped = formatText(text());
        if (shaped != text())
            setText(shaped);
    });
}

TMaskEdit::~TMaskEdit() = default;

void TMaskEdit::setEditMask(const QString &mask)
{
    m_editMask = mask;
    m_slots.clear();
    m_rightAlign = false;
    m_saveLiterals = true;
    m_blank = u'_';

    const QStringList parts = splitMask(mask);
    if (parts.size() > 1)
        m_saveLiterals = parts.at(1).trimmed() != u"0";
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        m_blank = parts.at(2).at(0);

    const QString body = parts.at(0);
    int caseMode = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        Slot slot;
        slot.caseMode = caseMode;
        switch (c.unicode()) {
        case u'!': m_rightAlign = true; continue;
        case u'>': caseMode = 1; continue;
        case u'<':
            if (i + 1 < body.size() && body.at(i + 1) == u'>') {
                ++i;
                caseMode = 0;
            } else {
                caseMode = 2;
            }
            continue;
        case u'\\':
            if (++i >= body.size())
                continue;
            slot.literal = body.at(i);
            break;
        case u'0':
            slot.cls = Slot::Digit;
            slot.required = true;
            break;
        case u'9': slot.cls = Slot::Digit; break;
        case u'#': slot.cls = Slot::DigitOrSign; break;
        case u'L':
            slot.cls = Slot::Letter;
            slot.required = true;
            break;
        case u'l': slot.cls = Slot::Letter; break;
        case u'A':
            slot.cls = Slot::LetterOrDigit;
            slot.required = true;
            break;
        case u'a': slot.cls = Slot::LetterOrDigit; break;
        case u'C':
            slot.cls = Slot::Any;
            slot.required = true;
            break;
        case u'c': slot.cls = Slot::Any; break;
        case u'_': slot.literal = u' '; break;
        default: slot.literal = c; break;
        }
        m_slots.append(slot);
    }

    if (m_slots.isEmpty()) {
        setValidator(nullptr);
        delete m_validator;
        m_validator = nullptr;
        return;
    }
    if (!m_validator)
        m_validator = new MaskValidator(this);
    setValidator(m_validator);
}

bool TMaskEdit::fits(const Slot &slot, QChar c) const
{
    switch (slot.cls) {
    case Slot::Literal: return c == slot.literal;
    case Slot::Digit: return c >= u'0' && c <= u'9';
    case Slot::DigitOrSign: return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
    case Slot::Letter: return c.isLetter();
    case Slot::LetterOrDigit: return c.isLetterOrNumber();
    case Slot::Any: return true;
    }
    return false;
}

QChar TMaskEdit::convertCase(const Slot &slot, QChar c) const
{
    if (slot.cls == Slot::Literal || c == m_blank)
        return c;
    return slot.caseMode == 1 ? c.toUpper() : slot.caseMode == 2 ? c.toLower() : c;
}

int TMaskEdit::validateText(QString &input, int *pos) const
{
    if (m_slots.isEmpty())
        return QValidator::Acceptable;
    // Literals are put in while typing, so the user types only the characters.
    for (qsizetype i = 0; i < input.size() && i < m_slots.size(); ++i) {
        const Slot &slot = m_slots.at(i);
        if (slot.cls == Slot::Literal) {
            if (input.at(i) != slot.literal) {
                input.insert(i, slot.literal);
                if (pos && *pos > i)
                    ++*pos;
            }
        } else {
            input[i] = convertCase(slot, input.at(i));
        }
    }
    if (input.size() > m_slots.size())
        return QValidator::Invalid;
    bool complete = true;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        const Slot &slot = m_slots.at(i);
        const QChar c = i < input.size() ? input.at(i) : m_blank;
        if (slot.cls == Slot::Literal)
            continue;
        if (c == m_blank) {
            complete = complete && !slot.required;
            continue;
        }
        if (!fits(slot, c))
            return QValidator::Invalid;
    }
    return complete ? QValidator::Acceptable : QValidator::Intermediate;
}

QString TMaskEdit::formatText(const QString &text) const
{
    if (m_slots.isEmpty())
        return text;
    QString chars;
    qsizetype slotCount = 0;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (m_slots.at(i).cls == Slot::Literal)
            continue;
        ++slotCount;
        if (i < text.size() && text.at(i) != m_blank)
            chars += text.at(i);
    }
    if (text.size() > m_slots.size() || chars.size() > slotCount)
        return text;
    if (chars.isEmpty())
        return QString();

    QString shaped;
    const qsizetype blanks = slotCount - chars.size();
    qsizetype slotIndex = 0;
    qsizetype next = 0;
    for (const Slot &slot : m_slots) {
        if (slot.cls == Slot::Literal) {
            shaped += slot.literal;
            continue;
        }
        const bool blank = m_rightAlign ? slotIndex < blanks : slotIndex >= chars.size();
        shaped += blank ? m_blank : convertCase(slot, chars.at(next++));
        ++slotIndex;
    }
    QString probe = shaped;
    return validateText(probe, nullptr) == QValidator::Invalid ? text : shaped;
}

void TMaskEdit::setMaskedText(const QString &text)
{
    setText(formatText(text));
}

QString TMaskEdit::value() const
{
    const QString t = text();
    if (m_saveLiterals || m_slots.isEmpty())
        return t;
    QString v;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (i >= m_slots.size() || m_slots.at(i).cls != Slot::Literal)
            v += t.at(i);
    return v;
}

bool TMaskEdit::isComplete() const
{
    QString t = text();
    return validateText(t, nullptr) == QValidator::Acceptable;
}

} // namespace Tabulon
