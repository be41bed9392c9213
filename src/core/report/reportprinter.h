#pragma once

#include <tabulon/tabulon_export.h>

#include <QObject>
#include <QPageLayout>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

class QIODevice;
class QPagedPaintDevice;
class QPdfWriter;

namespace Tabulon {

class Page;

/**
 * The state of a report's printer object: None when there is no printer object
 * (no production started, or the report let go of it), Ready before production
 * starts and after it was stopped early, Busy while pages are being produced,
 * Finished when the last page is there.
 */
enum class PrinterStatus { None = -1, Ready = 0, Busy = 1, Finished = 2 };

/**
 * The printer object of one production: keeps the pages produced so far and
 * prints or exports them. It lives on the user-interface thread; the producing
 * worker hands it pages through addPage(), which may be called from any thread.
 * pageCount(), page(), status() and title() may be read from any thread at any
 * time. Completed pages are announced on the user-interface thread through
 * its event queue, coalesced: however many pages the worker adds while the
 * user-interface thread is busy, one notice stands in the queue at a time,
 * and it announces the count at the moment it is handled.
 */
class TABULON_EXPORT ReportPrinter : public QObject
{
    Q_OBJECT
public:
    /** A printer object without pages, on the calling (user-interface) thread. */
    explicit ReportPrinter(QObject *parent = nullptr);
    /** Stops a production still running for this printer and waits for it. */
    ~ReportPrinter() override;

    /** Pages available so far. */
    int pageCount() const;
    /** Page n (1-based); a null Page when n is outside 1 to pageCount(). For the engine and its preview control. */
    Page page(int n) const;
    /** Paper size of the report's pages in report pixels, known before the first page exists. */
    QSize pageSize() const;
    /** Sets the paper size in report pixels; set by the engine when a production starts. */
    void setPageSize(QSize size);
    /** The paper and orientation handed to printers and PDF files (no margins: pages carry their own). */
    QPageLayout pageLayout() const;
    /** Sets the paper and orientation; set by the engine when a production starts. */
    void setPageLayout(const QPageLayout &layout);

    /** The report title set when the production started. */
    QString title() const;
    /** Sets the title; set by the engine when a production starts. */
    void setTitle(const QString &title);

    /** The state of production (Ready, Busy or Finished). Safe from any thread. */
    PrinterStatus status() const;

    /** Number of copies that print() makes, 1 to 999. */
    int copies() const;
    /** Sets the number of copies, 1 to 999. */
    void setCopies(int copies);

    /**
     * Prints the report to the system's default printer (else the first
     * installed) with copies() copies, once production has finished (waiting
     * for it while the event loop runs). Returns false and prints nothing when
     * no printer is installed or printing failed (errorString() says why).
     * In the printing library (tabulon_report_printer).
     */
    bool print();
    /**
     * Writes the report to a PDF file (waiting for production like print());
     * false with errorString() on failure (a production that failed keeps its
     * own error there). The writing starts at once, on a thread of its own,
     * and follows the pages while they are still being produced.
     */
    bool exportPdf(const QString &fileName);
    /** How exportPdf() waits for a production still running. */
    enum WaitMode {
        RunEventsWhileWaiting, ///< runs the calling thread's event loop meanwhile
        BlockWhileWaiting,     ///< blocks the calling thread (the report's data set must not need its events)
    };
    /** Writes the report as a PDF file to out, which must be open for writing; otherwise like exportPdf(fileName). */
    bool exportPdf(QIODevice *out, WaitMode wait = RunEventsWhileWaiting);
    /** Why the last print or export failed, or why production stopped with an error; empty otherwise. */
    QString errorString() const;

    /**
     * Draws the pages produced so far onto device, copies times over (collated),
     * on the calling thread; false with errorString() when the device cannot be
     * painted on or there are no pages. A stop request ends the drawing early
     * with a false result; abortJob, when given, is called then, before the
     * painting ends, to cancel the device's job (a printer's).
     */
    bool renderTo(QPagedPaintDevice *device, int copies = 1, std::stop_token stop = {},
                  const std::function<void()> &abortJob = {});

    /** Blocks until production has finished or was stopped (or the timeout, ms, passed; -1 waits forever). */
    bool waitForFinished(int timeoutMs = -1) const;

    // Production side: called by the report engine (and by tests that feed pages by hand).

    /** Marks a new production: drops every page, status Busy. */
    void beginProduction();
    /**
     * Adds the next page; thread-safe. Posts a notice to the user-interface
     * thread unless one is already waiting there (which then announces this
     * page too).
     */
    void addPage(const Page &page);
    /** Marks the end of production: status Finished, or Ready when stopped early; error when it failed. */
    void endProduction(bool complete, const QString &error = QString());

    /** Stops a running production early (the worker ends at its next page or record) and waits for it. */
    void stopProduction();
    /** Set by the engine: how to stop and join the production that feeds this printer. */
    void setProductionStopper(std::function<void()> stopper);
    /**
     * Set by the engine: called once per production, on the producing thread,
     * when its first page has been added (the engine then lowers the
     * production's priority below the user-interface thread's).
     */
    void setFirstPageHook(std::function<void()> hook);
    /** Set by the engine: an atomic that receives every status change too (the report's copy). */
    void setStatusMirror(std::atomic<int> *mirror);

signals:
    /**
     * A page was completed; pageCount is the number of pages available now.
     * Raised for every page, in order, and once more when production ends, so
     * that receivers see the final status.
     */
    void pageAvailable(int pageCount);
    /**
     * Pages were completed; pageCount is the number available now. Raised once
     * per notice however many pages the notice covers (after pageAvailable()
     * for each of them), and once more when production ends, after status()
     * has left Busy: a receiver that needs the latest count and state, not
     * every page, listens to this one.
     */
    void pagesAvailable(int pageCount);
    /** Production ended, completely or not. */
    void productionFinished();

private:
    void announcePages();
    void announceEnd();
    /** Runs the event loop until production has ended; false when this printer was destroyed meanwhile. */
    bool waitWithEvents();
    /** Writes the PDF to the device made once the pages are there (null: it cannot be opened). */
    bool exportPdfTo(const std::function<QIODevice *()> &device, WaitMode wait);
    /** Keeps message as errorString(); returns false. */
    bool fail(const QString &message);

    struct Private;
    std::unique_ptr<Private> d;
};

/**
 * Sets writer up for a report's pages: 1200 dots per inch, the title, the
 * program as creator, the paper and orientation of layout (no margins: the
 * pages carry their own). Every PDF file of a report is written so.
 */
TABULON_EXPORT void setUpPdfWriter(QPdfWriter &writer, const QString &title, const QPageLayout &layout);

/**
 * Sets the process's memory allocator (glibc's) to keep the memory it frees
 * for the next use instead of handing it back to the system at once: freed
 * memory up to 512 MB is kept (no trim), blocks under 32 MB come from the heap
 * (not mapped one by one), and the heap grows 64 MB at a time. The PDF writer
 * allocates and frees its compression memory for every page; with the
 * allocator's defaults every page maps that memory anew and faults it in again,
 * a quarter of a large export's time. Tabulon's programs call this first thing
 * in main(); the library itself never changes its host's allocator: a host
 * that exports large reports may call it at its start (or set the same in
 * the environment: MALLOC_TRIM_THRESHOLD_=536870912
 * MALLOC_MMAP_THRESHOLD_=33554432 MALLOC_TOP_PAD_=67108864). Does nothing
 * with another C library. Returns whether the settings were taken.
 */
TABULON_EXPORT bool keepFreedMemoryForReports();

} // namespace Tabulon
