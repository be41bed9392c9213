#pragma once

#include <tabulon/dbgrid.h>
#include <tabulon/printbutton.h>

using namespace Tabulon;

/**
 * The grid window's print button, under the class and property names the
 * program's own forms use: the grid it prints is its Dbgrid.
 */
class TTabulonButton : public Tabulon::PrintButton
{
    Q_OBJECT
public:
    using Tabulon::PrintButton::PrintButton;

    /** The data grid to print; none on a new button. */
    Tabulon::DBGrid *Dbgrid() const { return grid(); }
    /** Binds the button to a data grid (null: to nothing). */
    void setDbgrid(Tabulon::DBGrid *dbgrid) { setGrid(dbgrid); }
};
