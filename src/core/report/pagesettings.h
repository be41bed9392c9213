#pragma once

#include <tabulon/tabulon_export.h>

#include <QPageLayout>
#include <QRect>
#include <QSize>

#include <memory>

namespace Tabulon {

/** Paper sizes the engine knows; Default and Custom keep the page's own length and width. */
enum class PaperSize { A4, Letter, Legal, A3, A5, B5, Executive, Default, Custom };

/** The page's orientation: Portrait (the paper's long side upright) or Landscape. */
enum class Orientation { Portrait, Landscape };

/**
 * The page of a report. Measures are kept in tenths of a millimetre; the
 * setters and getters without "Tenths" take and give millimetres, the report's
 * unit. For a known paper, length and width follow the paper and the
 * orientation; setting the orientation applies the paper again. A plain
 * value: copies are independent of each other.
 */
class TABULON_EXPORT ReportPage
{
public:
    /** An A4 portrait page with 10 mm margins on every side. */
    ReportPage();
    ~ReportPage();
    /** A copy of other, independent of it. */
    ReportPage(const ReportPage &other);
    /** Makes this page a copy of other. */
    ReportPage &operator=(const ReportPage &other);

    /** The paper; A4 on a new page. */
    PaperSize paperSize() const;
    /** Sets the paper; a known paper also sets length and width for the orientation. */
    void setPaperSize(PaperSize paper);

    /** The orientation; Portrait on a new page. Setting it swaps length and width as needed. */
    Orientation orientation() const;
    /** Sets the orientation; a known paper takes its length and width for it. */
    void setOrientation(Orientation orientation);

    /** Length (height on the paper) in millimetres. */
    double length() const;
    /** Width (across the paper) in millimetres. */
    double width() const;
    /** Sets the length in millimetres; for a known paper this makes the paper Custom. */
    void setLength(double mm);
    /** Sets the width in millimetres; for a known paper this makes the paper Custom. */
    void setWidth(double mm);

    /** The left margin in millimetres (margins are kept to a tenth); 10 on a new page. */
    double leftMargin() const;
    /** The right margin in millimetres; 10 on a new page. */
    double rightMargin() const;
    /** The top margin in millimetres; 10 on a new page. */
    double topMargin() const;
    /** The bottom margin in millimetres; 10 on a new page. */
    double bottomMargin() const;
    /** Sets the left margin in millimetres, kept to a tenth. */
    void setLeftMargin(double mm);
    /** Sets the right margin in millimetres, kept to a tenth. */
    void setRightMargin(double mm);
    /** Sets the top margin in millimetres, kept to a tenth. */
    void setTopMargin(double mm);
    /** Sets the bottom margin in millimetres, kept to a tenth. */
    void setBottomMargin(double mm);

    /** Number of columns of detail bands across the page: 1. */
    int columns() const;
    /** The space between columns of detail bands in millimetres: 0. */
    double columnSpace() const;

    /** Length in tenths of a millimetre, as the page keeps its measures. */
    int lengthTenths() const;
    /** Width in tenths of a millimetre. */
    int widthTenths() const;
    /** Left margin in tenths of a millimetre. */
    int leftMarginTenths() const;
    /** Right margin in tenths of a millimetre. */
    int rightMarginTenths() const;
    /** Top margin in tenths of a millimetre. */
    int topMarginTenths() const;
    /** Bottom margin in tenths of a millimetre. */
    int bottomMarginTenths() const;
    /** Space between columns in tenths of a millimetre. */
    int columnSpaceTenths() const;

    /** The paper in report pixels (96 per inch): 794 x 1123 for A4 portrait. */
    QSize paperPixels() const;
    /** Printable area in report pixels: the paper less the margins, placed on the paper. */
    QRect printableRect() const;
    /**
     * The paper and orientation handed to printers and PDF writers, without
     * margins (the pages carry their own): the paper is the page's own size,
     * matched to a standard paper of nearly that size.
     */
    QPageLayout paperLayout() const;

    /** Portrait dimensions (width, length) of a known paper in tenths of a millimetre; invalid for Default and Custom. */
    static QSize paperDimensions(PaperSize paper);
    /** A paper's name as users read it ("A4", "Letter" ...). */
    static const char *paperName(PaperSize paper);
    /** Tenths of a millimetre to report pixels, rounded. */
    static int tenthsToPixels(int tenths);

    /** True when every measure, the paper and the orientation are the same. */
    bool operator==(const ReportPage &other) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
