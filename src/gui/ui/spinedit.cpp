#include "spinedit.h"

#include "application.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace Tabulon {

namespace {

/** An optional sign and at least one digit, nothing else; false on overflow. */
bool parseInteger(const QString &text, int &out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    if (i == t.size())
        return false;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t.at(k) < u'0' || t.at(k) > u'9')
            return false;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (ok)
        out = v;
    return ok;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    lineEdit()->setText(QStringLiteral("0"));
    // Connected after the first text: a new box reports no change.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            ui::guard([this] { OnChange(this); });
    });
}

TSpinEdit::~TSpinEdit() = default;

int TSpinEdit::value() const
{
    int v = 0;
    return parseInteger(text(), v) ? v : m_min;
}

int TSpinEdit::checkValue(int value) const
{
    if (m_min == m_max)
        return value;
    // A maximum below the minimum leaves the minimum in force.
    return std::max(m_min, std::min(value, m_max));
}

void TSpinEdit::setValue(int value)
{
    const QString shown = QString::number(checkValue(value));
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void TSpinEdit::setText(const QString &text)
{
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps)
{
    if (isReadOnly())
        return;
    const qint64 next = qint64(value()) + qint64(steps) * m_increment;
    setValue(int(std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    selectAll();
}

QValidator::State TSpinEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Typing admits a sign and digits only; the range is not enforced while typing.
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Intermediate;
    int v = 0;
    return parseInteger(t, v) ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

} // namespace Tabulon
