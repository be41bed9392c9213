#pragma once

class DBGridColumns;
class DataSource;

/**
 * Runs one print job on a grid's column collection and data source; returns when
 * the job's options dialog has closed.
 */
void startPrintJob(DBGridColumns *gridcolumns, DataSource *gridsource);
