#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Tabulon {

/** The heading of the running row number, and the title that chooses it. */
QString rowNumberTitle();

/** A report offers at most this many grid columns; beyond it the chooser's row names would repeat. */
constexpr int MaxReportColumns = 999;

/**
 * The titles made distinct as a report needs them: for each pair of columns,
 * a later title equal (exactly, case-sensitive) to an earlier one, as the
 * titles stand at that moment, gets a full stop appended. "A", "A", "A"
 * become "A", "A.", "A..".
 */
QStringList distinctTitles(QStringList titles);

/**
 * The grid columns a report can show, by index in grid order: the visible
 * ones, at most MaxReportColumns of them. The row number is always offered
 * besides them, under rowNumberTitle(), and a title equal to it chooses the
 * row number.
 */
QList<int> reportableColumns(const QList<bool> &visible);

} // namespace Tabulon
