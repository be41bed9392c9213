#include "batchprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifdef TABULON_BATCHPRINT_LINKED
extern "C" bool tabulonPrintersInstalled();
extern "C" int tabulonDefaultPaper();
extern "C" bool tabulonPrintReport(Report *report, QString *error);
#endif

namespace {

BatchPrinting loadBatchPrinting()
{
    BatchPrinting p;
#ifdef TABULON_BATCHPRINT_LINKED
    p.printersInstalled = tabulonPrintersInstalled;
    p.defaultPaper = tabulonDefaultPaper;
    p.printReport = tabulonPrintReport;
#else
    // Beside the program's libraries, as the build and the install place it.
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral(TABULON_BATCHPRINT_DIR "/" TABULON_BATCHPRINT_FILE));
    // Loaded once and never unloaded: the print support it brings stays.
    auto *module = new QLibrary(QDir::cleanPath(path));
    if (!module->load()) {
        p.error = QStringLiteral("Printing is not available: %1").arg(module->errorString());
        return p;
    }
    p.printersInstalled = reinterpret_cast<TabulonPrintersInstalled>(module->resolve("tabulonPrintersInstalled"));
    p.defaultPaper = reinterpret_cast<TabulonDefaultPaper>(module->resolve("tabulonDefaultPaper"));
    p.printReport = reinterpret_cast<TabulonPrintReport>(module->resolve("tabulonPrintReport"));
    if (!p.printersInstalled || !p.defaultPaper || !p.printReport) {
        p = BatchPrinting();
        p.error = QStringLiteral("Printing is not available: %1 is not the program's printing module.")
                      .arg(QDir::cleanPath(path));
    }
#endif
    return p;
}

} // namespace

const BatchPrinting &batchPrinting()
{
    static const BatchPrinting printing = loadBatchPrinting();
    return printing;
}
