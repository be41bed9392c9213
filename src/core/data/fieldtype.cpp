#include "fieldtype.h"

#include "decimal.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMetaType>
#include <QRegularExpression>

#include <cmath>
#include <optional>

QString fieldTypeName(TFieldType type)
{
    switch (type) {
    case ftUnknown: return QStringLiteral("ftUnknown");
    case ftString: return QStringLiteral("ftString");
    case ftSmallint: return QStringLiteral("ftSmallint");
    case ftInteger: return QStringLiteral("ftInteger");
    case ftWord: return QStringLiteral("ftWord");
    case ftBoolean: return QStringLiteral("ftBoolean");
    case ftFloat: return QStringLiteral("ftFloat");
    case ftCurrency: return QStringLiteral("ftCurrency");
    case ftBCD: return QStringLiteral("ftBCD");
    case ftDate: return QStringLiteral("ftDate");
    case ftTime: return QStringLiteral("ftTime");
    case ftDateTime: return QStringLiteral("ftDateTime");
    case ftBytes: return QStringLiteral("ftBytes");
    case ftAutoInc: return QStringLiteral("ftAutoInc");
    case ftBlob: return QStringLiteral("ftBlob");
    case ftMemo: return QStringLiteral("ftMemo");
    case ftGraphic: return QStringLiteral("ftGraphic");
    case ftLargeint: return QStringLiteral("ftLargeint");
    }
    return QStringLiteral("ftUnknown");
}

TFieldType fieldTypeFromDeclaration(const QString &declaredType, bool autoIncrement)
{
    const QString t = declaredType.trimmed().toUpper();
    auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };

    if (t.isEmpty())
        return ftBlob;
    if (autoIncrement || has("AUTOINC"))
        return ftAutoInc;
    if (has("SMALLINT") || has("INT2"))
        return ftSmallint;
    if (has("BIGINT") || has("INT8") || has("LARGEINT"))
        return ftLargeint;
    if (has("WORD"))
        return ftWord;
    if (has("BOOL"))
        return ftBoolean;
    if (has("INT"))
        return ftInteger;
    if (has("MONEY") || has("CURRENCY"))
        return ftCurrency;
    if (has("DECIMAL") || has("NUMERIC") || has("BCD"))
        return ftBCD;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return ftFloat;
    if (has("MEMO"))
        return ftMemo;
    if (has("GRAPHIC") || has("IMAGE") || has("PICTURE"))
        return ftGraphic;
    if (has("BLOB") || has("BINARY"))
        return ftBlob;
    if (has("DATETIME") || has("TIMESTAMP"))
        return ftDateTime;
    if (has("DATE"))
        return ftDate;
    if (has("TIME"))
        return ftTime;
    return ftString;
}

void declaredPrecision(const QString &declaredType, int *precision, int *scale)
{
    static const QRegularExpression declared(QStringLiteral(R"(\(\s*(\d{1,9})\s*(?:,\s*(-?\d{1,9})\s*)?\))"));
    int p = -1, s = -1;
    const QRegularExpressionMatch m = declared.match(declaredType);
    if (m.hasMatch()) {
        p = m.captured(1).toInt();
        s = m.capturedLength(2) > 0 ? m.captured(2).toInt() : 0;
        if (s < 0)
            s = 0; // a negative scale rounds left of the point: whole numbers
    }
    if (precision)
        *precision = p;
    if (scale)
        *scale = s;
}

TFieldType fieldTypeFromMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Short: return ftSmallint;
    case QMetaType::UShort: return ftWord;
    case QMetaType::Int: return ftInteger;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Float:
    case QMetaType::Double: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::QString: return ftString;
    default: return ftUnknown;
    }
}

namespace {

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
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(Blob)");
    if (isNumberValue(value)) {
        const double d = value.toDouble();
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
        if (std::isnan(d))
            return QStringLiteral("NaN");
        return QLocale::c().toString(d, 'g', 15);
    }
    return value.toString();
}

} // namespace

QString fieldDisplayText(TFieldType type, const QVariant &value)
{
    return fieldDisplayText(type, value, -1);
}

QString fieldDisplayText(TFieldType type, const QVariant &value, int scale)
{
    if (value.isNull() || !value.isValid())
        return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // What does not fit the field's type (a text in a number column, an
    // infinite number) shows as stored, never as a made-up 0 or date.
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Short
            || value.typeId() == QMetaType::UShort || value.typeId() == QMetaType::Long)
            return locale.toString(value.toLongLong());
        bool ok = false;
        const qlonglong n = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok) : 0;
        if (ok)
            return locale.toString(n);
        const std::optional<double> d = numberOf(value);
        if (d && std::isfinite(*d) && *d == std::floor(*d) && std::abs(*d) < 9.0e15)
            return locale.toString(qlonglong(*d));
        return asStored(value);
    }
    case ftBCD: {
        // Exact: the digits the database holds, at the declared scale.
        Decimal d = Decimal::fromValue(value);
        if (!d.isValid())
            return asStored(value);
        if (scale >= 0)
            d = d.rounded(scale);
        return d.toString(locale, false);
    }
    case ftFloat:
    case ftCurrency: {
        const std::optional<double> d = numberOf(value);
        if (!d || !std::isfinite(*d))
            return asStored(value);
        return type == ftCurrency ? locale.toString(*d, 'f', 2) : locale.toString(*d, 'g', 15);
    }
    case ftBoolean: {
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
    case ftDate: {
        const QDate d = value.toDate();
        return d.isValid() ? locale.toString(d, QLocale::ShortFormat) : asStored(value);
    }
    case ftTime: {
        const QTime t = value.toTime();
        return t.isValid() ? locale.toString(t, QLocale::ShortFormat) : asStored(value);
    }
    case ftDateTime: {
        const QDateTime t = value.toDateTime();
        return t.isValid() ? locale.toString(t, QLocale::ShortFormat) : asStored(value);
    }
    case ftGraphic: return QStringLiteral("(Graphic)");
    case ftBlob:
    case ftBytes: return QStringLiteral("(Blob)");
    case ftMemo:
    case ftString:
    case ftUnknown: return value.toString();
    }
    return value.toString();
}

bool isNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint: return true;
    default: return false;
    }
}

bool isTemporalFieldType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

bool showsWholeOrNot(TFieldType type, const QString &text)
{
    const bool number = isNumericFieldType(type);
    if (!number && !isTemporalFieldType(type))
        return false;
    bool digits = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digits = true;
        else if (number && c.isLetter())
            return false;
    }
    return digits;
}

bool canCarryTotal(TFieldType type)
{
    return type == ftInteger || isDecimalField(type);
}

bool isDecimalField(TFieldType type)
{
    return type == ftFloat || type == ftCurrency;
}

QString fieldTypeDescription(TFieldType type)
{
    switch (type) {
    case ftUnknown: return QStringLiteral("unknown type");
    case ftString: return QStringLiteral("text");
    case ftSmallint: return QStringLiteral("16-bit integer");
    case ftInteger: return QStringLiteral("32-bit integer");
    case ftWord: return QStringLiteral("16-bit unsigned integer");
    case ftBoolean: return QStringLiteral("true or false");
    case ftFloat: return QStringLiteral("floating point");
    case ftCurrency: return QStringLiteral("currency");
    case ftBCD: return QStringLiteral("exact decimal");
    case ftDate: return QStringLiteral("date");
    case ftTime: return QStringLiteral("time");
    case ftDateTime: return QStringLiteral("date and time");
    case ftBytes: return QStringLiteral("bytes");
    case ftAutoInc: return QStringLiteral("integer numbered by the database");
    case ftBlob: return QStringLiteral("binary data");
    case ftMemo: return QStringLiteral("long text");
    case ftGraphic: return QStringLiteral("picture");
    case ftLargeint: return QStringLiteral("64-bit integer");
    }
    return QStringLiteral("unknown type");
}

QString noTotalMessage(const QString &columnTitle, TFieldType type, const QString &declaredType)
{
    const QString declared = declaredType.trimmed();
    const QString what = declared.isEmpty() ? fieldTypeDescription(type)
                                            : QStringLiteral("%1 (%2)").arg(declared, fieldTypeDescription(type));
    return QStringLiteral("The column \"%1\" is of type %2, which carries no sum or average: only integer "
                          "columns (INTEGER, INT; not SMALLINT, BIGINT or a key the database numbers), "
                          "floating-point columns (REAL, FLOAT, DOUBLE PRECISION) and currency columns carry one.")
        .arg(columnTitle, what);
}
