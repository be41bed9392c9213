#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

/** What the command-line program was asked for. */
struct ReportRequest
{
    enum class Output { Pdf, Printer, Layout };

    QString table;           // absolute path of the table file
    QStringList columns;     // grid titles in print order; "No." for the row number
    QStringList sums;        // titles whose column gets a sum
    QStringList averages;    // titles whose column gets an average
    QString title;           // the report title, as typed
    Output output = Output::Layout;
};

/**
 * Makes the report through a print job on a grid over the table, run without
 * a person at the screen: the options dialog is filled in as a user would
 * (rows ticked in order, sum and average boxes, title), then Preview (for a
 * PDF file or the layout) or Print is pressed and the dialog is closed with
 * Exit. The page settings are those of the page setup dialog, that is of
 * ./prsetup.ini at the time of the call. A PDF or the layout (JSON) is written
 * to out; for the printer out is not used. Returns false with the reason in
 * error; nothing is written to out then. Notices that do not stop the report
 * (columns left out because they do not fit the page) go to warnings.
 */
bool runReportJob(const ReportRequest &request, QIODevice *out, QString *error, QStringList *warnings = nullptr);
