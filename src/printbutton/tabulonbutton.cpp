/*
 * Binds a flat speed button to a data grid, or to a plain table view, and on a click hands the
 * grid's columns and data source to a print job. The two setters displace each other's target. A
 * click follows the chain from grid to data source to data set, stops with a message at the first
 * missing link, and then calls the job starter shared by all buttons, or startPrintJob when that
 * starter is empty.
 */
#include "tabulonbutton.h"

#include "application.h"
#include "dbgrid.h"
#include "printjob.h"

#include <QPointer>
#include <QTableView>

namespace {
TTabulonButton::JobStarter &jobStarter()
{
    static TTabulonButton::JobStarter starter;
    return starter;
}
} // namespace

class TTabulonButton::Private
{
public:
    // Each cleared by itself when its widget goes, so a click never reaches a
    // destroyed grid or view. At most one of them is set.
    QPointer<DBGrid> grid;
    QPointer<QTableView> view;
    QString error;
};

TTabulonButton::TTabulonButton(QWidget *owner)
    : TSpeedButton(owner),
      d(std::make_unique<Private>())
{
    setFlat(true);
    resize(120, height());
}

TTabulonButton::~TTabulonButton() = default;

DBGrid *TTabulonButton::Dbgrid() const
{
    return d->grid;
}

void TTabulonButton::setDbgrid(DBGrid *grid)
{
    d->view = nullptr;
    d->grid = grid;
}

QTableView *TTabulonButton::tableView() const
{
    if (d->grid)
        return d->grid;
    return d->view;
}

void TTabulonButton::setTableView(QTableView *view)
{
    // A grid passed as a plain view is still stored as the grid, because Click looks at the grid
    // alone; with another kind of view the click ends at its first message.
    if (auto *grid = qobject_cast<DBGrid *>(view))
        return setDbgrid(grid);
    d->grid = nullptr;
    d->view = view;
}

QString TTabulonButton::errorString() const
{
    return d->error;
}

bool TTabulonButton::exportPdf(const QString &fileName, const QString &title)
{
    Q_UNUSED(fileName);
    Q_UNUSED(title);
    d->error = QStringLiteral("Not built yet.");
    return false;
}

void TTabulonButton::setJobStarter(JobStarter starter)
{
    jobStarter() = std::move(starter);
}

void TTabulonButton::Click()
{
    // The host's handler runs first, whatever the checks find.
    TSpeedButton::Click();

    // Read after the host's handler, so a grid that the handler sets, replaces or destroys is
    // already taken into account here.
    DBGrid *grid = d->grid;
    if (!grid) {
        ui::showMessage(QStringLiteral("You must set The property DBGrid to a valid Dbgrid first...!!"));
        return;
    }
    DataSource *source = grid->dataSource();
    if (!source) {
        ui::showMessage(QStringLiteral("You must set a Db Grid with a Data source...first!!"));
        return;
    }
    DataSet *dataSet = source->dataSet();
    if (!dataSet) {
        ui::showMessage(QStringLiteral("The data source of the grid has no data set!"));
        return;
    }
    if (!dataSet->active()) {
        ui::showMessage(QStringLiteral("The table of the data set must be active!"));
        return;
    }
    DBGridColumns *columns = grid->columns();
    if (const JobStarter &starter = jobStarter())
        starter(columns, source);
    else
        startPrintJob(columns, source);
}
