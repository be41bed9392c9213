/*
 * Equips a report with its six fixed bands and supplies the small page-number rules that go with
 * them. setUpReportBands() creates the bands, sets fonts, options and heights, and then installs
 * handlers on three of them. Those handlers run later, while pages are produced, and pass the
 * report's current page number to the predicates further down. The two label functions only build
 * text and leave the report alone.
 */
#include "reportbands.h"

#include <tabulon/report.h>

#include <QFont>
#include <QString>

namespace Tabulon {

namespace {

QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    // The size is set in pixels, so QFont::pointSize() returns -1 for this font.
    font.setPixelSize(pixels);
    return font;
}

} // namespace

ReportBands setUpReportBands(Report &report)
{
    ReportBands b;
    b.report = &report;
    b.PageHeaderBand1 = report.addBand(BandType::PageHeader, QStringLiteral("PageHeaderBand1"));
    b.DetailBand1 = report.addBand(BandType::Detail, QStringLiteral("DetailBand1"));
    b.TitleBand1 = report.addBand(BandType::Title, QStringLiteral("TitleBand1"));
    b.ColumnHeaderBand1 = report.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"));
    b.SummaryBand1 = report.addBand(BandType::Summary, QStringLiteral("SummaryBand1"));
    b.PageFooterBand1 = report.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"));

    // The report as designed: A4 portrait with 10 mm margins (the page's
    // defaults), Arial 13 px, compression on, no first-page header and no
    // last-page footer, printed even when empty.
    report.setFont(pixelFont(QStringLiteral("Arial"), 13));
    report.setCompression(true);
    report.setFirstPageHeader(false);
    report.setLastPageFooter(false);
    report.setPrintIfEmpty(true);
    report.setEnvironmentValue(QStringLiteral("PAGENUMBER"), 0);
    report.setEnvironmentValue(QStringLiteral("COLUMNNUMBER"), 0);
    report.setEnvironmentValue(QStringLiteral("REPORTTITLE"), QString());
    report.setEnvironmentValue(QStringLiteral("QRSTRINGSBAND1"), QString());

    b.PageHeaderBand1->setHeight(40);
    b.TitleBand1->setHeight(40);
    b.ColumnHeaderBand1->setHeight(40);
    b.DetailBand1->setHeight(32);
    b.SummaryBand1->setHeight(40);
    b.PageFooterBand1->setHeight(40);
    b.TitleBand1->setFont(pixelFont(QStringLiteral("Arial"), 13));
    b.DetailBand1->setFont(pixelFont(QStringLiteral("Traditional Arabic"), 16));

    // The rules run on the producing thread and read only the report's page number.
    Report *r = &report;
    // The handlers keep the report's address, so the report must outlive any call its bands make
    // to them. Each overwrites print, whatever it held before.
    b.PageHeaderBand1->setBeforePrintHandler([r](Band *, bool &print) { print = printsPageHeader(r->pageNumber()); });
    b.TitleBand1->setBeforePrintHandler([r](Band *, bool &print) { print = printsTitleBand(r->pageNumber()); });
    b.ColumnHeaderBand1->setBeforePrintHandler([r](Band *, bool &print) { print = printsPageHeader(r->pageNumber()); });
    return b;
}

bool printsPageHeader(int pageNumber)
{
    return pageNumber >= 2;
}

bool printsTitleBand(int pageNumber)
{
    // Exact complement of printsPageHeader(): page 1 gives true here and false there, page 2 the
    // reverse, and a number below 1 counts as the title page.
    return pageNumber < 2;
}

QString pageFooterLabelText(int pageNumber)
{
    // The 1 is added here, so callers pass the current page unchanged: 3 gives "F.b.Page [ 4 ]".
    return (QStringLiteral("F.b.Page [ ") + QString::number(pageNumber + 1) + QStringLiteral(" ]")).trimmed();
}

QString pageHeaderLabelText(int pageNumber)
{
    return (QStringLiteral("[ ") + QString::number(pageNumber) + QStringLiteral(" ]")).trimmed();
}

} // namespace Tabulon
