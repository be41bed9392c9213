#pragma once

// The report's state, shared by the engine's sources and the printing library.

#include <tabulon/report.h>

namespace Tabulon {

struct Report::Private
{
    ReportPage m_page;
    std::vector<Band *> m_bands;
    QString m_title;
    QPointer<DataSet> m_dataSet;
    QFont m_font;
    bool m_firstPageHeader = false;
    bool m_lastPageFooter = false;
    bool m_compression = true;
    bool m_printIfEmpty = true;
    QVariantMap m_environment;
    mutable std::atomic<int> m_pageNumber{0};
    QPointer<ReportPrinter> m_printer;
    std::atomic<int> m_printerStatus{int(PrinterStatus::None)};
};

} // namespace Tabulon
