#include "tabulonbutton.h"

#include "application.h"
#include "dbgrid.h"
#include "printjob.h"

namespace {
TTabulonButton::JobStarter &jobStarter()
{
    static TTabulonButton::JobStarter starter;
    return starter;
}
} // namespace

TTabulonButton::TTabulonButton(QWidget *owner)
    : TSpeedButton(owner)
{
    setFlat(true);
    resize(120, height());
}

void TTabulonButton::setJobStarter(JobStarter starter)
{
    jobStarter() = std::move(starter);
}

void TTabulonButton::Click()
{
    // The host's handler runs first, whatever the checks find.
    TSpeedButton::Click();

    if (!m_dbgrid) {
        ui::showMessage(QStringLiteral("You must set The property DBGrid to a valid Dbgrid first...!!"));
        return;
    }
    DataSource *source = m_dbgrid->dataSource();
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
    DBGridColumns *columns = m_dbgrid->columns();
    if (const JobStarter &starter = jobStarter())
        starter(columns, source);
    else
        startPrintJob(columns, source);
}
