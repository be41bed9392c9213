#include "report.h"

#include "producer.h"
#include "recordreader.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/**
 * The threads of one production and their priority. They start at the
 * priority of the thread that starts them, so that page 1 comes as soon as it
 * can while the user waits for it; once it is there they drop below the
 * user-interface thread, so that producing the other pages never takes the
 * processor from the window that shows them (on a machine whose cores are all
 * busy as well).
 */
class ProductionThreads
{
public:
    /** Niceness the threads gain once the first page is there. */
    static constexpr int lowering = 10;

    /** Counts the calling thread in for as long as this object lives. */
    class Member
    {
    public:
        explicit Member(ProductionThreads &threads) : m_threads(threads) { m_threads.enter(); }
        ~Member() { m_threads.leave(); }
        Member(const Member &) = delete;
        Member &operator=(const Member &) = delete;

    private:
        ProductionThreads &m_threads;
    };

    /** Lowers every thread counted in now, and every one that comes later. */
    void lower()
    {
        std::lock_guard lock(m_mutex);
        if (m_lowered)
            return;
        m_lowered = true;
        for (pid_t tid : m_tids)
            lowerThread(tid);
    }

private:
    void enter()
    {
        const pid_t tid = gettid();
        std::lock_guard lock(m_mutex);
        m_tids.push_back(tid);
        if (m_lowered)
            lowerThread(tid);
    }

    void leave()
    {
        // Before the thread ends: its id may be given to another thread then.
        const pid_t tid = gettid();
        std::lock_guard lock(m_mutex);
        m_tids.erase(std::remove(m_tids.begin(), m_tids.end(), tid), m_tids.end());
    }

    static void lowerThread(pid_t tid)
    {
        // On Linux a thread id names that one thread: the others keep theirs.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(tid));
        if (nice == -1 && errno != 0)
            return;
        setpriority(PRIO_PROCESS, id_t(tid), std::min(19, nice + lowering)); // best effort
    }

    std::mutex m_mutex;
    std::vector<pid_t> m_tids;
    bool m_lowered = false;
};

/**
 * Reads the plan's records and formats the detail band's data cells on a thread
 * of its own, with a database connection of that thread's own, a batch of rows
 * ahead of the producer: on two cores reading and laying out overlap.
 */
class ReadAheadSource : public producer::RecordSource
{
public:
    ReadAheadSource(const producer::Plan &plan, const std::atomic<bool> &stop, ProductionThreads &threads)
        : m_snapshot(plan.snapshot), m_fields(plan.readFields), m_formats(plan.detailCells),
          m_locale(plan.locale), m_stop(stop)
    {
        if (m_fields.isEmpty())
            m_fields.append(m_snapshot.fieldNames.value(0)); // the records still count
        m_columns = int(plan.readFields.size());
        m_thread = std::thread([this, &threads] {
            ProductionThreads::Member member(threads);
            run();
        });
    }

    ~ReadAheadSource() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    /** Waits until the connection is open or has failed; false with error() then. */
    bool waitOpen()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_opened || m_done; });
        return m_opened;
    }

    QString error() const override
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

    bool next() override
    {
        if (m_current && ++m_row < m_current->count)
            return true;
        std::unique_lock lock(m_mutex);
        if (m_current) {
            m_free.push_back(std::move(m_current));
            m_changed.notify_all();
        }
        while (m_full.empty() && !m_done) {
            if (m_stop.load())
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (m_full.empty())
            return false;
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        m_row = 0;
        return m_current->count > 0;
    }

    void read(Expression::Record &record) override
    {
        record.swap(m_current->records[size_t(m_row)]);
    }

    const QString *cells() const override
    {
        return m_current->cells.data() + size_t(m_row) * m_formats.size();
    }

private:
    struct Batch
    {
        std::vector<Expression::Record> records;
        std::vector<QString> cells;
        int count = 0;
    };

    void run()
    {
        RecordReader reader(m_snapshot, m_fields);
        {
            std::lock_guard lock(m_mutex);
            if (reader.isOpen())
                m_opened = true;
            else
                finishLocked(reader.errorString());
        }
        m_changed.notify_all();
        if (!reader.isOpen())
            return;
        // A small first batch: page 1 should not wait for many rows.
        int size = 32;
        bool more = true;
        while (more) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock lock(m_mutex);
                while (m_full.size() >= 8 && !m_quit && !m_stop.load())
                    m_changed.wait_for(lock, std::chrono::milliseconds(20));
                if (m_quit || m_stop.load())
                    return finishLocked(QString());
                if (!m_free.empty()) {
                    batch = std::move(m_free.back());
                    m_free.pop_back();
                }
            }
            if (!batch)
                batch = std::make_unique<Batch>();
            fill(*batch, reader, size, more);
            size = 512;
            std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(batch));
            if (!more)
                finishLocked(reader.errorString());
            m_changed.notify_all();
        }
    }

    void fill(Batch &batch, RecordReader &reader, int size, bool &more)
    {
        const size_t nCells = m_formats.size();
        if (batch.records.size() < size_t(size)) {
            batch.records.resize(size_t(size));
            batch.cells.resize(size_t(size) * nCells);
        }
        batch.count = 0;
        while (batch.count < size) {
            if (!reader.next()) {
                more = false;
                return;
            }
            Expression::Record &record = batch.records[size_t(batch.count)];
            record.resize(size_t(m_columns));
            for (int i = 0; i < m_columns; ++i)
                record[size_t(i)] = reader.value(i);
            QString *cells = batch.cells.data() + size_t(batch.count) * nCells;
            for (size_t k = 0; k < nCells; ++k) {
                producer::CellFormat &f = m_formats[k];
                cells[k] = producer::cellText(f.type, record[size_t(f.column)], f.mask, m_locale);
            }
            ++batch.count;
        }
    }

    void finishLocked(const QString &error)
    {
        m_error = error;
        m_done = true;
    }

    DataSetSnapshot m_snapshot;
    QStringList m_fields;
    std::vector<producer::CellFormat> m_formats; // this thread's own copies of the masks
    QLocale m_locale;
    int m_columns = 0;
    const std::atomic<bool> &m_stop;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_full;
    std::vector<std::unique_ptr<Batch>> m_free;
    std::unique_ptr<Batch> m_current;
    int m_row = 0;
    bool m_opened = false;
    bool m_done = false;
    bool m_quit = false;
    QString m_error;
    std::thread m_thread;
};

/**
 * Compresses the produced pages on a thread of its own, in order, and hands them
 * to the printer: on two cores production and compression overlap.
 */
class CompressingSink
{
public:
    CompressingSink(ReportPrinter *printer, const std::atomic<bool> &stop, ProductionThreads &threads)
        : m_printer(printer), m_stop(stop), m_thread([this, &threads] {
              ProductionThreads::Member member(threads);
              run();
          })
    {
    }
    ~CompressingSink() { finish(); }

    void push(Page page)
    {
        std::unique_lock lock(m_mutex);
        // A bounded queue: production never runs far ahead of compression.
        // Checked now and then too: a stop does not notify.
        while (!(m_queue.size() < 64 || m_stop.load()))
            m_space.wait_for(lock, std::chrono::milliseconds(20));
        m_queue.push_back(std::move(page));
        m_ready.notify_one();
    }

    /** Waits until every page pushed has reached the printer (or production was stopped). */
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return;
            m_done = true;
        }
        m_ready.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        PageCompressor compressor;
        while (true) {
            Page page;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_queue.empty() || m_stop.load()) {
                    m_space.notify_all();
                    return;
                }
                page = std::move(m_queue.front());
                m_queue.pop_front();
                m_space.notify_one();
            }
            m_printer->addPage(compressor.compress(page));
        }
    }

    ReportPrinter *m_printer;
    const std::atomic<bool> &m_stop;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Page> m_queue;
    bool m_done = false;
    std::thread m_thread;
};

QPageLayout layoutFor(const ReportPage &page)
{
    const double w = page.width();
    const double l = page.length();
    const bool landscape = w > l;
    const QPageSize size(QSizeF(std::min(w, l), std::max(w, l)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

Report::Report(QObject *owner)
    : QObject(owner)
{
}

Report::~Report()
{
    stop();
    if (m_printer)
        m_printer->setStatusMirror(nullptr); // the printer outlives this object's members
}

int Report::bandWidth() const
{
    return m_page.printableRect().width();
}

Band *Report::addBand(BandType type, const QString &name)
{
    auto *band = new Band(type, this);
    band->setObjectName(name);
    m_bands.push_back(band);
    return band;
}

Band *Report::band(BandType type) const
{
    for (Band *b : m_bands)
        if (b->bandType() == type)
            return b;
    return nullptr;
}

QVariant Report::environmentValue(const QString &name) const
{
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

void Report::setEnvironmentValue(const QString &name, const QVariant &value)
{
    for (auto it = m_environment.begin(); it != m_environment.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    m_environment.insert(name, value);
}

QStringList Report::environmentNames() const
{
    return m_environment.keys();
}

PrinterStatus Report::printerStatus() const
{
    return PrinterStatus(m_printerStatus.load(std::memory_order_acquire));
}

void Report::stop()
{
    if (m_printer)
        m_printer->stopProduction();
}

void Report::releasePrinter()
{
    if (!m_printer)
        return;
    ReportPrinter *old = m_printer;
    m_printer = nullptr;
    old->stopProduction();
    old->setStatusMirror(nullptr);
    // Later, not now: the printer may be the sender of the signal being handled.
    old->deleteLater();
    m_printerStatus.store(int(PrinterStatus::None), std::memory_order_release);
}

ReportPrinter *Report::startProduction(std::shared_ptr<QPrinter> device)
{
    // Everything is checked and copied before the running production is touched.
    std::shared_ptr<producer::Plan> plan = producer::makePlan(*this);

    releasePrinter();
    auto *printer = new ReportPrinter(this);
    printer->setTitle(m_title);
    printer->setPageSize(plan->paper);
    printer->setPageLayout(layoutFor(m_page));
    printer->setStatusMirror(&m_printerStatus);
    printer->beginProduction();
    m_printer = printer;

    connect(printer, &ReportPrinter::productionFinished, this, [this, printer] {
        const QString error = printer->errorString();
        if (!error.isEmpty())
            emit productionError(error);
    });

    struct Job
    {
        std::atomic<bool> stop{false};
        std::thread thread;
        ProductionThreads threads;
    };
    auto job = std::make_shared<Job>();
    printer->setFirstPageHook([job] { job->threads.lower(); });
    auto work = [job, plan, printer, device]() {
        pthread_setname_np(pthread_self(), "report producer");
        ProductionThreads::Member member(job->threads);
        std::unique_ptr<ReadAheadSource> source;
        if (plan->hasDataSet) {
            source = std::make_unique<ReadAheadSource>(*plan, job->stop, job->threads);
            if (!source->waitOpen()) {
                const QString error = source->error();
                source.reset();
                printer->endProduction(false, error);
                return;
            }
        }
        producer::Result result;
        if (plan->compression) {
            plan->compressHere = false;
            CompressingSink sink(printer, job->stop, job->threads);
            result = producer::produce(*plan, source.get(), [&sink](Page page) { sink.push(std::move(page)); }, job->stop);
            sink.finish();
        } else {
            result = producer::produce(*plan, source.get(), [printer](Page page) { printer->addPage(page); }, job->stop);
        }
        source.reset();
        QString error = result.error;
        if (result.complete && device && !job->stop.load()) {
            if (!printer->renderTo(device.get(), printer->copies(), &job->stop) && !job->stop.load())
                error = printer->errorString();
        }
        printer->endProduction(result.complete, error);
    };
    job->thread = std::thread(std::move(work));
    printer->setProductionStopper([job] {
        job->stop.store(true);
        if (job->thread.joinable())
            job->thread.join();
    });
    return printer;
}

void Report::print()
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        return; // no printer installed: nothing is produced
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        info = QPrinterInfo::printerInfo(names.first());
    auto device = std::make_shared<QPrinter>(info, QPrinter::HighResolution);
    device->setDocName(m_title);
    device->setFullPage(true);
    device->setPageLayout(layoutFor(m_page));
    device->setCopyCount(1);
    startProduction(device);
}

void Report::preview()
{
    ReportPrinter *printer = startProduction(nullptr);
    if (!OnPreview)
        return; // nobody shows it: the production simply runs on
    QPointer<ReportPrinter> guard(printer);
    struct StopAfter
    {
        QPointer<ReportPrinter> &printer;
        ~StopAfter()
        {
            // The preview is over: a production still running serves no one.
            if (printer)
                printer->stopProduction();
        }
    } stopAfter{guard};
    OnPreview(printer);
}

ReportPrinter *Report::prepare()
{
    return startProduction(nullptr);
}
