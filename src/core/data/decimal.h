#pragma once

#include <QByteArray>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace Tabulon {

/**
 * An exact decimal number: a sign, its digits and how many of them follow the
 * decimal point. Made from a database's decimal text (a server hands exact
 * numerics over as their digits), an integer of up to 128 bits, or a double
 * (its shortest digits that read back as the same double); nothing rounds it
 * unless asked to. An invalid Decimal stands for "not a number".
 */
class Decimal
{
public:
    __extension__ using Int128 = __int128;

    Decimal() = default;

    /**
     * The number a text in plain C notation stands for ("-123.4500", "+.5",
     * "1e-10"), blanks around it allowed; invalid for anything else ("NaN",
     * "Infinity", "1,5", "").
     */
    static Decimal fromText(QStringView text);
    static Decimal fromInteger(qint64 value);
    static Decimal fromInteger(Int128 value);
    /** The shortest digits that read back as value; invalid when it is not finite. */
    static Decimal fromDouble(double value);
    /**
     * numerator / denominator (denominator > 0) with fractionDigits digits after
     * the point, the rest cut off (truncated toward zero).
     */
    static Decimal quotient(Int128 numerator, qint64 denominator, int fractionDigits);
    /**
     * The number a value holds: an integer exactly, a double by its shortest
     * digits, a text in plain C notation, a Decimal; invalid for anything else.
     */
    static Decimal fromValue(const QVariant &value);

    bool isValid() const { return m_valid; }
    /** True below zero (a zero is never negative). */
    bool isNegative() const { return m_negative; }
    bool isZero() const;
    /** Digits after the decimal point as held ("1.50": 2). */
    int scale() const { return m_scale; }

    /**
     * Rounded half away from zero to scale digits after the point, or padded
     * with zeros to them ("0.1" to 2: "0.10").
     */
    Decimal rounded(int scale) const;
    /** Without the zeros that end its fraction ("1.50": "1.5", "2.00": "2"). */
    Decimal trimmed() const;

    /** Plain C notation, never an exponent: "-1234.50", "0.0000000001"; empty when invalid. */
    QString toString() const;
    /**
     * In the locale's digits, decimal point and minus sign, with its group
     * separators when grouping is on, never an exponent.
     */
    QString toString(const QLocale &locale, bool grouping) const;
    /** The value as a 128-bit integer when it is a whole number that fits in one (37 digits at least). */
    std::optional<Int128> toInteger() const;
    /** The nearest double (infinite beyond its range); NaN when invalid. */
    double toDouble() const;

    /** The digits before the point, at least "0", in ASCII. */
    QByteArray integerDigits() const;
    /** The digits after the point, scale() of them, in ASCII. */
    QByteArray fractionDigits() const;

    bool operator==(const Decimal &other) const;

private:
    bool m_valid = false;
    bool m_negative = false;
    QByteArray m_digits = QByteArrayLiteral("0"); // integer then fraction digits, no leading zeros before the point
    int m_scale = 0;

    void normalize();
};

/** ASCII digits in the locale's digits. */
QString localizedDigits(const QByteArray &digits, const QLocale &locale);

/**
 * Integer digits (ASCII) in the locale's digits, grouped as the locale groups
 * a number when grouping is on.
 */
QString localizedIntegerDigits(const QByteArray &digits, const QLocale &locale, bool grouping);

} // namespace Tabulon

Q_DECLARE_METATYPE(Tabulon::Decimal)
