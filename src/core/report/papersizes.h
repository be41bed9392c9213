#pragma once

// Internal: the engine's papers and the system's paper sizes.

#include <tabulon/pagesettings.h>

#include <QPageSize>

namespace Tabulon {

/** The engine's paper for a system paper size: Default when the engine does not know it or size is invalid. */
PaperSize paperSizeOf(const QPageSize &size);

} // namespace Tabulon
