#pragma once

#include <QPageLayout>
#include <QRect>
#include <QSize>

/** Paper sizes the engine knows; Default and Custom keep the page's own length and width. */
enum class PaperSize { A4, Letter, Legal, A3, A5, B5, Executive, Default, Custom };

enum class Orientation { Portrait, Landscape };

/**
 * The page of a report. Measures are kept in tenths of a millimetre; the
 * setters and getters without "Tenths" take and give millimetres, the report's
 * unit. For a known paper, length and width follow the paper and the
 * orientation; setting the orientation applies the paper again.
 */
class ReportPage
{
public:
    ReportPage();

    PaperSize paperSize() const { return m_paper; }
    /** Sets the paper; a known paper also sets length and width for the orientation. */
    void setPaperSize(PaperSize paper);

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation);

    /** Length (height on the paper) and width in millimetres. */
    double length() const { return m_length / 10.0; }
    double width() const { return m_width / 10.0; }
    /** Sets the length or width; for a known paper this makes the paper Custom. */
    void setLength(double mm);
    void setWidth(double mm);

    double leftMargin() const { return m_left / 10.0; }
    double rightMargin() const { return m_right / 10.0; }
    double topMargin() const { return m_top / 10.0; }
    double bottomMargin() const { return m_bottom / 10.0; }
    void setLeftMargin(double mm);
    void setRightMargin(double mm);
    void setTopMargin(double mm);
    void setBottomMargin(double mm);

    int columns() const { return m_columns; }
    double columnSpace() const { return m_columnSpace / 10.0; }

    int lengthTenths() const { return m_length; }
    int widthTenths() const { return m_width; }
    int leftMarginTenths() const { return m_left; }
    int rightMarginTenths() const { return m_right; }
    int topMarginTenths() const { return m_top; }
    int bottomMarginTenths() const { return m_bottom; }
    int columnSpaceTenths() const { return m_columnSpace; }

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

    bool operator==(const ReportPage &) const = default;

private:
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
};
