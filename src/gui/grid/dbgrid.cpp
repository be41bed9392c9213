/*
 * Keeps a grid's columns and connects the grid to its data source. A column stores what was set
 * explicitly and derives the rest from its field each time it is asked; its setters ignore an
 * equal value, store a new one, tell the grid which aspect changed, and then emit changed. The
 * collection owns the columns and brackets additions and removals with a begin and end call on the
 * grid. The grid leaves most of its work to its private part, which is bound again whenever the
 * source or its data set changes. Questions to the user pass through one replaceable function
 * shared by all grids.
 */
#include <tabulon/dbgrid.h>

#include "application.h"
#include "columnsource.h"
#include "dbgrid_p.h"
#include "gridfilterrow.h"
#include "gridmodel.h"
#include "tablemodel.h"
#include <tabulon/tabulonerror.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>

#include <algorithm>

namespace Tabulon {

// ---------------------------------------------------------------------------
// Column

Column::Column(DBGrid *grid)
    : QObject(nullptr),
      d(new Private(grid))
{
}

Column::~Column() = default;

QString Column::title() const
{
    // A flag marks an explicit title, so a title deliberately set to empty text stays empty
    // instead of falling back to the field's label.
    if (d->m_titleSet)
        return d->m_title;
    if (const Field *f = field())
        return f->displayLabel();
    return d->m_fieldName;
}

void Column::setTitle(const QString &caption)
{
    // Setting the very text that is shown by fallback still counts as a change while no title is
    // set: it pins the title, which then no longer follows the field's label.
    if (d->m_titleSet && d->m_title == caption)
        return;
    d->m_title = caption;
    d->m_titleSet = true;
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Title);
    emit changed();
}

void Column::setFieldName(const QString &name)
{
    // The empty name is a field's name, unlike no name at all.
    if (d->m_fieldName == name && d->m_fieldName.isNull() == name.isNull())
        return;
    d->m_fieldName = name;
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Field);
    emit changed();
}

// Looks the field up anew on each call, so the result follows the data set as it opens and closes.
// Null is a normal answer, for a column without a grid or for a closed data set, and callers must
// handle it.
Field *Column::field() const
{
    if (!d->m_grid || !d->m_grid->dataSource())
        return nullptr;
    DataSet *ds = d->m_grid->dataSource()->dataSet();
    if (!ds || !ds->active())
        return nullptr;
    return ds->findField(d->m_fieldName);
}

int Column::width() const
{
    // A negative stored width means none was set; zero is a real width.
    if (d->m_width >= 0)
        return d->m_width;
    if (!d->m_grid)
        return 64;
    const Field *f = field();
    int width = d->m_grid->defaultColumnWidth(f);
    // With a default of 64 and a title 90 pixels wide, the column gets max(64, 90 + 10) = 100.
    if (!f) // closed or unknown: wide enough for the title at least
        width = std::max(width, QFontMetrics(d->m_grid->titleFont()).horizontalAdvance(title()) + 10);
    return width;
}

void Column::setWidth(int pixels)
{
    // Clamping comes before the comparison, so -5 on a column of width 0 changes nothing. It also
    // means that a negative argument cannot bring back the derived width.
    pixels = std::max(0, pixels);
    if (d->m_width == pixels)
        return;
    d->m_width = pixels;
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Width);
    emit changed();
}

Alignment Column::alignment() const
{
    // A negative number stands for no explicit alignment, which is why the member is an int and
    // not the enum.
    if (d->m_alignment >= 0)
        return Alignment(d->m_alignment);
    if (const Field *f = field())
        return defaultAlignment(f->dataType());
    return Alignment::Left;
}

Alignment Column::defaultAlignment(FieldType type)
{
    // Only right alignment is carried over; any other default becomes left.
    return defaultColumnAlignment(type) == TextAlignment::Right ? Alignment::Right : Alignment::Left;
}

void Column::setAlignment(Alignment alignment)
{
    if (d->m_alignment == int(alignment))
        return;
    d->m_alignment = int(alignment);
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Look);
    emit changed();
}

void Column::setVisible(bool visible)
{
    if (d->m_visible == visible)
        return;
    d->m_visible = visible;
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Visibility);
    emit changed();
}

void Column::setColor(const QColor &color)
{
    if (d->m_color == color)
        return;
    d->m_color = color;
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Look);
    emit changed();
}

void Column::setTitleColor(const QColor &color)
{
    if (d->m_titleColor == color)
        return;
    d->m_titleColor = color;
    // Reported as a title change, unlike the cell colour, which goes out as a change of look.
    if (d->m_grid)
        d->m_grid->d->columnChanged(this, GridColumnAspect::Title);
    emit changed();
}

QString Column::fieldName() const
{
    return d->m_fieldName;
}

bool Column::visible() const
{
    return d->m_visible;
}

QColor Column::color() const
{
    return d->m_color;
}

QColor Column::titleColor() const
{
    return d->m_titleColor;
}

DBGrid *Column::grid() const
{
    return d->m_grid;
}

// ---------------------------------------------------------------------------
// DBGridColumns

DBGridColumns::DBGridColumns(DBGrid *grid)
    : QObject(nullptr),
      d(new Private{grid, {}})
{
}

DBGridColumns::~DBGridColumns() = default;

Column *DBGridColumns::items(int index) const
{
    // Throws instead of returning null, so on an empty collection every index throws. operator[]
    // goes through here and behaves the same.
    if (index < 0 || index >= count())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return d->m_items[size_t(index)].get();
}

// The collection keeps ownership of the returned column. With three field-made columns present,
// the host's first call leaves one column and its second leaves two. Pointers to the replaced
// columns are invalid afterwards. While the grid itself is building the defaults, buildingDefaults
// keeps this replacement from running.
Column *DBGridColumns::add()
{
    // The first column the host adds replaces the columns made from the fields.
    if (d->m_default && d->m_grid && !d->m_grid->d->buildingDefaults) {
        d->m_default = false;
        d->m_items.clear();
    }
    if (d->m_grid)
        d->m_grid->d->beginColumnsChange();
    d->m_items.push_back(std::make_unique<Column>(d->m_grid));
    // The pointer stays valid as the list grows, because the list moves the owning pointers and
    // not the columns.
    Column *column = d->m_items.back().get();
    if (d->m_grid)
        d->m_grid->d->endColumnsChange();
    emit changed();
    return column;
}

void DBGridColumns::clear()
{
    // An empty collection returns before anything is touched: no signal, and m_default stays as it
    // is.
    if (d->m_items.empty())
        return;
    if (d->m_grid)
        d->m_grid->d->beginColumnsChange();
    d->m_items.clear();
    // From here on the collection counts as the host's own, so the next add() has no defaults to
    // replace.
    d->m_default = false;
    if (d->m_grid)
        d->m_grid->d->endColumnsChange();
    emit changed();
}

int DBGridColumns::count() const
{
    return int(d->m_items.size());
}

Column *DBGridColumns::operator[](int index) const
{
    return items(index);
}

DBGrid *DBGridColumns::grid() const
{
    return d->m_grid;
}

// ---------------------------------------------------------------------------
// DBGrid

namespace {
GridConfirmFunction &confirmFunction()
{
    static GridConfirmFunction f;
    return f;
}

} // namespace

bool gridConfirm(const QString &question, QWidget *parent)
{
    // An installed function answers in place of the message box, and parent is then unused.
    if (const auto &f = confirmFunction())
        return f(question);
    return QMessageBox::question(parent, Application::title(), question, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
           == QMessageBox::Ok;
}

bool gridChoose(const QString &question, const QString &yes, const QString &no, QWidget *parent)
{
    // The installed function receives the question alone, not the button texts; true means the yes
    // answer.
    if (const auto &f = confirmFunction())
        return f(question);
    QMessageBox box(QMessageBox::Warning, Application::title(), question, QMessageBox::NoButton, parent);
    QPushButton *accept = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *reject = box.addButton(no, QMessageBox::RejectRole);
    // Escape and Enter take the answer that writes over nothing.
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    box.exec();
    // The clicked button decides, not the result of exec(), so leaving by Escape yields false.
    return box.clickedButton() == accept;
}

void setGridConfirmFunction(GridConfirmFunction confirm)
{
    confirmFunction() = std::move(confirm);
}

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent),
      d(std::make_unique<Private>(this))
{
    d->columns = std::make_unique<DBGridColumns>(this);
    d->init();
}

DBGrid::~DBGrid()
{
    // The filter row follows the headers; it goes before them.
    delete std::exchange(d->filterRow, nullptr);
    // Detach from the data before the views' parts go; pending edits stay in
    // the table's cache, which the table writes when it closes.
    d->detach();
    // The connected lambdas use the private part, which is destroyed before the QObject base would
    // drop the connections by itself.
    if (d->dataSource)
        disconnect(d->dataSource, nullptr, this, nullptr);
}

void DBGrid::setDataSource(DataSource *source)
{
    if (d->dataSource == source)
        return;
    // Without this the former source would go on rebinding the grid.
    if (d->dataSource)
        disconnect(d->dataSource, nullptr, this, nullptr);
    d->dataSource = source;
    if (source) {
        connect(source, &DataSource::dataSetChanged, this, [this] { d->rebind(); });
        connect(source, &QObject::destroyed, this, [this] { d->rebind(); });
    }
    // Runs for a null source as well, so that taking the source away also reaches the private
    // part.
    d->rebind();
}

void DBGrid::setOptions(Options options)
{
    d->options = options;
    d->applyOptions();
}

int DBGrid::defaultColumnWidth(const Field *field) const
{
    return defaultColumnWidth(font(), d->titleFont, field);
}

int DBGrid::defaultColumnWidth(const QFont &font, const QFont &titleFont, const Field *field)
{
    // The namespace qualifier is essential: the unqualified name would find this static member and
    // recurse without end.
    return Tabulon::defaultColumnWidth(font, titleFont, field);
}

QColor DBGrid::color() const
{
    return d->color;
}
void DBGrid::setColor(const QColor &color)
{
    d->color = color;
    // The area below the last row shows the grid's colour as well.
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Window, color);
    viewport()->setPalette(pal);
    viewport()->update();
}
QColor DBGrid::fixedColor() const
{
    return d->fixedColor;
}
void DBGrid::setFixedColor(const QColor &color)
{
    d->fixedColor = color;
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}
QFont DBGrid::titleFont() const
{
    return d->titleFont;
}
void DBGrid::setTitleFont(const QFont &font)
{
    d->titleFont = font;
    horizontalHeader()->setFont(font);
    horizontalHeader()->updateGeometry();
    horizontalHeader()->viewport()->update();
    updateGeometries();
    d->applyColumnLayout(); // default widths follow the fonts
}
QColor DBGrid::titleFontColor() const
{
    return d->titleFontColor;
}
void DBGrid::setTitleFontColor(const QColor &color)
{
    d->titleFontColor = color;
    horizontalHeader()->viewport()->update();
}

void DBGrid::postEdits()
{
    d->post(/*commitEditor=*/true);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    d->currentChanged(current, previous);
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // A key the private part has handled stops here and never reaches the table view's own
    // navigation.
    if (d->keyPress(event))
        return;
    QTableView::keyPressEvent(event);
}

void DBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // An editor taking the focus is still part of the grid.
    QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return;
    // Also reached when no widget of the application has the focus, since focusWidget() is then
    // null.
    d->focusLeft();
}

void DBGrid::hideEvent(QHideEvent *event)
{
    // Closing the window must not lose what was typed.
    d->guardedPost();
    QTableView::hideEvent(event);
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row height and default widths follow the grid's font.
        verticalHeader()->setDefaultSectionSize(d->rowHeight());
        // Derived widths are computed from the fonts when asked for, so the layout has to be
        // applied again; explicit widths keep their value.
        d->applyColumnLayout();
    }
}

DataSource *DBGrid::dataSource() const
{
    return d->dataSource;
}

DBGridColumns *DBGrid::columns() const
{
    return d->columns.get();
}

DBGrid::Options DBGrid::options() const
{
    return d->options;
}

} // namespace Tabulon
