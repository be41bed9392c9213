/*
 * Keeps the state of a report's production and passes its pages from the producing thread to
 * signal receivers, printers and PDF writers. A production runs from beginProduction() through
 * addPage() to endProduction(). Pages go into a shared store and their number into an atomic,
 * while queued calls bring the announcements to the printer's own thread. Status and count are
 * read without the mutex, which guards the strings, sizes and callbacks. Exports wait for the end
 * of production, blocking or in an event loop, and then write what the store holds.
 */
#include <tabulon/reportprinter.h>

#include "page.h"

#include "pagepainter.h"
#include "pagestore.h"
#include "pdfexport.h"

#include <QEventLoop>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>

#include <condition_variable>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Tabulon {

struct ReportPrinter::Private
{
    // Standard primitives throughout: they are what thread checkers understand.
    mutable std::mutex mutex;
    // Waited on with mutex; the condition is that status is no longer Busy.
    mutable std::condition_variable changed;
    int notified = 0;                      // pages announced with pageAvailable; user-interface thread only
    std::atomic<bool> noticePosted{false}; // a notice waits in the user-interface thread's queue
    // Shared ownership lets an export go on using the pages when the printer is destroyed while
    // that export waits.
    std::shared_ptr<PageStore> store = std::make_shared<PageStore>(); // shared with the PDF writers
    std::atomic<int> count{0};
    std::atomic<int> status{int(PrinterStatus::Ready)};
    std::atomic<int> copies{1};
    // Not owned: the atomic behind it must stay alive until another pointer or nullptr replaces
    // it.
    std::atomic<std::atomic<int> *> mirror{nullptr};
    QString title;
    QString error;
    // Kept apart from error, which fail() overwrites, so that exportPdfTo() can still tell that
    // production itself failed.
    QString productionError; // why the latest production failed; empty when it did not
    QSize pageSize{794, 1123};
    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    std::function<void()> stopper;
    std::function<void()> firstPageHook;

    // Takes no lock, so it may be called with mutex held, as endProduction() does.
    void setStatus(PrinterStatus s)
    {
        status.store(int(s), std::memory_order_release);
        if (auto *m = mirror.load(std::memory_order_acquire))
            m->store(int(s), std::memory_order_release);
    }
};

ReportPrinter::ReportPrinter(QObject *parent)
    : QObject(parent),
      d(std::make_unique<Private>())
{
}

ReportPrinter::~ReportPrinter()
{
    // Comes first because a running worker still calls into this object and its private state.
    stopProduction();
    d->store->close();
}

int ReportPrinter::pageCount() const
{
    return d->count.load(std::memory_order_acquire);
}

Page ReportPrinter::page(int n) const
{
    return d->store->page(n);
}

QSize ReportPrinter::pageSize() const
{
    std::unique_lock lock(d->mutex);
    return d->pageSize;
}

void ReportPrinter::setPageSize(QSize size)
{
    std::unique_lock lock(d->mutex);
    d->pageSize = size;
}

QPageLayout ReportPrinter::pageLayout() const
{
    std::unique_lock lock(d->mutex);
    return d->layout;
}

void ReportPrinter::setPageLayout(const QPageLayout &layout)
{
    std::unique_lock lock(d->mutex);
    d->layout = layout;
}

QString ReportPrinter::title() const
{
    std::unique_lock lock(d->mutex);
    return d->title;
}

void ReportPrinter::setTitle(const QString &title)
{
    std::unique_lock lock(d->mutex);
    d->title = title;
}

PrinterStatus ReportPrinter::status() const
{
    return PrinterStatus(d->status.load(std::memory_order_acquire));
}

int ReportPrinter::copies() const
{
    return d->copies.load();
}

void ReportPrinter::setCopies(int copies)
{
    // Out-of-range values are clamped, not refused: 0 becomes 1 and 1500 becomes 999.
    d->copies.store(qBound(1, copies, 999));
}

QString ReportPrinter::errorString() const
{
    std::unique_lock lock(d->mutex);
    return d->error;
}

void ReportPrinter::beginProduction()
{
    {
        std::unique_lock lock(d->mutex);
        d->store->open();
        d->error.clear();
        d->productionError.clear();
        d->count.store(0, std::memory_order_release);
        d->notified = 0;
    }
    // Busy comes after the reset, so a thread that reads Busy no longer finds the previous
    // production's count.
    d->setStatus(PrinterStatus::Busy);
}

void ReportPrinter::addPage(const Page &page)
{
    std::function<void()> firstPage;
    const int n = d->store->add(page);
    // Stored before the hook runs and the notice is posted, so both find this page counted.
    d->count.store(n, std::memory_order_release);
    if (n == 1) {
        std::unique_lock lock(d->mutex);
        // Swapping empties the stored hook, which makes it run once, and lets it run below without
        // the mutex held.
        firstPage.swap(d->firstPageHook);
    }
    if (firstPage)
        firstPage();
    // Nothing travels with the notice: the user-interface thread reads the
    // count when it gets there. A notice already waiting covers this page, so
    // the queue holds one at most, however far production runs ahead.
    if (!d->noticePosted.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(this, &ReportPrinter::announcePages, Qt::QueuedConnection);
}

void ReportPrinter::announcePages()
{
    // Cleared before the count is read: a page added from here on posts a
    // notice of its own.
    d->noticePosted.store(false, std::memory_order_release);
    const int n = pageCount();
    if (d->notified >= n)
        return;
    // With 3 pages announced and 5 stored, this emits pageAvailable(4) and pageAvailable(5), then
    // a single pagesAvailable(5) follows.
    while (d->notified < n)
        emit pageAvailable(++d->notified);
    emit pagesAvailable(n);
}

void ReportPrinter::endProduction(bool complete, const QString &error)
{
    {
        std::unique_lock lock(d->mutex);
        d->error = error;
        d->productionError = error;
        // The status changes under the mutex although it is atomic. Otherwise a waiter in
        // waitForFinished() could read Busy, miss the notification that follows and sleep on.
        d->setStatus(complete ? PrinterStatus::Finished : PrinterStatus::Ready);
    }
    d->store->close();
    d->changed.notify_all();
    QMetaObject::invokeMethod(this, &ReportPrinter::announceEnd, Qt::QueuedConnection);
}

void ReportPrinter::announceEnd()
{
    // Catches up on pages not yet announced, so that each has its own signal before the closing
    // ones.
    announcePages();
    if (d->notified > 0) {
        // Once more, with the final status.
        emit pageAvailable(d->notified);
        emit pagesAvailable(d->notified);
    }
    emit productionFinished();
}

void ReportPrinter::setProductionStopper(std::function<void()> stopper)
{
    std::unique_lock lock(d->mutex);
    d->stopper = std::move(stopper);
}

void ReportPrinter::setFirstPageHook(std::function<void()> hook)
{
    std::unique_lock lock(d->mutex);
    d->firstPageHook = std::move(hook);
}

void ReportPrinter::setStatusMirror(std::atomic<int> *mirror)
{
    d->mirror.store(mirror, std::memory_order_release);
    // Hands over the current status at once; setStatus() passes on only later changes.
    if (mirror)
        mirror->store(d->status.load(), std::memory_order_release);
}

void ReportPrinter::stopProduction()
{
    std::function<void()> stopper;
    {
        std::unique_lock lock(d->mutex);
        // Taken out under the lock but called without it: a stopper that joins the worker would
        // deadlock if the worker needed this mutex in endProduction(). A second call finds no
        // stopper and does nothing.
        stopper.swap(d->stopper);
    }
    if (stopper)
        stopper();
}

bool ReportPrinter::waitForFinished(int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    auto ended = [this] { return status() != PrinterStatus::Busy; };
    if (timeoutMs < 0) {
        d->changed.wait(lock, ended);
        return true;
    }
    // Returns the condition's value when time runs out, so a timeout of 0 merely asks whether
    // production has ended.
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool ReportPrinter::waitWithEvents()
{
    // Lives on the stack and becomes null with the printer, so it can be read after the loop even
    // when this object is gone.
    QPointer<ReportPrinter> guard(this);
    if (status() != PrinterStatus::Busy)
        return true;
    QEventLoop loop;
    connect(this, &ReportPrinter::productionFinished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Production may have ended since the first check, in which case there is nothing left to wait
    // for.
    if (status() == PrinterStatus::Busy)
        loop.exec();
    return !guard.isNull();
}

bool ReportPrinter::fail(const QString &message)
{
    std::unique_lock lock(d->mutex);
    d->error = message;
    return false;
}

bool ReportPrinter::renderTo(QPagedPaintDevice *device, int copies, std::stop_token stop,
                             const std::function<void()> &abortJob)
{
    // The page list is taken once, so every copy has the same pages even if production adds more
    // meanwhile.
    std::vector<Page> pages;
    const int count = d->store->count();
    pages.reserve(size_t(count));
    for (int n = 1; n <= count; ++n)
        pages.push_back(d->store->page(n));
    if (pages.empty())
        return fail(QStringLiteral("The report has no pages."));
    QPainter painter;
    if (!painter.begin(device))
        return fail(QStringLiteral("Cannot start printing."));
    bool first = true;
    for (int c = 0; c < std::max(1, copies); ++c) {
        for (const Page &page : pages) {
            if (stop.stop_requested()) {
                if (abortJob)
                    abortJob();
                painter.end();
                return fail(QStringLiteral("Printing was stopped."));
            }
            // The painter begins on a page already there, so a new one is needed only between
            // pages: 3 pages in 2 copies take 5 calls.
            if (!first && !device->newPage()) {
                painter.end();
                return fail(QStringLiteral("Printing stopped: no new page."));
            }
            first = false;
            PagePainter::paint(painter, page);
        }
    }
    if (!painter.end())
        return fail(QStringLiteral("Printing failed."));
    return true;
}

bool ReportPrinter::exportPdf(const QString &fileName)
{
    QFile file(fileName);
    // The file is opened only when exportPdfTo() asks for the device, so an existing file is not
    // truncated when there are no pages.
    return exportPdfTo([&file]() -> QIODevice * { return file.open(QIODevice::WriteOnly) ? &file : nullptr; },
                       RunEventsWhileWaiting);
}

bool ReportPrinter::exportPdf(QIODevice *out, WaitMode wait)
{
    return exportPdfTo([out] { return out; }, wait);
}

bool ReportPrinter::exportPdfTo(const std::function<QIODevice *()> &device, WaitMode wait)
{
    // The writers start at once and follow the production page by page.
    PdfExport writers(d->store, title(), pageLayout());
    if (wait == BlockWhileWaiting)
        waitForFinished();
    else if (!waitWithEvents())
        return false;
    // A production that failed keeps its own error: it says more than the export's.
    bool productionFailed;
    {
        std::unique_lock lock(d->mutex);
        productionFailed = !d->productionError.isEmpty();
    }
    auto failWith = [&](const QString &message) { return productionFailed ? false : fail(message); };
    if (d->store->count() == 0)
        return failWith(QStringLiteral("The report has no pages."));
    QIODevice *out = device();
    if (!out)
        return failWith(QStringLiteral("Cannot start printing."));
    QString error;
    if (!writers.finish(out, &error))
        return failWith(error);
    return true;
}

void setUpPdfWriter(QPdfWriter &writer, const QString &title, const QPageLayout &layout)
{
    writer.setResolution(1200);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tabulon"));
    writer.setPageLayout(layout);
}

bool keepFreedMemoryForReports()
{
#if defined(__GLIBC__)
    // Each alone leaves the churn in place: a fixed mapping threshold still
    // trims, and a high trim threshold alone still maps large blocks.
    return mallopt(M_TRIM_THRESHOLD, 512 << 20) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1
           && mallopt(M_TOP_PAD, 64 << 20) == 1;
#else
    return false;
#endif
}

} // namespace Tabulon
