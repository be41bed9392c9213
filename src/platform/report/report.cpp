#include "report.h"

#include "producer.h"
#include "recordreader.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

namespace {

/** Reads the plan's fields through a connection of the producing thread's own. */
class ReaderSource : public producer::RecordSource
{
public:
    ReaderSource(const DataSetSnapshot &snapshot, const QStringList &fields)
        : m_reader(snapshot, fields.isEmpty() ? QStringList{snapshot.fieldNames.value(0)} : fields),
          m_columns(int(fields.size()))
    {
    }
    bool isOpen() const { return m_reader.isOpen(); }
    QString error() const override { return m_reader.errorString(); }
    bool next() override { return m_reader.next(); }
    void read(Expression::Record &record) override
    {
        for (int i = 0; i < m_columns; ++i)
            record[size_t(i)] = m_reader.value(i);
    }

private:
    RecordReader m_reader;
    int m_columns;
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
        QThread *thread = nullptr;
    };
    auto job = std::make_shared<Job>();
    job->thread = QThread::create([job, plan, printer, device]() {
        std::unique_ptr<ReaderSource> source;
        if (plan->hasDataSet) {
            source = std::make_unique<ReaderSource>(plan->snapshot, plan->readFields);
            if (!source->isOpen()) {
                printer->endProduction(false, source->error());
                return;
            }
        }
        const producer::Result result =
            producer::produce(*plan, source.get(), [printer](Page page) { printer->addPage(page); }, job->stop);
        source.reset();
        QString error = result.error;
        if (result.complete && device && !job->stop.load()) {
            if (!printer->renderTo(device.get(), printer->copies()))
                error = printer->errorString();
        }
        printer->endProduction(result.complete, error);
    });
    job->thread->setObjectName(QStringLiteral("report producer"));
    printer->setProductionStopper([job] {
        job->stop.store(true);
        job->thread->wait();
        delete job->thread;
        job->thread = nullptr;
    });
    job->thread->start();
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
    if (OnPreview)
        OnPreview(printer);
}

ReportPrinter *Report::prepare()
{
    return startProduction(nullptr);
}
