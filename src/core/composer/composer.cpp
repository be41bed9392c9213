// The report composer: turns a composition into report elements on the six
// bands of a report. All measures are report pixels (96 per inch); W is the
// bands' width and H the detail band's height.

#include "composer.h"
#include "itemmodeldataset.h"
#include <QAbstractItemModel>

#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <QFont>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Tabulon {

namespace {

const QString RowNumberHeading = QStringLiteral("No.");

QFont arial(int points, bool bold, bool underline = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void destroyElements(Band *band)
{
    for (int i = band->elementCount() - 1; i >= 0; --i)
        band->destroyElement(i);
}

ReportElement *addShape(Band *band, ShapeKind kind, int left, int top, int width, int height)
{
    ReportElement *shape = band->addElement(ElementKind::Shape);
    shape->setShape(kind);
    shape->setLeft(left);
    shape->setTop(top);
    shape->setWidth(width);
    shape->setHeight(height);
    return shape;
}

/** A fixed box for a text element: its size stays what is set here whatever it shows. */
void setTextBox(ReportElement *e, int left, int top, int width, int height, const QFont &font, TextAlignment alignment)
{
    e->setAutoSize(false);
    e->setAutoStretch(false);
    e->setWordWrap(true);
    e->setFont(font);
    e->setAlignment(alignment);
    e->setLeft(left);
    e->setTop(top);
    e->setWidth(width);
    e->setHeight(height);
}

/** A label whose width follows its caption, placed at the band's edge or centre by its alignment. */
ReportElement *addBandLabel(Band *band, const QString &name, TextAlignment alignment, const QFont &font,
                            const QString &caption)
{
    ReportElement *label = band->addElement(ElementKind::Label);
    label->setName(name);
    label->setTop(2);
    label->setAutoSize(true);
    label->setFont(font);
    label->setCaption(caption);
    label->setAlignment(alignment);
    label->setAlignToBand(true);
    return label;
}

/** Makes room for more title lines at the top of the band: the band grows and everything moves down. */
void pushTitleDown(Band *title, int lines = 1)
{
    title->setHeight(title->height() + 25 * lines);
    for (int i = 0; i < title->elementCount(); ++i) {
        ReportElement *e = title->element(i);
        e->setTop(e->top() + 25 * lines);
    }
}

/** Report pixels (96 an inch) in millimetres, to a tenth. */
QString pixelsInMm(int pixels)
{
    return QString::number(std::round(pixels * 254.0 / 96.0) / 10.0);
}

QString columnTitle(const CompositionColumn &column)
{
    return column.isRowNumber() ? RowNumberHeading : column.title;
}

} // namespace

bool Composition::anyTotal() const
{
    return std::any_of(columns.cbegin(), columns.cend(),
                       [](const CompositionColumn &c) { return c.total != TotalKind::None; });
}

QString integerMask(bool useseparator)
{
    return (useseparator ? QStringLiteral(",") : QString()) + QStringLiteral("#0");
}

QString decimalMask(int decimals, bool useseparator)
{
    QString mask = integerMask(useseparator);
    // Up to five decimal places; any other value prints whole numbers.
    if (decimals >= 1 && decimals <= 5)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

QString exactDecimalMask(int scale, bool useseparator)
{
    QString mask = integerMask(useseparator);
    if (scale > 0)
        mask += QLatin1Char('.') + QString(scale, QLatin1Char('0'));
    return mask;
}

int rowNumberColumnWidth(const DataSet &dataSet)
{
    return 10 * int(QString::number(dataSet.recordCount()).size());
}

bool columnFitsBand(int x, int w, int W)
{
    return x + w + 3 < W;
}

QStringList columnsLeftOut(const Composition &composition, int bandWidth)
{
    QStringList leftOut;
    int x = 0;
    for (const CompositionColumn &column : composition.columns) {
        if (columnFitsBand(x, column.width, bandWidth))
            x += column.width + 6;
        else
            leftOut << columnTitle(column);
    }
    return leftOut;
}

QString leftOutNotice(const QStringList &titles, int maxNamed)
{
    if (titles.isEmpty())
        return QString();
    const int named = maxNamed > 0 && titles.size() > maxNamed ? maxNamed : int(titles.size());
    QStringList quoted;
    for (int i = 0; i < named; ++i)
        quoted << QLatin1Char('"') + titles.at(i) + QLatin1Char('"');
    QString list;
    if (named < titles.size())
        list = quoted.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(titles.size() - named);
    else if (quoted.size() == 1)
        list = quoted.first();
    else
        list = quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + quoted.last();
    if (titles.size() == 1)
        return QStringLiteral("The column %1 does not fit the width of the page and is left out. "
                              "Choose landscape or narrower margins to print it.")
            .arg(list);
    return QStringLiteral("The columns %1 do not fit the width of the page and are left out. "
                          "Choose landscape or narrower margins to print them.")
        .arg(list);
}

namespace composer {

void checkPrintableArea(const Report &report)
{
    const ReportPage &page = report.page();
    const QRect area = page.printableRect();
    if (area.width() <= 0)
        throw Error(QStringLiteral("The margins leave no printable width: the page is %1 mm wide and the "
                                   "left and right margins take %2 mm. Choose narrower margins.")
                        .arg(QString::number(page.width()), QString::number(page.leftMargin() + page.rightMargin())));
    if (area.height() <= 0)
        throw Error(QStringLiteral("The margins leave no printable height: the page is %1 mm long and the "
                                   "top and bottom margins take %2 mm. Choose narrower margins.")
                        .arg(QString::number(page.length()), QString::number(page.topMargin() + page.bottomMargin())));
}

void checkComposedRoom(const ReportBands &bands, const ComposerState &state)
{
    const ReportPage &page = bands.report->page();
    if (state.placedCount == 0 && !state.leftOut.isEmpty())
        throw Error(QStringLiteral("None of the chosen columns fits the width of the page (%1 mm between "
                                   "the margins). Choose landscape or narrower margins.")
                        .arg(QString::number(page.width() - page.leftMargin() - page.rightMargin())));
    // Every page from the second on carries the page header, the headings
    // and the footer: with less room than they and one row need, rows would
    // print over each other.
    int need = 0;
    for (const Band *band : {bands.PageHeaderBand1, bands.ColumnHeaderBand1, bands.DetailBand1, bands.PageFooterBand1})
        need += band->height();
    if (need > page.printableRect().height())
        throw Error(
            QStringLiteral("The margins leave too little printable height: the page has %1 mm "
                           "between the top and bottom margins, and one row of the report with "
                           "its headings and footer needs %2 mm. Choose narrower margins.")
                .arg(QString::number(page.length() - page.topMargin() - page.bottomMargin()), pixelsInMm(need)));
}

void beginComposition(const ReportBands &bands, ComposerState &state)
{
    for (Band *band : {bands.DetailBand1, bands.TitleBand1, bands.ColumnHeaderBand1, bands.PageHeaderBand1,
                       bands.PageFooterBand1, bands.SummaryBand1})
        destroyElements(band);

    const int H = bands.DetailBand1->height();

    // The left rule of the table; on the title band it stands at the bottom,
    // beside the first page's headings.
    for (Band *band :
         {bands.DetailBand1, bands.TitleBand1, bands.ColumnHeaderBand1, bands.PageFooterBand1, bands.SummaryBand1}) {
        const int top = band == bands.TitleBand1 ? band->height() - H : 0;
        addShape(band, ShapeKind::VertLine, 0, top, 1, H);
    }

    state = ComposerState();
}

void addColumnElements(const ReportBands &bands, DataSet *dataSet, const Composition &composition,
                       const CompositionColumn &column, ComposerState &state)
{
    Report *report = bands.report;
    if (!dataSet)
        throw Error(QStringLiteral("The grid has no data set to print."));

    const bool rowNumber = column.isRowNumber();
    const int W = report->bandWidth();
    const int H = bands.DetailBand1->height();
    const int T = bands.TitleBand1->height();
    const int w = column.width;
    const int x = state.usedwidth;

    if (!columnFitsBand(x, w, W)) {
        state.leftOut << columnTitle(column);
        return;
    }

    // An unknown field fails here, before anything is added.
    if (!rowNumber)
        dataSet->fieldByName(column.fieldName);
    // The field's type decides the masks.
    const FieldType type = rowNumber ? FieldType::Unknown : column.fieldType;
    const TotalKind k = canCarryTotal(type) ? column.total : TotalKind::None;
    const QString intMask = integerMask(composition.useseparator);
    const QString decMask = decimalMask(composition.decimals, composition.useseparator);
    QString dataMask;
    QString totalMask;
    if (type == FieldType::Integer) {
        dataMask = intMask;
        totalMask = k == TotalKind::Sum ? intMask : k == TotalKind::Average ? decMask : QString();
    } else if (isDecimalField(type)) {
        dataMask = decMask;
        totalMask = decMask;
    } else if (type == FieldType::Bcd && column.fieldScale >= 0) {
        // An exact decimal prints its declared scale, grouped as the page says.
        dataMask = exactDecimalMask(column.fieldScale, composition.useseparator);
    }

    const int occurrence = ++state.placed[column.gridIndex];
    ++state.placedCount;
    const QString s = rowNumber ? QStringLiteral("_1") : QString::number(column.gridIndex);
    // A column placed a second time (the numbering row and a column titled
    // "No." both chosen) gets names of its own: report names are unique.
    const auto name = [occurrence, &s](const char *prefix) {
        const QString n = QLatin1String(prefix) + s;
        return occurrence <= 1 ? n : n + QLatin1Char('_') + QString::number(occurrence);
    };

    report->setDataSet(dataSet);

    // Detail: the data cell.
    ReportElement *D;
    if (!rowNumber) {
        D = bands.DetailBand1->addElement(ElementKind::DBText);
        D->setDataSet(dataSet);
        D->setDataField(column.fieldName);
        D->setMask(dataMask);
    } else {
        D = bands.DetailBand1->addElement(ElementKind::SysData);
        D->setSysData(SysDataKind::DetailNo);
    }
    D->setName(name("fielddata"));
    setTextBox(D, x + 6, 1, w, H - 4, arial(12, false), rowNumber ? TextAlignment::Left : column.alignment);

    state.usedwidth = x + w + 6;
    const int rule = state.usedwidth + 3;
    addShape(bands.DetailBand1, ShapeKind::VertLine, rule, 0, 1, H)->setName(name("dshape"));

    // Headings: from page 2 on in the column header, on page 1 in the title band.
    bands.ColumnHeaderBand1->setHeight(H);
    const int CH = bands.ColumnHeaderBand1->height();
    const QString heading = columnTitle(column);
    const QFont headingFont = rowNumber ? arial(9, true) : arial(12, true);

    ReportElement *columnHeader = bands.ColumnHeaderBand1->addElement(ElementKind::Label);
    columnHeader->setName(name("columnheader"));
    setTextBox(columnHeader, D->left(), rowNumber ? CH - (H - 4) : CH - (H - 4) - 2, w, D->height(), headingFont,
               TextAlignment::Center);
    columnHeader->setCaption(heading);
    addShape(bands.ColumnHeaderBand1, ShapeKind::VertLine, rule, CH - (H - 4) - 2, 1, H)->setName(name("pshape"));

    ReportElement *titleHeader = bands.TitleBand1->addElement(ElementKind::Label);
    titleHeader->setName(name("titleheader"));
    setTextBox(titleHeader, D->left(), T - (H - 4) - 2, w, D->height(), headingFont, TextAlignment::Center);
    titleHeader->setCaption(heading);
    addShape(bands.TitleBand1, ShapeKind::VertLine, rule, T - (H - 4) - 2, 1, CH)->setName(name("tshape"));

    // Footer (running total) and summary (grand total).
    bands.PageFooterBand1->setHeight(2 * H + 10);
    bands.SummaryBand1->setHeight(H);
    ReportElement *footer = bands.PageFooterBand1->addElement(ElementKind::Expr);
    ReportElement *summary = bands.SummaryBand1->addElement(ElementKind::Expr);
    footer->setName(name("columnfooter"));
    summary->setName(name("columnsummary"));
    for (ReportElement *cell : {footer, summary}) {
        cell->setResetAfterPrint(false);
        if (!rowNumber) {
            setTextBox(cell, D->left(), CH - (H - 4) - 2, w, D->height(), arial(12, true), TextAlignment::Center);
            if (k == TotalKind::Sum)
                cell->setExpression(QStringLiteral("sum(") + column.fieldName + QLatin1Char(')'));
            else if (k == TotalKind::Average)
                cell->setExpression(QStringLiteral("average(") + column.fieldName + QLatin1Char(')'));
            cell->setMask(totalMask);
        } else {
            // The caption only sizes the cell: a cell without an expression prints blank.
            setTextBox(cell, D->left(), CH - (H - 4), w, D->height(), arial(9, true), TextAlignment::Center);
            cell->setCaption(RowNumberHeading);
        }
    }
    addShape(bands.PageFooterBand1, ShapeKind::VertLine, rule, 0, 1, H)->setName(name("fshape"));
    addShape(bands.SummaryBand1, ShapeKind::VertLine, rule, 0, 1, H)->setName(name("sshape"));
}

void addPageElements(const ReportBands &bands, const Composition &composition)
{
    Report *report = bands.report;
    const int W = report->bandWidth();
    const int H = bands.DetailBand1->height();

    // The table's span runs from the left rule to the last column rule.
    int minL = W;
    int maxL = 0;
    for (int i = 0; i < bands.DetailBand1->elementCount(); ++i) {
        const ReportElement *e = bands.DetailBand1->element(i);
        if (e->kind() != ElementKind::Shape)
            continue;
        minL = std::min(minL, e->left());
        maxL = std::max(maxL, e->left());
    }
    maxL = std::min(maxL, W);
    const int span = maxL - minL;
    const int off = (W - span) / 2;
    const int L0 = minL + off;

    for (Band *band :
         {bands.DetailBand1, bands.TitleBand1, bands.ColumnHeaderBand1, bands.PageFooterBand1, bands.SummaryBand1}) {
        for (int i = 0; i < band->elementCount(); ++i) {
            ReportElement *e = band->element(i);
            e->setLeft(e->left() + off);
        }
    }

    // The rules that close the heading, detail, footer and summary rows.
    const int T = bands.TitleBand1->height();
    const int CH = bands.ColumnHeaderBand1->height();
    addShape(bands.DetailBand1, ShapeKind::HorzLine, L0, H - 2, span + 1, 2);
    addShape(bands.PageFooterBand1, ShapeKind::Rectangle, L0, H - 2, span + 1, 3);
    addShape(bands.SummaryBand1, ShapeKind::Rectangle, L0, H - 2, span + 1, 3);
    addShape(bands.TitleBand1, ShapeKind::Rectangle, L0 - 1, T - 4, span + 2, 3);
    addShape(bands.ColumnHeaderBand1, ShapeKind::Rectangle, L0 - 1, CH - 4, span + 2, 3);
    addShape(bands.TitleBand1, ShapeKind::Rectangle, L0 - 1, T - CH, span + 2, 3);
    addShape(bands.PageFooterBand1, ShapeKind::Rectangle, L0, 0, span + 1, 3);
    addShape(bands.SummaryBand1, ShapeKind::Rectangle, L0, 0, span + 1, 3);
    addShape(bands.ColumnHeaderBand1, ShapeKind::Rectangle, L0 - 1, 0, span + 2, 3);

    // Without any total the footer and summary rows go.
    const bool totals = composition.totalRows;
    if (!totals) {
        destroyElements(bands.PageFooterBand1);
        destroyElements(bands.SummaryBand1);
    }

    int footerRuleTop = H + 5;
    if (!totals) {
        bands.PageFooterBand1->setHeight(H + 10);
        footerRuleTop = 5;
    }
    addShape(bands.PageFooterBand1, ShapeKind::Rectangle, L0, footerRuleTop, span + 3, 2);

    // The page label; the text printed on each page follows the page number.
    ReportElement *pageLabel = bands.PageFooterBand1->addElement(ElementKind::Label);
    pageLabel->setName(QStringLiteral("qrpage"));
    pageLabel->setTop(footerRuleTop + 2);
    pageLabel->setLeft(off);
    pageLabel->setAlignment(TextAlignment::Left);
    pageLabel->setAutoSize(true);
    pageLabel->setFont(arial(12, true));
    // The caption only sizes the label. It is the one of a report whose
    // production has not begun (page number 0): the number the previous
    // production ended on would make two compositions of the same choices differ.
    pageLabel->setCaption(QStringLiteral("F.B. Page(") + QString::number(0 + 1) + QLatin1Char(')'));
    pageLabel->setPrintHandler(
        [report](ReportElement *, QString &text) { text = pageFooterLabelText(report->pageNumber()); });

    // The header of pages 2 onwards: continuation title, page number, rule.
    const QString title = composition.title.trimmed();
    addBandLabel(bands.PageHeaderBand1, QStringLiteral("qrpageheader0"), TextAlignment::Left, arial(14, true),
                 title.isEmpty() ? QString() : QStringLiteral(" Continue - ") + title);
    ReportElement *pageNumber = addBandLabel(bands.PageHeaderBand1, QStringLiteral("qrpageheader"),
                                             TextAlignment::Right, arial(12, true), QString());
    pageNumber->setPrintHandler(
        [report](ReportElement *, QString &text) { text = pageHeaderLabelText(report->pageNumber()); });
    bands.PageHeaderBand1->setHeight(H + 10);
    addShape(bands.PageHeaderBand1, ShapeKind::Rectangle, L0, bands.PageHeaderBand1->height() - 5, span + 1, 2);

    // Page 1: the report title, and above it the report header lines, each
    // new line pushing what is already there down.
    if (!title.isEmpty()) {
        pushTitleDown(bands.TitleBand1);
        addBandLabel(bands.TitleBand1, QStringLiteral("qrtitle"), TextAlignment::Center, arial(14, false, true), title);
    }
    const QStringList &lines = composition.headerLines;
    if (!lines.join(QLatin1Char('\n')).trimmed().isEmpty()) {
        // Each label added at the top pushes what is there down: all pushes at
        // once, and each label straight to where the later ones leave it.
        int above = int(std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) { return !l.isEmpty(); }));
        pushTitleDown(bands.TitleBand1, above);
        for (int m = int(lines.size()) - 1; m >= 0; --m) {
            if (lines.at(m).isEmpty())
                continue;
            ReportElement *label = addBandLabel(bands.TitleBand1, QStringLiteral("qrtitle") + QString::number(m),
                                                TextAlignment::Center, arial(14, true), lines.at(m).trimmed());
            label->setTop(label->top() + 25 * --above);
        }
    }
}

} // namespace composer

namespace composer {

void addGroupBands(const ReportBands &bands, const Composition &composition, DataSet *dataSet)
{
    Report *report = bands.report;
    const std::vector<Band *> earlier = report->bands();
    for (Band *band : earlier)
        if (band->bandType() == BandType::GroupHeader || band->bandType() == BandType::GroupFooter)
            report->removeBand(band);
    if (composition.groups.isEmpty())
        return;

    // The table's span: the rule under the detail row runs across it.
    int left = 0;
    int span = report->bandWidth();
    for (int i = 0; i < bands.DetailBand1->elementCount(); ++i) {
        const ReportElement *e = bands.DetailBand1->element(i);
        if (e->kind() == ElementKind::Shape && e->shape() == ShapeKind::HorzLine) {
            left = e->left();
            span = e->width() - 1;
        }
    }
    const int H = bands.DetailBand1->height();
    const bool totals = composition.totalRows && bands.SummaryBand1->elementCount() > 0;
    for (qsizetype level = 0; level < composition.groups.size(); ++level) {
        const CompositionGroup &group = composition.groups.at(level);
        dataSet->fieldByName(group.fieldName); // an unknown field fails here
        const QString suffix = QString::number(level + 1);

        Band *header = report->addBand(BandType::GroupHeader, QStringLiteral("GroupHeaderBand") + suffix);
        header->setGroupExpression(u'[' + group.fieldName + u']');
        header->setStartNewPage(level == 0 && composition.groupNewPage);
        header->setKeepWithNext(composition.groupKeepWithRows);
        header->setHeight(H + 4);
        // Inner levels stand in a little further.
        const int indent = 6 + 12 * int(level);
        ReportElement *heading = header->addElement(ElementKind::DBText);
        heading->setName(QStringLiteral("groupheading") + suffix);
        heading->setDataSet(dataSet);
        heading->setDataField(group.fieldName);
        setTextBox(heading, left + indent, 4, std::max(1, span - indent - 3), H - 4, arial(12, true),
                   TextAlignment::Left);
        const QString title = group.title;
        heading->setPrintHandler(
            [title](ReportElement *, QString &text) { text = title + QStringLiteral(": ") + text; });
        addShape(header, ShapeKind::VertLine, left, 0, 1, H + 4);
        addShape(header, ShapeKind::VertLine, left + span, 0, 1, H + 4);
        addShape(header, ShapeKind::HorzLine, left, H + 2, span + 1, 2);

        if (!totals)
            continue;
        // The footer is the summary row over the group's rows only.
        Band *footer = report->addBand(BandType::GroupFooter, QStringLiteral("GroupFooterBand") + suffix);
        footer->setHeight(bands.SummaryBand1->height());
        for (int i = 0; i < bands.SummaryBand1->elementCount(); ++i) {
            const ReportElement *from = bands.SummaryBand1->element(i);
            ReportElement *to = footer->addElement(from->kind());
            if (from->kind() == ElementKind::Shape) {
                to->setShape(from->shape());
                to->setLeft(from->left());
                to->setTop(from->top());
                to->setWidth(from->width());
                to->setHeight(from->height());
                continue;
            }
            if (!from->name().isEmpty())
                to->setName(QStringLiteral("group%1%2").arg(suffix, from->name()));
            setTextBox(to, from->left(), from->top(), from->width(), from->height(), from->font(), from->alignment());
            to->setCaption(from->caption());
            to->setMask(from->mask());
            if (from->kind() == ElementKind::Expr)
                to->setExpression(from->expression());
            to->setResetAfterPrint(true);
        }
    }
}

} // namespace composer

void composeReport(const Composition &composition, const ReportBands &bands, DataSet *dataSet, ComposerState &state)
{
    if (!dataSet)
        throw Error(QStringLiteral("The grid has no data set to print."));
    Report *report = bands.report;
    report->page() = composition.page;
    composer::checkPrintableArea(*report);

    // Moving there asks the data set for its record count, which a large
    // table answers slowly; a data set already on its first record stays.
    if (dataSet->recNo() != 0)
        dataSet->first();

    composer::beginComposition(bands, state);
    for (const CompositionColumn &column : composition.columns)
        composer::addColumnElements(bands, dataSet, composition, column, state);
    composer::addPageElements(bands, composition);
    composer::checkComposedRoom(bands, state);
    composer::addGroupBands(bands, composition, dataSet);
    // The rows come sorted by the groups first, then as the grid shows them.
    std::vector<SortColumn> sort;
    for (const CompositionGroup &group : composition.groups)
        sort.push_back({group.fieldName, false});
    if (auto *table = qobject_cast<Table *>(dataSet))
        table->setReportSort(sort);
    else if (auto *items = qobject_cast<ItemModelDataSet *>(dataSet))
        items->setReportSort(sort);

    report->setReportTitle(composition.title);
}

} // namespace Tabulon
