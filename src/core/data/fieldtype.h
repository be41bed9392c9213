#pragma once

#include <tabulon/tabulon_export.h>

#include <QString>
#include <QVariant>

namespace Tabulon {

/** Data types of a data set's fields. */
enum class FieldType {
    Unknown,
    String,
    SmallInt, // 16-bit signed integer
    Integer,  // 32-bit signed integer
    Word,     // 16-bit unsigned integer
    Boolean,
    Float,    // double precision floating point
    Currency, // money, kept as floating point
    Bcd,      // exact decimal
    Date,
    Time,
    DateTime,
    Bytes,
    AutoInc, // 32-bit integer key given by the database
    Blob,
    Memo,     // long text
    Graphic,  // picture stored as bytes
    LargeInt, // 64-bit signed integer
};

/**
 * The type's name as the batch program's column listing and the filter
 * messages show it: "ftInteger" for FieldType::Integer, "ftBCD" for
 * FieldType::Bcd; scripts read these names, so they stay as they are.
 */
TABULON_EXPORT QString fieldTypeName(FieldType type);

/**
 * The field type for a column's declared SQL type ("INTEGER", "VARCHAR(40)",
 * "MEMO" ...). autoIncrement marks an INTEGER PRIMARY KEY AUTOINCREMENT column.
 * An empty declaration gives FieldType::Blob, as SQLite treats it.
 */
TABULON_EXPORT FieldType fieldTypeFromDeclaration(const QString &declaredType, bool autoIncrement = false);

/**
 * The precision and scale a declared type gives in parentheses: "NUMERIC(20,2)"
 * gives 20 and 2, "DECIMAL(10)" 10 and 0; -1 for what it does not declare.
 */
TABULON_EXPORT void declaredPrecision(const QString &declaredType, int *precision, int *scale);

/** The field type for a value type reported by a database driver. */
TABULON_EXPORT FieldType fieldTypeFromMetaType(int metaTypeId);

/**
 * How a field of this type shows a value as text, in the default locale: numbers
 * in plain notation, a memo its text, a graphic or blob a marker, never bytes;
 * a null value gives the empty text.
 */
TABULON_EXPORT QString fieldDisplayText(FieldType type, const QVariant &value);

/**
 * The same, an exact decimal (FieldType::Bcd) with scale digits after the point when
 * scale is 0 or more ("0.10" for 0.1 at scale 2), else with the digits it
 * holds; always its exact digits, never in exponent form.
 */
TABULON_EXPORT QString fieldDisplayText(FieldType type, const QVariant &value, int scale);

/** What a field type holds, in words: "32-bit integer", "exact decimal", "date" ... */
TABULON_EXPORT QString fieldTypeDescription(FieldType type);

/**
 * The message for a sum or an average asked of a report column whose field
 * cannot carry one: which types can, and what this one is (its declared type
 * when known).
 */
TABULON_EXPORT QString noTotalMessage(const QString &columnTitle, FieldType type,
                                      const QString &declaredType = QString());

/** True for the types whose values are numbers. */
TABULON_EXPORT bool isNumericFieldType(FieldType type);

/** True for dates, times and timestamps. */
TABULON_EXPORT bool isTemporalFieldType(FieldType type);

/**
 * Whether a field's display text is shown whole or not at all, never cut: a
 * number (digits and no letter) of a numeric field, a date or time (with a
 * digit) of a temporal one. A value stored against its field's type ("abc" in
 * a number column) is text like any other.
 */
TABULON_EXPORT bool showsWholeOrNot(FieldType type, const QString &text);

/**
 * True for the fields a report column can sum or average: 32-bit integers,
 * floating point and currency. Other integer and decimal types cannot. Sums
 * of integers are exact, however large.
 */
TABULON_EXPORT bool canCarryTotal(FieldType type);

/** True for the fields printed with decimal places: floating point and currency. */
TABULON_EXPORT bool isDecimalField(FieldType type);

} // namespace Tabulon
