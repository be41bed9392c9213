#include "reportprinter_p.h"

#include "page.h"

#include "pagepainter.h"
#include "pdfexport.h"

#include <QEventLoop>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Tabulon {

ReportPrinter::ReportPrinter(QObject *parent)
    : QObject(parent),
      d(std::make_unique<Private>(this))
{
}

ReportPrinter::~ReportPrinter()
{
    stopProduction();
    d->store->close();
}

int ReportPrinter::pageCount() const
{
    return d->count.load(std::memory_order_acquire);
}

QSize ReportPrinter::pageSize() const
{
    std::unique_lock lock(d->mutex);
    return d->pageSize;
}

QPageLayout ReportPrinter::pageLayout() const
{
    std::unique_lock lock(d->mutex);
    return d->layout;
}

QString ReportPrinter::title() const
{
    std::unique_lock lock(d->mutex);
    return d->title;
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
    d->copies.store(qBound(1, copies, 999));
}

QString ReportPrinter::errorString() const
{
    std::unique_lock lock(d->mutex);
    return d->error;
}

void ReportPrinter::Private::announcePages()
{
    // Cleared before the count is read: a page added from here on posts a
    // notice of its own.
    noticePosted.store(false, std::memory_order_release);
    const int n = q->pageCount();
    if (notified >= n)
        return;
    while (notified < n)
        emit q->pageAvailable(++notified);
    emit q->pagesAvailable(n);
}

void ReportPrinter::Private::announceEnd()
{
    announcePages();
    if (notified > 0) {
        // Once more, with the final status.
        emit q->pageAvailable(notified);
        emit q->pagesAvailable(notified);
    }
    emit q->productionFinished();
}

Page ReportPrinterFeed::page(const ReportPrinter *printer, int n)
{
    return printer->d->store->page(n);
}

void ReportPrinterFeed::setPageSize(QSize size)
{
    ReportPrinter::Private *d = m_printer->d.get();
    std::unique_lock lock(d->mutex);
    d->pageSize = size;
}

void ReportPrinterFeed::setPageLayout(const QPageLayout &layout)
{
    ReportPrinter::Private *d = m_printer->d.get();
    std::unique_lock lock(d->mutex);
    d->layout = layout;
}

void ReportPrinterFeed::setTitle(const QString &title)
{
    ReportPrinter::Private *d = m_printer->d.get();
    std::unique_lock lock(d->mutex);
    d->title = title;
}

void ReportPrinterFeed::beginProduction()
{
    ReportPrinter::Private *d = m_printer->d.get();
    {
        std::unique_lock lock(d->mutex);
        d->store->open();
        d->error.clear();
        d->productionError.clear();
        d->count.store(0, std::memory_order_release);
        d->notified = 0;
    }
    d->setStatus(PrinterStatus::Busy);
}

void ReportPrinterFeed::addPage(const Page &page)
{
    ReportPrinter::Private *d = m_printer->d.get();
    std::function<void()> firstPage;
    const int n = d->store->add(page);
    d->count.store(n, std::memory_order_release);
    if (n == 1) {
        std::unique_lock lock(d->mutex);
        firstPage.swap(d->firstPageHook);
    }
    if (firstPage)
        firstPage();
    // Nothing travels with the notice: the user-interface thread reads the
    // count when it gets there. A notice already waiting covers this page, so
    // the queue holds one at most, however far production runs ahead.
    if (!d->noticePosted.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(
            m_printer, [d] { d->announcePages(); }, Qt::QueuedConnection);
}

void ReportPrinterFeed::endProduction(bool complete, const QString &error)
{
    ReportPrinter::Private *d = m_printer->d.get();
    {
        std::unique_lock lock(d->mutex);
        d->error = error;
        d->productionError = error;
        d->setStatus(complete ? PrinterStatus::Finished : PrinterStatus::Ready);
    }
    d->store->close();
    d->changed.notify_all();
    QMetaObject::invokeMethod(
        m_printer, [d] { d->announceEnd(); }, Qt::QueuedConnection);
}

void ReportPrinterFeed::setProductionStopper(std::function<void()> stopper)
{
    ReportPrinter::Private *d = m_printer->d.get();
    std::unique_lock lock(d->mutex);
    d->stopper = std::move(stopper);
}

void ReportPrinterFeed::setFirstPageHook(std::function<void()> hook)
{
    ReportPrinter::Private *d = m_printer->d.get();
    std::unique_lock lock(d->mutex);
    d->firstPageHook = std::move(hook);
}

void ReportPrinterFeed::setStatusMirror(std::atomic<int> *mirror)
{
    ReportPrinter::Private *d = m_printer->d.get();
    d->mirror.store(mirror, std::memory_order_release);
    if (mirror)
        mirror->store(d->status.load(), std::memory_order_release);
}

void ReportPrinter::stopProduction()
{
    std::function<void()> stopper;
    {
        std::unique_lock lock(d->mutex);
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
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool ReportPrinter::Private::waitWithEvents()
{
    QPointer<ReportPrinter> guard(q);
    if (q->status() != PrinterStatus::Busy)
        return true;
    QEventLoop loop;
    QObject::connect(q, &ReportPrinter::productionFinished, &loop, &QEventLoop::quit);
    QObject::connect(q, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (q->status() == PrinterStatus::Busy)
        loop.exec();
    return !guard.isNull();
}

bool ReportPrinter::Private::fail(const QString &message)
{
    std::unique_lock lock(mutex);
    error = message;
    return false;
}

bool ReportPrinter::renderTo(QPagedPaintDevice *device, int copies, std::stop_token stop,
                             const std::function<void()> &abortJob)
{
    std::vector<Page> pages;
    const int count = d->store->count();
    pages.reserve(size_t(count));
    for (int n = 1; n <= count; ++n)
        pages.push_back(d->store->page(n));
    if (pages.empty())
        return d->fail(QStringLiteral("The report has no pages."));
    QPainter painter;
    if (!painter.begin(device))
        return d->fail(QStringLiteral("Cannot start printing."));
    bool first = true;
    for (int c = 0; c < std::max(1, copies); ++c) {
        for (const Page &page : pages) {
            if (stop.stop_requested()) {
                if (abortJob)
                    abortJob();
                painter.end();
                return d->fail(QStringLiteral("Printing was stopped."));
            }
            if (!first && !device->newPage()) {
                painter.end();
                return d->fail(QStringLiteral("Printing stopped: no new page."));
            }
            first = false;
            PagePainter::paint(painter, page);
        }
    }
    if (!painter.end())
        return d->fail(QStringLiteral("Printing failed."));
    return true;
}

bool ReportPrinter::exportPdf(const QString &fileName)
{
    QFile file(fileName);
    return d->exportPdfTo([&file]() -> QIODevice * { return file.open(QIODevice::WriteOnly) ? &file : nullptr; },
                          RunEventsWhileWaiting);
}

bool ReportPrinter::exportPdf(QIODevice *out, WaitMode wait)
{
    return d->exportPdfTo([out] { return out; }, wait);
}

bool ReportPrinter::Private::exportPdfTo(const std::function<QIODevice *()> &device, WaitMode wait)
{
    // The writers start at once and follow the production page by page.
    PdfExport writers(store, q->title(), q->pageLayout());
    if (wait == BlockWhileWaiting)
        q->waitForFinished();
    else if (!waitWithEvents())
        return false;
    // A production that failed keeps its own error: it says more than the export's.
    bool productionFailed;
    {
        std::unique_lock lock(mutex);
        productionFailed = !productionError.isEmpty();
    }
    auto failWith = [&](const QString &message) { return productionFailed ? false : fail(message); };
    if (store->count() == 0)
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
