#include "pdfexport.h"

#include "pagepainter.h"
#include "pagestore.h"
#include "reportprinter.h"
#include "tempfile.h"

#include <QFile>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

// qpdf's handles as standard shared pointers only.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace Tabulon {

namespace {

/** One range of pages written by one thread into a file of its own. */
struct Range
{
    int first = 0;
    int count = 0;
    int fd = -1; // the written PDF, a file without a name
    QString error;
};

/** Hands what qpdf writes to a device as it comes. */
class DevicePipeline final : public Pipeline
{
public:
    explicit DevicePipeline(QIODevice *out)
        : Pipeline("report", nullptr),
          m_out(out)
    {
    }
    void write(unsigned char const *data, size_t len) override
    {
        while (len > 0 && !m_failed) {
            const qint64 n = m_out->write(reinterpret_cast<const char *>(data), qint64(len));
            if (n <= 0) {
                m_failed = true;
                return;
            }
            data += n;
            len -= size_t(n);
        }
    }
    void finish() override {}
    bool failed() const { return m_failed; }

private:
    QIODevice *m_out;
    bool m_failed = false;
};

/** Copies a written range's file onto out; false when out refuses it. */
bool copyFile(int fd, QIODevice *out)
{
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    while (true) {
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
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
    Options options;

    std::mutex mutex;
    std::deque<Range> ranges; // in page order; a deque keeps their places as it grows
    int nextPage = 1;
    std::vector<std::jthread> threads;

    ~Private()
    {
        for (std::jthread &t : threads)
            t.request_stop();
        threads.clear(); // joins
        for (const Range &r : ranges)
            if (r.fd >= 0)
                ::close(r.fd);
    }

    void run(std::stop_token stop)
    {
        pthread_setname_np(pthread_self(), "report pdf");
        while (!stop.stop_requested()) {
            Range *range;
            int size;
            {
                std::lock_guard lock(mutex);
                size = std::clamp((nextPage - 1) / 16, options.firstRange, options.maxRange);
                range = &ranges.emplace_back();
                range->first = nextPage;
                nextPage += size;
            }
            const int have = store->waitFor(range->first + size - 1, stop);
            const int last = std::min(have, range->first + size - 1);
            if (stop.stop_requested() || last < range->first)
                return; // stopped, or the pages ended before this range
            write(*range, last, stop);
            if (!range->error.isEmpty() || last < range->first + size - 1)
                return; // the last range, or one that failed
        }
    }

    void write(Range &range, int last, const std::stop_token &stop)
    {
        range.fd = openUnnamedTemporaryFile(&range.error);
        if (range.fd < 0)
            return;
        QFile file;
        if (!file.open(range.fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            range.error = QStringLiteral("Printing failed.");
            return;
        }
        {
            QPdfWriter writer(&file);
            setUpPdfWriter(writer, title, layout);
            QPainter painter;
            if (!painter.begin(&writer)) {
                range.error = QStringLiteral("Cannot start printing.");
                return;
            }
            for (int n = range.first; n <= last; ++n) {
                if (stop.stop_requested())
                    return;
                if (n > range.first && !writer.newPage()) {
                    range.error = QStringLiteral("Printing stopped: no new page.");
                    return;
                }
                PagePainter::paint(painter, store->page(n));
            }
            if (!painter.end()) {
                range.error = QStringLiteral("Printing failed.");
                return;
            }
        }
        if (!file.flush()) {
            range.error = QStringLiteral("Printing failed.");
            return;
        }
        range.count = last - range.first + 1;
    }
};

PdfExport::PdfExport(std::shared_ptr<const PageStore> store, const QString &title, const QPageLayout &layout)
    : PdfExport(std::move(store), title, layout, Options())
{
}

PdfExport::PdfExport(std::shared_ptr<const PageStore> store, const QString &title, const QPageLayout &layout,
                     const Options &options)
    : d(std::make_unique<Private>())
{
    d->store = std::move(store);
    d->title = title;
    d->layout = layout;
    d->options = options;
    d->options.firstRange = std::max(1, options.firstRange);
    d->options.maxRange = std::max(d->options.firstRange, options.maxRange);
    const int threads = options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
    for (int i = 0; i < threads; ++i)
        d->threads.emplace_back([this](std::stop_token stop) { d->run(stop); });
}

PdfExport::~PdfExport() = default;

int PdfExport::rangeCount() const
{
    int n = 0;
    for (const Range &r : d->ranges)
        n += r.count > 0;
    return n;
}

bool PdfExport::finish(QIODevice *out, QString *error)
{
    // Joined, not stopped (a jthread's destructor would ask it to stop): every
    // writer ends once its pages are written and the store is closed.
    for (std::jthread &t : d->threads)
        t.join();
    d->threads.clear();
    std::vector<const Range *> written;
    int next = 1;
    for (const Range &r : d->ranges) {
        if (!r.error.isEmpty()) {
            *error = r.error;
            return false;
        }
        if (r.count > 0) {
            if (r.first != next)
                break; // a gap: reported below
            written.push_back(&r);
            next += r.count;
        }
    }
    if (written.empty()) {
        *error = QStringLiteral("The report has no pages.");
        return false;
    }
    if (next != d->store->count() + 1) {
        *error = QStringLiteral("Printing failed: pages %1 to %2 were not written.").arg(next).arg(d->store->count());
        return false;
    }
    if (written.size() == 1) {
        if (!copyFile(written.front()->fd, out)) {
            *error = QStringLiteral("Printing failed.");
            return false;
        }
        return true;
    }
    try {
        // The first range's document takes the others' pages: its catalogue,
        // information and metadata stay; each page brings its resources along.
        std::vector<std::unique_ptr<QPDF>> parts;
        for (const Range *r : written) {
            auto part = std::make_unique<QPDF>();
            part->setSuppressWarnings(true);
            const int fd = ::dup(r->fd);
            FILE *f = fd < 0 ? nullptr : fdopen(fd, "rb");
            if (!f) {
                if (fd >= 0)
                    ::close(fd);
                *error = QStringLiteral("Printing failed.");
                return false;
            }
            part->processFile(qPrintable(QStringLiteral("pages %1-%2").arg(r->first).arg(r->first + r->count - 1)), f,
                              true);
            parts.push_back(std::move(part));
        }
        QPDFPageDocumentHelper document(*parts.front());
        for (size_t i = 1; i < parts.size(); ++i)
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*parts[i]).getAllPages())
                document.addPage(page, false);
        DevicePipeline pipe(out);
        QPDFWriter writer(*parts.front());
        writer.setOutputPipeline(&pipe);
        // The streams go as written: compressed once, by the writing threads.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
        if (pipe.failed()) {
            *error = QStringLiteral("Printing failed.");
            return false;
        }
    } catch (const std::exception &e) {
        *error = QStringLiteral("Cannot join the parts of the PDF: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

} // namespace Tabulon
