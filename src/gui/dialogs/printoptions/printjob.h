#pragma once

namespace Tabulon {
class DBGridColumns;
class DataSource;
} // namespace Tabulon

using namespace Tabulon;

/**
 * Runs one print job on a grid's column collection and data source: creates the
 * job's report form and page setup dialog through the application, copies the
 * page settings into the report and a new options dialog, and shows that dialog
 * modally. Returns when the dialog has closed; throws Error when a page
 * setting is no whole number. The options dialog never outlives the call.
 */
void startPrintJob(DBGridColumns *gridcolumns, DataSource *gridsource);
