/*
 * Holds a report's page, bands and environment, and keeps one current printer for its productions.
 * Starting a production builds the plan, retires the previous printer, sets up a new one and hands
 * plan, printer and job to the production threads. The printer's status is mirrored into an atomic
 * that printerStatus() reads.
 */
#include "report.h"

#include "producer.h"
#include "productionthreads.h"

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
    // With several bands of one type, the one added first is found.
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
    // Names match without regard to case: setting "user" after "User" replaces the value and keeps
    // the first spelling.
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
    // Cleared before the stop, so code that runs during it already finds no current printer.
    m_printer = nullptr;
    old->stopProduction();
    old->setStatusMirror(nullptr);
    // Later, not now: the printer may be the sender of the signal being handled.
    old->deleteLater();
    // Reset only after the mirror is detached; otherwise a late status from the old printer could
    // overwrite None.
    m_printerStatus.store(int(PrinterStatus::None), std::memory_order_release);
}

ReportPrinter *Report::startProduction(const PrintJob &job)
{
    // Everything is checked and copied before the running production is touched.
    std::shared_ptr<producer::Plan> plan = producer::makePlan(*this);

    releasePrinter();
    auto *printer = new ReportPrinter(this);
    printer->setTitle(m_title);
    printer->setPageSize(plan->paper);
    printer->setPageLayout(m_page.paperLayout());
    printer->setStatusMirror(&m_printerStatus);
    printer->beginProduction();
    m_printer = printer;

    // Connected before the threads start, so that even a production that ends at once reports its
    // error. With this as context, the connection ends with the report.
    connect(printer, &ReportPrinter::productionFinished, this, [this, printer] {
        const QString error = printer->errorString();
        if (!error.isEmpty())
            emit productionError(error);
    });
    startProductionThreads(std::move(plan), printer, job);
    return printer;
}

void Report::preview()
{
    ReportPrinter *printer = startProduction(PrintJob());
    if (!OnPreview)
        return; // nobody shows it: the production simply runs on
    // The handler may start another production, which schedules this printer for deletion; the
    // guard then turns null once it is gone. The destructor below does the stopping, so it also
    // happens when the handler throws.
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
    return startProduction(PrintJob());
}
