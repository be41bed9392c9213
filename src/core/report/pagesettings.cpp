/*
 * Keeps a report page's paper, orientation and measures as whole tenths of a millimetre and
 * derives millimetres, report pixels and a printer layout from them on request. Paper,
 * orientation, width and length are coupled: setting either of the first two can rewrite the last
 * two, and setting a width or length by hand turns a known paper into Custom. Margins stand apart
 * from this coupling and are not checked against the paper. Nothing derived is cached, so a getter
 * reflects the latest setter.
 */
#include "papersizes.h"
#include <tabulon/pagesettings.h>

#include <QPageSize>
#include <QRect>

#include <algorithm>
#include <utility>

namespace Tabulon {

// Integers make the comparison below exact. The initial width and length repeat the A4 entry of
// paperDimensions() and have to agree with it, because the constructor does not apply the paper.
struct ReportPage::Private
{
    PaperSize m_paper = PaperSize::A4;
    Orientation m_orientation = Orientation::Portrait;
    int m_length = 2970;
    int m_width = 2100;
    int m_left = 100;
    int m_right = 100;
    int m_top = 100;
    int m_bottom = 100;
    int m_columns = 1;
    int m_columnSpace = 0;

    bool operator==(const Private &) const = default;
};

ReportPage::ReportPage()
    : d(std::make_unique<Private>())
{
}

ReportPage::~ReportPage() = default;

// Declaring the copy operations leaves the class without implicit moves, so moving a page copies
// it and d is never null.
ReportPage::ReportPage(const ReportPage &other)
    : d(std::make_unique<Private>(*other.d))
{
}

ReportPage &ReportPage::operator=(const ReportPage &other)
{
    *d = *other.d;
    return *this;
}

bool ReportPage::operator==(const ReportPage &other) const
{
    return *d == *other.d;
}

PaperSize ReportPage::paperSize() const
{
    return d->m_paper;
}

Orientation ReportPage::orientation() const
{
    return d->m_orientation;
}

double ReportPage::length() const
{
    return d->m_length / 10.0;
}

double ReportPage::width() const
{
    return d->m_width / 10.0;
}

double ReportPage::leftMargin() const
{
    return d->m_left / 10.0;
}

double ReportPage::rightMargin() const
{
    return d->m_right / 10.0;
}

double ReportPage::topMargin() const
{
    return d->m_top / 10.0;
}

double ReportPage::bottomMargin() const
{
    return d->m_bottom / 10.0;
}

int ReportPage::columns() const
{
    return d->m_columns;
}

double ReportPage::columnSpace() const
{
    return d->m_columnSpace / 10.0;
}

int ReportPage::lengthTenths() const
{
    return d->m_length;
}

int ReportPage::widthTenths() const
{
    return d->m_width;
}

int ReportPage::leftMarginTenths() const
{
    return d->m_left;
}

int ReportPage::rightMarginTenths() const
{
    return d->m_right;
}

int ReportPage::topMarginTenths() const
{
    return d->m_top;
}

int ReportPage::bottomMarginTenths() const
{
    return d->m_bottom;
}

int ReportPage::columnSpaceTenths() const
{
    return d->m_columnSpace;
}

QSize ReportPage::paperDimensions(PaperSize paper)
{
    // The invalid size returned for Default and Custom is what the setters test to tell a known
    // paper from one with its own measures.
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
    // An inch is 254 tenths: 2100 gives 793.7, so 794 pixels, and 2970 gives 1122.5 and a little
    // more, so 1123.
    return qRound(tenths * 96.0 / 254.0);
}

void ReportPage::setPaperSize(PaperSize paper)
{
    d->m_paper = paper;
    const QSize dims = paperDimensions(paper);
    if (dims.isValid()) {
        // The table is in portrait form, so landscape swaps it: A4 becomes 2970 wide and 2100
        // long.
        const bool landscape = d->m_orientation == Orientation::Landscape;
        d->m_width = landscape ? dims.height() : dims.width();
        d->m_length = landscape ? dims.width() : dims.height();
    }
}

void ReportPage::setOrientation(Orientation orientation)
{
    // Stored first, because setPaperSize() reads the orientation to decide which side is the
    // width.
    d->m_orientation = orientation;
    if (paperDimensions(d->m_paper).isValid()) {
        setPaperSize(d->m_paper);
    } else {
        // A paper of its own size turns with the orientation too.
        const bool landscape = orientation == Orientation::Landscape;
        // Swaps only when the shape disagrees, so repeating a call changes nothing: 1000 x 2000
        // set to Landscape becomes 2000 x 1000 and then stays so.
        if (landscape != (d->m_width > d->m_length))
            std::swap(d->m_width, d->m_length);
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
    d->m_length = toTenths(mm);
    // Even an unchanged value makes a known paper Custom, while Default stays Default. The
    // orientation is left alone, even if the page is now wider than long.
    if (paperDimensions(d->m_paper).isValid())
        d->m_paper = PaperSize::Custom;
}

void ReportPage::setWidth(double mm)
{
    d->m_width = toTenths(mm);
    if (paperDimensions(d->m_paper).isValid())
        d->m_paper = PaperSize::Custom;
}

void ReportPage::setLeftMargin(double mm)
{
    d->m_left = toTenths(mm);
}
void ReportPage::setRightMargin(double mm)
{
    d->m_right = toTenths(mm);
}
void ReportPage::setTopMargin(double mm)
{
    d->m_top = toTenths(mm);
}
void ReportPage::setBottomMargin(double mm)
{
    d->m_bottom = toTenths(mm);
}

QSize ReportPage::paperPixels() const
{
    return QSize(tenthsToPixels(d->m_width), tenthsToPixels(d->m_length));
}

QRect ReportPage::printableRect() const
{
    const int left = tenthsToPixels(d->m_left);
    const int top = tenthsToPixels(d->m_top);
    // The margins are subtracted in tenths and the result is rounded once: A4 with its initial
    // margins gives 1900 tenths, 718 pixels. Margins wider than the paper give a negative value,
    // which becomes an empty extent below.
    const int width = tenthsToPixels(d->m_width - d->m_left - d->m_right);
    const int height = tenthsToPixels(d->m_length - d->m_top - d->m_bottom);
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

QPageLayout ReportPage::paperLayout() const
{
    const double w = width();
    const double l = length();
    // Taken from the measures rather than the stored orientation, since the two can differ after
    // setWidth() or setLength(). QPageSize gets the short side first and QPageLayout turns it.
    const bool landscape = w > l;
    const QPageSize size(QSizeF(std::min(w, l), std::max(w, l)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

PaperSize paperSizeOf(const QPageSize &size)
{
    if (!size.isValid())
        return PaperSize::Default;
    switch (size.id()) {
    case QPageSize::A4: return PaperSize::A4;
    case QPageSize::Letter: return PaperSize::Letter;
    case QPageSize::Legal: return PaperSize::Legal;
    case QPageSize::A3: return PaperSize::A3;
    case QPageSize::A5: return PaperSize::A5;
    case QPageSize::B5: return PaperSize::B5;
    case QPageSize::Executive: return PaperSize::Executive;
    // Other standard sizes count as Default, which setPaperSize() accepts without touching length
    // and width.
    default: return PaperSize::Default;
    }
}

} // namespace Tabulon
