#pragma once

#include "dbgrid.h"
#include "speedbutton.h"

#include <QPointer>

#include <functional>

/**
 * The print-grid button: a flat speed button bound to a data grid. A click runs
 * the host's click handler, checks that the grid can be printed and starts a
 * print job on the grid's columns and data source.
 */
class TTabulonButton : public TSpeedButton
{
    Q_OBJECT
public:
    explicit TTabulonButton(QWidget *owner = nullptr);

    /** The grid to print; none on a new button. Setting it has no other effect. */
    DBGrid *Dbgrid() const { return m_dbgrid; }
    void setDbgrid(DBGrid *grid) { m_dbgrid = grid; }

    void Click() override;

    /** Starts one print job and returns when it has ended. */
    using JobStarter = std::function<void(DBGridColumns *gridcolumns, DataSource *gridsource)>;
    /**
     * Replaces the print job start (tests); an empty function restores the
     * program's own, startPrintJob.
     */
    static void setJobStarter(JobStarter starter);

private:
    // Cleared by itself when the grid goes, so a click never reaches a destroyed grid.
    QPointer<DBGrid> m_dbgrid;
};
