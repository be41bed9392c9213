#pragma once

#include <QString>

class QIODevice;

namespace Tabulon {

class Report;

/**
 * Produces a composed report to its end and writes it to out as PDF. Waits
 * for the production on the calling thread without running its events: the
 * report's data set must not need them. False with the reason in error
 * (nothing written then); the production is stopped either way.
 */
bool writeReportPdf(Report &report, QIODevice *out, QString *error);

} // namespace Tabulon
