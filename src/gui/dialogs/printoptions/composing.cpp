// The composer's operations of the options dialog: each takes the choices as
// they stand at the press of Print or Preview, makes the composition of them
// and leaves the work to the composer.

#include "printoptions.h"

#include "application.h"
#include "gridcolumnsource.h"
#include "printunit.h"
#include "setup.h"
#include <tabulon/dbgrid.h>
#include <tabulon/tabulonerror.h>

using namespace Tabulon;

Tprintform *Tprintoptions::currentReportForm() const
{
    Tprintform *form = ui::currentForm<Tprintform>();
    if (!form)
        throw Error(QStringLiteral("There is no report form to compose."));
    return form;
}

Tsetup *Tprintoptions::currentSetup() const
{
    return ui::currentForm<Tsetup>();
}

int Tprintoptions::columnOfRow(const DBGridColumns *columns, const ChooserModel::Row &row)
{
    if (!columns)
        return -1;
    const int count = columns->count();
    // The row stands for the column it was built for while that column still
    // carries the row's title; otherwise the title alone decides, and of
    // equal titles the later column wins.
    if (row.column >= 0 && row.column < count && columns->items(row.column)->title() == row.title)
        return row.column;
    for (int i = count - 1; i >= 0; --i)
        if (columns->items(i)->title() == row.title)
            return i;
    return -1;
}

CompositionColumn Tprintoptions::compositionColumn(const DBGridColumns *columns, const DataSet *dataSet, int i,
                                                   TotalKind k)
{
    return Tabulon::compositionColumn(gridColumnSource(columns, dataSet), i, k);
}

ReportChoices Tprintoptions::reportChoices(const DBGridColumns *columns) const
{
    ReportChoices choices;
    for (const int k : m_chooser.rowsInOrder()) {
        const ChooserModel::Row &row = m_chooser.row(k);
        // A row titled as the row number stands for it, whichever column it was built for.
        if (row.title == rowNumberTitle()) {
            choices.columns.append({-1, TotalKind::None});
            continue;
        }
        const int index = columnOfRow(columns, row);
        if (index >= 0)
            choices.columns.append({index, m_chooser.total(k)});
    }
    choices.title = reporttitle->Text();
    const GroupChoices grouped =
        validGroupChoices(groupChoices, groupableColumns(columns, gridsource ? gridsource->dataSet() : nullptr));
    choices.groups = grouped.columns;
    choices.groupNewPage = grouped.newPage;
    choices.groupKeepWithRows = grouped.keepWithRows;
    choices.filterInWords = grouped.filterInWords;
    // A ticked box counts even when its row is no longer selected.
    choices.totalRows = m_chooser.anyTotalTicked();
    return choices;
}

PageSetup Tprintoptions::pageSetup() const
{
    PageSetup setup;
    if (const Tprintform *form = ui::currentForm<Tprintform>())
        setup.page = form->QuickRep1->page();
    setup.decimals = decimals;
    setup.useSeparator = useseparator;
    setup.headerLines = m_headerLines;
    return setup;
}

Composition Tprintoptions::compositionSettings() const
{
    ReportChoices choices = reportChoices(nullptr);
    choices.columns.clear();
    return makeComposition(ColumnSource(), pageSetup(), choices);
}

Composition Tprintoptions::composition(const DBGridColumns *columns, DataSet *dataSet) const
{
    return makeComposition(gridColumnSource(columns, dataSet), pageSetup(), reportChoices(columns));
}

QStringList Tprintoptions::columnsThatWouldBeLeftOut() const
{
    const Tprintform *form = ui::currentForm<Tprintform>();
    DataSet *dataSet = gridsource ? gridsource->dataSet() : nullptr;
    if (!form || !dataSet)
        return {};
    return columnsLeftOut(composition(gridcolumns, dataSet), form->QuickRep1->bandWidth());
}

void Tprintoptions::composeReport(DBGridColumns *columns, DataSource *source, bool printnow)
{
    Tprintform *form = currentReportForm();
    DataSet *dataSet = source ? source->dataSet() : nullptr;
    if (!dataSet)
        throw Error(QStringLiteral("The grid has no data set to print."));

    const Composition c = composition(columns, dataSet);
    try {
        Tabulon::composeReport(c, form->reportBands(), dataSet, m_state);
    } catch (...) {
        usedwidth = m_state.usedwidth;
        throw;
    }
    usedwidth = m_state.usedwidth;

    if (printnow)
        form->QuickRep1->print();
    else
        form->QuickRep1->preview();
}

void Tprintoptions::addColumnElements(int i, TotalKind k)
{
    Tprintform *form = currentReportForm();
    DataSet *dataSet = gridsource ? gridsource->dataSet() : nullptr;
    if (!dataSet)
        throw Error(QStringLiteral("The grid has no data set to print."));
    const CompositionColumn column = compositionColumn(gridcolumns, dataSet, i, k);
    m_state.usedwidth = usedwidth;
    composer::addColumnElements(form->reportBands(), dataSet, compositionSettings(), column, m_state);
    usedwidth = m_state.usedwidth;
}

void Tprintoptions::addPageElements()
{
    composer::addPageElements(currentReportForm()->reportBands(), compositionSettings());
}
