#include "reportpdf.h"

#include "report.h"
#include "reportprinter.h"

#include <QRegularExpression>

namespace Tabulon {

QStringList reportHeaderLines(const PageSetupSettings &settings)
{
    QString text = settings.reportheader.join(u'\n');
    if (!settings.reportheader.isEmpty() && settings.reportheader.constLast().isEmpty())
        text += u'\n';
    text.replace(QChar::Nbsp, u' ');
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeReportPdf(Report &report, QIODevice *out, QString *error)
{
    ReportPrinter *printer = report.prepare();
    // The export starts with the production and follows it.
    const bool exported = printer->exportPdf(out, ReportPrinter::BlockWhileWaiting);
    const QString why = printer->errorString(); // the production's error before the export's
    printer->stopProduction();
    const bool written = exported && why.isEmpty();
    if (!written)
        *error = why.isEmpty() ? QStringLiteral("The report was not produced.") : why;
    return written;
}

} // namespace Tabulon
