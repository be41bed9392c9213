/*
 * Keeps decimal numbers exactly, as a sign, a string of ASCII digits and a scale that says how
 * many of those digits follow the point: 12.50 is "1250" with scale 2. The from functions and
 * quotient() build values, and input they cannot represent gives an invalid Decimal rather than an
 * exception. Results that may carry missing or surplus leading zeros pass through normalize(), and
 * rounding, splitting and printing rely on the shape it leaves. The free functions near the end
 * turn such digits into a locale's numerals and groups for the localized toString().
 */
#include "decimal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Tabulon {

namespace {

/** The longest exponent a text may carry: more would ask for millions of digits. */
constexpr int MaxExponent = 100000;

using UInt128 = unsigned __int128;

// Fills the buffer from its end, as the digits come out lowest first. The largest 128-bit value
// has 39 digits, so 40 bytes hold any; zero would skip the loop and leave no digit, hence its own
// return.
QByteArray digitsOf(UInt128 value)
{
    if (value == 0)
        return QByteArrayLiteral("0");
    char buffer[40];
    int at = int(sizeof buffer);
    while (value != 0) {
        buffer[--at] = char('0' + int(value % 10));
        value /= 10;
    }
    return QByteArray(buffer + at, int(sizeof buffer) - at);
}

// Negates in unsigned arithmetic, because the lowest Int128, -2^127, has no positive counterpart
// in the signed type.
UInt128 magnitude(Decimal::Int128 value)
{
    return value < 0 ? UInt128(0) - UInt128(value) : UInt128(value);
}

} // namespace

// The whole trimmed text must be a number: "12abc" and "1,5" are invalid, while ".5" and "5."
// pass. For "1.5e-3" the digits are "15" with one fraction digit and exponent -3, so the scale is
// 4 and normalize() pads to "00015", which is 0.0015.
Decimal Decimal::fromText(QStringView text)
{
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        d.m_negative = text[i] == u'-';
        ++i;
    }
    QByteArray digits;
    digits.reserve(text.size());
    int fraction = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits.append(char(c.unicode()));
            any = true;
            if (point)
                ++fraction;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return Decimal();
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            negative = text[i] == u'-';
            ++i;
        }
        bool expDigits = false;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            expDigits = true;
            // Tested after each digit, so a long exponent can neither overflow the sum nor ask for
            // a huge run of zeros below.
            if (exponent > MaxExponent)
                return Decimal();
        }
        if (!expDigits)
            return Decimal();
        if (negative)
            exponent = -exponent;
    }
    if (i != text.size())
        return Decimal();
    qint64 scale = fraction - exponent;
    // The scale must not be negative, so the zeros are written out: "12e2" has scale -2 here and
    // becomes "1200" with scale 0.
    if (scale < 0) {
        digits.append(QByteArray(int(-scale), '0'));
        scale = 0;
    }
    d.m_digits = digits;
    d.m_scale = int(scale);
    d.m_valid = true;
    d.normalize();
    return d;
}

Decimal Decimal::fromInteger(qint64 value)
{
    return fromInteger(Int128(value));
}

Decimal Decimal::fromInteger(Int128 value)
{
    Decimal d;
    d.m_valid = true;
    d.m_negative = value < 0;
    d.m_digits = digitsOf(magnitude(value));
    return d;
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Decimal();
    // The shortest digits that read back as the value (1e+28, not the
    // 9999999999999999583119736832 the double holds exactly).
    char buffer[64];
    // Gives text such as "1e-01" for 0.1, a form fromText() reads.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (result.ec != std::errc())
        return Decimal();
    return fromText(QString::fromLatin1(buffer, int(result.ptr - buffer)));
}

// Long division, one fraction digit per turn. The result is cut off, not rounded: 2 / 3 with four
// digits is 0.6666. A denominator of zero or less gives an invalid Decimal, and a negative
// fractionDigits counts as 0.
Decimal Decimal::quotient(Int128 numerator, qint64 denominator, int fractionDigits)
{
    if (denominator <= 0)
        return Decimal();
    const UInt128 n = magnitude(numerator);
    const UInt128 den = UInt128(denominator);
    Decimal d;
    d.m_valid = true;
    d.m_negative = numerator < 0;
    QByteArray digits = digitsOf(n / den);
    UInt128 rest = n % den;
    for (int i = 0; i < fractionDigits; ++i) {
        // The remainder is below a denominator of at most 63 bits, so ten times it fits easily in
        // 128 bits.
        rest *= 10;
        digits.append(char('0' + int(rest / den)));
        rest %= den;
    }
    d.m_digits = digits;
    d.m_scale = std::max(fractionDigits, 0);
    d.normalize();
    return d;
}

Decimal Decimal::fromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Decimal();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: return fromInteger(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    // Goes through Int128, since values above the signed 64-bit maximum would turn negative as a
    // qint64.
    case QMetaType::ULongLong: return fromInteger(Int128(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double: return fromDouble(value.toDouble());
    case QMetaType::QString: return fromText(value.toString());
    case QMetaType::QByteArray: return fromText(QString::fromLatin1(value.toByteArray()));
    default: break;
    }
    if (value.typeId() == qMetaTypeId<Decimal>())
        return value.value<Decimal>();
    return Decimal();
}

bool Decimal::isZero() const
{
    for (const char c : m_digits)
        if (c != '0')
            return false;
    return true;
}

// Leaves at least one digit before the point and no needless leading zeros: "5" with scale 3
// becomes "0005" (0.005), and "007" with scale 0 becomes "7". Zero loses its sign, so that -0 and
// 0 compare equal at the same scale.
void Decimal::normalize()
{
    if (m_digits.size() < m_scale + 1)
        m_digits.prepend(QByteArray(m_scale + 1 - int(m_digits.size()), '0'));
    qsizetype lead = 0;
    while (m_digits.size() - lead > m_scale + 1 && m_digits.at(lead) == '0')
        ++lead;
    if (lead > 0)
        m_digits.remove(0, lead);
    if (isZero())
        m_negative = false;
}

// Rounds halves away from zero, on the digits alone; a larger scale only appends zeros. 9.995 to
// two places keeps "999", sees the 5, carries through every nine to "000" and gets a leading 1:
// "1000" with scale 2, or 10.00.
Decimal Decimal::rounded(int scale) const
{
    if (!m_valid)
        return *this;
    scale = std::max(scale, 0);
    Decimal d = *this;
    if (scale >= m_scale) {
        d.m_digits.append(QByteArray(scale - m_scale, '0'));
        d.m_scale = scale;
        return d;
    }
    // At least 1, because normalized digits outnumber the scale; the digit at this index is the
    // first one dropped.
    const qsizetype keep = m_digits.size() - (m_scale - scale);
    const bool up = m_digits.at(keep) >= '5';
    d.m_digits.truncate(keep);
    d.m_scale = scale;
    if (up) {
        qsizetype i = d.m_digits.size() - 1;
        for (; i >= 0; --i) {
            if (d.m_digits[i] == '9') {
                d.m_digits[i] = '0';
            } else {
                d.m_digits[i] = char(d.m_digits[i] + 1);
                break;
            }
        }
        if (i < 0)
            d.m_digits.prepend('1');
    }
    // A small negative may have become zero, as -0.4 does at scale 0, and must then lose its sign.
    d.normalize();
    return d;
}

Decimal Decimal::trimmed() const
{
    Decimal d = *this;
    // Stops at the point, so 1.500 becomes 1.5 but 100 keeps its zeros.
    while (d.m_scale > 0 && d.m_digits.endsWith('0')) {
        d.m_digits.chop(1);
        --d.m_scale;
    }
    return d;
}

QByteArray Decimal::integerDigits() const
{
    return m_digits.left(m_digits.size() - m_scale);
}

QByteArray Decimal::fractionDigits() const
{
    return m_digits.right(m_scale);
}

QString Decimal::toString() const
{
    if (!m_valid)
        return QString();
    QByteArray text;
    if (m_negative)
        text.append('-');
    text.append(integerDigits());
    if (m_scale > 0)
        text.append('.').append(fractionDigits());
    return QString::fromLatin1(text);
}

QString Decimal::toString(const QLocale &locale, bool grouping) const
{
    if (!m_valid)
        return QString();
    QString text = localizedIntegerDigits(integerDigits(), locale, grouping);
    if (m_scale > 0)
        text += locale.decimalPoint() + localizedDigits(fractionDigits(), locale);
    if (m_negative)
        text.prepend(locale.negativeSign());
    return text;
}

// Succeeds only for whole numbers: 12.00 gives 12, while 12.50 gives nullopt.
std::optional<Decimal::Int128> Decimal::toInteger() const
{
    if (!m_valid)
        return std::nullopt;
    for (const char c : fractionDigits())
        if (c != '0')
            return std::nullopt;
    const QByteArray digits = integerDigits();
    // 37 digits stay well below 2^127, about 1.7e38, so the sum cannot overflow.
    if (digits.size() > 37)
        return std::nullopt;
    Int128 value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return m_negative ? -value : value;
}

double Decimal::toDouble() const
{
    if (!m_valid)
        return std::numeric_limits<double>::quiet_NaN();
    return toString().toDouble();
}

// Compares the stored form, not just the value: 1.5 and 1.50 differ by scale. Apply trimmed() to
// both sides to compare values.
bool Decimal::operator==(const Decimal &other) const
{
    return m_valid == other.m_valid && m_negative == other.m_negative && m_scale == other.m_scale
           && m_digits == other.m_digits;
}

QString localizedDigits(const QByteArray &digits, const QLocale &locale)
{
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    if (zero.isEmpty() || zero.first() == U'0')
        return QString::fromLatin1(digits);
    QString out;
    out.reserve(digits.size() * (zero.first() > 0xffff ? 2 : 1));
    for (const char c : digits) {
        // Counts up from the locale's zero, as Unicode places a script's decimal digits in
        // sequence: U+0660 plus 7 is U+0667.
        const char32_t code = char32_t(zero.first() + uint(c - '0'));
        out += QString::fromUcs4(&code, 1);
    }
    return out;
}

QString localizedIntegerDigits(const QByteArray &digits, const QLocale &locale, bool grouping)
{
    QLocale l(locale);
    l.setNumberOptions(grouping ? l.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator)
                                : l.numberOptions() | QLocale::OmitGroupSeparator);
    // The locale's own formatting wherever a 64-bit integer holds the digits.
    if (digits.size() <= 18)
        return l.toString(digits.toLongLong());
    const QString plain = localizedDigits(digits, locale);
    if (!grouping)
        return plain;
    // Longer: grouped as the locale groups the longest integer it formats
    // (the first group from the right, then the size of every further one).
    const QString sample = l.toString(qlonglong(1111111111111111111LL));
    const QString separator = l.groupSeparator();
    const QStringList parts = separator.isEmpty() ? QStringList() : sample.split(separator);
    if (parts.size() < 2)
        return plain;
    // Sizes are in UTF-16 units, and a digit outside the basic plane takes two, so lengths are
    // converted to digits here and back when slicing.
    const qsizetype digitLength = std::max<qsizetype>(1, l.zeroDigit().size());
    const qsizetype first = parts.last().size() / digitLength;
    const qsizetype further = parts.at(parts.size() - 2).size() / digitLength;
    if (first <= 0 || further <= 0)
        return plain;
    qsizetype end = digits.size();
    qsizetype group = first;
    QStringList groups;
    while (end > 0) {
        // Cuts from the right; the leftmost group takes what remains. With groups of three, 20
        // digits leave a leading group of two.
        const qsizetype start = std::max<qsizetype>(0, end - group);
        groups.prepend(plain.mid(start * digitLength, (end - start) * digitLength));
        end = start;
        group = further;
    }
    return groups.join(separator);
}

namespace {

// A Decimal in a QVariant converts to a double and to its text, as a number does.
const bool convertersRegistered = [] {
    // Registered once, during static initialization; an invalid Decimal converts to NaN here and
    // to an empty string below.
    QMetaType::registerConverter<Decimal, double>([](const Decimal &d) { return d.toDouble(); });
    QMetaType::registerConverter<Decimal, QString>([](const Decimal &d) { return d.toString(); });
    return true;
}();

} // namespace

} // namespace Tabulon
