#include "printjob.h"

#include "application.h"
#include "printoptions.h"
#include "printunit.h"
#include "setup.h"
#include <tabulon/tabulonerror.h>

#include <memory>

using namespace Tabulon;

void startPrintJob(DBGridColumns *gridcolumns, DataSource *gridsource)
{
    // The application object's forms, or a host application's.
    FormRegistry &forms = ui::formRegistry();

    // The report form stays with the application: a print started from this
    // job may still be producing pages after the job has ended.
    Tprintform *printform = forms.createForm<Tprintform>();
    Tsetup *setup = forms.createForm<Tsetup>();

    // The options dialog belongs to this job alone and goes with it, whatever
    // way the job ends.
    std::unique_ptr<Tprintoptions> options(forms.createOwned<Tprintoptions>());
    options->gridcolumns = gridcolumns;
    options->copyPageSettings(setup->settings(), printform->QuickRep1);
    options->gridsource = gridsource;
    options->showModal();
}
