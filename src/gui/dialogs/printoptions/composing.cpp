// The composer's operations of the options dialog: each reads the controls as
// they stand at the press of Print or Preview, makes the composition of them
// and leaves the work to the composer.

#include "printoptions.h"

#include "application.h"
#include "dbgrid.h"
#include "printunit.h"
#include "setup.h"
#include "tabulonerror.h"

using namespace Tabulon;

namespace {

TextAlignment textAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Right: return TextAlignment::Right;
    case Alignment::Center: return TextAlignment::Center;
    case Alignment::Left: break;
    }
    return TextAlignment::Left;
}

} // namespace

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

int Tprintoptions::checkedBoxes(int tag) const
{
    int count = 0;
    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        if (auto *check = ScrollBox1->controls(i)->as<TCheckBox>(); check && check->Tag() == tag && check->Checked())
            ++count;
    }
    return count;
}

int Tprintoptions::columnOfRow(const DBGridColumns *columns, const QString &suffix, const QString &title)
{
    if (!columns)
        return -1;
    const int count = columns->count();
    // Chooser row k was built for the k-th visible column. When titles still
    // repeat, that column is the one the user chose; otherwise the title
    // alone decides, and of equal titles the later column wins.
    bool ok = false;
    const int k = suffix.toInt(&ok);
    if (ok && k >= 1) {
        int seen = 0;
        for (int i = 0; i < count; ++i) {
            const Column *c = columns->items(i);
            if (c->visible() && ++seen == k) {
                if (c->title() == title)
                    return i;
                break;
            }
        }
    }
    for (int i = count - 1; i >= 0; --i)
        if (columns->items(i)->title() == title)
            return i;
    return -1;
}

CompositionColumn Tprintoptions::compositionColumn(const DBGridColumns *columns, const DataSet *dataSet, int i,
                                                   TotalKind k)
{
    CompositionColumn c;
    c.gridIndex = i;
    c.total = k;
    if (i < 0) {
        c.title = rowNumberTitle();
        c.width = dataSet ? rowNumberColumnWidth(*dataSet) : 0;
        return c;
    }
    if (!columns)
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(i));
    const Column *column = columns->items(i);
    c.fieldName = column->fieldName();
    c.title = column->title();
    c.width = column->width();
    c.alignment = textAlignment(column->alignment());
    // A field the data set does not know fails when its column is placed.
    const Field *field = dataSet ? dataSet->findField(c.fieldName) : nullptr;
    c.fieldType = field ? field->dataType() : FieldType::Unknown;
    c.fieldScale = field ? field->scale() : -1;
    return c;
}

QList<CompositionColumn> Tprintoptions::chosenColumns(const DBGridColumns *columns, const DataSet *dataSet) const
{
    QList<CompositionColumn> chosen;
    const int n = checkedBoxes(0);
    // The order edit of position j is the first edit holding j, scanning the
    // rows box from its last control to its first; one scan finds them all.
    QHash<int, const TEdit *> orderEdits;
    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        const auto *edit = ScrollBox1->controls(i)->as<TEdit>();
        if (!edit || edit->Text().isEmpty())
            continue;
        bool ok = false;
        const int j = edit->Text().trimmed().toInt(&ok);
        if (ok && j >= 1 && j <= n && !orderEdits.contains(j))
            orderEdits.insert(j, edit);
    }
    for (int j = 1; j <= n; ++j) {
        const TEdit *order = orderEdits.value(j, nullptr);
        if (!order)
            continue;
        const QString suffix = order->name().right(3);
        const TLabel *label = ScrollBox1->findControl<TLabel>(QStringLiteral("label") + suffix);
        if (!label)
            continue;

        TotalKind total = TotalKind::None;
        if (suffix != QLatin1String("000")) {
            // A box is offered (visible) only for a field that can carry a total.
            const auto counts = [this](const QString &name) {
                TCheckBox *box = ScrollBox1->findControl<TCheckBox>(name);
                return box && box->Tag() == 1 && box->Visible() && box->Checked();
            };
            if (counts(QStringLiteral("checkbox") + suffix))
                total = TotalKind::Sum;
            // An average wins over a sum.
            if (counts(QStringLiteral("avrgbox") + suffix))
                total = TotalKind::Average;
        }

        const QString title = label->Caption();
        if (title == rowNumberTitle()) {
            chosen.append(compositionColumn(columns, dataSet, -1, TotalKind::None));
        } else {
            const int index = columnOfRow(columns, suffix, title);
            if (index >= 0)
                chosen.append(compositionColumn(columns, dataSet, index, total));
        }
    }
    return chosen;
}

Composition Tprintoptions::compositionSettings() const
{
    Composition c;
    c.decimals = decimals;
    c.useseparator = useseparator;
    c.title = reporttitle->Text();
    // The header lines are read straight from the setup dialog: edits left
    // there by Cancel count too.
    if (const Tsetup *setup = currentSetup())
        c.headerLines = setup->reportheader->lines();
    // A ticked box counts even when its row is no longer selected.
    c.totalRows = checkedBoxes(1) > 0;
    if (const Tprintform *form = ui::currentForm<Tprintform>())
        c.page = form->QuickRep1->page();
    return c;
}

Composition Tprintoptions::composition(const DBGridColumns *columns, DataSet *dataSet) const
{
    Composition c = compositionSettings();
    c.columns = chosenColumns(columns, dataSet);
    return c;
}

QStringList Tprintoptions::columnsThatWouldBeLeftOut() const
{
    const Tprintform *form = ui::currentForm<Tprintform>();
    DataSet *dataSet = gridsource ? gridsource->dataSet() : nullptr;
    if (!form || !dataSet)
        return {};
    Composition c;
    c.columns = chosenColumns(gridcolumns, dataSet);
    return columnsLeftOut(c, form->QuickRep1->bandWidth());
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
