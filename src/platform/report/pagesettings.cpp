/*
 * Keeps a page's length and width in step with its paper and orientation, and derives pixel and
 * printer geometry from them. Choosing a known paper overwrites both measures, while setting one
 * by hand turns a known paper into Custom, which keeps whatever measures it has. Measures stay in
 * whole tenths of a millimetre and are converted only when read, so pixel rounding never feeds
 * back into them.
 */
#include "pagesettings.h"

#include <QPageSize>
#include <QRect>

#include <algorithm>
#include <utility>

ReportPage::ReportPage() = default;

QSize ReportPage::paperDimensions(PaperSize paper)
{
    switch (paper) {
    case PaperSize::A4: return QSize(2100, 2970);
    case PaperSize::Letter: return QSize(2159, 2794);
    case PaperSize::Legal: return QSize(2159, 3556);
    case PaperSize::A3: return QSize(2970, 4200);
    case PaperSize::A5: return QSize(1480, 2100);
    case PaperSize::B5: return QSize(1760, 2500);
    case PaperSize::Executive: return QSize(1842, 2667);
    case PaperSize::Default:
    case PaperSize::Custom: break;
    }
    return QSize();
}

const char *ReportPage::paperName(PaperSize paper)
{
    switch (paper) {
    case PaperSize::A4: return "A4";
    case PaperSize::Letter: return "Letter";
    case PaperSize::Legal: return "Legal";
    case PaperSize::A3: return "A3";
    case PaperSize::A5: return "A5";
    case PaperSize::B5: return "B5";
    case PaperSize::Executive: return "Executive";
    case PaperSize::Default: return "Default";
    case PaperSize::Custom: return "Custom";
    }
    return "Custom";
}

int ReportPage::tenthsToPixels(int tenths)
{
    // 254 tenths make one inch of 96 pixels: a width of 2100 gives 793.7, rounded to 794.
    return qRound(tenths * 96.0 / 254.0);
}

void ReportPage::setPaperSize(PaperSize paper)
{
    m_paper = paper;
    const QSize dims = paperDimensions(paper);
    // Default and Custom yield an invalid size here and so leave length and width alone.
    if (dims.isValid()) {
        const bool landscape = m_orientation == Orientation::Landscape;
        m_width = landscape ? dims.height() : dims.width();
        m_length = landscape ? dims.width() : dims.height();
    }
}

void ReportPage::setOrientation(Orientation orientation)
{
    m_orientation = orientation;
    if (paperDimensions(m_paper).isValid()) {
        setPaperSize(m_paper);
    } else {
        // A paper of its own size turns with the orientation too.
        const bool landscape = orientation == Orientation::Landscape;
        // Swaps only when the shape disagrees with the orientation, so setting Landscape twice
        // turns 1000 x 2000 into 2000 x 1000 once and then leaves it.
        if (landscape != (m_width > m_length))
            std::swap(m_width, m_length);
    }
}

namespace {
int toTenths(double mm)
{
    return qRound(mm * 10.0);
}
} // namespace

void ReportPage::setLength(double mm)
{
    m_length = toTenths(mm);
    // The paper becomes Custom even when the new length equals the standard one.
    if (paperDimensions(m_paper).isValid())
        m_paper = PaperSize::Custom;
}

void ReportPage::setWidth(double mm)
{
    m_width = toTenths(mm);
    if (paperDimensions(m_paper).isValid())
        m_paper = PaperSize::Custom;
}

void ReportPage::setLeftMargin(double mm)
{
    m_left = toTenths(mm);
}
void ReportPage::setRightMargin(double mm)
{
    m_right = toTenths(mm);
}
void ReportPage::setTopMargin(double mm)
{
    m_top = toTenths(mm);
}
void ReportPage::setBottomMargin(double mm)
{
    m_bottom = toTenths(mm);
}

QSize ReportPage::paperPixels() const
{
    return QSize(tenthsToPixels(m_width), tenthsToPixels(m_length));
}

QRect ReportPage::printableRect() const
{
    const int left = tenthsToPixels(m_left);
    const int top = tenthsToPixels(m_top);
    // The margins are taken off in tenths, so the width is rounded once instead of three times.
    const int width = tenthsToPixels(m_width - m_left - m_right);
    const int height = tenthsToPixels(m_length - m_top - m_bottom);
    // Margins wider than the paper give an empty area, not a negative one.
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

QPageLayout ReportPage::paperLayout() const
{
    const double w = width();
    const double l = length();
    // The measures decide here, not the stored orientation: a Custom page made wider than long is
    // handed over as landscape. The size itself is passed with the shorter side first, as
    // QPageSize describes papers upright.
    const bool landscape = w > l;
    const QPageSize size(QSizeF(std::min(w, l), std::max(w, l)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}
