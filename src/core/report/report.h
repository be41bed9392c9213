#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/band.h>
#include <tabulon/dataset.h>
#include <tabulon/pagesettings.h>
#include <tabulon/reportprinter.h>

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace Tabulon {

struct PrintJob;

/**
 * A banded report: page settings, bands with their elements, the data set that
 * drives the detail band, and the print and preview operations, which produce
 * the pages on a worker thread of their own into a new ReportPrinter.
 *
 * print() is built in the printing library (tabulon_report_printer, the part of
 * the engine that knows the system's printers); the rest needs Qt Gui only.
 *
 * A report, its bands and elements are set up and started on the
 * user-interface thread. A production copies the bands, elements, page and the
 * data set's description when it starts and reads the records through a
 * connection of its own, so later changes affect the next production only.
 * Measures are report pixels (96 per inch) unless a name says otherwise.
 *
 * A minimal report written to a PDF file:
 * \code
 * Report report;
 * report.setDataSet(&table);                       // an open Table
 * Band *detail = report.addBand(BandType::Detail);
 * ReportElement *name = detail->addElement(ElementKind::DBText);
 * name->setDataSet(&table);
 * name->setDataField(QStringLiteral("Name"));
 * ReportPrinter *printer = report.prepare();       // production starts
 * if (!printer->exportPdf(QStringLiteral("names.pdf")))
 *     qWarning() << printer->errorString();
 * \endcode
 */
class TABULON_EXPORT Report : public QObject
{
    Q_OBJECT
public:
    /**
     * A report owned by owner (may be null), whose components' names elements
     * must not repeat. A new report has no bands, an A4 portrait page with 10 mm
     * margins, no data set and no title.
     */
    explicit Report(QObject *owner = nullptr);
    /** Stops a running production and waits for it. */
    ~Report() override;

    /** The page: paper, orientation, margins. Changes apply to the next production. */
    ReportPage &page();
    /** The page, read only. */
    const ReportPage &page() const;

    /** Band width W in report pixels: the paper's width less the left and right margins (718 for A4 portrait, 10 mm). */
    int bandWidth() const;

    /** Adds a band of the type; the report owns it. */
    Band *addBand(BandType type, const QString &name = QString());
    /** Removes the band from the report and destroys it with its elements (nothing for a band of another report). */
    void removeBand(Band *band);
    /** The bands in the order they were added. */
    const std::vector<Band *> &bands() const;
    /** The first band of the type, or nullptr. */
    Band *band(BandType type) const;

    /** The report title: the printed title and the PDF's and print job's name. Empty by default. */
    QString reportTitle() const;
    /** Sets the report title; applies to the next production. */
    void setReportTitle(const QString &title);

    /** The data set whose records drive the detail band; without one the detail band prints once. */
    DataSet *dataSet() const;
    /** Sets the data set (not owned; forgotten when it is destroyed). */
    void setDataSet(DataSet *dataSet);

    /** The report's font, given to bands that have none of their own. */
    QFont font() const;
    /** Sets the report's font, given by bands without a font of their own to their new text elements. */
    void setFont(const QFont &font);

    /** Print the page header on page 1 too. */
    bool firstPageHeader() const;
    /** Sets whether page 1 gets the page header. */
    void setFirstPageHeader(bool on);
    /** Print the page footer on the last page too. */
    bool lastPageFooter() const;
    /** Sets whether the last page gets the page footer. */
    void setLastPageFooter(bool on);
    /** Keep produced pages compressed. */
    bool compression() const;
    /** Sets whether produced pages are kept compressed. */
    void setCompression(bool on);
    /** Produce the report (title, headers, summary) when the data set has no records. */
    bool printIfEmpty() const;
    /** Sets whether a data set without records still gives a report. */
    void setPrintIfEmpty(bool on);

    /**
     * The expression environment's named values (PAGENUMBER, COLUMNNUMBER,
     * REPORTTITLE ...), found without regard to case; a null QVariant for a
     * name never set.
     */
    QVariant environmentValue(const QString &name) const;
    /** Sets a named value (replacing one of the same name in any case). */
    void setEnvironmentValue(const QString &name, const QVariant &value);
    /** The names set so far. */
    QStringList environmentNames() const;

    /**
     * Number of the page being produced, 1 for the first; 0 before a production
     * begins its first page; after a production, the number of its last page.
     * Safe to read from any thread.
     */
    int pageNumber() const;

    /**
     * Produces the pages on a worker thread and prints them on the system's
     * default printer (else the first installed) once complete; returns at
     * once. With no printer installed it produces nothing. Throws Error
     * when the report cannot start (an expression that does not parse, an
     * unknown field). In the printing library.
     */
    void print();
    /**
     * Starts producing the pages on a worker thread, then emits
     * previewRequested() with the printer object on this thread and returns
     * when its receivers return; the production then stops if it still runs
     * (with no receiver connected it runs on). Throws like print(), and
     * passes on what a receiver throws (after stopping the production).
     */
    void preview();
    /**
     * Starts a production without printing or previewing and returns its printer
     * object (owned by the report). Throws like print().
     */
    ReportPrinter *prepare();

    /** The printer object of the latest production; nullptr before the first or after it was let go. */
    ReportPrinter *printer() const;
    /** Status of the latest production's printer object; None when there is none. Safe from any thread. */
    PrinterStatus printerStatus() const;
    /** Stops a running production and waits for it; the pages so far stay with the printer. */
    void stop();
    /** Lets go of the printer object (destroying it); status becomes None. */
    void releasePrinter();

signals:
    /**
     * preview() was called: show printer, the printer object being filled.
     * Emitted on the user-interface thread, inside preview(), which returns
     * when the receivers return (a modal preview window returns when it is
     * closed); connect directly, as preview() stops the production then.
     */
    void previewRequested(Tabulon::ReportPrinter *printer);
    /** A production ended with an error (bad data, a failing handler); delivered on the user-interface thread. */
    void productionError(const QString &message);

private:
    /** Starts a production into a new printer object, drawn onto the job's device once complete when there is one. */
    ReportPrinter *startProduction(const PrintJob &job);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
