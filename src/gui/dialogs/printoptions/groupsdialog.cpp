/*
 * Finds the grid columns a report can be grouped by, and lets the user tick and order them in a
 * modal dialog. Columns travel as indexes into the grid's collection: groupableColumns() offers
 * them, validGroupChoices() strips stored choices down to those offered, and the constructor lays
 * the result out as list items. From then on the list holds the state: move() reorders it,
 * follow() adapts the buttons and boxes to it, and choices() reads it back from top to bottom.
 */
#include "groupsdialog.h"

#include <tabulon/dataset.h>
#include <tabulon/dbgrid.h>
#include <tabulon/field.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Tabulon;

QList<GroupableColumn> groupableColumns(const DBGridColumns *columns, const DataSet *dataSet)
{
    QList<GroupableColumn> out;
    if (!columns || !dataSet)
        return out;
    for (int i = 0; i < columns->count(); ++i) {
        const Column *c = columns->items(i);
        const Field *f = c->visible() ? dataSet->findField(c->fieldName()) : nullptr;
        if (!f)
            continue;
        const FieldType t = f->dataType();
        if (t == FieldType::Memo || t == FieldType::Blob || t == FieldType::Graphic || t == FieldType::Bytes)
            continue; // long texts, bytes and pictures make no groups
        // The index is the one in the grid's collection, not in this list: if column 1 of columns
        // 0 to 2 is hidden, the entries can carry only 0 and 2.
        out.append({i, c->title()});
    }
    return out;
}

// Rebuilds the group list and carries the other options over unchanged. A repeated column counts
// at its first place: {4, 2, 4, 7} with 2 and 4 offered becomes {4, 2}.
GroupChoices validGroupChoices(const GroupChoices &choices, const QList<GroupableColumn> &offered)
{
    GroupChoices valid = choices;
    valid.columns.clear();
    for (const int column : choices.columns)
        if (!valid.columns.contains(column)
            && std::any_of(offered.begin(), offered.end(),
                           [&](const GroupableColumn &g) { return g.column == column; }))
            valid.columns.append(column);
    return valid;
}

TGroupsDialog::TGroupsDialog(const QList<GroupableColumn> &offered, const GroupChoices &choices, bool filterOn,
                             QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("groupsdialog"));
    setWindowTitle(QStringLiteral("Groups"));
    setModal(true);

    auto *hint = new QLabel(QStringLiteral("Group the report by the ticked columns, the first outermost. The rows "
                                           "sort by the groups first, then as the grid shows them."),
                            this);
    hint->setWordWrap(true);

    columnList = new QListWidget(this);
    columnList->setObjectName(QStringLiteral("columnlist"));
    // The chosen groups first, in their order; then the other columns in the grid's order.
    const GroupChoices valid = validGroupChoices(choices, offered);
    // With columns 0 to 3 offered and {3, 1} chosen, the list reads 3, 1, 0, 2.
    QList<GroupableColumn> ordered;
    for (const int column : valid.columns)
        for (const GroupableColumn &g : offered)
            if (g.column == column)
                ordered.append(g);
    for (const GroupableColumn &g : offered)
        if (!valid.columns.contains(g.column))
            ordered.append(g);
    for (const GroupableColumn &g : ordered) {
        auto *item = new QListWidgetItem(g.title, columnList);
        // The column index is stored on the item so that it moves with it; the row number says
        // only where the group stands in the order.
        item->setData(Qt::UserRole, g.column);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(valid.columns.contains(g.column) ? Qt::Checked : Qt::Unchecked);
    }

    up = new QPushButton(QStringLiteral("Up"), this);
    up->setObjectName(QStringLiteral("up"));
    down = new QPushButton(QStringLiteral("Down"), this);
    down->setObjectName(QStringLiteral("down"));
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });

    newPage = new QCheckBox(QStringLiteral("Start each group on a new page"), this);
    newPage->setObjectName(QStringLiteral("newpage"));
    newPage->setChecked(valid.newPage);
    keepWithRows = new QCheckBox(QStringLiteral("Keep a group heading with its first rows"), this);
    keepWithRows->setObjectName(QStringLiteral("keepwithrows"));
    keepWithRows->setChecked(valid.keepWithRows);
    filterInWords = new QCheckBox(filterOn ? QStringLiteral("Show the grid's filter in the report's title area")
                                           : QStringLiteral("Show the grid's filter in the report's title area "
                                                            "(no filter is on)"),
                                  this);
    filterInWords->setObjectName(QStringLiteral("filterinwords"));
    filterInWords->setChecked(valid.filterInWords);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(hint, 0, 0, 1, 2);
    grid->addWidget(columnList, 1, 0, 3, 1);
    grid->addWidget(up, 1, 1);
    grid->addWidget(down, 2, 1);
    // The empty row beside the list takes the spare height, which keeps Up and Down together at
    // the top.
    grid->setRowStretch(3, 1);
    grid->addWidget(newPage, 4, 0, 1, 2);
    grid->addWidget(keepWithRows, 5, 0, 1, 2);
    grid->addWidget(filterInWords, 6, 0, 1, 2);
    grid->addWidget(buttons, 7, 0, 1, 2);

    // Connected only after the list is filled and the buttons and boxes exist, since follow()
    // reads the one and sets the others.
    connect(columnList, &QListWidget::itemChanged, this, [this] { follow(); });
    connect(columnList, &QListWidget::currentRowChanged, this, [this] { follow(); });
    if (columnList->count() > 0)
        columnList->setCurrentRow(0);
    // An empty list gets no current row and so no signal; this call sets the controls for that
    // case too.
    follow();
    resize(380, 360);
}

GroupChoices TGroupsDialog::choices() const
{
    GroupChoices c;
    for (int i = 0; i < columnList->count(); ++i)
        if (columnList->item(i)->checkState() == Qt::Checked)
            c.columns.append(columnList->item(i)->data(Qt::UserRole).toInt());
    c.newPage = newPage->isChecked();
    c.keepWithRows = keepWithRows->isChecked();
    c.filterInWords = filterInWords->isChecked();
    return c;
}

void TGroupsDialog::move(int by)
{
    const int from = columnList->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= columnList->count())
        return;
    // takeItem() hands the item over with its tick and stored index, and shortens the list by one.
    // Of three items, moving row 1 down leaves rows 0 and 1, and inserting at 2 puts it last.
    QListWidgetItem *item = columnList->takeItem(from);
    columnList->insertItem(to, item);
    // Removing the item made another one current; selecting it again lets repeated presses carry
    // the same column on.
    columnList->setCurrentRow(to);
}

void TGroupsDialog::follow()
{
    const int row = columnList->currentRow();
    up->setEnabled(row > 0);
    down->setEnabled(row >= 0 && row + 1 < columnList->count());
    // The options of groups mean something only while some column groups.
    const bool grouped = !choices().columns.isEmpty();
    // A disabled box keeps its tick, and choices() still reports it. The filter option is left
    // alone because it does not depend on groups.
    newPage->setEnabled(grouped);
    keepWithRows->setEnabled(grouped);
}
