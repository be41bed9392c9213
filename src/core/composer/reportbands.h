#pragma once

class QString;

namespace Tabulon {

class Band;
class Report;

/**
 * The six bands of a composed report, as the report form names them. The
 * pointers belong to the report.
 */
struct ReportBands
{
    Report *report = nullptr;
    Band *PageHeaderBand1 = nullptr;
    Band *DetailBand1 = nullptr;
    Band *TitleBand1 = nullptr;
    Band *ColumnHeaderBand1 = nullptr;
    Band *SummaryBand1 = nullptr;
    Band *PageFooterBand1 = nullptr;
};

/**
 * Sets up an empty report as the report form has it by design: the six bands
 * with their names, heights and fonts, the report's font and options (no
 * first-page header, no last-page footer, printed even when empty), its
 * environment values, and the rules that keep the title band on page 1 and
 * the page and column headers on the pages after it. The paper is left as it
 * is (the printer library fits it to the default printer).
 */
ReportBands setUpReportBands(Report &report);

/** Whether the page header and the column header print on this page (from page 2 on). */
bool printsPageHeader(int pageNumber);
/** Whether the title band prints on this page (page 1 only). */
bool printsTitleBand(int pageNumber);

/** The page footer's label on page n: "F.b.Page [ n + 1 ]", the number of the page that follows. */
QString pageFooterLabelText(int pageNumber);
/** The page header's page number on page n: "[ n ]". */
QString pageHeaderLabelText(int pageNumber);

} // namespace Tabulon
