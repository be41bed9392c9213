/*
 * Builds a seven-column report on a Report that the caller supplies, using small helpers that can
 * also serve other layouts. addBands creates the six bands, addText and addRule place elements on
 * them at fixed coordinates, and buildFishReport combines these with a table's fields, masks and
 * totals. The bands come back in a ReportBands, so a caller can go on changing the report. Nothing
 * is run or printed here.
 */
#pragma once

// A report laid out the way the composed reports are: a row number, data
// cells with masks, rules, running totals in the page footer, grand totals in
// the summary, page labels. Built with the engine's API alone.

#include <tabulon/report.h>

#include <QFont>

using namespace Tabulon;

namespace fixture {

// The family is only a request: where Arial is not installed, Qt substitutes another font, so text
// widths can differ between machines.
inline QFont arial(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Plain pointers that the struct never deletes, null until addBands fills them in.
struct ReportBands
{
    Band *pageHeader = nullptr;
    Band *title = nullptr;
    Band *columnHeader = nullptr;
    Band *detail = nullptr;
    Band *summary = nullptr;
    Band *footer = nullptr;
};

inline ReportBands addBands(Report &report)
{
    ReportBands b;
    b.pageHeader = report.addBand(BandType::PageHeader, QStringLiteral("PageHeaderBand1"));
    b.detail = report.addBand(BandType::Detail, QStringLiteral("DetailBand1"));
    b.title = report.addBand(BandType::Title, QStringLiteral("TitleBand1"));
    b.columnHeader = report.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"));
    b.summary = report.addBand(BandType::Summary, QStringLiteral("SummaryBand1"));
    b.footer = report.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"));
    // Elements are placed by fixed offsets, so a height changed here must still hold them. The
    // detail band's 32 is used up exactly by the row's bottom rule, at top 30 with height 2.
    b.detail->setHeight(32);
    b.title->setHeight(40);
    b.columnHeader->setHeight(32);
    b.pageHeader->setHeight(42);
    b.summary->setHeight(32);
    b.footer->setHeight(74);
    return b;
}

// Auto-sizing is turned off before the size is set, so the element is meant to keep the given
// column width whatever its text.
inline ReportElement *addText(Band *band, ElementKind kind, int left, int top, int width, int height, const QFont &font,
                              TextAlignment alignment = TextAlignment::Left)
{
    ReportElement *e = band->addElement(kind);
    e->setAutoSize(false);
    e->setLeft(left);
    e->setTop(top);
    e->setWidth(width);
    e->setHeight(height);
    e->setFont(font);
    e->setAlignment(alignment);
    return e;
}

inline void addRule(Band *band, ShapeKind kind, int left, int top, int width, int height)
{
    ReportElement *e = band->addElement(ElementKind::Shape);
    e->setShape(kind);
    e->setLeft(left);
    e->setTop(top);
    e->setWidth(width);
    e->setHeight(height);
}

/**
 * The fish report: row number, Species No, Category, Common_Name, Species
 * Name, Length (cm), Length_In, Notes; sums and averages of Length (cm)
 * (footer texts "S=" and "A=", summary "GS=" and "GA=") and the sum of
 * Length_In. Page labels are plain captions unless the caller binds their
 * print events (named "qrpage" and "qrpageheader").
 */
inline ReportBands buildFishReport(Report &report, DataSet *table,
                                   const QString &decimalMask = QStringLiteral(",#0.000"))
{
    ReportBands b = addBands(report);
    report.setDataSet(table);
    const QFont cell = arial(10);
    const QFont bold = arial(10, true);
    struct Col
    {
        const char *field;
        int width;
        bool number;
    };
    // Each field name serves as both the data field and the caption, so it must match the table's
    // column exactly, blanks and parentheses included. The number flag selects right alignment and
    // the decimal mask, which Species No therefore gets too.
    const Col cols[] = {{"Species No", 80, true},     {"Category", 70, false},   {"Common_Name", 95, false},
                        {"Species Name", 125, false}, {"Length (cm)", 80, true}, {"Length_In", 70, true},
                        {"Notes", 90, false}};
    ReportElement *no = b.detail->addElement(ElementKind::SysData);
    no->setName(QStringLiteral("fielddata_1"));
    no->setAutoSize(false);
    no->setLeft(6);
    no->setTop(1);
    no->setWidth(40);
    no->setHeight(28);
    no->setFont(cell);
    addRule(b.detail, ShapeKind::VertLine, 0, 0, 1, 32);
    // The row number ends at 6 + 40 = 46, which leaves a gap of 6 before the first data column.
    int x = 52;
    for (const Col &c : cols) {
        const QString field = QString::fromLatin1(c.field);
        ReportElement *d = addText(b.detail, ElementKind::DBText, x, 1, c.width, 28, cell,
                                   c.number ? TextAlignment::Right : TextAlignment::Left);
        d->setDataSet(table);
        d->setDataField(field);
        if (c.number)
            d->setMask(decimalMask);
        // The rule stands in the middle of the 6-unit gap between columns: the first column covers
        // 52 to 132, its rule is at 135 and the next column starts at 138.
        addRule(b.detail, ShapeKind::VertLine, x + c.width + 3, 0, 1, 32);
        ReportElement *h = addText(b.columnHeader, ElementKind::Label, x, 2, c.width, 28, bold, TextAlignment::Center);
        h->setCaption(field);
        ReportElement *t = addText(b.title, ElementKind::Label, x, 10, c.width, 28, bold, TextAlignment::Center);
        t->setCaption(field);
        x += c.width + 6;
    }
    // After the loop x is the full width of the layout, 52 + 610 for the widths + 7 * 6 for the
    // gaps = 704, so the horizontal rules must be added after the columns.
    addRule(b.detail, ShapeKind::HorzLine, 0, 30, x, 2);
    addRule(b.columnHeader, ShapeKind::Rectangle, 0, 28, x, 3);
    addRule(b.title, ShapeKind::Rectangle, 0, 36, x, 3);

    // The prefix is put in single quotes ahead of the mask, so "S=" with the default mask gives
    // 'S=',#0.000. Unlike the detail cells, these elements are given no data set of their own.
    auto total = [&](Band *band, const QString &expression, const QString &prefix, int left) {
        ReportElement *e = addText(band, ElementKind::Expr, left, 2, 140, 28, bold, TextAlignment::Center);
        e->setExpression(expression);
        e->setMask(QStringLiteral("'%1'").arg(prefix) + decimalMask);
        return e;
    };
    total(b.footer, QStringLiteral("sum(Length (cm))"), QStringLiteral("S="), 100);
    total(b.footer, QStringLiteral("average(Length (cm))"), QStringLiteral("A="), 250);
    total(b.footer, QStringLiteral("sum(Length_In)"), QStringLiteral("I="), 400);
    // The lefts repeat those of the footer, so grand totals line up with page totals. With a width
    // of 140, a step of 150 leaves 10 between neighbours.
    total(b.summary, QStringLiteral("sum(Length (cm))"), QStringLiteral("GS="), 100);
    total(b.summary, QStringLiteral("average(Length (cm))"), QStringLiteral("GA="), 250);
    total(b.summary, QStringLiteral("sum(Length_In)"), QStringLiteral("GI="), 400);
    addRule(b.footer, ShapeKind::Rectangle, 0, 0, x, 3);
    addRule(b.summary, ShapeKind::Rectangle, 0, 0, x, 3);

    ReportElement *page = b.footer->addElement(ElementKind::Label);
    page->setName(QStringLiteral("qrpage"));
    // Below the footer's totals, which end at 2 + 28 = 30.
    page->setTop(39);
    page->setFont(bold);
    page->setCaption(QStringLiteral("F.B. Page(1)"));
    ReportElement *number = b.pageHeader->addElement(ElementKind::Label);
    number->setName(QStringLiteral("qrpageheader"));
    number->setTop(2);
    number->setFont(bold);
    number->setAlignment(TextAlignment::Right);
    number->setAlignToBand(true);
    number->setCaption(QStringLiteral("[ 1 ]"));
    return b;
}

} // namespace fixture
