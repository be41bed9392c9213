#pragma once

// The groups of a report, chosen in a small dialog that the Print Options
// dialog opens from its Groups button.

#include <tabulon/dataset.h>
#include <tabulon/dbgrid.h>

#include <QDialog>
#include <QList>
#include <QString>

using namespace Tabulon;

class QCheckBox;
class QListWidget;
class QPushButton;

/** What the user chose for a report's groups and its title area. */
struct GroupChoices
{
    /** The group columns by grid column index, outermost first; none for a report without groups. */
    QList<int> columns;
    /** Each group of the outermost level starts on a new page. */
    bool newPage = false;
    /** A group heading never stands alone at the foot of a page. */
    bool keepWithRows = true;
    /** The report's title area says in words which rows the grid's filter leaves. */
    bool filterInWords = false;

    bool operator==(const GroupChoices &) const = default;
};

/** A grid column a report can be grouped by. */
struct GroupableColumn
{
    int column = -1; // index in the grid's column collection
    QString title;
};

/**
 * The grid's visible columns whose field makes groups: every type but long
 * texts, bytes and pictures, and only fields the data set knows.
 */
QList<GroupableColumn> groupableColumns(const DBGridColumns *columns, const DataSet *dataSet);

/**
 * The choices that still hold for these columns: groups whose column is gone
 * (or no longer groupable) are dropped, the rest keep their order.
 */
GroupChoices validGroupChoices(const GroupChoices &choices, const QList<GroupableColumn> &offered);

/**
 * "Groups": the columns to group by, ticked and in order (the list's order is
 * the groups' order, outermost first; Up and Down move the current column),
 * and the options: start each group on a new page, keep a group heading with
 * its first rows, show the filter in words. OK takes the choices, Cancel and
 * Escape leave them as they were.
 */
class TGroupsDialog : public QDialog
{
    Q_OBJECT
public:
    /** filterOn: whether the grid has a filter now (the filter option says so when it has none). */
    TGroupsDialog(const QList<GroupableColumn> &offered, const GroupChoices &choices, bool filterOn,
                  QWidget *parent = nullptr);

    /** The choices as the controls stand. */
    GroupChoices choices() const;

    QListWidget *columnList;
    QPushButton *up;
    QPushButton *down;
    QCheckBox *newPage;
    QCheckBox *keepWithRows;
    QCheckBox *filterInWords;
    QPushButton *ok;
    QPushButton *cancel;

private:
    void move(int by);
    void follow();
};
