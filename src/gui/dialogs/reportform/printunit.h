#pragma once

#include "form.h"
#include "reportbands.h"
#include <tabulon/report.h>

#include <functional>

using namespace Tabulon;

/**
 * The report form: holds the report QuickRep1 with its six bands, fits the
 * paper to the default printer when created, decides which bands print on which
 * page, fills in the page-number texts and opens the preview window when the
 * report is previewed. It is never shown.
 */
class Tprintform : public Form
{
    Q_OBJECT
public:
    explicit Tprintform(QWidget *parent = nullptr);
    /** Stops a production still running: its band and label events belong to this form. */
    ~Tprintform() override;

    Report *QuickRep1;
    Band *PageHeaderBand1;
    Band *DetailBand1;
    Band *TitleBand1;
    Band *ColumnHeaderBand1;
    Band *SummaryBand1;
    Band *PageFooterBand1;

    /** The report and its six bands, for the composer. */
    ReportBands reportBands() const;

    /** The page header prints from page 2 on. */
    void PageHeaderBand1BeforePrint(Band *Sender, bool &PrintBand);
    /** The title band prints on page 1 only. */
    void TitleBand1BeforePrint(Band *Sender, bool &PrintBand);
    /** The column header prints from page 2 on. */
    void ColumnHeaderBand1BeforePrint(Band *Sender, bool &PrintBand);
    /** Page footer label: "F.b.Page [ " + number of the next page + " ]". */
    void QRLabelPrint(ReportElement *sender, QString &Value);
    /** Page header label: "[ " + page number + " ]". */
    void QRLabelPrint1(ReportElement *sender, QString &Value);
    /** Preview event: opens the preview window on the printer and returns when it has closed. */
    void QuickRep1Preview(ReportPrinter *printer);

    /**
     * What QuickRep1Preview does: creates the preview window, attaches the
     * printer, shows it modally and returns when it has closed. Unless one is
     * set, the program's preview window is opened; an empty opener restores it.
     */
    using PreviewOpener = std::function<void(Tprintform *form, ReportPrinter *printer)>;
    static void setPreviewOpener(PreviewOpener opener);

protected:
    void FormCreate() override;
};
