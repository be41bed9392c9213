#pragma once

#include <QSqlDatabase>

namespace Tabulon {

/**
 * Gives an open SQLite connection the function tabulon_fold(text): the text
 * case-folded as Qt folds it (every script, not ASCII only as SQLite's own
 * LIKE and lower()), NULL for NULL. The function belongs to the connection:
 * call this on the connection's own thread. False when it cannot be given
 * (another driver, no SQLite library loaded): callers then compare as
 * SQLite does.
 */
bool installCaseFolding(const QSqlDatabase &db);

} // namespace Tabulon
