#pragma once

#include "pagesetupfile.h"
#include <tabulon/tablename.h>

#include <QString>
#include <QStringList>

using namespace Tabulon;

class QIODevice;

/** What the command-line program was asked for. */
struct ReportRequest
{
    enum class Output { Pdf, Printer, Layout };

    TableName table;            // a SQLite file's table (its path absolute) or a server's table
    QStringList columns;        // grid titles in print order; "No." for the row number
    QStringList sums;           // titles whose column gets a sum
    QStringList averages;       // titles whose column gets an average
    QString title;              // the report title, as typed
    PageSetupSettings settings; // the page settings, as the settings file holds them
    Output output = Output::Layout;
    int timeout = 0;           // seconds a server may take to answer a statement (and to connect); 0: no limit
    bool allColumns = false;   // every column the options dialog offers, in grid order, in place of columns
    QStringList sorts;         // "TITLE" or "TITLE:desc" (":asc" too), first sorts first
    QStringList filters;       // "TITLE OP VALUE", all of them met
    QStringList groups;        // titles of the group columns, outermost first: the rows sort by them first
    bool groupNewPage = false; // each outermost group on a new page
    bool fitWidths = false;    // columns widened to their values within the printable width
};

/**
 * Makes the report of a table without a person at the screen and without a
 * widget: the columns are those the program's grid shows for the table (one
 * a field, titled by its name), chosen and totalled by the rules of the
 * options dialog, composed by the same composer on the same six bands. A PDF
 * or the layout (JSON) is written to out; for the printer out is not used.
 * Needs a QGuiApplication. Returns false with the reason in error; nothing is
 * written to out then. With a timeout, a server's statement that waits longer
 * for an answer is given up and the reason names it. Notices that do not stop the report (columns left out
 * because they do not fit the page) go to warnings. wrongUsage tells a failure
 * of the request itself: a sort or filter naming no column, an operator or a
 * value that does not fit its column.
 */
bool runReportJob(const ReportRequest &request, QIODevice *out, QString *error, QStringList *warnings = nullptr,
                  bool *wrongUsage = nullptr);

/**
 * The columns a report of the table can print, one a line, tab-separated
 * under a heading line: title, field, type, and whether it can carry a total
 * (yes or no); the row number first. False with the reason in error.
 */
bool listReportColumns(const TableName &table, QString *text, QString *error);
