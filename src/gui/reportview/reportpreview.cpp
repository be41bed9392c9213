#include <tabulon/reportpreview.h>

#include "page.h"
#include "pagepainter.h"
#include <tabulon/reportprinter.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace Tabulon {

namespace {

// 15261150 as the colour of a stored form: red 222, green 221, blue 232.
const QColor groundColour(222, 221, 232);
const QColor shadowColour(140, 138, 160);
const QColor edgeColour(96, 94, 112);
constexpr int shadowOffset = 3;

} // namespace

struct ReportPreview::Private
{
    QPointer<ReportPrinter> m_printer;
    QMetaObject::Connection m_connection;
    Page m_page;
    int m_pageNumber = 0;
    int m_zoom = 100;
    int m_latestCount = 0;    // the printer's latest announced page count
    int m_deliveredCount = 0; // the count last raised with pageAvailable, 0 before the first
    QTimer m_noticeTimer;     // holds a notice back until NoticeInterval has passed
    QElapsedTimer m_sinceNotice;
};

ReportPreview::ReportPreview(QWidget *parent)
    : QAbstractScrollArea(parent),
      d(std::make_unique<Private>())
{
    setFrameShape(QFrame::NoFrame);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, groundColour);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(false);
    // The page is painted opaque over the ground on every paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view follows the thumb while it is dragged, not only when let go.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    d->m_noticeTimer.setSingleShot(true);
    connect(&d->m_noticeTimer, &QTimer::timeout, this, &ReportPreview::deliverNotice);
    updateScrollBars();
}

ReportPrinter *ReportPreview::printer() const
{
    return d->m_printer;
}

int ReportPreview::pageNumber() const
{
    return d->m_pageNumber;
}

int ReportPreview::zoom() const
{
    return d->m_zoom;
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setPrinter(ReportPrinter *printer)
{
    if (d->m_printer)
        disconnect(d->m_printer, nullptr, this, nullptr);
    d->m_printer = printer;
    d->m_page = Page();
    d->m_pageNumber = printer ? 1 : 0;
    d->m_noticeTimer.stop();
    d->m_latestCount = 0;
    d->m_deliveredCount = 0;
    if (printer) {
        connect(printer, &ReportPrinter::pagesAvailable, this, &ReportPreview::onPagesAvailable);
        connect(printer, &QObject::destroyed, this, [this] {
            d->m_noticeTimer.stop();
            d->m_page = Page();
            d->m_pageNumber = 0;
            viewport()->update();
        });
        loadPage();
        if (printer->pageCount() > 0 && printer->status() != PrinterStatus::Busy) {
            // Its notifications were delivered before it came here and no more
            // will come: announce the pages through the queue like the printer does.
            QPointer<ReportPrinter> p(printer);
            QMetaObject::invokeMethod(
                this,
                [this, p] {
                    if (p && d->m_printer == p)
                        onPagesAvailable(p->pageCount());
                },
                Qt::QueuedConnection);
        }
    }
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void ReportPreview::setPageNumber(int n)
{
    if (!d->m_printer || n < 1 || n > d->m_printer->pageCount())
        return;
    d->m_pageNumber = n;
    loadPage();
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ReportPreview::setZoom(int percent)
{
    if (percent < MinZoom || percent > MaxZoom || percent == d->m_zoom)
        return;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    const QSize vp = viewport()->size();
    const QSize before = pageExtent() + QSize(2 * PageMargin, 2 * PageMargin);
    // Keep the point of the page in the middle of the view where it is.
    const double fx = (h->value() + vp.width() / 2.0) / std::max(1, before.width());
    const double fy = (v->value() + vp.height() / 2.0) / std::max(1, before.height());
    d->m_zoom = percent;
    updateScrollBars();
    const QSize after = pageExtent() + QSize(2 * PageMargin, 2 * PageMargin);
    h->setValue(int(std::lround(fx * after.width() - vp.width() / 2.0)));
    v->setValue(int(std::lround(fy * after.height() - vp.height() / 2.0)));
    viewport()->update();
    emit zoomChanged(d->m_zoom);
}

int ReportPreview::fitZoom(QSize pageSize, QSize control)
{
    if (pageSize.isEmpty())
        return 100;
    const long byWidth = std::lround(95.0 * control.width() / pageSize.width());
    const long byHeight = std::lround(95.0 * control.height() / pageSize.height());
    return int(std::clamp<long>(std::min(byWidth, byHeight), MinZoom, MaxZoom));
}

int ReportPreview::widthZoom(QSize pageSize, QSize control)
{
    if (pageSize.isEmpty())
        return 100;
    const long byWidth = std::lround(90.0 * control.width() / pageSize.width());
    return int(std::clamp<long>(byWidth, MinZoom, MaxZoom));
}

void ReportPreview::zoomToFit()
{
    setZoom(fitZoom(paperSize(), size()));
}

void ReportPreview::zoomToWidth()
{
    setZoom(widthZoom(paperSize(), size()));
}

QSize ReportPreview::paperSize() const
{
    if (!d->m_page.isNull() && !d->m_page.size().isEmpty())
        return d->m_page.size();
    if (d->m_printer && !d->m_printer->pageSize().isEmpty())
        return d->m_printer->pageSize();
    return QSize(794, 1123);
}

QSize ReportPreview::pageExtent() const
{
    const QSize paper = paperSize();
    return QSize(int(std::lround(paper.width() * d->m_zoom / 100.0)),
                 int(std::lround(paper.height() * d->m_zoom / 100.0)));
}

QPoint ReportPreview::pageOrigin() const
{
    const QSize extent = pageExtent();
    const QSize vp = viewport()->size();
    const int x = extent.width() + 2 * PageMargin <= vp.width() ? (vp.width() - extent.width()) / 2
                                                                : PageMargin - horizontalScrollBar()->value();
    const int y = extent.height() + 2 * PageMargin <= vp.height() ? (vp.height() - extent.height()) / 2
                                                                  : PageMargin - verticalScrollBar()->value();
    return QPoint(x, y);
}

void ReportPreview::refresh()
{
    viewport()->repaint();
}

void ReportPreview::onPagesAvailable(int pageCount)
{
    d->m_latestCount = pageCount;
    if (d->m_page.isNull() && d->m_pageNumber >= 1 && d->m_pageNumber <= pageCount) {
        loadPage();
        updateScrollBars();
        viewport()->update();
    }
    // The receiver needs the latest count and state, not every page: while
    // production runs, notices within NoticeInterval of the last one wait for
    // the timer and are raised as one. The first and the last go out at once.
    const bool ended = !d->m_printer || d->m_printer->status() != PrinterStatus::Busy;
    const qint64 since = d->m_sinceNotice.isValid() ? d->m_sinceNotice.elapsed() : NoticeInterval;
    if (d->m_deliveredCount == 0 || ended || since >= NoticeInterval) {
        d->m_noticeTimer.stop();
        deliverNotice();
    } else if (!d->m_noticeTimer.isActive()) {
        d->m_noticeTimer.start(int(NoticeInterval - since));
    }
}

void ReportPreview::flushNotice()
{
    if (d->m_noticeTimer.isActive()) {
        d->m_noticeTimer.stop();
        deliverNotice();
    }
}

void ReportPreview::deliverNotice()
{
    if (!d->m_printer || d->m_latestCount < 1)
        return;
    d->m_deliveredCount = d->m_latestCount;
    d->m_sinceNotice.start();
    emit pageAvailable(d->m_latestCount);
}

void ReportPreview::loadPage()
{
    d->m_page = d->m_printer ? d->m_printer->page(d->m_pageNumber) : Page();
}

void ReportPreview::updateScrollBars()
{
    const QSize content = pageExtent() + QSize(2 * PageMargin, 2 * PageMargin);
    const QSize vp = viewport()->size();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    h->setPageStep(std::max(1, vp.width()));
    v->setPageStep(std::max(1, vp.height()));
    h->setRange(0, std::max(0, content.width() - vp.width()));
    v->setRange(0, std::max(0, content.height() - vp.height()));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReportPreview::scrollContentsBy(int dx, int dy)
{
    // Moving what is drawn and painting the strip that comes into view keeps
    // dragging smooth on large zooms.
    viewport()->scroll(dx, dy);
}

QSize ReportPreview::sizeHint() const
{
    return QSize(480, 400);
}

void ReportPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), groundColour);
    if (!d->m_printer || d->m_page.isNull())
        return;
    const QRect paper(pageOrigin(), pageExtent());
    painter.fillRect(paper.translated(shadowOffset, shadowOffset), shadowColour);
    painter.fillRect(paper, Qt::white);
    painter.setPen(edgeColour);
    painter.drawRect(paper.adjusted(-1, -1, 0, 0));
    const QRect visible = paper & event->rect();
    if (visible.isEmpty())
        return;
    painter.setClipRect(visible);
    // The painter scales by the device's logical resolution; a report pixel
    // is a screen pixel at 100 %, whatever the screen's resolution.
    const double dpi = viewport()->logicalDpiX() > 0 ? viewport()->logicalDpiX() : PagePainter::reportDpi;
    PagePainter::paint(painter, d->m_page, d->m_zoom / 100.0 * PagePainter::reportDpi / dpi, paper.topLeft());
    emit pagePainted(d->m_pageNumber);
}

} // namespace Tabulon
