#include "printjob.h"

void startPrintJob(DBGridColumns *gridcolumns, DataSource *gridsource)
{
    // The print job arrives with the options dialog and the composer.
    (void)gridcolumns;
    (void)gridsource;
}
