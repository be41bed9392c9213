#pragma once

#include <QString>
#include <QVariant>

/** Data types of a data set's fields. */
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint, // 16-bit signed integer
    ftInteger,  // 32-bit signed integer
    ftWord,     // 16-bit unsigned integer
    ftBoolean,
    ftFloat,    // double precision floating point
    ftCurrency, // money, kept as floating point
    ftBCD,      // exact decimal
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftAutoInc, // 32-bit integer key given by the database
    ftBlob,
    ftMemo,     // long text
    ftGraphic,  // picture stored as bytes
    ftLargeint, // 64-bit signed integer
};

/** The name of a field type as written in code ("ftInteger"). */
QString fieldTypeName(TFieldType type);

/**
 * The field type for a column's declared SQL type ("INTEGER", "VARCHAR(40)",
 * "MEMO" ...). autoIncrement marks an INTEGER PRIMARY KEY AUTOINCREMENT column.
 * An empty declaration gives ftBlob, as SQLite treats it.
 */
TFieldType fieldTypeFromDeclaration(const QString &declaredType, bool autoIncrement = false);

/** The field type for a value type reported by a database driver. */
TFieldType fieldTypeFromMetaType(int metaTypeId);

/**
 * How a field of this type shows a value as text, in the default locale: numbers
 * in plain notation, a memo its text, a graphic or blob a marker, never bytes;
 * a null value gives the empty text.
 */
QString fieldDisplayText(TFieldType type, const QVariant &value);

/** True for the types whose values are numbers. */
bool isNumericFieldType(TFieldType type);

/**
 * True for the fields a report column can sum or average: 32-bit integers,
 * floating point and currency. Other integer and decimal types cannot.
 */
bool canCarryTotal(TFieldType type);

/** True for the fields printed with decimal places: floating point and currency. */
bool isDecimalField(TFieldType type);
