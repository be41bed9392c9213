/*
 * Builds the report with its bands, answers for each band whether it prints, and passes previews
 * on to an opener. The constructor takes the band pointers from setUpReportBands and installs
 * handlers on them; these ask the report for its page number at the moment a band is due, so no
 * page state is kept here. Preview requests go to one opener shared by all forms, or to the
 * program's own window when none is set.
 */
#include "printunit.h"

#include "application.h"
#include "myprev.h"
#include "systemprinter.h"

using namespace Tabulon;

namespace {

// Returns a reference to the one stored opener, so setPreviewOpener can assign through it. The
// static is constructed on first use and starts empty.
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
    // Must come before the handlers below, which are installed through these pointers.
    const ReportBands bands = setUpReportBands(*QuickRep1);
    PageHeaderBand1 = bands.PageHeaderBand1;
    DetailBand1 = bands.DetailBand1;
    TitleBand1 = bands.TitleBand1;
    ColumnHeaderBand1 = bands.ColumnHeaderBand1;
    SummaryBand1 = bands.SummaryBand1;
    PageFooterBand1 = bands.PageFooterBand1;

    // The form's own event methods follow the same rules, under their names.
    PageHeaderBand1->setBeforePrintHandler([this](Band *b, bool &print) { PageHeaderBand1BeforePrint(b, print); });
    TitleBand1->setBeforePrintHandler([this](Band *b, bool &print) { TitleBand1BeforePrint(b, print); });
    ColumnHeaderBand1->setBeforePrintHandler([this](Band *b, bool &print) { ColumnHeaderBand1BeforePrint(b, print); });
    connect(QuickRep1, &Report::previewRequested, this, [this](ReportPrinter *printer) { QuickRep1Preview(printer); });

    // A production that fails on its worker is reported like any handler's error.
    connect(QuickRep1, &Report::productionError, this, [](const QString &message) { ui::showError(message); });
}

Tprintform::~Tprintform()
{
    // QuickRep1 is a child object and is deleted only after this body, so production has to end
    // while the band pointers and handlers are still usable.
    QuickRep1->stop();
}

ReportBands Tprintform::reportBands() const
{
    return {QuickRep1, PageHeaderBand1, DetailBand1, TitleBand1, ColumnHeaderBand1, SummaryBand1, PageFooterBand1};
}

void Tprintform::FormCreate()
{
    fitPaperToDefaultPrinter(*QuickRep1);
}

void Tprintform::PageHeaderBand1BeforePrint(Band *, bool &PrintBand)
{
    PrintBand = printsPageHeader(QuickRep1->pageNumber());
}

void Tprintform::TitleBand1BeforePrint(Band *, bool &PrintBand)
{
    PrintBand = printsTitleBand(QuickRep1->pageNumber());
}

void Tprintform::ColumnHeaderBand1BeforePrint(Band *, bool &PrintBand)
{
    // Uses the page header's rule, so both bands appear on the same pages.
    PrintBand = printsPageHeader(QuickRep1->pageNumber());
}

void Tprintform::QRLabelPrint(ReportElement *, QString &Value)
{
    Value = pageFooterLabelText(QuickRep1->pageNumber());
}

void Tprintform::QRLabelPrint1(ReportElement *, QString &Value)
{
    Value = pageHeaderLabelText(QuickRep1->pageNumber());
}

void Tprintform::QuickRep1Preview(ReportPrinter *printer)
{
    const PreviewOpener &opener = previewOpener();
    // An empty std::function tests false, which is how setting an empty opener brings back the
    // default window.
    if (opener)
        opener(this, printer);
    else
        openPreviewWindow(printer);
}

void Tprintform::setPreviewOpener(PreviewOpener opener)
{
    previewOpener() = std::move(opener);
}
