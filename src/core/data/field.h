#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/fieldtype.h>

#include <QString>

namespace Tabulon {

/** One field of a data set: its name, data type and the label the grid shows for it. */
class TABULON_EXPORT Field
{
public:
    /** A field named fieldName of dataType at position index of its data set, without a label of its own. */
    Field(QString fieldName, FieldType dataType, int index)
        : m_fieldName(std::move(fieldName)),
          m_dataType(dataType),
          m_index(index)
    {
    }

    /** The name of the field, exactly as the data set names it. */
    const QString &fieldName() const { return m_fieldName; }
    /** The field's data type. */
    FieldType dataType() const { return m_dataType; }
    /** Position of the field in its data set, 0-based. */
    int index() const { return m_index; }
    /** Caption shown for the field; the field name unless set. */
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    /** Sets the caption; empty gives the field name again. */
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }

    /**
     * The column's type as the database declares it ("NUMERIC(20,2)",
     * "numeric(14,2)", "bigint"); empty when the source declares none.
     */
    const QString &declaredType() const { return m_declaredType; }
    /** Sets the declared type, and with it the precision and scale of an exact decimal field. */
    void setDeclaredType(const QString &declaredType)
    {
        m_declaredType = declaredType;
        m_precision = m_scale = -1;
        if (m_dataType == FieldType::Bcd)
            declaredPrecision(declaredType, &m_precision, &m_scale);
    }
    /** Digits an exact decimal field declares ("NUMERIC(20,2)": 20); -1 when none is declared. */
    int precision() const { return m_precision; }
    /** Digits after the point an exact decimal field declares ("NUMERIC(20,2)": 2); -1 when none is declared. */
    int scale() const { return m_scale; }

private:
    QString m_fieldName;
    FieldType m_dataType;
    int m_index;
    QString m_displayLabel;
    QString m_declaredType;
    int m_precision = -1;
    int m_scale = -1;
};

} // namespace Tabulon
