#pragma once

#include "pagesetupfile.h"

#include <QString>
#include <QStringList>

class QIODevice;

namespace Tabulon {

class Report;

/**
 * The report header lines of the settings as the setup dialog's header box
 * holds them: the box breaks a line at a carriage return or a Unicode line
 * or paragraph separator and shows a no-break space as a space.
 */
QStringList reportHeaderLines(const PageSetupSettings &settings);

/**
 * Produces a composed report to its end and writes it to out as PDF. Waits
 * for the production on the calling thread without running its events: the
 * report's data set must not need them. False with the reason in error
 * (nothing written then); the production is stopped either way.
 */
bool writeReportPdf(Report &report, QIODevice *out, QString *error);

} // namespace Tabulon
