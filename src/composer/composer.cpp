// The report composer: turns the selected chooser rows, in the order of their
// order numbers, into report elements on the six bands of the report form and
// starts the engine. All measures are report pixels (96 per inch); W is the
// bands' width and H the detail band's height.

#include "printoptions.h"

#include "application.h"
#include "dbgrid.h"
#include "printunit.h"
#include "setup.h"
#include "tabulonerror.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

QFont arial(int points, bool bold, bool underline = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

TextAlignment textAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return TextAlignment::Right;
    case taCenter: return TextAlignment::Center;
    case taLeftJustify: break;
    }
    return TextAlignment::Left;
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
void setTextBox(ReportElement *e, int left, int top, int width, int height, const QFont &font,
                TextAlignment alignment)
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

bool isDecimalType(TFieldType type)
{
    return type == ftFloat || type == ftCurrency;
}

/** Width of a report column's data cell: the grid column's, or 10 a digit of the record count for the row number. */
int reportColumnWidth(const Column *column, const DataSet *dataSet)
{
    return column ? column->width() : 10 * int(QString::number(dataSet->recordCount()).size());
}

/** The fit test: a column of width w placed at x still fits a band of width W. */
bool fitsBand(int x, int w, int W)
{
    return x + w + 3 < W;
}

QString reportColumnTitle(const Column *column)
{
    return column ? column->title() : QStringLiteral("No.");
}

/** Report pixels (96 an inch) in millimetres, to a tenth. */
QString pixelsInMm(int pixels)
{
    return QString::number(std::round(pixels * 254.0 / 96.0) / 10.0);
}

} // namespace

QString Tprintoptions::integerMask(bool useseparator)
{
    return (useseparator ? QStringLiteral(",") : QString()) + QStringLiteral("#0");
}

QString Tprintoptions::decimalMask(int decimals, bool useseparator)
{
    QString mask = integerMask(useseparator);
    // Up to five decimal places; any other value prints whole numbers.
    if (decimals >= 1 && decimals <= 5)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

Tprintform *Tprintoptions::currentReportForm() const
{
    Application *app = Application::instance();
    Tprintform *form = app ? app->current<Tprintform>() : nullptr;
    if (!form)
        throw TabulonError(QStringLiteral("There is no report form to compose."));
    return form;
}

Tsetup *Tprintoptions::currentSetup() const
{
    Application *app = Application::instance();
    return app ? app->current<Tsetup>() : nullptr;
}

int Tprintoptions::checkedBoxes(int tag) const
{
    int count = 0;
    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        if (auto *check = ScrollBox1->controls(i)->as<TCheckBox>(); check && check->Tag() == tag && check->Checked())
            ++count;
    }
    return count;
}

int Tprintoptions::columnOfRow(const DBGridColumns *columns, const QString &suffix, const QString &title)
{
    if (!columns)
        return -1;
    const int count = columns->count();
    // Chooser row k was built for the k-th visible column. When titles still
    // repeat, that column is the one the user chose; otherwise the title
    // alone decides, and of equal titles the later column wins.
    bool ok = false;
    const int k = suffix.toInt(&ok);
    if (ok && k >= 1) {
        int seen = 0;
        for (int i = 0; i < count; ++i) {
            const Column *c = columns->items(i);
            if (c->visible() && ++seen == k) {
                if (c->title() == title)
                    return i;
                break;
            }
        }
    }
    for (int i = count - 1; i >= 0; --i)
        if (columns->items(i)->title() == title)
            return i;
    return -1;
}

QString Tprintoptions::elementName(const QString &name) const
{
    // A column placed a second time (the numbering row and a column titled
    // "No." both chosen) gets names of its own: report names are unique.
    return m_occurrence <= 1 ? name : name + QLatin1Char('_') + QString::number(m_occurrence);
}

std::vector<Tprintoptions::ChosenColumn> Tprintoptions::chosenColumns(const DBGridColumns *columns) const
{
    std::vector<ChosenColumn> chosen;
    const int n = checkedBoxes(0);
    // The order edit of position j is the first edit holding j, scanning the
    // rows box from its last control to its first; one scan finds them all.
    QHash<int, const TEdit *> orderEdits;
    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        const auto *edit = ScrollBox1->controls(i)->as<TEdit>();
        if (!edit || edit->Text().isEmpty())
            continue;
        bool ok = false;
        const int j = edit->Text().trimmed().toInt(&ok);
        if (ok && j >= 1 && j <= n && !orderEdits.contains(j))
            orderEdits.insert(j, edit);
    }
    for (int j = 1; j <= n; ++j) {
        const TEdit *order = orderEdits.value(j, nullptr);
        if (!order)
            continue;
        const QString suffix = order->name().right(3);
        const TLabel *label = ScrollBox1->findControl<TLabel>(QStringLiteral("label") + suffix);
        if (!label)
            continue;

        TotalKind total = TotalKind::None;
        if (suffix != QLatin1String("000")) {
            const auto counts = [this](const QString &name) {
                TCheckBox *box = ScrollBox1->findControl<TCheckBox>(name);
                return box && box->Tag() == 1 && box->Visible() && box->Checked();
            };
            if (counts(QStringLiteral("checkbox") + suffix))
                total = TotalKind::Sum;
            // An average wins over a sum.
            if (counts(QStringLiteral("avrgbox") + suffix))
                total = TotalKind::Average;
        }

        const QString title = label->Caption();
        if (title == QLatin1String("No.")) {
            chosen.push_back({-1, TotalKind::None});
        } else {
            const int index = columnOfRow(columns, suffix, title);
            if (index >= 0)
                chosen.push_back({index, total});
        }
    }
    return chosen;
}

QStringList Tprintoptions::columnsThatWouldBeLeftOut() const
{
    Application *app = Application::instance();
    const Tprintform *form = app ? app->current<Tprintform>() : nullptr;
    const DataSet *dataSet = gridsource ? gridsource->dataSet() : nullptr;
    if (!form || !dataSet)
        return {};
    const int W = form->QuickRep1->bandWidth();
    QStringList leftOut;
    int x = 0;
    for (const ChosenColumn &chosen : chosenColumns(gridcolumns)) {
        const Column *column = chosen.index >= 0 ? gridcolumns->items(chosen.index) : nullptr;
        const int w = reportColumnWidth(column, dataSet);
        if (fitsBand(x, w, W))
            x += w + 6;
        else
            leftOut << reportColumnTitle(column);
    }
    return leftOut;
}

QString Tprintoptions::leftOutNotice(const QStringList &titles, int maxNamed)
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

void Tprintoptions::checkPrintableArea(const Report *report) const
{
    const ReportPage &page = report->page();
    const QRect area = page.printableRect();
    if (area.width() <= 0)
        throw TabulonError(QStringLiteral("The margins leave no printable width: the page is %1 mm wide and the "
                                          "left and right margins take %2 mm. Choose narrower margins.")
                               .arg(QString::number(page.width()),
                                    QString::number(page.leftMargin() + page.rightMargin())));
    if (area.height() <= 0)
        throw TabulonError(QStringLiteral("The margins leave no printable height: the page is %1 mm long and the "
                                          "top and bottom margins take %2 mm. Choose narrower margins.")
                               .arg(QString::number(page.length()),
                                    QString::number(page.topMargin() + page.bottomMargin())));
}

void Tprintoptions::checkComposedRoom(const Tprintform *form) const
{
    const ReportPage &page = form->QuickRep1->page();
    if (m_placedCount == 0 && !m_leftOut.isEmpty())
        throw TabulonError(QStringLiteral("None of the chosen columns fits the width of the page (%1 mm between "
                                          "the margins). Choose landscape or narrower margins.")
                               .arg(QString::number(page.width() - page.leftMargin() - page.rightMargin())));
    // Every page from the second on carries the page header, the headings
    // and the footer: with less room than they and one row need, rows would
    // print over each other.
    int need = 0;
    for (const Band *band : {form->PageHeaderBand1, form->ColumnHeaderBand1, form->DetailBand1, form->PageFooterBand1})
        need += band->height();
    if (need > page.printableRect().height())
        throw TabulonError(QStringLiteral("The margins leave too little printable height: the page has %1 mm "
                                          "between the top and bottom margins, and one row of the report with "
                                          "its headings and footer needs %2 mm. Choose narrower margins.")
                               .arg(QString::number(page.length() - page.topMargin() - page.bottomMargin()),
                                    pixelsInMm(need)));
}

void Tprintoptions::composeReport(DBGridColumns *columns, DataSource *source, bool printnow)
{
    Tprintform *form = currentReportForm();
    DataSet *dataSet = source ? source->dataSet() : nullptr;
    if (!dataSet)
        throw TabulonError(QStringLiteral("The grid has no data set to print."));
    checkPrintableArea(form->QuickRep1);

    // Moving there asks the data set for its record count, which a large
    // table answers slowly; a data set already on its first record stays.
    if (dataSet->recNo() != 0)
        dataSet->first();

    for (Band *band : {form->DetailBand1, form->TitleBand1, form->ColumnHeaderBand1, form->PageHeaderBand1,
                       form->PageFooterBand1, form->SummaryBand1})
        destroyElements(band);

    const int H = form->DetailBand1->height();

    // The left rule of the table; on the title band it stands at the bottom,
    // beside the first page's headings.
    for (Band *band : {form->DetailBand1, form->TitleBand1, form->ColumnHeaderBand1, form->PageFooterBand1,
                       form->SummaryBand1}) {
        const int top = band == form->TitleBand1 ? band->height() - H : 0;
        addShape(band, ShapeKind::VertLine, 0, top, 1, H);
    }

    usedwidth = 0;
    m_placed.clear();
    m_leftOut.clear();
    m_placedCount = 0;

    for (const ChosenColumn &chosen : chosenColumns(columns))
        addColumnElements(chosen.index, chosen.total);

    addPageElements();

    checkComposedRoom(form);

    form->QuickRep1->setReportTitle(reporttitle->Text());
    if (printnow)
        form->QuickRep1->print();
    else
        form->QuickRep1->preview();
}

void Tprintoptions::addColumnElements(int i, TotalKind k)
{
    Tprintform *form = currentReportForm();
    Report *report = form->QuickRep1;
    DataSet *dataSet = gridsource ? gridsource->dataSet() : nullptr;
    if (!dataSet)
        throw TabulonError(QStringLiteral("The grid has no data set to print."));
    if (i >= 0 && !gridcolumns)
        throw TabulonError(QStringLiteral("List index out of bounds (%1)").arg(i));

    const Column *column = i >= 0 ? gridcolumns->items(i) : nullptr;
    const int W = report->bandWidth();
    const int H = form->DetailBand1->height();
    const int T = form->TitleBand1->height();
    const int w = reportColumnWidth(column, dataSet);
    const int x = usedwidth;

    if (!fitsBand(x, w, W)) {
        m_leftOut << reportColumnTitle(column);
        return;
    }

    // The field's type decides the masks; an unknown field fails here, before
    // anything is added.
    const TFieldType type = column ? dataSet->fieldByName(column->fieldName())->dataType() : ftUnknown;
    const QString intMask = integerMask(useseparator);
    const QString decMask = decimalMask(decimals, useseparator);
    QString dataMask;
    QString totalMask;
    if (type == ftInteger) {
        dataMask = intMask;
        totalMask = k == TotalKind::Sum ? intMask : k == TotalKind::Average ? decMask : QString();
    } else if (isDecimalType(type)) {
        dataMask = decMask;
        totalMask = decMask;
    }

    m_occurrence = ++m_placed[i];
    ++m_placedCount;
    const QString s = column ? QString::number(i) : QStringLiteral("_1");
    const auto name = [this, &s](const char *prefix) { return elementName(QLatin1String(prefix) + s); };

    report->setDataSet(dataSet);

    // Detail: the data cell.
    ReportElement *D;
    if (column) {
        D = form->DetailBand1->addElement(ElementKind::DBText);
        D->setDataSet(dataSet);
        D->setDataField(column->fieldName());
        D->setMask(dataMask);
    } else {
        D = form->DetailBand1->addElement(ElementKind::SysData);
        D->setSysData(SysDataKind::DetailNo);
    }
    D->setName(name("fielddata"));
    setTextBox(D, x + 6, 1, w, H - 4, arial(12, false),
               column ? textAlignment(column->alignment()) : TextAlignment::Left);

    usedwidth = x + w + 6;
    const int rule = usedwidth + 3;
    addShape(form->DetailBand1, ShapeKind::VertLine, rule, 0, 1, H)->setName(name("dshape"));

    // Headings: from page 2 on in the column header, on page 1 in the title band.
    form->ColumnHeaderBand1->setHeight(H);
    const int CH = form->ColumnHeaderBand1->height();
    const QString heading = column ? column->title() : QStringLiteral("No.");
    const QFont headingFont = column ? arial(12, true) : arial(9, true);

    ReportElement *columnHeader = form->ColumnHeaderBand1->addElement(ElementKind::Label);
    columnHeader->setName(name("columnheader"));
    setTextBox(columnHeader, D->left(), column ? CH - (H - 4) - 2 : CH - (H - 4), w, D->height(), headingFont,
               TextAlignment::Center);
    columnHeader->setCaption(heading);
    addShape(form->ColumnHeaderBand1, ShapeKind::VertLine, rule, CH - (H - 4) - 2, 1, H)->setName(name("pshape"));

    ReportElement *titleHeader = form->TitleBand1->addElement(ElementKind::Label);
    titleHeader->setName(name("titleheader"));
    setTextBox(titleHeader, D->left(), T - (H - 4) - 2, w, D->height(), headingFont, TextAlignment::Center);
    titleHeader->setCaption(heading);
    addShape(form->TitleBand1, ShapeKind::VertLine, rule, T - (H - 4) - 2, 1, CH)->setName(name("tshape"));

    // Footer (running total) and summary (grand total).
    form->PageFooterBand1->setHeight(2 * H + 10);
    form->SummaryBand1->setHeight(H);
    ReportElement *footer = form->PageFooterBand1->addElement(ElementKind::Expr);
    ReportElement *summary = form->SummaryBand1->addElement(ElementKind::Expr);
    footer->setName(name("columnfooter"));
    summary->setName(name("columnsummary"));
    for (ReportElement *cell : {footer, summary}) {
        cell->setResetAfterPrint(false);
        if (column) {
            setTextBox(cell, D->left(), CH - (H - 4) - 2, w, D->height(), arial(12, true), TextAlignment::Center);
            if (k == TotalKind::Sum)
                cell->setExpression(QStringLiteral("sum(") + column->fieldName() + QLatin1Char(')'));
            else if (k == TotalKind::Average)
                cell->setExpression(QStringLiteral("average(") + column->fieldName() + QLatin1Char(')'));
            cell->setMask(totalMask);
        } else {
            // The caption only sizes the cell: a cell without an expression prints blank.
            setTextBox(cell, D->left(), CH - (H - 4), w, D->height(), arial(9, true), TextAlignment::Center);
            cell->setCaption(QStringLiteral("No."));
        }
    }
    addShape(form->PageFooterBand1, ShapeKind::VertLine, rule, 0, 1, H)->setName(name("fshape"));
    addShape(form->SummaryBand1, ShapeKind::VertLine, rule, 0, 1, H)->setName(name("sshape"));
}

void Tprintoptions::addPageElements()
{
    Tprintform *form = currentReportForm();
    Report *report = form->QuickRep1;
    const int W = report->bandWidth();
    const int H = form->DetailBand1->height();

    // The table's span runs from the left rule to the last column rule.
    int minL = W;
    int maxL = 0;
    for (int i = 0; i < form->DetailBand1->elementCount(); ++i) {
        const ReportElement *e = form->DetailBand1->element(i);
        if (e->kind() != ElementKind::Shape)
            continue;
        minL = std::min(minL, e->left());
        maxL = std::max(maxL, e->left());
    }
    maxL = std::min(maxL, W);
    const int span = maxL - minL;
    const int off = (W - span) / 2;
    const int L0 = minL + off;

    for (Band *band : {form->DetailBand1, form->TitleBand1, form->ColumnHeaderBand1, form->PageFooterBand1,
                       form->SummaryBand1}) {
        for (int i = 0; i < band->elementCount(); ++i) {
            ReportElement *e = band->element(i);
            e->setLeft(e->left() + off);
        }
    }

    // The rules that close the heading, detail, footer and summary rows.
    const int T = form->TitleBand1->height();
    const int CH = form->ColumnHeaderBand1->height();
    addShape(form->DetailBand1, ShapeKind::HorzLine, L0, H - 2, span + 1, 2);
    addShape(form->PageFooterBand1, ShapeKind::Rectangle, L0, H - 2, span + 1, 3);
    addShape(form->SummaryBand1, ShapeKind::Rectangle, L0, H - 2, span + 1, 3);
    addShape(form->TitleBand1, ShapeKind::Rectangle, L0 - 1, T - 4, span + 2, 3);
    addShape(form->ColumnHeaderBand1, ShapeKind::Rectangle, L0 - 1, CH - 4, span + 2, 3);
    addShape(form->TitleBand1, ShapeKind::Rectangle, L0 - 1, T - CH, span + 2, 3);
    addShape(form->PageFooterBand1, ShapeKind::Rectangle, L0, 0, span + 1, 3);
    addShape(form->SummaryBand1, ShapeKind::Rectangle, L0, 0, span + 1, 3);
    addShape(form->ColumnHeaderBand1, ShapeKind::Rectangle, L0 - 1, 0, span + 2, 3);

    // Without any total the footer and summary rows go; a checked box counts
    // even when its row is no longer selected.
    const bool totals = checkedBoxes(1) > 0;
    if (!totals) {
        destroyElements(form->PageFooterBand1);
        destroyElements(form->SummaryBand1);
    }

    int footerRuleTop = H + 5;
    if (!totals) {
        form->PageFooterBand1->setHeight(H + 10);
        footerRuleTop = 5;
    }
    addShape(form->PageFooterBand1, ShapeKind::Rectangle, L0, footerRuleTop, span + 3, 2);

    // The page label; the text printed on each page comes from the report form.
    ReportElement *pageLabel = form->PageFooterBand1->addElement(ElementKind::Label);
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
    pageLabel->OnPrint = [form](ReportElement *e, QString &text) { form->QRLabelPrint(e, text); };

    // The header of pages 2 onwards: continuation title, page number, rule.
    const QString title = reporttitle->Text().trimmed();
    addBandLabel(form->PageHeaderBand1, QStringLiteral("qrpageheader0"), TextAlignment::Left, arial(14, true),
                 title.isEmpty() ? QString() : QStringLiteral(" Continue - ") + title);
    ReportElement *pageNumber = addBandLabel(form->PageHeaderBand1, QStringLiteral("qrpageheader"),
                                             TextAlignment::Right, arial(12, true), QString());
    pageNumber->OnPrint = [form](ReportElement *e, QString &text) { form->QRLabelPrint1(e, text); };
    form->PageHeaderBand1->setHeight(H + 10);
    addShape(form->PageHeaderBand1, ShapeKind::Rectangle, L0, form->PageHeaderBand1->height() - 5, span + 1, 2);

    // Page 1: the report title, and above it the report header lines, each
    // new line pushing what is already there down.
    if (!title.isEmpty()) {
        pushTitleDown(form->TitleBand1);
        addBandLabel(form->TitleBand1, QStringLiteral("qrtitle"), TextAlignment::Center, arial(14, false, true),
                     title);
    }
    if (const Tsetup *setup = currentSetup(); setup && !setup->reportheader->toPlainText().trimmed().isEmpty()) {
        const QStringList lines = setup->reportheader->lines();
        // Each label added at the top pushes what is there down: all pushes at
        // once, and each label straight to where the later ones leave it.
        int above = int(std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) { return !l.isEmpty(); }));
        pushTitleDown(form->TitleBand1, above);
        for (int m = int(lines.size()) - 1; m >= 0; --m) {
            if (lines.at(m).isEmpty())
                continue;
            ReportElement *label = addBandLabel(form->TitleBand1, QStringLiteral("qrtitle") + QString::number(m),
                                                TextAlignment::Center, arial(14, true), lines.at(m).trimmed());
            label->setTop(label->top() + 25 * --above);
        }
    }
}
