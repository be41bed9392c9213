#pragma once

#include "decimal.h"

#include <QLocale>
#include <QString>

namespace Tabulon {

/**
 * A number mask: "0" a digit always printed, "#" a digit printed when
 * significant, "." the decimal point followed by the decimals to print (the
 * value is rounded to them), "," anywhere before the point for thousands
 * grouping; other characters, and text in quotes, print as they stand before or
 * after the number. Examples: ",#0.000" prints 1234.56 as "1,234.560", "#0" as
 * "1235". The decimal point and grouping character are the locale's.
 */
class NumberMask
{
public:
    NumberMask() = default;
    explicit NumberMask(const QString &mask);

    /** True for the empty mask, which formats nothing. */
    bool isEmpty() const { return m_empty; }
    QString mask() const { return m_mask; }

    /**
     * The value formatted with the mask in locale; an empty mask gives the value's
     * plain text. Keeps what it learnt of the last locale, so one mask object is
     * for one thread at a time.
     */
    QString format(double value, const QLocale &locale = QLocale()) const;
    /**
     * An exact decimal formatted with the mask, rounded half away from zero to
     * its decimals and never through a double: digits beyond a double's
     * fifteen are printed as they are. The empty mask gives its plain digits.
     */
    QString format(const Decimal &value, const QLocale &locale = QLocale()) const;

    int decimals() const { return m_maxFraction; }
    bool grouping() const { return m_grouping; }

private:
    QString m_mask;
    QString m_prefix;
    QString m_suffix;
    bool m_empty = true;
    bool m_grouping = false;
    int m_minInteger = 0;
    int m_minFraction = 0;
    int m_maxFraction = 0;

    void prepare(const QLocale &locale) const;
    mutable bool m_prepared = false;
    mutable QLocale m_base;
    mutable QLocale m_locale;
    mutable QString m_point;
    mutable QString m_zero;
    mutable QString m_minus;
};

} // namespace Tabulon
