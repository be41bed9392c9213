#pragma once

// Internal: the threads of one production. A production runs on a thread of
// its own, with a thread beside it that reads and formats the records ahead
// and one that compresses the finished pages; all three wait on standard
// condition variables that also wake on a stop request, so a stop ends them
// at once, wherever each of them waits.

#include "producer.h"

#include <QPagedPaintDevice>

#include <functional>
#include <memory>

namespace Tabulon {

class ReportPrinter;

/**
 * A device a production draws its pages onto once they are all there (a
 * system printer's job), and how to cancel the job when the drawing is
 * stopped halfway; the device is drawn on the production's thread.
 */
struct PrintJob
{
    std::shared_ptr<QPagedPaintDevice> device;
    std::function<void()> abort;
};

/**
 * Starts producing plan's pages into printer, which must be in production
 * (ReportPrinter::beginProduction()); with a job, draws them onto its device
 * once complete. Returns at once. The printer gets the stopper that ends the
 * production and joins its threads, and the hook that lowers their priority
 * below the user-interface thread's once page 1 is there; the production ends
 * with ReportPrinter::endProduction(), with the error when it failed.
 */
void startProductionThreads(std::shared_ptr<producer::Plan> plan, ReportPrinter *printer, PrintJob job = {});

} // namespace Tabulon
