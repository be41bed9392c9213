#include "productionthreads.h"

#include "page.h"
#include "recordreader.h"
#include <tabulon/reportprinter.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace Tabulon {

namespace {

/**
 * The threads of one production and their priority. They start at the
 * priority of the thread that starts them, so that page 1 comes as soon as it
 * can while the user waits for it; once it is there they drop below the
 * user-interface thread, so that producing the other pages never takes the
 * processor from the window that shows them (on a machine whose cores are all
 * busy as well). A stop gives them their priority back, where the system
 * allows it: the stopping thread waits for them, and on a busy machine
 * threads of a low priority would make it wait long.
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
        explicit Member(ProductionThreads &threads)
            : m_threads(threads)
        {
            m_threads.enter();
        }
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

    /** Gives every thread counted in the priority it had before lower(), as far as the system permits. */
    void raise()
    {
        std::lock_guard lock(m_mutex);
        if (!m_lowered)
            return;
        m_lowered = false;
        for (pid_t tid : m_tids)
            setpriority(PRIO_PROCESS, id_t(tid), m_nice); // best effort: raising may need a privilege
    }

private:
    void enter()
    {
        const pid_t tid = gettid();
        std::lock_guard lock(m_mutex);
        if (m_tids.empty())
            m_nice = getpriority(PRIO_PROCESS, id_t(tid)); // the starting thread's, as every thread starts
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
    int m_nice = 0;
};

/**
 * Reads the plan's records and formats the detail band's data cells on a thread
 * of its own, with a database connection of that thread's own, a batch of rows
 * ahead of the producer: on two cores reading and laying out overlap. The
 * reading thread ends when the records do, when the production is stopped, or
 * when this source is destroyed.
 */
class ReadAheadSource : public producer::RecordSource
{
public:
    ReadAheadSource(const producer::Plan &plan, std::stop_token stop, ProductionThreads &threads)
        : m_snapshot(plan.snapshot),
          m_fields(plan.readFields),
          m_formats(plan.detailCells),
          m_locale(plan.locale),
          m_stop(stop)
    {
        if (m_fields.isEmpty())
            m_fields.append(m_snapshot.fieldNames.value(0)); // the records still count
        m_columns = int(plan.readFields.size());
        m_thread = std::jthread([this, &threads](std::stop_token quit) {
            ProductionThreads::Member member(threads);
            run(quit);
        });
        // The production's stop ends the reading thread too.
        m_stopReading.emplace(m_stop, [this] { m_thread.request_stop(); });
    }

    ~ReadAheadSource() override
    {
        m_stopReading.reset();
        m_thread.request_stop();
        m_thread.join();
    }

    /** Waits until the connection is open or has failed; false with error() then, or on a stop. */
    bool waitOpen()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, m_stop, [this] { return m_opened || m_done; });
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
        m_changed.wait(lock, m_stop, [this] { return !m_full.empty() || m_done; });
        if (m_stop.stop_requested() || m_full.empty())
            return false;
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        m_row = 0;
        return m_current->count > 0;
    }

    void read(Expression::Record &record) override { record.swap(m_current->records[size_t(m_row)]); }

    const QString *cells() const override { return m_current->cells.data() + size_t(m_row) * m_formats.size(); }

private:
    struct Batch
    {
        std::vector<Expression::Record> records;
        std::vector<QString> cells;
        int count = 0;
    };

    void run(std::stop_token quit)
    {
        RecordReader reader(m_snapshot, m_fields, quit);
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
                m_changed.wait(lock, quit, [this] { return m_full.size() < 8; });
                if (quit.stop_requested())
                    return finishLocked(QString());
                if (!m_free.empty()) {
                    batch = std::move(m_free.back());
                    m_free.pop_back();
                }
            }
            if (!batch)
                batch = std::make_unique<Batch>();
            fill(*batch, reader, size, more, quit);
            size = 512;
            std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(batch));
            if (!more)
                finishLocked(reader.errorString());
            m_changed.notify_all();
        }
    }

    /** Reads up to size records into batch; fewer when the records end (more turns false) or on a stop. */
    void fill(Batch &batch, RecordReader &reader, int size, bool &more, const std::stop_token &quit)
    {
        const size_t nCells = m_formats.size();
        if (batch.records.size() < size_t(size)) {
            batch.records.resize(size_t(size));
            batch.cells.resize(size_t(size) * nCells);
        }
        batch.count = 0;
        while (batch.count < size) {
            if (batch.count % 64 == 63 && quit.stop_requested())
                return; // the batch goes as far as it got: nobody reads past a stop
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
    std::stop_token m_stop; // the production's

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<std::unique_ptr<Batch>> m_full;
    std::vector<std::unique_ptr<Batch>> m_free;
    std::unique_ptr<Batch> m_current;
    int m_row = 0;
    bool m_opened = false;
    bool m_done = false;
    QString m_error;
    std::jthread m_thread;
    std::optional<std::stop_callback<std::function<void()>>> m_stopReading;
};

/**
 * Compresses the produced pages on a thread of its own, in order, and hands them
 * to the printer: on two cores production and compression overlap.
 */
class CompressingSink
{
public:
    CompressingSink(ReportPrinter *printer, std::stop_token stop, ProductionThreads &threads)
        : m_printer(printer),
          m_stop(stop),
          m_thread([this, &threads] {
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
        m_space.wait(lock, m_stop, [this] { return m_queue.size() < 64; });
        if (m_stop.stop_requested())
            return; // the page would not be handed on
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
                m_ready.wait(lock, m_stop, [this] { return !m_queue.empty() || m_done; });
                if (m_stop.stop_requested() || m_queue.empty())
                    return; // stopped, or every page is handed on
                page = std::move(m_queue.front());
                m_queue.pop_front();
                m_space.notify_one();
            }
            m_printer->addPage(compressor.compress(page));
        }
    }

    ReportPrinter *m_printer;
    std::stop_token m_stop; // the production's
    std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::condition_variable_any m_space;
    std::deque<Page> m_queue;
    bool m_done = false;
    std::jthread m_thread;
};

/** Produces plan into printer on the calling thread, then prints it on job's device. */
void produceAndPrint(std::stop_token stop, producer::Plan &plan, ReportPrinter *printer, const PrintJob &job,
                     ProductionThreads &threads)
{
    std::unique_ptr<ReadAheadSource> source;
    if (plan.hasDataSet) {
        source = std::make_unique<ReadAheadSource>(plan, stop, threads);
        if (!source->waitOpen()) {
            const QString error = source->error();
            source.reset();
            printer->endProduction(false, error);
            return;
        }
    }
    producer::Result result;
    if (plan.compression) {
        plan.compressHere = false;
        CompressingSink sink(printer, stop, threads);
        result = producer::produce(
            plan, source.get(), [&sink](Page page) { sink.push(std::move(page)); }, stop);
        sink.finish();
    } else {
        result = producer::produce(
            plan, source.get(), [printer](Page page) { printer->addPage(page); }, stop);
    }
    source.reset();
    QString error = result.error;
    if (result.complete && job.device && !stop.stop_requested()) {
        if (!printer->renderTo(job.device.get(), printer->copies(), stop, job.abort) && !stop.stop_requested())
            error = printer->errorString();
    }
    printer->endProduction(result.complete, error);
}

} // namespace

void startProductionThreads(std::shared_ptr<producer::Plan> plan, ReportPrinter *printer, PrintJob job)
{
    auto threads = std::make_shared<ProductionThreads>();
    printer->setFirstPageHook([threads] { threads->lower(); });
    // The printer's stopper owns the thread: it raises the threads' priority,
    // asks the thread to stop and joins it (as a jthread would on its own if
    // the stopper were dropped uncalled).
    auto thread = std::make_shared<std::jthread>(
        [threads, plan = std::move(plan), printer, job = std::move(job)](std::stop_token stop) {
            pthread_setname_np(pthread_self(), "report producer");
            ProductionThreads::Member member(*threads);
            produceAndPrint(stop, *plan, printer, job, *threads);
        });
    printer->setProductionStopper([thread, threads] {
        threads->raise();
        thread->request_stop();
        if (thread->joinable())
            thread->join();
    });
}

} // namespace Tabulon
