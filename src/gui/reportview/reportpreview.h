#pragma once

#include <tabulon/tabulon_export.h>

#include <QAbstractScrollArea>
#include <QSize>

#include <memory>

#include <tabulon/reportprinter.h>

namespace Tabulon {

/**
 * The preview control: shows one page of the attached printer object at a
 * zoom, on a bluish grey ground, and follows the printer's pages as they are
 * produced. The page is drawn from its display list at the target scale on
 * every paint (sharp at any zoom and on high-density screens), and only the
 * page shown is touched, however many pages exist.
 */
class TABULON_EXPORT ReportPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    /** The smallest zoom in percent. */
    static constexpr int MinZoom = 2;
    /** The largest zoom in percent. */
    static constexpr int MaxZoom = 2000;
    /** Blank space around the page, in screen pixels. */
    static constexpr int PageMargin = 8;
    /** While pages are produced, pageAvailable() is raised at most this often (ms). */
    static constexpr int NoticeInterval = 100;

    /** A preview control with no printer attached, at 100 %. */
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    /** The attached printer object; nullptr when none. */
    ReportPrinter *printer() const;
    /**
     * Attaches printer (nullptr detaches, which ends the notifications) and
     * goes to page 1, which shows once the printer has it. A printer that
     * already has pages and produces no more is announced once more through
     * the event queue, so that the receiver of pageAvailable() catches up.
     */
    void setPrinter(ReportPrinter *printer);

    /** The page number shown (1-based); 1 while attached before any page exists, 0 when detached. */
    int pageNumber() const;
    /** Shows page n at its top left corner; ignored unless 1 <= n <= the printer's page count. */
    void setPageNumber(int n);

    /** Current zoom in percent; 100 shows a report pixel as a screen pixel. */
    int zoom() const;
    /** Sets the zoom, keeping the middle of the view in place; ignored unless MinZoom <= percent <= MaxZoom. */
    void setZoom(int percent);
    /** Zooms so that the whole page fits in 95 % of the control's width and height. */
    void zoomToFit();
    /** Zooms so that the page's width is 90 % of the control's width. */
    void zoomToWidth();

    /** The largest zoom at which a page of pageSize fits in 95 % of both sides of control; kept within the zoom limits. */
    static int fitZoom(QSize pageSize, QSize control);
    /** The zoom at which a page of pageSize is 90 % of control's width; kept within the zoom limits. */
    static int widthZoom(QSize pageSize, QSize control);

    /** Size of the paper shown, report pixels: the page's, else the printer's, else A4 portrait. */
    QSize paperSize() const;
    /** Size of the page on screen at the current zoom. */
    QSize pageExtent() const;
    /** Where the page's top left corner is in the viewport now. */
    QPoint pageOrigin() const;

    /** Repaints the page now. */
    void refresh();

    /**
     * Raises a pageAvailable() held back by NoticeInterval now, so that a
     * command that first handles the pending messages acts on the latest count.
     */
    void flushNotice();

signals:
    /**
     * The attached printer completed pages; pageCount pages are available.
     * Raised on the user-interface thread with the latest count: at once for
     * the first notice and when production has ended (the printer's status is
     * then final), and in between at most every NoticeInterval ms, so that a
     * fast production never floods the receiver.
     */
    void pageAvailable(int pageCount);
    /** The zoom changed to percent. */
    void zoomChanged(int percent);
    /** A paint drew page pageNumber (not raised while no page is there to draw). */
    void pagePainted(int pageNumber);

protected:
    /** Draws the ground and the page shown. */
    void paintEvent(QPaintEvent *event) override;
    /** Keeps the scroll ranges to the page. */
    void resizeEvent(QResizeEvent *event) override;
    /** Moves the page with the scroll bars. */
    void scrollContentsBy(int dx, int dy) override;
    /** A fixed 480 x 400 screen pixels: the window decides the control's size. */
    QSize sizeHint() const override;

private:
    void onPagesAvailable(int pageCount);
    /** Raises pageAvailable() with the latest count received. */
    void deliverNotice();
    void loadPage();
    void updateScrollBars();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
