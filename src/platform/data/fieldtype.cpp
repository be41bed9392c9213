/*
 * Maps column types to TFieldType and turns values into text according to that type. A type comes
 * either from the words of an SQL declaration, which Table uses for SQLite, or from the Qt type a
 * driver reports, which it uses for other drivers opened by path. The functions keep no state, and
 * display follows the field type passed in, not the type the value happens to hold.
 */
#include "fieldtype.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMetaType>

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

// Looks for words anywhere in the upper-cased declaration, and the first match wins, so lengths
// and extra words do not matter: "varchar(40)" matches nothing and falls through to ftString. The
// order is part of the result: a word contained in a longer one must be tested after it.
TFieldType fieldTypeFromDeclaration(const QString &declaredType, bool autoIncrement)
{
    const QString t = declaredType.trimmed().toUpper();
    auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };

    // Tested before the auto-increment flag, so an empty declaration gives ftBlob even when the
    // flag is set.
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
    // Must follow the sized integers: "SMALLINT" and "BIGINT" contain "INT" too and would end up
    // as ftInteger.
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
    // "DATETIME" contains both "DATE" and "TIME", and "TIMESTAMP" contains "TIME", so this test
    // has to precede both shorter ones.
    if (has("DATETIME") || has("TIMESTAMP"))
        return ftDateTime;
    if (has("DATE"))
        return ftDate;
    if (has("TIME"))
        return ftTime;
    return ftString;
}

TFieldType fieldTypeFromMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Short: return ftSmallint;
    case QMetaType::UShort: return ftWord;
    case QMetaType::Int: return ftInteger;
    // An unsigned 32-bit value can reach 4294967295, beyond ftInteger's 2147483647, so it takes
    // the 64-bit type.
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

QString fieldDisplayText(TFieldType type, const QVariant &value)
{
    // Without this early return a null number would convert to 0 and a null boolean to "False",
    // indistinguishable from real values.
    if (value.isNull() || !value.isValid())
        return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return locale.toString(value.toLongLong());
    case ftFloat:
    case ftBCD: {
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3, not
        // 0.30000000000000004.
        return locale.toString(value.toDouble(), 'g', 15);
    }
    case ftCurrency:
        return locale.toString(value.toDouble(), 'f', 2);
    case ftBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case ftTime:
        return locale.toString(value.toTime(), QLocale::ShortFormat);
    case ftDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    case ftGraphic:
        return QStringLiteral("(Graphic)");
    case ftBlob:
    case ftBytes:
        return QStringLiteral("(Blob)");
    case ftMemo:
    case ftString:
    case ftUnknown:
        return value.toString();
    }
    // Reached only by a value outside the enumeration, since the switch handles each enumerator.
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
    case ftLargeint:
        return true;
    default:
        return false;
    }
}
