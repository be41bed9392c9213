/*
 * Keeps a table view, its column collection and the current record of a data set in step, and
 * decides when edited rows are written. rebind() attaches the data set's rows to the model, after
 * which changes of the current cell arrive in currentChanged() and keys in keyPress(). Both hand
 * writing to post(), which submits pending edits and asks the user about conflicts. Flags such as
 * syncingRecNo, applyingLayout and inserting mark changes the grid makes itself, so that the
 * resulting signals are not taken for the user's actions. insertedRow holds the number of an
 * untouched new row, or -1, and is cleared before that row is reverted.
 */
#include "dbgrid_p.h"

#include "application.h"
#include "griddelegate.h"
#include "gridfilterrow.h"
#include "gridheaders.h"
#include "gridmodel.h"
#include "tablemodel.h"
#include <tabulon/tabulonerror.h>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace Tabulon {

// The headers are in place before setModel(), which hands the model to them, and the filter row
// exists before applyOptions(), which shows or hides it.
void DBGrid::Private::init()
{
    titleFont = q->font();
    model = new GridModel(q);
    delegate = new GridDelegate(q);
    q->setHorizontalHeader(new TitleHeader(q));
    q->setVerticalHeader(new IndicatorHeader(q));
    q->setModel(model);
    q->setItemDelegate(delegate);
    q->setShowGrid(false);
    q->setWordWrap(false);
    q->setCornerButtonEnabled(false);
    q->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The header stores this as a plain number, so it has to be set again when the grid's font
    // changes.
    q->verticalHeader()->setDefaultSectionSize(rowHeight());
    q->verticalHeader()->setMinimumSectionSize(4);
    q->horizontalHeader()->setStretchLastSection(false);
    q->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    filterRow = new GridFilterRow(q);

    // sectionResized comes for widths set by code as well as for those dragged by the user;
    // applyingLayout filters out the former. A size of 0, as a hidden section has, must not
    // replace the width the column comes back with.
    QObject::connect(q->horizontalHeader(), &QHeaderView::sectionResized, q, [this](int logical, int, int size) {
        if (applyingLayout || logical < 0 || logical >= q->columns()->count())
            return;
        Column *c = q->columns()->items(logical);
        if (c->visible() && size > 0)
            c->setWidth(size);
    });
    // Connected after setModel(), so it runs after the view's own handling of the reset and the
    // column widths and visibility are applied last.
    QObject::connect(model, &QAbstractItemModel::modelReset, q, [this] { applyColumnLayout(); });
    applyOptions();
}

// One line of text plus 4 pixels: a font 16 pixels high gives rows of 20.
int DBGrid::Private::rowHeight() const
{
    return QFontMetrics(q->font()).height() + 4;
}

// Gives nullptr both without a data source and when its data set is not a Table; rebind() then
// leaves the model without a source.
Table *DBGrid::Private::table() const
{
    if (!q->dataSource())
        return nullptr;
    return qobject_cast<Table *>(q->dataSource()->dataSet());
}

// The last condition covers child widgets: while a cell editor has the focus, the grid itself has
// not, yet its selection stays visible.
bool DBGrid::Private::selectionShown() const
{
    return q->hasFocus() || (q->options() & AlwaysShowSelection)
           || (QApplication::focusWidget() && q->isAncestorOf(QApplication::focusWidget()));
}

// Clearing boundSet matters as much as disconnecting: rebind() connects only when the set differs
// from boundSet, so a later call with the same set connects it afresh.
void DBGrid::Private::detach()
{
    if (boundSet)
        QObject::disconnect(boundSet, nullptr, q, nullptr);
    boundSet = nullptr;
    if (model)
        model->setSource(nullptr);
}

// Runs again on each state change of the data set, so it must be repeatable: signals are connected
// only when the set is a different one, while columns, source and current cell are worked out anew
// from the present state.
void DBGrid::Private::rebind()
{
    DataSet *ds = q->dataSource() ? q->dataSource()->dataSet() : nullptr;
    if (ds != boundSet) {
        if (boundSet)
            QObject::disconnect(boundSet, nullptr, q, nullptr);
        boundSet = ds;
        if (ds) {
            QObject::connect(ds, &DataSet::stateChanged, q, [this] { rebind(); });
            // This is the way from data set to grid. syncingRecNo keeps the grid's own
            // currentChanged() from sending the number back. Without a current cell the column is
            // -1, which becomes 0.
            QObject::connect(ds, &DataSet::currentChanged, q, [this](int recNo) {
                if (syncingRecNo || recNo < 0 || recNo >= model->rowCount())
                    return;
                const int col = std::max(0, q->currentIndex().column());
                syncingRecNo = true;
                q->setCurrentIndex(model->index(recNo, col));
                syncingRecNo = false;
            });
            QObject::connect(ds, &QObject::destroyed, q, [this] { rebind(); });
        }
    }
    // The number refers to the rows shown before; kept, it would make the next post() revert an
    // unrelated row.
    insertedRow = -1;

    Table *t = table();
    TableModel *source = (t && t->active()) ? t->model() : nullptr;
    DBGridColumns *cols = q->columns();

    // Without columns of the host's, the grid shows one column per field.
    const bool active = ds && ds->active();
    // Columns made from the fields go when the data set closes, so that the next opening makes
    // them from the fields it then has. Columns of the host's stay.
    if (cols->d->m_default && !active) {
        beginColumnsChange();
        cols->d->m_items.clear();
        cols->d->m_default = false;
        endColumnsChange();
    }
    if (active && cols->count() == 0) {
        beginColumnsChange();
        // Tells columnChanged() that these changes are not the host's; otherwise naming the first
        // field would already clear m_default. Each column is in the collection before it gets its
        // field, since columnChanged() ignores columns it cannot find there.
        buildingDefaults = true;
        for (const auto &f : ds->fields()) {
            cols->d->m_items.push_back(std::make_unique<Column>(q));
            cols->d->m_items.back()->setFieldName(f->fieldName());
        }
        cols->d->m_default = !ds->fields().empty();
        buildingDefaults = false;
        endColumnsChange();
    }

    // Dropped before connecting again, because rebind() may run many times for the same source and
    // each leftover connection would report a lost connection once more.
    QObject::disconnect(lostConnection);
    if (source)
        lostConnection = QObject::connect(source, &TableModel::connectionLost, q, [this] { connectionLost(); });
    model->setSource(source);
    // Nothing happens between the two calls: they make the model announce a new structure even
    // when the columns stayed the same and only the source changed.
    model->beginStructureChange();
    model->endStructureChange();
    if (source && ds->recNo() >= 0 && ds->recNo() < model->rowCount() && model->columnCount() > 0)
        q->setCurrentIndex(model->index(ds->recNo(), 0));
    rebuildFilterRow();
}

void DBGrid::Private::rebuildFilterRow()
{
    if (filterRow)
        filterRow->rebuild();
}

// Sets only what the view has to be told. ConfirmDelete, CancelOnExit and AlwaysShowSelection are
// read from the options at the moment they matter.
void DBGrid::Private::applyOptions()
{
    const Options o = q->options();
    q->setEditTriggers((o & Editing) ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                     : QAbstractItemView::NoEditTriggers);
    q->horizontalHeader()->setVisible(bool(o & Titles));
    q->verticalHeader()->setVisible(bool(o & Indicator));
    q->horizontalHeader()->setSectionResizeMode((o & ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    q->setTabKeyNavigation(bool(o & Tabs));
    q->setSelectionBehavior((o & RowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    q->setSelectionMode((o & MultiSelect) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (filterRow && filterRow->isShown() != bool(o & FilterRow)) {
        filterRow->setShown(bool(o & FilterRow));
        q->updateGeometries(); // the title row makes room for it, or gives it back
    }
    q->viewport()->update();
}

// Without applyingLayout, the resize signals would store each default width as one set by hand: a
// column with m_width -1 and a default of 120 would stay at 120 even after a font change. The
// width is set after showing, since a section shown again first takes back its old size.
void DBGrid::Private::applyColumnLayout()
{
    applyingLayout = true;
    DBGridColumns *cols = q->columns();
    for (int i = 0; i < cols->count() && i < model->columnCount(); ++i) {
        const Column *c = cols->items(i);
        q->setColumnHidden(i, !c->visible());
        if (c->visible())
            q->setColumnWidth(i, c->width());
    }
    applyingLayout = false;
}

// Calls may nest, and only the outermost pair reaches the model: the depth going 0, 1, 2, 1, 0
// gives one begin and one end. Each call needs its endColumnsChange(), or the model stays in the
// middle of the change.
void DBGrid::Private::beginColumnsChange()
{
    if (columnsChangeDepth++ == 0)
        model->beginStructureChange();
}

void DBGrid::Private::endColumnsChange()
{
    if (--columnsChangeDepth == 0) {
        model->endStructureChange();
        rebuildFilterRow();
    }
}

// Does nothing for a column that is not in the collection. Any aspect changed by the host, even of
// one column, turns the whole collection into the host's, so closing the data set no longer
// removes it.
void DBGrid::Private::columnChanged(Column *column, GridColumnAspect aspect)
{
    DBGridColumns *cols = q->columns();
    int index = -1;
    for (int i = 0; i < cols->count(); ++i)
        if (cols->d->m_items[size_t(i)].get() == column)
            index = i;
    if (index < 0)
        return;
    // A column the host changes belongs to the host from now on.
    if (!buildingDefaults)
        cols->d->m_default = false;
    switch (aspect) {
    case GridColumnAspect::Title:
        model->emitHeaderChanged(index, index);
        q->horizontalHeader()->viewport()->update();
        break;
    case GridColumnAspect::Field:
        model->remap();
        model->emitColumnChanged(index);
        model->emitHeaderChanged(index, index);
        // The default width depends on the field, so a new field can mean a new width.
        if (!applyingLayout) {
            applyingLayout = true;
            q->setColumnWidth(index, column->width());
            applyingLayout = false;
        }
        // Inside a begin/end pair the filter row is left alone; endColumnsChange() rebuilds it
        // once for all the changes.
        if (!buildingDefaults && columnsChangeDepth == 0)
            rebuildFilterRow();
        break;
    case GridColumnAspect::Width:
        if (!applyingLayout && column->visible()) {
            applyingLayout = true;
            q->setColumnWidth(index, column->width());
            applyingLayout = false;
        }
        break;
    case GridColumnAspect::Visibility:
        applyingLayout = true;
        q->setColumnHidden(index, !column->visible());
        if (column->visible())
            q->setColumnWidth(index, column->width());
        applyingLayout = false;
        if (!buildingDefaults && columnsChangeDepth == 0)
            rebuildFilterRow();
        break;
    case GridColumnAspect::Look: model->emitColumnChanged(index); break;
    }
}

// commitEditor is false when the current cell has already moved: currentIndex() is then the new
// cell, not the one that was edited. Returns normally only when nothing is left to write; a
// failure other than a conflict throws and leaves the edits pending.
void DBGrid::Private::post(bool commitEditor)
{
    if (commitEditor) {
        // Hand a cell still being edited to the model first.
        const QModelIndex cur = q->currentIndex();
        if (cur.isValid() && q->state() == QAbstractItemView::EditingState) {
            if (QWidget *editor = q->indexWidget(cur))
                q->commitData(editor);
        }
    }
    TableModel *source = model->source();
    if (!source)
        return;
    if (insertedRow >= 0) {
        // A new row that nobody typed into is dropped, not written.
        const int row = insertedRow;
        // Cleared first, because reverting removes the row and can move the current cell, and
        // currentChanged() would then try to drop the same row again.
        insertedRow = -1;
        source->revertRow(row);
    }
    if (!source->isDirty())
        return;
    // Each failed pass either throws, when conflict().row is negative, or settles one conflict and
    // tries again. Two conflicting rows therefore mean two questions.
    while (!source->submitAll()) {
        if (source->conflict().row < 0) {
            const QString message = source->lastError().text();
            throw Error(message.isEmpty() ? QStringLiteral("The record cannot be written") : message);
        }
        resolveConflict(source); // and write what is left
    }
    model->emitRowHeadersChanged();
}

namespace {

/** A value as the conflict's question shows it: on one line, not too long. */
QString shownValue(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("(empty)");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(%1 bytes of data)").arg(value.toByteArray().size());
    QString text = value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(Qt::ISODate) : value.toString();
    text.replace(u'\n', u' ');
    // Text of up to 80 characters stays whole; longer text keeps 79 and gets an ellipsis, 80 in
    // all.
    if (text.size() > 80)
        text = text.left(79) + QChar(0x2026);
    return text;
}

// Two nulls are equal whatever their types, and a null differs from an empty text or a 0, so a
// field emptied by someone else is listed.
bool sameShown(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}

} // namespace

// Compares three states of the row. If a price was seen as 5, is stored as 6 and was typed as 7,
// the question shows 6 as theirs and 7 as mine, and the clipboard would get the field's name, a
// tab and 7, unshortened. Either answer settles the conflict without writing; the loop in post()
// then submits again.
void DBGrid::Private::resolveConflict(TableModel *source)
{
    const TableModel::WriteConflict conflict = source->conflict();
    const QStringList names = source->fieldNames();
    QStringList theirs, mine, aside;
    for (int c = 0; c < int(names.size()) && c < int(conflict.stored.size()); ++c) {
        const QString name = names.at(c).isEmpty() ? QStringLiteral("\"\"") : names.at(c);
        if (!sameShown(conflict.stored[size_t(c)], conflict.seen[size_t(c)]))
            theirs.append(QStringLiteral("    %1: %2").arg(name, shownValue(conflict.stored[size_t(c)])));
        if (conflict.changed[size_t(c)]) {
            mine.append(QStringLiteral("    %1: %2").arg(name, shownValue(conflict.mine[size_t(c)])));
            aside.append(names.at(c) + u'\t' + conflict.mine[size_t(c)].toString());
        }
    }
    // Both lists go into a single arg() call, so a "%2" within a value is left alone; chained
    // calls would replace it.
    const QString question = QStringLiteral(
                                 "Someone else changed this record while you edited it.\n\nIn the table now:\n%1\n\n"
                                 "Your changes:\n%2\n\nOverwrite: write your changes over theirs.\nKeep Mine Aside: "
                                 "show the record as it is now; your changes go to the clipboard.")
                                 .arg(theirs.join(u'\n'), mine.join(u'\n'));
    if (gridChoose(question, QStringLiteral("Overwrite"), QStringLiteral("Keep Mine Aside"), q)) {
        source->acceptConflict();
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(aside.join(u'\n'));
    source->dropConflict();
    model->emitRowHeadersChanged();
}

// Only tells the user; the connection is made again by the next key, in keyPress().
void DBGrid::Private::connectionLost()
{
    TableModel *source = model->source();
    if (!source || !source->isConnectionLost())
        return; // a write has connected again already
    ui::showError(source->lostConnectionText());
}

void DBGrid::Private::reconnectIfLost()
{
    TableModel *source = model->source();
    if (source && source->isConnectionLost() && !source->reconnect())
        throw Error(source->lastError().text());
}

void DBGrid::Private::refresh()
{
    // A cell being edited goes to the model first: its edits are kept.
    const QModelIndex cur = q->currentIndex();
    if (cur.isValid() && q->state() == QAbstractItemView::EditingState) {
        if (QWidget *editor = q->indexWidget(cur)) {
            q->commitData(editor);
            // commitData() leaves the editor open, so it is closed separately, before the rows
            // under it are read again.
            q->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    TableModel *source = model->source();
    if (!source)
        return;
    if (!source->refresh())
        throw Error(source->lastError().text());
    if (cur.isValid() && model->rowCount() > 0) {
        // Only the old row and column numbers are used, as the index itself may be stale after
        // reading. With the cell in row 9 and 5 rows left, the grid goes to row 4.
        const int row = std::min(cur.row(), model->rowCount() - 1);
        q->setCurrentIndex(model->index(row, cur.column()));
    }
    q->viewport()->update();
    model->emitRowHeadersChanged();
}

void DBGrid::Private::guardedPost()
{
    ui::guard([this] { post(true); });
}

// Settles the row being left before telling the data set about the new one. Moving within a row,
// or away from an unedited one, writes nothing.
void DBGrid::Private::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (inserting)
        return; // the view follows the rows moving down; no row was left
    if (previous.isValid() && (!current.isValid() || current.row() != previous.row())) {
        // Leaving a row writes it; an untouched new row is dropped.
        if (insertedRow == previous.row()) {
            insertedRow = -1;
            if (TableModel *source = model->source()) {
                const int keepCol = current.isValid() ? current.column() : 0;
                // Removing the new row moves the rows below it up by one: going from new row 3 to
                // row 5 ends at row 4, while going to row 2 stays at 2.
                const int row = current.isValid() && current.row() > previous.row() ? current.row() - 1 : current.row();
                source->revertRow(previous.row());
                // Deferred, because the view is still in the middle of changing its current cell.
                if (row >= 0 && row < model->rowCount())
                    QTimer::singleShot(0, q, [this, row, keepCol] { q->setCurrentIndex(model->index(row, keepCol)); });
                return;
            }
        }
        if (model->source() && (model->rowModified(previous.row()) || model->rowInserted(previous.row()))) {
            // Kept as numbers, because post() may read the table again and make the indexes stale.
            const int row = current.isValid() ? current.row() : -1;
            const int col = current.isValid() ? current.column() : 0;
            ui::guard([this] { post(false); });
            if (model->source() && model->source()->isDirty()) {
                // Not written (the error box told why): back to the row, whose edits stay.
                const int back = previous.row(), backCol = previous.column();
                QTimer::singleShot(0, q, [this, back, backCol] {
                    if (back < model->rowCount())
                        q->setCurrentIndex(model->index(back, backCol));
                });
            } else if (row >= 0 && row < model->rowCount() && q->currentIndex().row() != row) {
                // Writing may have read the table again; stay on the row the user went to.
                q->setCurrentIndex(model->index(row, col));
            }
        }
    }
    // This is the way from grid to data set; the flag stops the data set's answering signal from
    // moving the cell again.
    if (!syncingRecNo && boundSet && current.isValid() && current.row() != boundSet->recNo()) {
        syncingRecNo = true;
        boundSet->setRecNo(current.row());
        syncingRecNo = false;
    }
    model->emitRowHeadersChanged();
}

// True means the key is used up, false that the grid has no use for it here.
bool DBGrid::Private::keyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        ui::guard([this] { refresh(); });
        return true;
    }
    // Any other key is the next action after a lost connection: connect again first.
    if (model->source() && model->source()->isConnectionLost()) {
        // Set only if reconnecting did not throw. Otherwise the key is used up, so that it does
        // not act on a table without a connection.
        bool connected = false;
        ui::guard([&] {
            reconnectIfLost();
            connected = true;
        });
        if (!connected)
            return true;
    }
    TableModel *source = model->source();
    const bool editing = (q->options() & Editing) && source && !source->isReadOnly();
    const QModelIndex cur = q->currentIndex();
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        if (!editing || !cur.isValid())
            return true;
        ui::guard([&] {
            if ((q->options() & ConfirmDelete) && !gridConfirm(QStringLiteral("Delete record?"), q))
                return;
            const int row = cur.row();
            // A row that was only inserted is not in the table yet, so reverting it is enough. For
            // a stored row, pending edits are given up, not written, before it is deleted.
            if (insertedRow == row || model->rowInserted(row)) {
                insertedRow = -1;
                source->revertRow(row);
            } else {
                if (source->isDirty())
                    source->revertAll();
                if (!source->removeRow(row)) {
                    const QString message = source->lastError().text().trimmed();
                    throw Error(message.isEmpty() ? QStringLiteral("The record cannot be deleted.") : message);
                }
            }
            // The cell keeps its row number and so lands on the following record. Deleting row 9
            // of 10 leaves 9 rows and goes to row 8; in an emptied table next is -1 and nothing is
            // selected.
            const int next = std::min(row, model->rowCount() - 1);
            if (next >= 0)
                q->setCurrentIndex(model->index(next, std::max(0, cur.column())));
        });
        return true;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        if (!editing)
            return true;
        ui::guard([&] {
            // Pending edits are written first; if that throws, no row is inserted.
            post(true);
            const int row = cur.isValid() ? cur.row() : 0;
            // Inserting at row 4 pushes the current record to row 5, which would look to
            // currentChanged() like leaving row 4.
            inserting = true;
            const bool inserted = source->insertRow(row);
            inserting = false;
            if (!inserted)
                throw Error(source->lastError().text());
            // Set only after a successful insertion. The move below then leaves row 5, not the new
            // row 4, so currentChanged() does not drop the new row.
            insertedRow = row;
            q->setCurrentIndex(model->index(row, std::max(0, cur.column())));
        });
        return true;
    }
    if (event->key() == Qt::Key_Escape && q->state() != QAbstractItemView::EditingState && cur.isValid() && source) {
        // Escape outside an editor gives up the row's edits.
        if (insertedRow == cur.row() || model->rowInserted(cur.row())) {
            insertedRow = -1;
            source->revertRow(cur.row());
        } else if (model->rowModified(cur.row())) {
            source->revertRow(cur.row());
        } else {
            // With nothing to give up, Escape is passed on.
            return false;
        }
        model->emitRowHeadersChanged();
        return true;
    }
    return false;
}

// Drops only an untouched new row; edits typed into other rows stay pending.
void DBGrid::Private::focusLeft()
{
    if (!(q->options() & CancelOnExit))
        return;
    TableModel *source = model->source();
    if (source && insertedRow >= 0) {
        const int row = insertedRow;
        insertedRow = -1;
        source->revertRow(row);
    }
}

} // namespace Tabulon
