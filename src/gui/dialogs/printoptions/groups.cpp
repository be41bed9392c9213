// The Groups button of the options dialog and what it opens.

#include "printoptions.h"

#include "application.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>

#include <QPalette>

using namespace Tabulon;

void Tprintoptions::createGroupsButton()
{
    // The form leaves room left of the radio group, level with Page SetUp.
    groups = new SpeedButton(GroupBox1);
    groups->setObjectName(QStringLiteral("groups"));
    groups->setGeometry(9, 58, 66, 33);
    groups->setFlat(true);
    groups->setCaption(QStringLiteral("Groups"));
    groups->setFont(ui::pixelFont(QStringLiteral("Times New Roman"), 16, false));
    QPalette pal = groups->palette();
    pal.setColor(QPalette::ButtonText, Qt::black);
    groups->setPalette(pal);
    groups->setCursor(Qt::PointingHandCursor);
    groups->setToolTip(QStringLiteral("Groups of the report, and the filter in its title area"));
    // Emitted under the application's error handling.
    connect(groups, &SpeedButton::activated, this, [this] { groupsClick(groups); });
}

// Opens the groups dialog on the stored choices and, after OK, replaces them and rewrites the
// button's tool tip; any other way out leaves both untouched. reportChoices() later reads
// groupChoices and checks them against the grid's columns again.
void Tprintoptions::groupsClick(QObject *)
{
    DataSet *dataSet = gridsource ? gridsource->dataSet() : nullptr;
    // Only a Table is asked for a filter; with no data set, or one of another kind, the cast gives
    // null and the dialog is told that no filter is on.
    const auto *table = qobject_cast<const Table *>(dataSet);
    const bool filterOn = table && !table->rowView().filter.empty();
    TGroupsDialog dialog(groupableColumns(gridcolumns, dataSet), groupChoices, filterOn, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    groupChoices = dialog.choices();
    QStringList titles;
    // The indexes come from groupableColumns(), which offers nothing without a column collection,
    // so gridcolumns is not null inside the loop.
    for (const int column : std::as_const(groupChoices.columns))
        titles << gridcolumns->items(column)->title();
    groups->setToolTip(titles.isEmpty() ? QStringLiteral("Groups of the report, and the filter in its title area")
                                        : QStringLiteral("Grouped by ") + titles.join(QLatin1String(", ")));
}
