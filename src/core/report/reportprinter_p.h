#pragma once

// The engine's side of a printer object: its state, shared by the engine's
// sources and the printing library; how a production feeds it; how the
// engine and the preview control read its pages. Not installed: a host gets
// a printer object from its report, reads and prints it, and stops it.

#include "pagestore.h"
#include <tabulon/reportprinter.h>

#include <QPageLayout>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace Tabulon {

/** A printer object's state, behind its private pointer. */
struct TABULON_NO_EXPORT ReportPrinter::Private
{
    explicit Private(ReportPrinter *owner)
        : q(owner)
    {
    }

    ReportPrinter *const q;
    // Standard primitives throughout: they are what thread checkers understand.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int notified = 0;                      // pages announced with pageAvailable; user-interface thread only
    std::atomic<bool> noticePosted{false}; // a notice waits in the user-interface thread's queue
    std::shared_ptr<PageStore> store = std::make_shared<PageStore>(); // shared with the PDF writers
    std::atomic<int> count{0};
    std::atomic<int> status{int(PrinterStatus::Ready)};
    std::atomic<int> copies{1};
    std::atomic<std::atomic<int> *> mirror{nullptr};
    QString title;
    QString error;
    QString productionError; // why the latest production failed; empty when it did not
    QSize pageSize{794, 1123};
    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    std::function<void()> stopper;
    std::function<void()> firstPageHook;

    void setStatus(PrinterStatus s)
    {
        status.store(int(s), std::memory_order_release);
        if (auto *m = mirror.load(std::memory_order_acquire))
            m->store(int(s), std::memory_order_release);
    }

    void announcePages();
    void announceEnd();
    /** Runs the event loop until production has ended; false when the printer was destroyed meanwhile. */
    bool waitWithEvents();
    /** Writes the PDF to the device made once the pages are there (null: it cannot be opened). */
    bool exportPdfTo(const std::function<QIODevice *()> &device, WaitMode wait);
    /** Keeps message as errorString(); returns false. */
    bool fail(const QString &message);
};

/**
 * A handle on one printer object for the report engine (and for tests that
 * feed pages by hand). It holds nothing of its own: make one where it is used.
 * The setters are called before beginProduction(); addPage() may be called
 * from any thread.
 */
class ReportPrinterFeed
{
public:
    explicit ReportPrinterFeed(ReportPrinter *printer)
        : m_printer(printer)
    {
    }

    /** Page n (1-based) of printer; a null Page when n is outside 1 to pageCount(). Safe from any thread. */
    static Page page(const ReportPrinter *printer, int n);

    /** Sets the paper size in report pixels; set by the engine when a production starts. */
    void setPageSize(QSize size);
    /** Sets the paper and orientation; set by the engine when a production starts. */
    void setPageLayout(const QPageLayout &layout);
    /** Sets the title; set by the engine when a production starts. */
    void setTitle(const QString &title);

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

    /** How to stop and join the production that feeds this printer (ReportPrinter::stopProduction()). */
    void setProductionStopper(std::function<void()> stopper);
    /**
     * Called once per production, on the producing thread, when its first
     * page has been added (the engine then lowers the production's priority
     * below the user-interface thread's).
     */
    void setFirstPageHook(std::function<void()> hook);
    /** An atomic that receives every status change too (the report's copy); nullptr detaches it. */
    void setStatusMirror(std::atomic<int> *mirror);

private:
    ReportPrinter *m_printer;
};

} // namespace Tabulon
