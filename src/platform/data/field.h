#pragma once

#include "fieldtype.h"

#include <QString>

/** One field of a data set: its name, data type and the label the grid shows for it. */
class Field
{
public:
    Field(QString fieldName, TFieldType dataType, int index)
        : m_fieldName(std::move(fieldName)),
          m_dataType(dataType),
          m_index(index)
    {
    }

    const QString &fieldName() const { return m_fieldName; }
    TFieldType dataType() const { return m_dataType; }
    /** Position of the field in its data set, 0-based. */
    int index() const { return m_index; }
    /** Caption shown for the field; the field name unless set. */
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }

private:
    QString m_fieldName;
    TFieldType m_dataType;
    int m_index;
    QString m_displayLabel;
};
