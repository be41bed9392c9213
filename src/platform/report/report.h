#pragma once

#include "band.h"
#include "dataset.h"
#include "pagesettings.h"
#include "reportprinter.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct PrintJob;

/**
 * A banded report: page settings, bands with their elements, the data set that
 * drives the detail band, and the print and preview operations, which produce
 * the pages on a worker thread of their own into a new ReportPrinter.
 *
 * print() is built in the printing library (tabulon_report_printer, the part of
 * the engine that knows the system's printers); the rest needs Qt Gui only.
 */
class Report : public QObject
{
    Q_OBJECT
public:
    /** A report owned by owner (the report form), whose components' names elements must not repeat. */
    explicit Report(QObject *owner = nullptr);
    /** Stops a running production and waits for it. */
    ~Report() override;

    ReportPage &page() { return m_page; }
    const ReportPage &page() const { return m_page; }

    /** Band width W in report pixels: the paper's width less the left and right margins (718 for A4 portrait, 10 mm). */
    int bandWidth() const;

    /** Adds a band of the type; the report owns it. */
    Band *addBand(BandType type, const QString &name = QString());
    const std::vector<Band *> &bands() const { return m_bands; }
    /** The first band of the type, or nullptr. */
    Band *band(BandType type) const;

    QString reportTitle() const { return m_title; }
    void setReportTitle(const QString &title) { m_title = title; }

    /** The data set whose records drive the detail band; without one the detail band prints once. */
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    /** The report's font, given to bands that have none of their own. */
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }

    /** Print the page header on page 1 too. */
    bool firstPageHeader() const { return m_firstPageHeader; }
    void setFirstPageHeader(bool on) { m_firstPageHeader = on; }
    /** Print the page footer on the last page too. */
    bool lastPageFooter() const { return m_lastPageFooter; }
    void setLastPageFooter(bool on) { m_lastPageFooter = on; }
    /** Keep produced pages compressed. */
    bool compression() const { return m_compression; }
    void setCompression(bool on) { m_compression = on; }
    /** Produce the report (title, headers, summary) when the data set has no records. */
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    /** The expression environment's named values (PAGENUMBER, COLUMNNUMBER, REPORTTITLE ...). */
    QVariant environmentValue(const QString &name) const;
    void setEnvironmentValue(const QString &name, const QVariant &value);
    QStringList environmentNames() const;

    /**
     * Number of the page being produced, 1 for the first; 0 before a production
     * begins its first page; after a production, the number of its last page.
     * Safe to read from any thread.
     */
    int pageNumber() const { return m_pageNumber.load(std::memory_order_acquire); }

    /**
     * Produces the pages on a worker thread and prints them on the system's
     * default printer (else the first installed) once complete; returns at
     * once. With no printer installed it produces nothing. Throws TabulonError
     * when the report cannot start (an expression that does not parse, an
     * unknown field). In the printing library.
     */
    void print();
    /**
     * Starts producing the pages on a worker thread, then raises OnPreview with
     * the printer object on this thread and returns when the handler returns;
     * the production then stops if it still runs (without a handler it runs on).
     * Throws like print().
     */
    void preview();
    /**
     * Starts a production without printing or previewing and returns its printer
     * object (owned by the report). Throws like print().
     */
    ReportPrinter *prepare();

    /** Preview event: called on the user-interface thread with the printer object being filled. */
    std::function<void(ReportPrinter *printer)> OnPreview;

    /** The printer object of the latest production; nullptr before the first or after it was let go. */
    ReportPrinter *printer() const { return m_printer; }
    /** Status of the latest production's printer object; None when there is none. Safe from any thread. */
    PrinterStatus printerStatus() const;
    /** Stops a running production and waits for it; the pages so far stay with the printer. */
    void stop();
    /** Lets go of the printer object (destroying it); status becomes None. */
    void releasePrinter();

    /** For the producer: the page counter it advances (any thread). */
    std::atomic<int> *pageNumberCounter() const { return &m_pageNumber; }

signals:
    /** A production ended with an error (bad data, a failing handler); delivered on the user-interface thread. */
    void productionError(const QString &message);

private:
    /** Starts a production into a new printer object, drawn onto the job's device once complete when there is one. */
    ReportPrinter *startProduction(const PrintJob &job);

    ReportPage m_page;
    std::vector<Band *> m_bands;
    QString m_title;
    QPointer<DataSet> m_dataSet;
    QFont m_font;
    bool m_firstPageHeader = false;
    bool m_lastPageFooter = false;
    bool m_compression = true;
    bool m_printIfEmpty = true;
    QVariantMap m_environment;
    mutable std::atomic<int> m_pageNumber{0};
    QPointer<ReportPrinter> m_printer;
    std::atomic<int> m_printerStatus{int(PrinterStatus::None)};
};
