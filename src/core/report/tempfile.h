#pragma once

// Internal: temporary files that have no name, for the engine's spilled
// pages and the parts of a PDF.

#include <QString>

namespace Tabulon {

/**
 * Opens a new file in the system's temporary folder (TMPDIR) for reading and
 * writing and removes its name at once: the file lives as long as the
 * returned descriptor is open, and goes however the program ends. -1 with
 * the reason in error when it cannot be made.
 */
int openUnnamedTemporaryFile(QString *error);

} // namespace Tabulon
