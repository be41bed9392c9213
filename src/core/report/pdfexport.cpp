/*
 * Draws stored pages into an unnamed temporary PDF on a writer thread, then copies it to the
 * caller's device. The writer follows the store page by page and ends when the store is closed or
 * a stop is requested. Its descriptor, page count and error pass to finish() without a lock,
 * because the join comes first.
 */
#include "pdfexport.h"

#include "pagepainter.h"
#include "pagestore.h"
#include "tempfile.h"
#include <tabulon/reportprinter.h>

#include <QFile>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>

#include <pthread.h>
#include <unistd.h>

#include <stop_token>
#include <thread>
#include <vector>

namespace Tabulon {

namespace {

/** Copies the written file onto out; false when out refuses it. */
bool copyFile(int fd, QIODevice *out)
{
    // Copies in blocks of 1 MiB. pread takes its own offset, so the copy starts at byte 0 wherever
    // the writer left the file position.
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    while (true) {
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // A short write counts as failure; the rest is not retried.
        if (out->write(buffer.data(), n) != n)
            return false;
        at += n;
    }
}

} // namespace

struct PdfExport::Private
{
    std::shared_ptr<const PageStore> store;
    QString title;
    QPageLayout layout;

    // The writer's own until it is joined.
    int fd = -1; // the written PDF, a file without a name
    // Number of the last page painted, and so the count of pages done.
    int written = 0;
    QString error;
    std::jthread thread;

    ~Private()
    {
        // After finish() the thread is already joined and this is skipped. Otherwise the join must
        // come before the close, as the writer still uses fd.
        if (thread.joinable()) {
            thread.request_stop();
            thread.join();
        }
        if (fd >= 0)
            ::close(fd);
    }

    void run(std::stop_token stop)
    {
        pthread_setname_np(pthread_self(), "report pdf");
        // Waiting for page 1 first means an empty report creates no file; written stays 0 and
        // finish() reports that.
        if (store->waitFor(1, stop) < 1 || stop.stop_requested())
            return; // stopped, or no pages
        fd = openUnnamedTemporaryFile(&error);
        if (fd < 0)
            return;
        QFile file;
        // The descriptor must outlive this QFile, because finish() reads from it later.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            error = QStringLiteral("Printing failed.");
            return;
        }
        {
            // The inner scope destroys painter and writer before the file is flushed.
            QPdfWriter writer(&file);
            setUpPdfWriter(writer, title, layout);
            QPainter painter;
            if (!painter.begin(&writer)) {
                error = QStringLiteral("Cannot start printing.");
                return;
            }
            // Each page as soon as it is there, until the store is closed.
            for (int n = 1; store->waitFor(n, stop) >= n; ++n) {
                // waitFor() can return n or more although a stop was requested, so it is checked
                // again here.
                if (stop.stop_requested())
                    return;
                // The writer begins on its first page, so a new one is asked for only from page 2
                // on.
                if (n > 1 && !writer.newPage()) {
                    error = QStringLiteral("Printing stopped: no new page.");
                    return;
                }
                PagePainter::paint(painter, store->page(n));
                written = n;
            }
            if (stop.stop_requested())
                return;
            if (!painter.end()) {
                error = QStringLiteral("Printing failed.");
                return;
            }
        }
        if (!file.flush())
            error = QStringLiteral("Printing failed.");
    }
};

PdfExport::PdfExport(std::shared_ptr<const PageStore> store, const QString &title, const QPageLayout &layout)
    : d(std::make_unique<Private>())
{
    d->store = std::move(store);
    d->title = title;
    d->layout = layout;
    // Started last, since run() reads the fields set above.
    d->thread = std::jthread([this](std::stop_token stop) { d->run(stop); });
}

PdfExport::~PdfExport() = default;

bool PdfExport::finish(QIODevice *out, QString *error)
{
    // Joined, not stopped (a jthread's destructor would ask it to stop): the
    // writer ends once its pages are written and the store is closed.
    d->thread.join();
    if (!d->error.isEmpty()) {
        *error = d->error;
        return false;
    }
    if (d->written == 0) {
        *error = QStringLiteral("The report has no pages.");
        return false;
    }
    // With 3 of 5 pages written, the message names pages 4 to 5.
    if (d->written != d->store->count()) {
        *error = QStringLiteral("Printing failed: pages %1 to %2 were not written.")
                     .arg(d->written + 1)
                     .arg(d->store->count());
        return false;
    }
    if (!copyFile(d->fd, out)) {
        *error = QStringLiteral("Printing failed.");
        return false;
    }
    return true;
}

} // namespace Tabulon
