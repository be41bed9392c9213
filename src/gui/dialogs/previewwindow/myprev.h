#pragma once

#include "form.h"

using namespace Tabulon;

class QButtonGroup;
class QFrame;
class QLabel;
namespace Tabulon {
class ReportPreview;
class ReportPrinter;
class SpeedButton;
class TSpinEdit;
} // namespace Tabulon

/**
 * The preview window: shows the pages of a report printer as they are
 * produced, pages and zooms through them, prints copies and saves the report
 * as a PDF file. Created through the application for every preview; it
 * destroys itself when closed.
 */
class TfrmPreview : public Form
{
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *parent = nullptr);
    ~TfrmPreview() override;

    QFrame *Panel1;
    QLabel *Label1;
    TSpinEdit *sePage;
    SpeedButton *sbFirstPage;
    SpeedButton *sbPreviousPage;
    SpeedButton *sbNextPage;
    SpeedButton *sbLastPage;
    QLabel *lblCopies;
    TSpinEdit *SpinEditCopies;
    SpeedButton *ZoomToFit;
    SpeedButton *ZoomTo100;
    SpeedButton *ZoomToWidth;
    QButtonGroup *zoomGroup;
    QLabel *Label3;
    TSpinEdit *seZoom;
    SpeedButton *Print;
    SpeedButton *SavePdf;
    SpeedButton *Bitbtnexit;
    ReportPreview *QRPreview;

    /** Set when the window is shown: the next page notification starts with Init(). */
    bool initPending = false;

    /** When initPending: page box to page 1 of the printer's pages, zoom to fit; clears initPending. */
    void Init();

    void QRPreviewPageAvailable(QObject *sender, int pageNum);
    void sbFirstPageClick(QObject *sender);
    void sbPreviousPageClick(QObject *sender);
    void sbNextPageClick(QObject *sender);
    void sbLastPageClick(QObject *sender);
    void sePageChange(QObject *sender);
    void ZoomToFitClick(QObject *sender);
    void ZoomTo100Click(QObject *sender);
    void ZoomToWidthClick(QObject *sender);
    void seZoomChange(QObject *sender);
    void PrintClick(QObject *sender);
    /** Asks for a file name and writes the report there as PDF; a failure goes to the error box. */
    void SavePdfClick(QObject *sender);
    void BitBtnExitClick(QObject *sender);

    /** The file name offered when saving as PDF: the report title made safe for a file name. */
    static QString pdfFileNameFor(const QString &title);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(CloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void placePanelControls();
    /**
     * Makes the page box show its largest page number whole: the box keeps
     * its design width, so for a long number its font shrinks, and below a
     * readable size its arrows give their room to the digits.
     */
    void fitPageBox();
    /** Brings a box's typed number into its range once editing is done (Enter, focus leaving). */
    void keepInRange(TSpinEdit *box);
    /** Sets the zoom box to percent and brings the preview to what the box then holds. */
    void setZoomBox(int percent);
    ReportPrinter *printer() const;
    /** Handles every pending window message, page notices held back by the preview control included. */
    void processPendingMessages();

    /** Which command set the zoom shown, so that a resize can apply fit or width again. */
    enum class ZoomMode { Free, Fit, Width, Actual };
    /** Zooms the preview as mode says and sets the zoom box to the result. */
    void applyZoom(ZoomMode mode);

    ZoomMode m_zoomMode = ZoomMode::Free;
    bool m_settingZoomBox = false;
    int m_pageBoxDigits = 0; // digits the page box was last fitted to

    struct Anchor
    {
        QWidget *widget;
        QRect design;
        bool bottom;
    };
    QList<Anchor> m_anchors;
};

/**
 * Creates the preview window through the application (it becomes the current
 * preview window), captions it "Please Wait ...." and attaches printer to its
 * preview control; the window is not shown yet.
 */
TfrmPreview *createPreviewWindow(ReportPrinter *printer);

/** Opens the preview window on printer and shows it modally; returns when the window has closed. */
void openPreviewWindow(ReportPrinter *printer);
