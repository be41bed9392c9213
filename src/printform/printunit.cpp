/*
 * Builds the report form in code and decides, page by page, which bands appear on it. The
 * constructor creates the bands, gives them their sizes and fonts, and hooks the form's methods
 * into them; while pages are produced, those hooks compare the report's page number with 2. The
 * finished pages go to the preview opener shared by all forms, or to the standard preview window
 * when none is set. The hooks capture the form, so the destructor stops the report first.
 */
#include "printunit.h"

#include "application.h"
#include "myprev.h"
#include "systemprinter.h"

namespace {

Tprintform::PreviewOpener &previewOpener()
{
    static Tprintform::PreviewOpener opener;
    return opener;
}

} // namespace

Tprintform::Tprintform(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("printform"));
    QuickRep1 = new Report(this);
    QuickRep1->setObjectName(QStringLiteral("QuickRep1"));
    PageHeaderBand1 = QuickRep1->addBand(BandType::PageHeader, QStringLiteral("PageHeaderBand1"));
    DetailBand1 = QuickRep1->addBand(BandType::Detail, QStringLiteral("DetailBand1"));
    TitleBand1 = QuickRep1->addBand(BandType::Title, QStringLiteral("TitleBand1"));
    ColumnHeaderBand1 = QuickRep1->addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"));
    SummaryBand1 = QuickRep1->addBand(BandType::Summary, QStringLiteral("SummaryBand1"));
    PageFooterBand1 = QuickRep1->addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"));

    // The report as designed: A4 portrait with 10 mm margins (the page's
    // defaults), Arial 13 px, compression on, no first-page header and no
    // last-page footer, printed even when empty.
    QFont reportFont(QStringLiteral("Arial"));
    reportFont.setPixelSize(13);
    QuickRep1->setFont(reportFont);
    QuickRep1->setCompression(true);
    QuickRep1->setFirstPageHeader(false);
    QuickRep1->setLastPageFooter(false);
    QuickRep1->setPrintIfEmpty(true);
    QuickRep1->setEnvironmentValue(QStringLiteral("PAGENUMBER"), 0);
    QuickRep1->setEnvironmentValue(QStringLiteral("COLUMNNUMBER"), 0);
    QuickRep1->setEnvironmentValue(QStringLiteral("REPORTTITLE"), QString());
    QuickRep1->setEnvironmentValue(QStringLiteral("QRSTRINGSBAND1"), QString());

    PageHeaderBand1->setHeight(40);
    TitleBand1->setHeight(40);
    ColumnHeaderBand1->setHeight(40);
    DetailBand1->setHeight(32);
    SummaryBand1->setHeight(40);
    PageFooterBand1->setHeight(40);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(13);
    TitleBand1->setFont(titleFont);
    QFont detailFont(QStringLiteral("Traditional Arabic"));
    detailFont.setPixelSize(16);
    DetailBand1->setFont(detailFont);

    PageHeaderBand1->BeforePrint = [this](Band *b, bool &print) { PageHeaderBand1BeforePrint(b, print); };
    TitleBand1->BeforePrint = [this](Band *b, bool &print) { TitleBand1BeforePrint(b, print); };
    ColumnHeaderBand1->BeforePrint = [this](Band *b, bool &print) { ColumnHeaderBand1BeforePrint(b, print); };
    QuickRep1->OnPreview = [this](ReportPrinter *printer) { QuickRep1Preview(printer); };

    // A production that fails on its worker is reported like any handler's error.
    connect(QuickRep1, &Report::productionError, this, [](const QString &message) { ui::showError(message); });
}

Tprintform::~Tprintform()
{
    // The band hooks call back into this form through the captured pointer, so the report is
    // stopped while the form's members still exist.
    QuickRep1->stop();
}

void Tprintform::FormCreate()
{
    SystemPrinter printer;
    printer.selectDefaultPrinter();
    // Replaces the A4 the page starts with by the default printer's paper.
    QuickRep1->page().setPaperSize(printer.paperSize());
}

void Tprintform::PageHeaderBand1BeforePrint(Band *, bool &PrintBand)
{
    // The exact complement of the title's test: page 1 gets the title and no page header, page 2
    // and later get the page header and no title. Change the limit in all three handlers together,
    // or a page ends up with both or neither.
    PrintBand = QuickRep1->pageNumber() >= 2;
}

void Tprintform::TitleBand1BeforePrint(Band *, bool &PrintBand)
{
    PrintBand = QuickRep1->pageNumber() < 2;
}

void Tprintform::ColumnHeaderBand1BeforePrint(Band *, bool &PrintBand)
{
    PrintBand = QuickRep1->pageNumber() >= 2;
}

void Tprintform::QRLabelPrint(ReportElement *, QString &Value)
{
    // Announces the page that follows: on page 3 the text is "F.b.Page [ 4 ]". Trimming touches
    // the outer ends alone, so the blanks inside the brackets stay.
    Value = (QStringLiteral("F.b.Page [ ") + QString::number(QuickRep1->pageNumber() + 1) + QStringLiteral(" ]")).trimmed();
}

void Tprintform::QRLabelPrint1(ReportElement *, QString &Value)
{
    // Shows the current page, without the added one: on page 3 the text is "[ 3 ]".
    Value = (QStringLiteral("[ ") + QString::number(QuickRep1->pageNumber()) + QStringLiteral(" ]")).trimmed();
}

void Tprintform::QuickRep1Preview(ReportPrinter *printer)
{
    const PreviewOpener &opener = previewOpener();
    if (opener)
        opener(this, printer);
    else
        openPreviewWindow(printer);
}

void Tprintform::setPreviewOpener(PreviewOpener opener)
{
    previewOpener() = std::move(opener);
}
