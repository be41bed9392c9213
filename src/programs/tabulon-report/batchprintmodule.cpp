// The batch program's printing module: the system's printers through Qt
// Print Support, for a program that links no widgets. It knows nothing of
// reports: the program draws its pages onto the print job made here.

#include "printdevice.h"
#include "printmodule.h"

#include <QPageSize>

#include <type_traits>

using namespace Tabulon;

extern "C" Q_DECL_EXPORT bool tabulonPrintersInstalled() noexcept
{
    return printersInstalled();
}

extern "C" Q_DECL_EXPORT int tabulonDefaultPageSize() noexcept
{
    const QPrinterInfo info = defaultOrFirstPrinter();
    if (info.isNull())
        return -1;
    const QPageSize size = info.defaultPageSize();
    return int(size.isValid() ? size.id() : QPageSize::Custom);
}

extern "C" Q_DECL_EXPORT QPagedPaintDevice *tabulonCreatePrintJob(const QString *title,
                                                                  const QPageLayout *layout) noexcept
{
    const QPrinterInfo info = defaultOrFirstPrinter();
    if (info.isNull())
        return nullptr;
    return makePrintJob(info, *title, *layout).release();
}

extern "C" Q_DECL_EXPORT void tabulonAbortPrintJob(QPagedPaintDevice *job) noexcept
{
    static_cast<QPrinter *>(job)->abort();
}

extern "C" Q_DECL_EXPORT void tabulonDeletePrintJob(QPagedPaintDevice *job) noexcept
{
    delete static_cast<QPrinter *>(job);
}

// The exported functions are of the interface's types.
static_assert(std::is_same_v<decltype(&tabulonPrintersInstalled), TabulonPrintersInstalled>);
static_assert(std::is_same_v<decltype(&tabulonDefaultPageSize), TabulonDefaultPageSize>);
static_assert(std::is_same_v<decltype(&tabulonCreatePrintJob), TabulonCreatePrintJob>);
static_assert(std::is_same_v<decltype(&tabulonAbortPrintJob), TabulonAbortPrintJob>);
static_assert(std::is_same_v<decltype(&tabulonDeletePrintJob), TabulonDeletePrintJob>);
