/*
 * Parses a mask once, in the constructor, into a prefix, a suffix, a grouping flag and digit
 * counts, which both format() overloads then apply, one to doubles and one to Decimals. Each
 * rounds to the largest number of decimals, drops optional trailing zeros, pads the integer part,
 * adds the sign and puts prefix and suffix around the result. The locale's symbols are cached in
 * mutable members, so prepare() has to run before m_locale, m_point, m_zero or m_minus is read.
 */
#include "numbermask.h"

#include <cmath>

namespace Tabulon {

// The second pass is a state machine that only moves forward, from Before to After. Traced for
// ",#0.0#": the comma turns grouping on and starts the integer part, "0" makes m_minInteger 1, and
// the decimals give m_minFraction 1 and m_maxFraction 2. Without a digit or a point m_empty stays
// true, and the value prints as plain text between prefix and suffix.
NumberMask::NumberMask(const QString &mask)
    : m_mask(mask)
{
    // Only the first section of a sectioned mask ("pos;neg;zero") is used.
    QString pattern = mask;
    int section = -1;
    QChar quote;
    // Quotes are tracked here too, so that a semicolon inside quoted text does not end the
    // section.
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            section = i;
            break;
        }
    }
    if (section >= 0)
        pattern.truncate(section);

    enum { Before, Integer, Fraction, After } state = Before;
    quote = QChar();
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (state == Before ? m_prefix : m_suffix).append(c);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            // Quoted text after the number has begun ends it: in "0'x'0" the last 0 is literal and
            // the suffix becomes "x0".
            if (state != Before)
                state = After;
            continue;
        }
        const bool digit = c == QLatin1Char('0') || c == QLatin1Char('#');
        switch (state) {
        case Before:
        case Integer:
            if (digit) {
                state = Integer;
                m_empty = false;
                if (c == QLatin1Char('0'))
                    ++m_minInteger;
            } else if (c == QLatin1Char(',')) {
                m_grouping = true;
                if (state == Before)
                    state = Integer;
            } else if (c == QLatin1Char('.')) {
                state = Fraction;
                m_empty = false;
            } else if (state == Before) {
                m_prefix.append(c);
            } else {
                state = After;
                m_suffix.append(c);
            }
            break;
        case Fraction:
            if (digit) {
                ++m_maxFraction;
                // Only zeros in an unbroken run from the point raise the minimum: "0.0#0" gives a
                // minimum of 1 and a maximum of 3.
                if (c == QLatin1Char('0') && m_minFraction == m_maxFraction - 1)
                    ++m_minFraction;
            } else if (c != QLatin1Char(',')) {
                state = After;
                m_suffix.append(c);
            }
            break;
        case After: m_suffix.append(c); break;
        }
    }
}

void NumberMask::prepare(const QLocale &locale) const
{
    // Compared with the locale as passed in, since m_locale has its number options changed below
    // and may no longer equal it.
    if (m_prepared && m_base == locale)
        return;
    m_base = locale;
    m_locale = locale;
    m_locale.setNumberOptions(m_grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    m_point = m_locale.decimalPoint();
    m_zero = m_locale.zeroDigit();
    m_minus = m_locale.negativeSign();
    m_prepared = true;
}

QString NumberMask::format(double value, const QLocale &locale) const
{
    // Infinity and NaN have no digits to lay out, so they bypass the mask's digit rules.
    if (m_empty || !std::isfinite(value)) {
        QLocale plain(locale);
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return m_prefix + plain.toString(value, 'g', 15) + m_suffix;
    }
    prepare(locale);
    // Formatted without its sign, which is decided below from the rounded digits: -0.001 with
    // "0.00" prints "0.00", not "-0.00".
    QString text = m_locale.toString(std::fabs(value), 'f', m_maxFraction);
    const QStringView point(m_point);
    const QStringView zero(m_zero);

    qsizetype dot = text.indexOf(point);
    if (dot >= 0 && m_maxFraction > m_minFraction) {
        // Optional decimals ("#") are dropped when they are trailing zeros.
        qsizetype end = text.size();
        // The shortest length trimming may leave. With "0.0#", 1.50 has its point at 1, so keep is
        // 3 and "1.5" remains; with "#.##", 2.00 is cut to "2." and then loses the point as well.
        const qsizetype keep = dot + point.size() + m_minFraction;
        while (end > keep && QStringView(text).sliced(end - zero.size(), zero.size()) == zero)
            end -= zero.size();
        text.truncate(end);
        if (text.size() == dot + point.size())
            text.truncate(dot);
        // Looked up again because the point itself may just have been removed.
        dot = text.indexOf(point);
    }
    const qsizetype intEnd = dot >= 0 ? dot : text.size();
    if (m_minInteger != 1) {
        int integerDigits = 0;
        // Only digits count towards the minimum, not group separators.
        for (qsizetype i = 0; i < intEnd; ++i)
            if (text.at(i).isDigit())
                ++integerDigits;
        if (m_minInteger == 0 && integerDigits == 1 && QStringView(text).left(intEnd) == zero && dot >= 0) {
            text.remove(0, intEnd); // "#.##" prints 0.5 as ".5"
        } else {
            for (int i = integerDigits; i < m_minInteger; ++i)
                text.prepend(zero);
        }
    }

    if (value < 0) {
        bool isZero = true;
        for (const QChar c : std::as_const(text))
            if (c.isDigit() && c.digitValue() != 0) {
                isZero = false;
                break;
            }
        if (!isZero)
            text.prepend(m_minus);
    }
    if (m_prefix.isEmpty() && m_suffix.isEmpty())
        return text;
    return m_prefix + text + m_suffix;
}

// Works on digit strings throughout. An invalid value gives an empty string, without even prefix
// and suffix.
QString NumberMask::format(const Decimal &value, const QLocale &locale) const
{
    if (!value.isValid())
        return QString();
    if (m_empty) {
        // As a double prints without a mask, to fifteen decimals at most.
        const Decimal plain = value.scale() > 15 ? value.rounded(15).trimmed() : value;
        return m_prefix + plain.toString(locale, false) + m_suffix;
    }
    prepare(locale);
    const Decimal r = value.rounded(m_maxFraction);
    QByteArray fraction = r.fractionDigits();
    // Optional decimals ("#") are dropped when they are trailing zeros.
    while (fraction.size() > m_minFraction && fraction.endsWith('0'))
        fraction.chop(1);
    const QByteArray integer = r.integerDigits();
    QString text;
    if (!(m_minInteger == 0 && integer == "0" && !fraction.isEmpty())) { // "#.##" prints 0.5 as ".5"
        // Any 18 digits fit a qlonglong; longer numbers are localized digit by digit, with
        // grouping passed along.
        text = integer.size() <= 18 ? m_locale.toString(integer.toLongLong())
                                    : localizedIntegerDigits(integer, m_locale, m_grouping);
        for (qsizetype i = integer.size(); i < m_minInteger; ++i)
            text.prepend(m_zero);
    }
    if (!fraction.isEmpty())
        text += m_point + localizedDigits(fraction, m_locale);
    if (r.isNegative())
        text.prepend(m_minus);
    if (m_prefix.isEmpty() && m_suffix.isEmpty())
        return text;
    return m_prefix + text + m_suffix;
}

} // namespace Tabulon
