/*
 * Fills printers with simple hand-made pages, attaches them to a preview control, and checks what
 * the control reports and paints. Pages enter through addPage between beginProduction and
 * endProduction, in some tests from a worker thread. The control learns of them through queued
 * notices, so a test has to run the event loop before it can see their effect. Painting is checked
 * by rendering the control into an image and reading single pixels. The printer is created before
 * the control in each test, so the control is normally destroyed first; one test reverses that on
 * purpose.
 */
#include "page.h"
#include "previewglyphs.h"
#include "tabulontest.h"
#include <tabulon/reportpreview.h>
#include <tabulon/reportprinter.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <memory>

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

// The colour expected wherever the control shows no page. It differs from white, so one pixel
// tells bare background from paper.
const QColor ground(222, 221, 232);

/** A page of paper size with a one-pixel vertical rule at report x 100 and the page's number written on it. */
Page rulePage(int number, QSize paper = QSize(794, 1123))
{
    PageBuilder builder(paper);
    // A pen of width 1 centred on 100.5 covers exactly 100 to 101. At a whole-numbered scale both
    // edges then fall on pixel borders: at 4 the rule fills page pixels 400 to 403, with no
    // half-covered pixel beside it. Centred on 100 it would straddle two pixels.
    builder.addLine(QLineF(100.5, 100, 100.5, 600), QPen(Qt::black, 1));
    builder.addText(QRect(200, 100, 300, 40), u"Page %1"_s.arg(number), QFont(u"Arial"_s, 12));
    return builder.take();
}

/** A printer object filled by hand with count pages, finished unless busy. */
std::unique_ptr<ReportPrinter> printerWith(int count, bool busy = false, QSize paper = QSize(794, 1123))
{
    // The caller owns the printer and has to keep it alive for as long as the preview should show
    // its pages.
    auto printer = std::make_unique<ReportPrinter>();
    printer->setPageSize(paper);
    printer->beginProduction();
    for (int i = 1; i <= count; ++i)
        printer->addPage(rulePage(i, paper));
    if (!busy)
        printer->endProduction(true);
    return printer;
}

QImage renderControl(ReportPreview &control, qreal dpr)
{
    // The image is sized in device pixels, while the ratio set next lets the control paint in its
    // own coordinates. pixelColor() counts device pixels, so callers multiply positions by dpr.
    QImage image(control.size() * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    // Magenta is neither paper nor background, so an area the control fails to paint cannot pass
    // for either.
    image.fill(Qt::magenta);
    control.render(&image);
    return image;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. The class has
// no fields, so no test depends on what another left behind.
class tst_ReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void zoomArithmetic_data();
    void zoomArithmetic();
    void setZoomBounds_data();
    void setZoomBounds();
    void pageNumberBounds_data();
    void pageNumberBounds();
    void pageNumberShowsTopLeftCorner();
    void pageAvailableOnUserInterfaceThread();
    void burstOfPagesIsOneNotice();
    void noticesWhileProducingAreSpaced();
    void detachingEndsNotifications();
    void showsPageOneOnceItExists();
    void finishedPrinterIsAnnouncedOnAttach();
    void drawsSharpAtTargetScale_data();
    void drawsSharpAtTargetScale();
    void followsDraggedThumb();
    void printerDestroyedWhileAttached();
    void glyphsAreDistinctAndSharp();
};

void tst_ReportPreview::zoomArithmetic_data()
{
    QTest::addColumn<QSize>("paper");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("width");
    // fit = min(round(95 * W / w), round(95 * H / h)); width = round(90 * W / w)
    QTest::newRow("A4 portrait, wide control: height decides") << QSize(794, 1123) << QSize(1000, 800) << 68 << 113;
    // The width gives 95 * 600 / 794 = 71.8 and the height 95 * 1400 / 1123 = 118.4, so the
    // smaller, rounded to 72, is the fit.
    QTest::newRow("A4 portrait, tall control: width decides") << QSize(794, 1123) << QSize(600, 1400) << 72 << 68;
    QTest::newRow("A4 landscape") << QSize(1123, 794) << QSize(1000, 800) << 85 << 80;
    QTest::newRow("ratio rounds up") << QSize(794, 1123) << QSize(1224, 850) << 72 << 139;
    QTest::newRow("exactly 95 % at 100") << QSize(190, 380) << QSize(200, 400) << 100 << 95;
    // The formulas give about 1 here (95 * 12 / 794 = 1.4), which is raised to 2, the smallest
    // zoom that setZoom takes as well.
    QTest::newRow("tiny control: lower limit") << QSize(794, 1123) << QSize(12, 12) << 2 << 2;
    // The fit would be 95 * 30000 / 1123 = 2538 and the width zoom 3401; both are cut to 2000.
    QTest::newRow("huge control: upper limit") << QSize(794, 1123) << QSize(30000, 30000) << 2000 << 2000;
}

void tst_ReportPreview::zoomArithmetic()
{
    QFETCH(QSize, paper);
    QFETCH(QSize, control);
    QFETCH(int, fit);
    QFETCH(int, width);
    QCOMPARE(ReportPreview::fitZoom(paper, control), fit);
    QCOMPARE(ReportPreview::widthZoom(paper, control), width);

    // The control applies the same arithmetic to its own size and paper.
    auto printer = printerWith(1, false, paper);
    ReportPreview preview;
    preview.resize(control);
    preview.setPrinter(printer.get());
    preview.zoomToFit();
    QCOMPARE(preview.zoom(), fit);
    // The zoom comes from the full size of the control, with nothing taken off for scroll bars. In
    // the first row 113 % makes the page about 1269 pixels high in a control of 800, and the
    // result is still 113.
    preview.zoomToWidth();
    QCOMPARE(preview.zoom(), width);
}

void tst_ReportPreview::setZoomBounds_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("expected");
    QTest::newRow("1 ignored") << 1 << 150;
    QTest::newRow("2 taken") << 2 << 2;
    QTest::newRow("2000 taken") << 2000 << 2000;
    QTest::newRow("2001 ignored") << 2001 << 150;
    QTest::newRow("negative ignored") << -100 << 150;
}

void tst_ReportPreview::setZoomBounds()
{
    QFETCH(int, percent);
    QFETCH(int, expected);
    ReportPreview preview;
    preview.resize(600, 400);
    // The starting zoom equals none of the tested percentages, so a result of 150 means that the
    // value was ignored and not replaced by the nearest limit.
    preview.setZoom(150);
    QSignalSpy changed(&preview, &ReportPreview::zoomChanged);
    preview.setZoom(percent);
    QCOMPARE(preview.zoom(), expected);
    // The spy was created after the first setZoom, so it counts the second call alone: one signal
    // for a taken value, none for an ignored one.
    QCOMPARE(changed.count(), expected == 150 ? 0 : 1);
    // With no printer attached the control assumes paper of 794 by 1123. At 150 that gives 1191 by
    // 1685 (1684.5 rounds up), at 2 it gives 16 by 22.
    QCOMPARE(preview.pageExtent(), QSize(qRound(794 * expected / 100.0), qRound(1123 * expected / 100.0)));
}

void tst_ReportPreview::pageNumberBounds_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    QTest::newRow("0 ignored") << 0 << 2;
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("last") << 3 << 3;
    QTest::newRow("past the last ignored") << 4 << 2;
    QTest::newRow("negative ignored") << -1 << 2;
}

void tst_ReportPreview::pageNumberBounds()
{
    QFETCH(int, n);
    QFETCH(int, expected);
    auto printer = printerWith(3);
    ReportPreview preview;
    preview.setPrinter(printer.get());
    // Starting from the middle page keeps an ignored number apart from one moved to the nearest
    // end: 4 has to leave 2, not give 3.
    preview.setPageNumber(2);
    preview.setPageNumber(n);
    QCOMPARE(preview.pageNumber(), expected);

    // Without a printer there are no pages, so even a number that is valid above leaves the page
    // number at 0.
    ReportPreview detached;
    detached.setPageNumber(n);
    QCOMPARE(detached.pageNumber(), 0);
}

void tst_ReportPreview::pageNumberShowsTopLeftCorner()
{
    auto printer = printerWith(2);
    ReportPreview preview;
    preview.resize(500, 400);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setPrinter(printer.get());
    // At 400 % the page is 3176 by 4492 pixels in a control of 500 by 400, which gives the scroll
    // bars room for the positions set next.
    preview.setZoom(400);
    preview.horizontalScrollBar()->setValue(900);
    preview.verticalScrollBar()->setValue(1500);
    // A scroll bar cuts a value to its range. This confirms that the view really moved, without
    // which the zeros below would prove nothing.
    QCOMPARE(preview.horizontalScrollBar()->value(), 900);
    preview.setPageNumber(2);
    QCOMPARE(preview.horizontalScrollBar()->value(), 0);
    QCOMPARE(preview.verticalScrollBar()->value(), 0);
    QCOMPARE(preview.pageOrigin(), QPoint(ReportPreview::PageMargin, ReportPreview::PageMargin));
    // Ignored numbers leave the view where it is.
    preview.verticalScrollBar()->setValue(700);
    preview.setPageNumber(3);
    QCOMPARE(preview.verticalScrollBar()->value(), 700);
}

void tst_ReportPreview::pageAvailableOnUserInterfaceThread()
{
    ReportPrinter printer;
    printer.beginProduction();
    ReportPreview preview;
    preview.setPrinter(&printer);
    QList<int> counts;
    bool onUiThread = true;
    connect(&preview, &ReportPreview::pageAvailable, this, [&](int n) {
        counts << n;
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    });
    std::unique_ptr<QThread> worker(QThread::create([&printer] {
        for (int i = 1; i <= 3; ++i)
            printer.addPage(rulePage(i));
        printer.endProduction(true);
    }));
    worker->start();
    // wait() blocks this thread without running its event loop, so the notices pile up until
    // QTRY_COMPARE below handles events. It also ensures that the worker is done with printer,
    // which it holds by reference.
    QVERIFY(worker->wait(10000));
    // The latest count, then once more at the end: the pages that came
    // together are one notice.
    QTRY_COMPARE(counts, (QList<int>{3, 3}));
    QVERIFY(onUiThread);
    QCOMPARE(preview.pageNumber(), 1);
}

void tst_ReportPreview::burstOfPagesIsOneNotice()
{
    ReportPrinter printer;
    printer.setTitle(u"Burst"_s);
    printer.beginProduction();
    ReportPreview preview;
    preview.setPrinter(&printer);
    QSignalSpy printerNotices(&printer, &ReportPrinter::pagesAvailable);
    QSignalSpy perPage(&printer, &ReportPrinter::pageAvailable);
    QSignalSpy notices(&preview, &ReportPreview::pageAvailable);
    // The user-interface thread is busy while the worker adds 500 pages.
    std::unique_ptr<QThread> worker(QThread::create([&printer] {
        for (int i = 1; i <= 500; ++i)
            printer.addPage(rulePage(i));
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    // The worker has added all its pages by now, and the event loop first runs here, so the single
    // notice carries the final count of 500.
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(0).toInt(), 500);
    QCOMPARE(printerNotices.count(), 1);
    // Receivers of the printer's own per-page signal still see every page, in order.
    QCOMPARE(perPage.count(), 500);
    QCOMPARE(perPage.last().at(0).toInt(), 500);
    // Three intervals give a delayed second notice time to appear. They also put the last notice
    // far enough back for the next page to be announced without delay.
    QTest::qWait(3 * ReportPreview::NoticeInterval);
    QCOMPARE(notices.count(), 1); // nothing held back

    // A page long after the last notice goes out as it is handled; the end
    // goes out at once too, however soon after it, with the final count.
    printer.addPage(rulePage(501));
    QCoreApplication::processEvents();
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.last().at(0).toInt(), 501);
    printer.addPage(rulePage(502));
    printer.endProduction(true);
    QCoreApplication::processEvents();
    // The last notice is checked and not the number of notices, since page 502 and the end of
    // production may be announced together or one after the other.
    QCOMPARE(notices.last().at(0).toInt(), 502);
    QCOMPARE(printer.status(), PrinterStatus::Finished);
}

void tst_ReportPreview::noticesWhileProducingAreSpaced()
{
    ReportPrinter printer;
    printer.beginProduction();
    ReportPreview preview;
    preview.setPrinter(&printer);
    QList<int> counts;
    connect(&preview, &ReportPreview::pageAvailable, this, [&](int n) { counts << n; });
    // Written by the worker and read by this thread, hence atomic. It is set after endProduction,
    // so once it is true the printer has all 600 pages.
    std::atomic<bool> done{false};
    // A page every millisecond or so for about 600 ms, while the event loop runs.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 1; i <= 600; ++i) {
            printer.addPage(rulePage(i));
            QThread::usleep(1000);
        }
        printer.endProduction(true);
        done = true;
    }));
    QElapsedTimer clock;
    clock.start();
    worker->start();
    // This wait keeps handling events while the worker runs, so notices can arrive between pages,
    // unlike in the burst test, where the thread is blocked.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    QVERIFY(worker->wait(10000));
    QTRY_VERIFY(!counts.isEmpty() && counts.last() == 600);
    // Read after the final notice has arrived, so the time covers every notice counted below.
    const qint64 elapsed = clock.elapsed();
    // Far fewer notices than pages: at most one per interval, the first and the end.
    QVERIFY2(counts.size() <= elapsed / ReportPreview::NoticeInterval + 3,
             qPrintable(u"%1 notices in %2 ms"_s.arg(counts.size()).arg(elapsed)));
    QVERIFY(counts.first() < 600); // the first went out while pages were still coming
    // is_sorted accepts equal neighbours, so the end may repeat the last page count, but a count
    // must not go back.
    QVERIFY(std::is_sorted(counts.cbegin(), counts.cend()));
}

void tst_ReportPreview::detachingEndsNotifications()
{
    ReportPrinter printer;
    printer.beginProduction();
    ReportPreview preview;
    preview.setPrinter(&printer);
    QSignalSpy spy(&preview, &ReportPreview::pageAvailable);
    printer.addPage(rulePage(1));
    QTRY_COMPARE(spy.count(), 1);
    preview.setPrinter(nullptr);
    QCOMPARE(preview.printer(), nullptr);
    QCOMPARE(preview.pageNumber(), 0);
    printer.addPage(rulePage(2));
    printer.endProduction(true);
    // Runs the event loop, so that a notice still queued from the detached printer would be
    // delivered and counted.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
}

void tst_ReportPreview::showsPageOneOnceItExists()
{
    ReportPrinter printer;
    printer.beginProduction();
    ReportPreview preview;
    preview.resize(400, 500);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setPrinter(&printer);
    QSignalSpy painted(&preview, &ReportPreview::pagePainted);
    // The control already stands on page 1 although the printer has no page yet, so the page can
    // appear later without a call to setPageNumber.
    QCOMPARE(preview.pageNumber(), 1);
    QImage before = renderControl(preview, 1);
    QCOMPARE(before.pixelColor(200, 250), ground); // nothing to show yet
    QCOMPARE(painted.count(), 0);

    printer.addPage(rulePage(1));
    // Creating the spy after addPage works because the notice comes through the event queue. A
    // notice sent directly from addPage would be missed here, and the wait would time out.
    QSignalSpy available(&preview, &ReportPreview::pageAvailable);
    QVERIFY(available.wait(5000));
    QImage after = renderControl(preview, 1);
    QCOMPARE(after.pixelColor(200, 250), QColor(Qt::white));
    // Not an exact count, because the visible window may repaint itself besides the explicit
    // render.
    QVERIFY(painted.count() > 0);
    QCOMPARE(painted.last().at(0).toInt(), 1);
}

void tst_ReportPreview::finishedPrinterIsAnnouncedOnAttach()
{
    auto printer = printerWith(4);
    // Empties the queue before the preview exists, so the notice seen later stems from attaching
    // and not from adding the pages.
    QCoreApplication::processEvents(); // the printer's own notifications go to no one
    ReportPreview preview;
    QSignalSpy spy(&preview, &ReportPreview::pageAvailable);
    preview.setPrinter(printer.get());
    QCOMPARE(spy.count(), 0); // through the queue, not at once
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 4);
}

void tst_ReportPreview::drawsSharpAtTargetScale_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("100 %") << 100 << 1.0;
    QTest::newRow("400 %") << 400 << 1.0;
    QTest::newRow("250 % on a double-density screen") << 250 << 2.0;
    QTest::newRow("1000 %") << 1000 << 1.0;
}

void tst_ReportPreview::drawsSharpAtTargetScale()
{
    QFETCH(int, zoom);
    QFETCH(qreal, dpr);
    auto printer = printerWith(1);
    ReportPreview preview;
    preview.resize(700, 500);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setPrinter(printer.get());
    preview.setZoom(zoom);
    // Bring the rule (report x 100, y 100 to 600) into view.
    const double scale = zoom / 100.0;
    // Leaves 100 pixels between the page's left margin and the rule at each zoom: the bar is set
    // to 0 at 100 % and to 900 at 1000 %.
    preview.horizontalScrollBar()->setValue(int(100 * scale) - 100);
    preview.verticalScrollBar()->setValue(int(300 * scale));
    const QImage image = renderControl(preview, dpr);
    // At 100 % the view is not scrolled sideways, so the corner shows the background left of the
    // page. The other zooms scroll past that margin, and the corner lies on paper.
    QCOMPARE(image.pixelColor(QPoint(2, 2) * dpr), zoom <= 100 ? ground : QColor(Qt::white));

    const QPoint origin = preview.pageOrigin();
    const int row = int(preview.viewport()->height() / 2 * dpr);
    const double left = (origin.x() + 100 * scale) * dpr;
    // The rule is one unit wide, so its width in device pixels is the scale times the density: 1,
    // 4, 2.5 * 2 = 5, and 10 for the four rows.
    const int expected = qRound(scale * dpr);
    // Walk the row across the rule: white, then exactly `expected` black device
    // pixels, then white, with no grey between (a stretched bitmap blurs edges).
    int black = 0, grey = 0;
    // Takes in six pixels on either side of the rule; for a width of 5 that is 17 pixels, of which
    // 12 have to be white.
    for (int x = int(left) - 6; x < int(left) + expected + 6; ++x) {
        const QColor c = image.pixelColor(x, row);
        if (c == QColor(Qt::black))
            ++black;
        else if (c != QColor(Qt::white))
            ++grey;
    }
    QCOMPARE(black, expected);
    QCOMPARE(grey, 0);
    // Counting alone would accept a rule shifted within the walked range; this fixes its left
    // edge.
    QCOMPARE(image.pixelColor(int(left), row), QColor(Qt::black));
}

void tst_ReportPreview::followsDraggedThumb()
{
    auto printer = printerWith(1);
    ReportPreview preview;
    preview.resize(500, 400);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setPrinter(printer.get());
    preview.setZoom(300);
    QScrollBar *bar = preview.horizontalScrollBar();
    // Without tracking, a slider changes its value when the thumb is released, and the view would
    // stand still during the drag.
    QVERIFY(bar->hasTracking());
    // setSliderDown with setSliderPosition stands in for a mouse drag: the position moves while
    // the thumb counts as held.
    bar->setSliderDown(true);
    bar->setSliderPosition(250);
    QCOMPARE(bar->value(), 250); // moved while the thumb is still held
    QCOMPARE(preview.pageOrigin().x(), ReportPreview::PageMargin - 250);
    bar->setSliderDown(false);
}

void tst_ReportPreview::printerDestroyedWhileAttached()
{
    auto printer = printerWith(2);
    ReportPreview preview;
    preview.resize(400, 500);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setPrinter(printer.get());
    // Destroys the printer while the control still refers to it. The control has to drop its
    // pointer by itself, and the calls below must do without a page.
    printer.reset();
    QCOMPARE(preview.printer(), nullptr);
    preview.setPageNumber(2);
    QCOMPARE(renderControl(preview, 1).pixelColor(200, 250), ground);
}

void tst_ReportPreview::glyphsAreDistinctAndSharp()
{
    // The list is written by hand, so a new glyph is checked only once it has been added here.
    const PreviewGlyph all[] = {PreviewGlyph::FirstPage,   PreviewGlyph::PreviousPage, PreviewGlyph::NextPage,
                                PreviewGlyph::LastPage,    PreviewGlyph::ZoomToFit,    PreviewGlyph::ZoomTo100,
                                PreviewGlyph::ZoomToWidth, PreviewGlyph::Print,        PreviewGlyph::SavePdf};
    QList<QImage> images;
    for (PreviewGlyph g : all) {
        const QPixmap p = previewGlyph(g, 18, 2.0);
        QCOMPARE(p.size(), QSize(36, 36)); // drawn at the screen's density, not scaled up
        QCOMPARE(p.deviceIndependentSize(), QSizeF(18, 18));
        const QImage img = p.toImage();
        // Each picture is compared with those before it and added at the end of the pass, so each
        // pair is compared once.
        QVERIFY2(!images.contains(img), "two buttons share a picture");
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 128;
        // A picture has 36 * 36 = 1296 pixels, so more than about 3 % of them have to be mostly
        // opaque.
        QVERIFY2(inked > 40, "a picture shows next to nothing");
        images << img;
    }
}

TABULON_TEST_MAIN(tst_ReportPreview)
#include "tst_reportpreview.moc"
