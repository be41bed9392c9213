#pragma once

#include <functional>

namespace Tabulon {

class DBGridColumns;
class DataSource;

/** Starts one print job and returns when it has ended. */
using PrintJobStarter = std::function<void(DBGridColumns *gridcolumns, DataSource *gridsource)>;

/**
 * Replaces the print job start of every print button (tests); an empty
 * function restores the program's own, startPrintJob.
 */
void setPrintJobStarter(PrintJobStarter starter);

} // namespace Tabulon
