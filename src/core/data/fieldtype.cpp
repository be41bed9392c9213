/*
 * Maps database columns to field types and turns stored values into the text shown for them. A
 * type comes from the declared SQL text or from a driver's value type; fieldDisplayText then picks
 * a conversion by that type and falls back to asStored when a value does not fit it. The
 * predicates at the end group types for totals and for layout, and noTotalMessage puts the rule of
 * canCarryTotal into words. No function keeps anything between calls except one compiled pattern.
 */
#include <tabulon/fieldtype.h>

#include "decimal.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMetaType>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace Tabulon {

QString fieldTypeName(FieldType type)
{
    // The switch has no default, so a compiler that checks enum switches can warn when a new
    // FieldType has no name. The return after it serves values outside the enum.
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("ftUnknown");
    case FieldType::String: return QStringLiteral("ftString");
    case FieldType::SmallInt: return QStringLiteral("ftSmallint");
    case FieldType::Integer: return QStringLiteral("ftInteger");
    case FieldType::Word: return QStringLiteral("ftWord");
    case FieldType::Boolean: return QStringLiteral("ftBoolean");
    case FieldType::Float: return QStringLiteral("ftFloat");
    case FieldType::Currency: return QStringLiteral("ftCurrency");
    case FieldType::Bcd: return QStringLiteral("ftBCD");
    case FieldType::Date: return QStringLiteral("ftDate");
    case FieldType::Time: return QStringLiteral("ftTime");
    case FieldType::DateTime: return QStringLiteral("ftDateTime");
    case FieldType::Bytes: return QStringLiteral("ftBytes");
    case FieldType::AutoInc: return QStringLiteral("ftAutoInc");
    case FieldType::Blob: return QStringLiteral("ftBlob");
    case FieldType::Memo: return QStringLiteral("ftMemo");
    case FieldType::Graphic: return QStringLiteral("ftGraphic");
    case FieldType::LargeInt: return QStringLiteral("ftLargeint");
    }
    return QStringLiteral("ftUnknown");
}

// Looks for words anywhere in the upper-cased declaration, and the first match wins. The order
// therefore matters: a word must be tested before any shorter word it contains. "BIGINT" would
// become Integer if "INT" came first.
FieldType fieldTypeFromDeclaration(const QString &declaredType, bool autoIncrement)
{
    const QString t = declaredType.trimmed().toUpper();
    auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };

    // Tested before autoIncrement, so a blank declaration gives Blob even with that flag set.
    if (t.isEmpty())
        return FieldType::Blob;
    if (autoIncrement || has("AUTOINC"))
        return FieldType::AutoInc;
    if (has("SMALLINT") || has("INT2"))
        return FieldType::SmallInt;
    if (has("BIGINT") || has("INT8") || has("LARGEINT"))
        return FieldType::LargeInt;
    if (has("WORD"))
        return FieldType::Word;
    if (has("BOOL"))
        return FieldType::Boolean;
    // Catches the integer names not taken above, such as "INTEGER" and "MEDIUMINT"; it has to stay
    // below SMALLINT and BIGINT.
    if (has("INT"))
        return FieldType::Integer;
    if (has("MONEY") || has("CURRENCY"))
        return FieldType::Currency;
    if (has("DECIMAL") || has("NUMERIC") || has("BCD"))
        return FieldType::Bcd;
    // The stems cover "FLOAT" and "DOUBLE PRECISION" alike.
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return FieldType::Float;
    if (has("MEMO"))
        return FieldType::Memo;
    if (has("GRAPHIC") || has("IMAGE") || has("PICTURE"))
        return FieldType::Graphic;
    if (has("BLOB") || has("BINARY"))
        return FieldType::Blob;
    // Both words contain "TIME" and the first also "DATE", so this test must come before those two
    // or the time or date part would be lost.
    if (has("DATETIME") || has("TIMESTAMP"))
        return FieldType::DateTime;
    if (has("DATE"))
        return FieldType::Date;
    if (has("TIME"))
        return FieldType::Time;
    // Whatever names no known word is text: "VARCHAR(40)", "CHAR(3)", "TEXT".
    return FieldType::String;
}

// Both results are written on each call, -1 when there are no parentheses with numbers, so a
// caller never keeps old values; a null pointer skips that result. The type's word is not looked
// at: "VARCHAR(40)" gives 40 and 0, which is why Field asks only for Bcd fields.
void declaredPrecision(const QString &declaredType, int *precision, int *scale)
{
    // At most nine digits a number, so toInt cannot overflow: 999999999 is below the 32-bit limit
    // of 2147483647.
    static const QRegularExpression declared(QStringLiteral(R"(\(\s*(\d{1,9})\s*(?:,\s*(-?\d{1,9})\s*)?\))"));
    int p = -1, s = -1;
    const QRegularExpressionMatch m = declared.match(declaredType);
    if (m.hasMatch()) {
        p = m.captured(1).toInt();
        // The second group is empty when no comma follows: "DECIMAL(10)" gets scale 0, not -1.
        s = m.capturedLength(2) > 0 ? m.captured(2).toInt() : 0;
        if (s < 0)
            s = 0; // a negative scale rounds left of the point: whole numbers
    }
    if (precision)
        *precision = p;
    if (scale)
        *scale = s;
}

FieldType fieldTypeFromMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Short: return FieldType::SmallInt;
    case QMetaType::UShort: return FieldType::Word;
    case QMetaType::Int: return FieldType::Integer;
    // An unsigned 32-bit value reaches 4294967295, too large for Integer, and long has 64 bits on
    // some platforms, so these go to the 64-bit type.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return FieldType::LargeInt;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Float:
    case QMetaType::Double: return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QString: return FieldType::String;
    default: return FieldType::Unknown;
    }
}

namespace {

// Bool is not in the list, so numberOf gives nothing for true or false and asStored writes them as
// words.
bool isNumberValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

/**
 * The number a value stands for: a number, or a text that is one in plain C
 * notation (some drivers hand exact decimals over as text). Anything else is
 * stored as it came and is no number.
 */
std::optional<double> numberOf(const QVariant &value)
{
    if (isNumberValue(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

/** A value that does not fit its field's type, shown as the database keeps it. */
QString asStored(const QVariant &value)
{
    // Checked first so that raw bytes are never turned into text.
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(Blob)");
    if (isNumberValue(value)) {
        const double d = value.toDouble();
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
        if (std::isnan(d))
            return QStringLiteral("NaN");
        // The C locale sets this apart from values that fit their field: 1.5 in an integer column
        // reads "1.5" even where the locale writes a comma.
        return QLocale::c().toString(d, 'g', 15);
    }
    return value.toString();
}

} // namespace

QString fieldDisplayText(FieldType type, const QVariant &value)
{
    return fieldDisplayText(type, value, -1);
}

QString fieldDisplayText(FieldType type, const QVariant &value, int scale)
{
    // Comes before the choice by type, so a null blob or picture shows nothing instead of its
    // marker.
    if (value.isNull() || !value.isValid())
        return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // What does not fit the field's type (a text in a number column, an
    // infinite number) shows as stored, never as a made-up 0 or date.
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        // Types whose values all fit in qlonglong convert directly. ULong and ULongLong can exceed
        // it and take the way through numberOf below.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Short
            || value.typeId() == QMetaType::UShort || value.typeId() == QMetaType::Long)
            return locale.toString(value.toLongLong());
        bool ok = false;
        // Text is tried as an integer before it is tried as a double, because a double cannot hold
        // each large integer: "9007199254740993" keeps its last digit only this way.
        const qlonglong n = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok) : 0;
        if (ok)
            return locale.toString(n);
        const std::optional<double> d = numberOf(value);
        // Below 9.0e15, just under 2^53, a whole double is exact, so the cast loses nothing. The
        // text "12.0" shows as 12, while 12.5 is not whole and goes to asStored.
        if (d && std::isfinite(*d) && *d == std::floor(*d) && std::abs(*d) < 9.0e15)
            return locale.toString(qlonglong(*d));
        return asStored(value);
    }
    case FieldType::Bcd: {
        // Exact: the digits the database holds, at the declared scale.
        Decimal d = Decimal::fromValue(value);
        // A text such as "abc" or a double that is not finite ends here, before any rounding.
        if (!d.isValid())
            return asStored(value);
        if (scale >= 0)
            d = d.rounded(scale);
        return d.toString(locale, false);
    }
    case FieldType::Float:
    case FieldType::Currency: {
        const std::optional<double> d = numberOf(value);
        if (!d || !std::isfinite(*d))
            return asStored(value);
        // Currency has two decimals, 3 giving "3.00" in an English locale. Fifteen significant
        // digits for Float hide binary noise: the sum of 0.1 and 0.2 shows as 0.3.
        return type == FieldType::Currency ? locale.toString(*d, 'f', 2) : locale.toString(*d, 'g', 15);
    }
    case FieldType::Boolean: {
        // Text is matched by hand because QVariant::toBool takes nearly any non-empty text as
        // true; "yes" is shown as stored instead of as "True".
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("1"))
                return QStringLiteral("True");
            if (t == QLatin1String("false") || t == QLatin1String("0"))
                return QStringLiteral("False");
            return asStored(value);
        }
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    case FieldType::Date: {
        // A text in ISO form converts to a date too; one that does not convert gives an invalid
        // date and is shown as stored.
        const QDate d = value.toDate();
        return d.isValid() ? locale.toString(d, QLocale::ShortFormat) : asStored(value);
    }
    case FieldType::Time: {
        const QTime t = value.toTime();
        return t.isValid() ? locale.toString(t, QLocale::ShortFormat) : asStored(value);
    }
    case FieldType::DateTime: {
        const QDateTime t = value.toDateTime();
        return t.isValid() ? locale.toString(t, QLocale::ShortFormat) : asStored(value);
    }
    case FieldType::Graphic: return QStringLiteral("(Graphic)");
    case FieldType::Blob:
    case FieldType::Bytes: return QStringLiteral("(Blob)");
    case FieldType::Memo:
    case FieldType::String:
    case FieldType::Unknown: return value.toString();
    }
    return value.toString();
}

bool isNumericFieldType(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
    case FieldType::AutoInc:
    case FieldType::LargeInt: return true;
    default: return false;
    }
}

bool isTemporalFieldType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

// Letters rule out a number but not a date or time, whose text may hold a month name or "PM".
// "-12.50" in a numeric field gives true; "12abc" and "-" give false.
bool showsWholeOrNot(FieldType type, const QString &text)
{
    const bool number = isNumericFieldType(type);
    if (!number && !isTemporalFieldType(type))
        return false;
    bool digits = false;
    // A digit alone does not settle it: the loop runs on, since a later letter in a numeric field
    // still turns the answer to false.
    for (const QChar c : text) {
        if (c.isDigit())
            digits = true;
        else if (number && c.isLetter())
            return false;
    }
    return digits;
}

// The wording in noTotalMessage lists these same types, so a change here needs the same change
// there.
bool canCarryTotal(FieldType type)
{
    return type == FieldType::Integer || isDecimalField(type);
}

// Bcd is not included, although it is an exact decimal. canCarryTotal builds on this function, so
// a type added here can also be summed.
bool isDecimalField(FieldType type)
{
    return type == FieldType::Float || type == FieldType::Currency;
}

QString fieldTypeDescription(FieldType type)
{
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("unknown type");
    case FieldType::String: return QStringLiteral("text");
    case FieldType::SmallInt: return QStringLiteral("16-bit integer");
    case FieldType::Integer: return QStringLiteral("32-bit integer");
    case FieldType::Word: return QStringLiteral("16-bit unsigned integer");
    case FieldType::Boolean: return QStringLiteral("true or false");
    case FieldType::Float: return QStringLiteral("floating point");
    case FieldType::Currency: return QStringLiteral("currency");
    case FieldType::Bcd: return QStringLiteral("exact decimal");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Time: return QStringLiteral("time");
    case FieldType::DateTime: return QStringLiteral("date and time");
    case FieldType::Bytes: return QStringLiteral("bytes");
    case FieldType::AutoInc: return QStringLiteral("integer numbered by the database");
    case FieldType::Blob: return QStringLiteral("binary data");
    case FieldType::Memo: return QStringLiteral("long text");
    case FieldType::Graphic: return QStringLiteral("picture");
    case FieldType::LargeInt: return QStringLiteral("64-bit integer");
    }
    return QStringLiteral("unknown type");
}

QString noTotalMessage(const QString &columnTitle, FieldType type, const QString &declaredType)
{
    const QString declared = declaredType.trimmed();
    // With a declaration both names appear: "numeric(14,2)" on a Bcd field reads "numeric(14,2)
    // (exact decimal)"; without one only the description does. Passing both texts to one arg call
    // keeps a "%2" inside the first from being replaced.
    const QString what = declared.isEmpty() ? fieldTypeDescription(type)
                                            : QStringLiteral("%1 (%2)").arg(declared, fieldTypeDescription(type));
    return QStringLiteral("The column \"%1\" is of type %2, which carries no sum or average: only integer "
                          "columns (INTEGER, INT; not SMALLINT, BIGINT or a key the database numbers), "
                          "floating-point columns (REAL, FLOAT, DOUBLE PRECISION) and currency columns carry one.")
        .arg(columnTitle, what);
}

} // namespace Tabulon
