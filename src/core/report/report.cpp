/*
 * Holds a report's settings and runs its productions, one printer object at a time. Setters only
 * store values; a production works from a plan built from the report when it starts. Both
 * preparing and previewing go through the same start, which builds the plan, lets go of the
 * previous printer, readies a new one and only then starts the threads. The page counter and the
 * printer status are atomics in the private state that a production updates, so it has to be
 * stopped before that state goes away.
 */
#include "report_p.h"
#include <tabulon/report.h>

#include "producer.h"
#include "productionthreads.h"

#include <QMetaMethod>

#include <algorithm>

namespace Tabulon {

Report::Report(QObject *owner)
    : QObject(owner),
      d(std::make_unique<Private>())
{
}

// The production holds a pointer to the page counter in the private state, so it has to end before
// the members are destroyed.
Report::~Report()
{
    stop();
    if (d->m_printer)
        d->m_printer->setStatusMirror(nullptr); // the printer outlives this object's members
}

ReportPage &Report::page()
{
    return d->m_page;
}

const ReportPage &Report::page() const
{
    return d->m_page;
}

const std::vector<Band *> &Report::bands() const
{
    return d->m_bands;
}

QString Report::reportTitle() const
{
    return d->m_title;
}

void Report::setReportTitle(const QString &title)
{
    d->m_title = title;
}

DataSet *Report::dataSet() const
{
    return d->m_dataSet;
}

void Report::setDataSet(DataSet *dataSet)
{
    d->m_dataSet = dataSet;
}

QFont Report::font() const
{
    return d->m_font;
}

// Elements copy their font when they are made, so those already on a band keep theirs.
void Report::setFont(const QFont &font)
{
    d->m_font = font;
}

bool Report::firstPageHeader() const
{
    return d->m_firstPageHeader;
}

void Report::setFirstPageHeader(bool on)
{
    d->m_firstPageHeader = on;
}

bool Report::lastPageFooter() const
{
    return d->m_lastPageFooter;
}

void Report::setLastPageFooter(bool on)
{
    d->m_lastPageFooter = on;
}

bool Report::compression() const
{
    return d->m_compression;
}

void Report::setCompression(bool on)
{
    d->m_compression = on;
}

bool Report::printIfEmpty() const
{
    return d->m_printIfEmpty;
}

void Report::setPrintIfEmpty(bool on)
{
    d->m_printIfEmpty = on;
}

int Report::pageNumber() const
{
    return d->m_pageNumber.load(std::memory_order_acquire);
}

ReportPrinter *Report::printer() const
{
    return d->m_printer;
}

int Report::bandWidth() const
{
    return d->m_page.printableRect().width();
}

Band *Report::addBand(BandType type, const QString &name)
{
    auto *band = new Band(type, this);
    band->setObjectName(name);
    d->m_bands.push_back(band);
    return band;
}

// The band is found by its address, so a null or foreign pointer leaves everything as it was. It
// leaves the list before it is deleted, so the list never holds a dead pointer.
void Report::removeBand(Band *band)
{
    const auto it = std::find(d->m_bands.begin(), d->m_bands.end(), band);
    if (it == d->m_bands.end())
        return;
    d->m_bands.erase(it);
    delete band;
}

Band *Report::band(BandType type) const
{
    for (Band *b : d->m_bands)
        if (b->bandType() == type)
            return b;
    return nullptr;
}

QVariant Report::environmentValue(const QString &name) const
{
    for (auto it = d->m_environment.cbegin(); it != d->m_environment.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

// The map's own lookup is case-sensitive, hence the scan. The first spelling stays as the key:
// setting "PageNumber" after "PAGENUMBER" changes the value, and the names still list
// "PAGENUMBER".
void Report::setEnvironmentValue(const QString &name, const QVariant &value)
{
    for (auto it = d->m_environment.begin(); it != d->m_environment.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    d->m_environment.insert(name, value);
}

QStringList Report::environmentNames() const
{
    return d->m_environment.keys();
}

// Reads the mirrored value instead of asking the printer object, which belongs to the
// user-interface thread and may be replaced meanwhile.
PrinterStatus Report::printerStatus() const
{
    return PrinterStatus(d->m_printerStatus.load(std::memory_order_acquire));
}

void Report::stop()
{
    if (d->m_printer)
        d->m_printer->stopProduction();
}

void Report::releasePrinter()
{
    if (!d->m_printer)
        return;
    ReportPrinter *old = d->m_printer;
    d->m_printer = nullptr;
    old->stopProduction();
    // The old printer lives on until its deferred deletion, so it is detached before None is
    // stored; otherwise a late status change could overwrite None or the next printer's status.
    old->setStatusMirror(nullptr);
    // Later, not now: the printer may be the sender of the signal being handled.
    old->deleteLater();
    d->m_printerStatus.store(int(PrinterStatus::None), std::memory_order_release);
}

ReportPrinter *Report::startProduction(const PrintJob &job)
{
    // Everything is checked and copied before the running production is touched.
    std::shared_ptr<producer::Plan> plan = producer::makePlan(*this);
    // The producer advances the report's page counter (read from any thread).
    plan->pageNumber = &d->m_pageNumber;

    // Making the plan may throw; coming after it, this leaves the previous printer and its
    // production untouched by a failed start. It also ends the old production before the new one
    // uses the same page counter.
    releasePrinter();
    auto *printer = new ReportPrinter(this);
    printer->setTitle(d->m_title);
    printer->setPageSize(plan->paper);
    printer->setPageLayout(d->m_page.paperLayout());
    printer->setStatusMirror(&d->m_printerStatus);
    printer->beginProduction();
    d->m_printer = printer;

    // Connected before the threads start, so that even a production that ends at once has its
    // error reported.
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
    if (!isSignalConnected(QMetaMethod::fromSignal(&Report::previewRequested)))
        return; // nobody shows it: the production simply runs on
    // A receiver may release the printer or start another production, which destroys this one; the
    // guard is then null and nothing is stopped.
    QPointer<ReportPrinter> guard(printer);
    // Stopping in a destructor covers both ways out: the receivers returning and one of them
    // throwing.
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
    emit previewRequested(printer);
}

ReportPrinter *Report::prepare()
{
    return startProduction(PrintJob());
}

} // namespace Tabulon
