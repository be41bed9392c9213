/*
 * Turns the user's choices, given as indexes into a column source, into the composition a composer
 * places. makeComposition() drives it: each chosen column goes through compositionColumn(), which
 * takes heading and width from the source and type and scale from the data set, and the page
 * settings are copied in beside them. Nothing is kept between calls, and an index past the
 * source's columns ends the call with an Error.
 */
#include "reportchoices.h"

#include "composer.h"
#include "reportcolumns.h"
#include <tabulon/dataset.h>
#include <tabulon/field.h>
#include <tabulon/rowview.h>
#include <tabulon/tabulonerror.h>

namespace Tabulon {

namespace {

const SourceColumn &sourceColumn(const ColumnSource &source, int i)
{
    if (i < 0 || i >= source.columns.size())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(i));
    return source.columns.at(i);
}

} // namespace

QString filterInWords(const DataSet &dataSet)
{
    const auto *table = qobject_cast<const Table *>(&dataSet);
    if (!table)
        return {};
    QStringList conditions;
    for (const FilterCondition &condition : table->rowView().filter) {
        // A closed table has no fields, and a filter may name one the table lacks; the condition
        // is still described then, with the type Unknown.
        const Field *field = table->findField(condition.field);
        conditions << describeFilterCondition(condition, field ? field->dataType() : FieldType::Unknown);
    }
    if (conditions.isEmpty())
        return {};
    return QStringLiteral("Rows where ") + conditions.join(QLatin1String(" and "));
}

CompositionColumn compositionColumn(const ColumnSource &source, int i, TotalKind k)
{
    CompositionColumn c;
    c.gridIndex = i;
    // Any negative index means the row number, not just -1. The early return leaves k unused and
    // attaches no field; without a data set the width is 0.
    if (i < 0) {
        c.title = rowNumberTitle();
        c.width = source.dataSet ? rowNumberColumnWidth(*source.dataSet) : 0;
        return c;
    }
    const SourceColumn &column = sourceColumn(source, i);
    c.total = k;
    c.fieldName = column.fieldName;
    c.title = column.title;
    c.width = column.width;
    c.alignment = column.alignment;
    // A field the data set does not know fails when its column is placed.
    const Field *field = source.dataSet ? source.dataSet->findField(c.fieldName) : nullptr;
    c.fieldType = field ? field->dataType() : FieldType::Unknown;
    c.fieldScale = field ? field->scale() : -1;
    return c;
}

Composition makeComposition(const ColumnSource &source, const PageSetup &setup, const ReportChoices &choices)
{
    Composition c;
    for (const ChosenColumn &chosen : choices.columns)
        c.columns.append(compositionColumn(source, chosen.column, chosen.total));
    c.decimals = setup.decimals;
    c.useseparator = setup.useSeparator;
    c.headerLines = setup.headerLines;
    c.page = setup.page;
    c.title = choices.title;
    c.totalRows = choices.totalRows;
    for (const int g : choices.groups) {
        const SourceColumn &column = sourceColumn(source, g);
        c.groups.append({column.fieldName, column.title});
    }
    c.groupNewPage = choices.groupNewPage;
    c.groupKeepWithRows = choices.groupKeepWithRows;
    // The sentence goes after the settings' own header lines. c.headerLines is a copy, so setup
    // stays unchanged and can serve another report.
    if (choices.filterInWords && source.dataSet)
        if (const QString words = filterInWords(*source.dataSet); !words.isEmpty())
            c.headerLines.append(words);
    return c;
}

} // namespace Tabulon
