/*
 * Drives the report preview window with mouse clicks and key presses and checks that its boxes,
 * buttons, caption and zoom agree with the preview control inside it. Most tests build a
 * FishReport, start its worker with prepare(), open the window on the printer this returns and
 * wait for a window title, which tells them that a page notification has been handled. Tests that
 * need an unfinished report limit the gate before prepare() and open it later. Windows are held in
 * a QPointer because closing one destroys it, and the helpers at the top take care of opening,
 * typing and closing.
 */
#include "myprev.h"
#include "page.h"
#include "previewfixture.h"
#include "spinedit.h"
#include "tabulontest.h"
#include <tabulon/reportpreview.h>
#include <tabulon/speedbutton.h>

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

using namespace Tabulon;

using namespace Qt::StringLiterals;
using previewfixture::FishReport;

namespace {

/** Opens the window on printer the way the opener does, but not modally, at size when given. */
QPointer<TfrmPreview> showPreview(ReportPrinter *printer, QSize size = QSize())
{
    QPointer<TfrmPreview> w = createPreviewWindow(printer);
    // A new window is maximised, so that state has to go before the resize or the requested size
    // would not hold. The default QSize is invalid and leaves the window maximised.
    if (size.isValid()) {
        w->setWindowState(Qt::WindowNoState);
        w->resize(size);
    }
    w->show();
    return w;
}

// The click is delivered before this returns, so callers compare state straight after it. A
// command that waits in an event loop of its own, as Print and SavePdf do here, holds the caller
// until it is done.
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Selecting the old text makes the first key replace it. The keys then arrive one at a time, so
// for 250 the box sees 2, then 25, then 250, and must cope with the steps in between.
void typeInto(TSpinEdit *box, const QString &text)
{
    box->editor()->selectAll();
    QTest::keyClicks(box, text);
}

/** Closes a window still open and waits until it is destroyed. */
void closeWindow(QPointer<TfrmPreview> &w)
{
    // A window that is already gone reads as null, which makes a second call harmless.
    if (!w)
        return;
    w->close();
    // The retry runs the event loop, which allows for a destruction that comes only after close()
    // has returned.
    QTRY_VERIFY(w.isNull());
}

} // namespace

// Qt Test runs a slot once for each row that the slot with the same name plus _data adds. There is
// no init or cleanup slot: a test creates the report and window it needs as locals.
class tst_Preview : public QObject
{
    Q_OBJECT

private slots:
    void panelControls_data();
    void panelControls();
    void panelKeepsEdgesAndFocusOrder();
    void captionWhileProducingAndFinished();
    void onePageReport();
    void navigationWhileProducing();
    void typingPastLastPageKeepsPage();
    void zoomTo100Twice();
    void fitBeyondZoomBoxEndsAt300();
    void zoomCommandFollowsResize();
    void copiesSetBeforePrinting();
    void closeWhileProducing();
    void burstOfPagesIsOneCaption();
    void productionBelowWindowOnceFirstPageIsThere();
    void typedZoomKeptInRange_data();
    void typedZoomKeptInRange();
    void pageBoxShowsLongNumbers_data();
    void pageBoxShowsLongNumbers();
    void savePdf_data();
    void savePdf();
    void pdfFileName_data();
    void pdfFileName();
};

// The name column holds the object name that findChild() looks up. The exit button is the odd row:
// it is wider than the others and has no tool tip, hence the empty hint.
void tst_Preview::panelControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QSize>("size");
    QTest::newRow("sbFirstPage") << u"sbFirstPage"_s << u"Go to the first page"_s << QSize(25, 25);
    QTest::newRow("sbPreviousPage") << u"sbPreviousPage"_s << u"Go to the previous page"_s << QSize(25, 25);
    QTest::newRow("sbNextPage") << u"sbNextPage"_s << u"Go to the next page"_s << QSize(25, 25);
    QTest::newRow("sbLastPage") << u"sbLastPage"_s << u"Go to the last page"_s << QSize(25, 25);
    QTest::newRow("ZoomToFit") << u"ZoomToFit"_s << u"Zoom to fit"_s << QSize(25, 25);
    QTest::newRow("ZoomTo100") << u"ZoomTo100"_s << u"Zoom to 100%"_s << QSize(25, 25);
    QTest::newRow("ZoomToWidth") << u"ZoomToWidth"_s << u"Zoom to page width"_s << QSize(25, 25);
    QTest::newRow("Print") << u"Print"_s << u"Print"_s << QSize(25, 25);
    QTest::newRow("SavePdf") << u"SavePdf"_s << u"Save the report as a PDF file"_s << QSize(25, 25);
    QTest::newRow("Bitbtnexit") << u"Bitbtnexit"_s << QString() << QSize(42, 25);
}

void tst_Preview::panelControls()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QFETCH(QSize, size);
    // The window gets no printer and is never shown, so no page notification changes the starting
    // values read below.
    QPointer<TfrmPreview> w = createPreviewWindow(nullptr);
    auto *button = w->findChild<SpeedButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->parentWidget(), w->Panel1);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->size(), size);
    QVERIFY(button->flat());
    // Buttons that refuse the focus leave it in the spin box the user is working in, and keep Tab
    // going round the three boxes alone.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    if (name == u"Bitbtnexit"_s) {
        QCOMPARE(button->caption(), u"Exit"_s);
        QCOMPARE(button->font().family(), u"Times New Roman"_s);
        QCOMPARE(button->font().pixelSize(), 16);
        QVERIFY(button->font().bold());
    } else {
        QVERIFY(!button->icon().isNull());
    }
    // Three rows match the prefix: ZoomToFit, ZoomTo100 and ZoomToWidth. These stay pressed to
    // show the zoom rule in force; the other buttons must not be checkable.
    const bool zoom = name.startsWith(u"ZoomTo"_s);
    QCOMPARE(button->isCheckable(), zoom);
    if (zoom)
        QCOMPARE(button->isChecked(), name == u"ZoomToWidth"_s); // pressed at design

    // The window as created: maximised, the spin boxes at their design values.
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(w->Panel1->width(), 56);
    QCOMPARE(w->Panel1->palette().color(QPalette::Window), QColor(160, 157, 189));
    QCOMPARE(w->sePage->text(), u"0"_s);
    // A range of 0 to 0 means that no page is known yet. The first notification turns it into 1 to
    // the page count.
    QCOMPARE(w->sePage->minValue(), 0);
    QCOMPARE(w->sePage->maxValue(), 0);
    QCOMPARE(w->SpinEditCopies->text(), u"1"_s);
    QCOMPARE(w->SpinEditCopies->maxValue(), 999);
    QCOMPARE(w->seZoom->text(), u"100"_s);
    QCOMPARE(w->seZoom->minValue(), 10);
    QCOMPARE(w->seZoom->maxValue(), 300);
    QCOMPARE(w->seZoom->increment(), 10);
    QCOMPARE(w->seZoom->toolTip(), u"ZOOM TO THE SPECIFIED\n PERCENTAGE"_s);
    QCOMPARE(w->sePage->toolTip(), u"Go to the specified page number"_s);
    QCOMPARE(w->lblCopies->toolTip(), u"Set the number of copies to print"_s);
    QCOMPARE(w->Label3->toolTip(), u"Zoom to the specified percentage"_s);
    // A label's underlined letter works only with both a buddy and an ampersand in the text: PA&GE
    // with sePage as buddy gives Alt+G. The focus test below relies on these pairs.
    QCOMPARE(w->Label1->buddy(), w->sePage);
    QCOMPARE(w->lblCopies->buddy(), w->SpinEditCopies);
    QCOMPARE(w->Label3->buddy(), w->seZoom);
    QCOMPARE(w->Label1->text(), u"PA&GE"_s);
    QCOMPARE(w->lblCopies->text(), u"&COPIES"_s);
    QCOMPARE(w->Label3->text(), u"&ZOOM"_s);
    // The window was never shown, so it is deleted directly instead of being closed and waited
    // for.
    delete w.data();
}

// Notes where the controls stand, makes the window 200 pixels taller and expects the upper group
// to stay and the lower group to move down by exactly 200, which ties each group to its own edge
// of the panel. The second half follows the focus by Tab and by the underlined letters.
void tst_Preview::panelKeepsEdgesAndFocusOrder()
{
    QPointer<TfrmPreview> w = showPreview(nullptr, QSize(647, 492));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QList<QWidget *> top{w->Label1, w->sePage, w->sbFirstPage, w->sbLastPage, w->lblCopies, w->SpinEditCopies};
    // The order from top to bottom matters, because the overlap check compares each control with
    // the one before it.
    const QList<QWidget *> bottom{w->ZoomToFit, w->ZoomToWidth, w->Label3,    w->seZoom,
                                  w->Print,     w->SavePdf,     w->Bitbtnexit};
    // Copies the positions as plain numbers, so that they can still be compared after the resize
    // has moved the widgets.
    auto ys = [](const QList<QWidget *> &ws) {
        QList<int> out;
        for (QWidget *x : ws)
            out << x->y();
        return out;
    };
    const QList<int> topBefore = ys(top);
    const QList<int> bottomBefore = ys(bottom);
    const int panelBefore = w->Panel1->height();
    // Nothing overlaps at the design size, in the order given.
    for (qsizetype i = 1; i < bottom.size(); ++i)
        QVERIFY(bottom.at(i)->y() >= bottom.at(i - 1)->geometry().bottom());
    QVERIFY(w->SpinEditCopies->geometry().bottom() < w->ZoomToFit->y());

    w->resize(647, 692);
    // The new height may reach the panel only through later events. Positions are compared after
    // this wait, when the panel has its final size.
    QTRY_COMPARE(w->Panel1->height(), panelBefore + 200);
    QCOMPARE(ys(top), topBefore);
    QList<int> moved;
    for (int y : bottomBefore)
        moved << y + 200;
    QCOMPARE(ys(bottom), moved);

    w->activateWindow();
    // hasFocus() is true only in the active window, and shortcuts need it too, so nothing below
    // can be checked before this.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->sePage->setFocus();
    QTRY_VERIFY(w->sePage->hasFocus());
    // The receiver is looked up again for each Tab, because the previous one has moved the focus.
    // The third Tab must come back to the page box, which closes the circle.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(w->seZoom->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(w->SpinEditCopies->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(w->sePage->hasFocus());
    // An underlined letter moves the focus to its box.
    QTest::keyClick(w, Qt::Key_Z, Qt::AltModifier);
    QVERIFY(w->seZoom->hasFocus());
    QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
    QVERIFY(w->SpinEditCopies->hasFocus());
    QTest::keyClick(w, Qt::Key_G, Qt::AltModifier);
    QVERIFY(w->sePage->hasFocus());
    closeWindow(w);
}

void tst_Preview::captionWhileProducingAndFinished()
{
    FishReport r(23);
    // The allowance must be set before prepare() starts the worker. With 2, pages 1 and 2 are
    // completed and the worker stops as page 3 begins, since pass(3) waits until 2 is less than
    // the allowance.
    r.gate.allow(2);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = createPreviewWindow(printer);
    QCOMPARE(Application::instance()->current<TfrmPreview>(), w.data());
    // Notifications are handled from the event loop, which has not run yet. Even if the worker has
    // already made pages, the window must still show its waiting caption and starting values.
    QCOMPARE(w->windowTitle(), u"Please Wait ...."_s);
    QCOMPARE(w->QRPreview->printer(), printer);
    w->show();
    QVERIFY(w->initPending);
    // Until the first notification the boxes keep their design values.
    QCOMPARE(w->sePage->text(), u"0"_s);
    QCOMPARE(w->seZoom->text(), u"100"_s);

    // The first notification does the delayed set-up: it clears initPending, gives the page box
    // its range, shows page 1 and presses ZoomToFit in place of the ZoomToWidth pressed at design.
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 2 pages Busy"_s);
    QVERIFY(!w->initPending);
    QCOMPARE(w->sePage->minValue(), 1);
    QCOMPARE(w->sePage->maxValue(), 2);
    QCOMPARE(w->sePage->text(), u"1"_s);
    QCOMPARE(w->QRPreview->pageNumber(), 1);
    QVERIFY(w->ZoomToFit->isChecked());
    QVERIFY(!w->ZoomToWidth->isChecked());
    // Fitted to the control's size once the window has its maximised size.
    auto fit = [&] {
        // The expected zoom is limited to the zoom box's range, so a raw fit of 420 would count as
        // 300. The retry below calls this again each time, because the control's size may still be
        // changing.
        return std::clamp(ReportPreview::fitZoom(w->QRPreview->paperSize(), w->QRPreview->size()), 10, 300);
    };
    QTRY_COMPARE(w->QRPreview->zoom(), fit());
    QCOMPARE(w->seZoom->value(), w->QRPreview->zoom());

    r.gate.openAll();
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 5 pages Finished"_s);
    QCOMPARE(w->sePage->maxValue(), 5);
    QCOMPARE(w->QRPreview->pageNumber(), 1); // notifications do not move the view

    closeWindow(w); // the close box: detached and destroyed
    // The printer outlives the window, and closing must not change its status.
    QCOMPARE(printer->status(), PrinterStatus::Finished);
}

// The window opens modally inside preview(), which returns only once it is closed. The checks
// therefore run in a callback that has to be registered before preview() is called.
void tst_Preview::onePageReport()
{
    BoxRecorder boxes;
    FishReport r(3, u"Pond"_s);
    QObject::connect(&r.report, &Report::previewRequested, [](ReportPrinter *printer) { openPreviewWindow(printer); });
    QString caption;
    QList<int> pages; // after Next, Last, Previous
    QPointer<TfrmPreview> seen;
    whenModal([&](QWidget *modal) {
        seen = qobject_cast<TfrmPreview *>(modal);
        if (!seen)
            return;
        // A failing check macro returns from the function it stands in. The inner lambda confines
        // that return, so the Exit click below still happens and preview() can come back.
        [&] {
            QTRY_COMPARE(seen->windowTitle(), u"Pond -- 1 page Finished"_s);
            caption = seen->windowTitle();
            // On a single page all three buttons must leave page 1 showing, in the box as well as
            // in the preview, which gives the list 1, 1, 1.
            for (QAbstractButton *b : {seen->sbNextPage, seen->sbLastPage, seen->sbPreviousPage}) {
                click(b);
                QCOMPARE(seen->sePage->value(), seen->QRPreview->pageNumber());
                pages << seen->QRPreview->pageNumber();
            }
        }();
        click(seen->Bitbtnexit);
    });
    r.report.preview();
    // Proves that the modal window was a preview window and that the callback ran. The window
    // still exists at this point; the wait further down covers its destruction.
    QVERIFY(seen);
    QCOMPARE(caption, u"Pond -- 1 page Finished"_s);
    QCOMPARE(pages, (QList<int>{1, 1, 1}));
    QTRY_VERIFY(seen.isNull()); // destroyed once closed
    QVERIFY(boxes.all.isEmpty());
}

void tst_Preview::navigationWhileProducing()
{
    FishReport r(23);
    r.gate.allow(3);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer);
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 3 pages Busy"_s);
    // Box and preview are compared as a pair, so a button that moves one without the other fails.
    auto shown = [&] { return std::pair(w->sePage->value(), w->QRPreview->pageNumber()); };

    click(w->sbPreviousPage);
    QCOMPARE(shown(), std::pair(1, 1)); // nothing before page 1
    click(w->sbLastPage);
    QCOMPARE(shown(), std::pair(3, 3)); // the last page produced so far
    click(w->sbNextPage);
    QCOMPARE(shown(), std::pair(3, 3)); // nothing after it yet
    click(w->sbPreviousPage);
    QCOMPARE(shown(), std::pair(2, 2));
    click(w->sbFirstPage);
    QCOMPARE(shown(), std::pair(1, 1));

    // A page completed but its notification still queued: the button handles
    // pending notifications first, so Last reaches that page.
    r.gate.allow(4);
    QDeadlineTimer deadline(10000);
    // Sleeping instead of using a QTRY macro is deliberate: no events are handled meanwhile, so
    // the printer counts 4 pages while the window still knows of 3.
    while (printer->pageCount() < 4 && !deadline.hasExpired())
        QThread::msleep(1);
    // Confirms that the notification for page 4 is still waiting. Otherwise the click below would
    // prove nothing about pending ones.
    QCOMPARE(w->sePage->maxValue(), 3);
    click(w->sbLastPage);
    QCOMPARE(shown(), std::pair(4, 4));
    QCOMPARE(w->windowTitle(), u"Fish -- 4 pages Busy"_s);
    click(w->sbPreviousPage);
    QCOMPARE(shown(), std::pair(3, 3));

    r.gate.openAll();
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 5 pages Finished"_s);
    QCOMPARE(shown(), std::pair(3, 3)); // later notifications leave the view where it is
    click(w->sbLastPage);
    QCOMPARE(shown(), std::pair(5, 5));
    click(w->sbNextPage);
    QCOMPARE(shown(), std::pair(5, 5));
    click(w->sbPreviousPage);
    QCOMPARE(shown(), std::pair(4, 4));
    typeInto(w->sePage, u"2"_s);
    QCOMPARE(shown(), std::pair(2, 2));
    closeWindow(w);
}

// The page box may hold a number the preview does not show, and the buttons count from the box.
// With 7 typed and page 2 of 5 showing, Previous goes to 6, is limited to 5 and shows page 5, not
// page 1.
void tst_Preview::typingPastLastPageKeepsPage()
{
    FishReport r(23);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer);
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 5 pages Finished"_s);
    click(w->sbNextPage);
    QCOMPARE(w->QRPreview->pageNumber(), 2);
    typeInto(w->sePage, u"7"_s);
    QCOMPARE(w->sePage->text(), u"7"_s); // the box may show it
    QCOMPARE(w->QRPreview->pageNumber(), 2);
    click(w->sbNextPage); // 7 is not below the page count: nothing
    QCOMPARE(w->QRPreview->pageNumber(), 2);
    click(w->sbPreviousPage); // 7 - 1 is brought into the box's range
    QCOMPARE(w->sePage->text(), u"5"_s);
    QCOMPARE(w->QRPreview->pageNumber(), 5);
    closeWindow(w);
}

// Pressing ZoomTo100 when it is already down must neither release it nor report a change.
void tst_Preview::zoomTo100Twice()
{
    FishReport r(23);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer);
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 5 pages Finished"_s);
    QVERIFY(w->QRPreview->zoom() != 100); // fit in the maximised window
    // The spy is created after the first fit, so it counts only changes made by the clicks below.
    QSignalSpy zoomed(w->QRPreview, &ReportPreview::zoomChanged);

    click(w->ZoomTo100);
    QCOMPARE(w->QRPreview->zoom(), 100);
    QCOMPARE(w->seZoom->text(), u"100"_s);
    QVERIFY(w->ZoomTo100->isChecked());
    QVERIFY(!w->ZoomToFit->isChecked());
    QCOMPARE(zoomed.count(), 1);

    click(w->ZoomTo100);
    QCOMPARE(w->QRPreview->zoom(), 100);
    QCOMPARE(w->seZoom->text(), u"100"_s);
    QVERIFY(w->ZoomTo100->isChecked());
    QCOMPARE(zoomed.count(), 1); // nothing changed

    // The zoom box drives the preview, its arrows in steps of ten.
    w->seZoom->stepBy(1);
    QCOMPARE(w->QRPreview->zoom(), 110);
    typeInto(w->seZoom, u"250"_s);
    QCOMPARE(w->QRPreview->zoom(), 250);
    click(w->ZoomToWidth);
    const int width = ReportPreview::widthZoom(w->QRPreview->paperSize(), w->QRPreview->size());
    QCOMPARE(w->QRPreview->zoom(), width);
    QCOMPARE(w->seZoom->value(), width);
    closeWindow(w);
}

// The zoom box ends at 300, but a large window can ask for more. Box and preview must then both
// stop at 300 instead of drifting apart.
void tst_Preview::fitBeyondZoomBoxEndsAt300()
{
    FishReport r(23);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer, QSize(3200, 4000));
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 5 pages Finished"_s);
    QVERIFY2(ReportPreview::fitZoom(w->QRPreview->paperSize(), w->QRPreview->size()) > 300,
             "the window is not large enough for this test");
    QCOMPARE(w->QRPreview->zoom(), 300); // from Init
    QCOMPARE(w->seZoom->text(), u"300"_s);

    // Going to 100 first makes the next fit a real change, so that a button that does nothing
    // cannot pass.
    click(w->ZoomTo100);
    QCOMPARE(w->QRPreview->zoom(), 100);
    // Fit and width both lie above 300; pressing fit twice keeps box and preview together.
    for (QAbstractButton *b : {w->ZoomToFit, w->ZoomToFit, w->ZoomToWidth}) {
        click(b);
        QCOMPARE(w->QRPreview->zoom(), 300);
        QCOMPARE(w->seZoom->text(), u"300"_s);
    }
    closeWindow(w);
}

// Fit and width act as rules that are applied again whenever the window changes size. A typed zoom
// or ZoomTo100 ends the rule, and the number then stays fixed.
void tst_Preview::zoomCommandFollowsResize()
{
    FishReport r(3);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer, QSize(700, 600));
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 1 page Finished"_s);
    // Takes fitZoom or widthZoom as its argument and applies it to the control's present size, so
    // each retry compares with an up-to-date value.
    auto zoomFor = [&](auto rule) {
        return std::clamp(rule(w->QRPreview->paperSize(), w->QRPreview->size()), 10, 300);
    };

    w->resize(900, 1000);
    QTRY_COMPARE(w->QRPreview->zoom(), zoomFor(ReportPreview::fitZoom));
    QCOMPARE(w->seZoom->value(), w->QRPreview->zoom());

    click(w->ZoomToWidth);
    w->resize(1100, 800);
    QTRY_COMPARE(w->QRPreview->zoom(), zoomFor(ReportPreview::widthZoom));
    QCOMPARE(w->seZoom->value(), w->QRPreview->zoom());

    typeInto(w->seZoom, u"150"_s); // the user's own zoom stays through a resize
    w->resize(800, 700);
    // The zoom is expected to stay, so waiting for it would succeed before the resize had arrived.
    // The wait is for the control's width instead: 800 less the 56 pixels of the panel is 744.
    QTRY_COMPARE(w->QRPreview->width(), 800 - 56);
    QCOMPARE(w->QRPreview->zoom(), 150);
    click(w->ZoomTo100);
    w->resize(900, 700);
    QTRY_COMPARE(w->QRPreview->width(), 900 - 56);
    QCOMPARE(w->QRPreview->zoom(), 100);
    closeWindow(w);
}

// Print has to wait until the report is complete. The gate holds the production at 2 pages, so the
// state during that wait can be observed from a timer.
void tst_Preview::copiesSetBeforePrinting()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: this test would print on it");
    BoxRecorder boxes;
    FishReport r(23);
    r.gate.allow(2);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer);
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 2 pages Busy"_s);
    typeInto(w->SpinEditCopies, u"3"_s);

    // Each variable starts with a value that fails the checks below, so a timer that never fires
    // cannot pass unnoticed.
    bool checked = false, printEnabled = true;
    int copies = 0;
    // While the request waits for the production: copies already set, Print disabled.
    QTimer::singleShot(50, this, [&] {
        checked = true;
        printEnabled = w->Print->isEnabled();
        copies = printer->copies();
        r.gate.openAll();
    });
    // This returns only after the production has ended. The timer above fires during the wait and
    // opens the gate; without it the worker would stay held at page 3.
    click(w->Print);
    QVERIFY(checked);
    QVERIFY(!printEnabled);
    QCOMPARE(copies, 3);
    QVERIFY(w->Print->isEnabled());
    QCOMPARE(printer->status(), PrinterStatus::Finished);
    // The skip at the top ensures that there is no printer, so exactly this one message is
    // expected.
    QCOMPARE(boxes.errors, QStringList{u"No printer is installed."_s}); // told, not silently dropped
    closeWindow(w);
}

// Closes the modal window while the worker is held after page 2, then checks three things in turn:
// the report was still busy at that moment, the control had let go of the printer, and the
// production came to an end behind the window.
void tst_Preview::closeWhileProducing()
{
    BoxRecorder boxes;
    FishReport r(23);
    r.gate.allow(2);
    QPointer<TfrmPreview> window;
    QPointer<ReportPreview> control;
    ReportPrinter *attached = nullptr;
    PrinterStatus statusAtClose = PrinterStatus::None;
    bool detachedAtClose = false;
    // The status is read between the closing of the window and the opening of the gate. Once the
    // gate is open, the production may finish at any time and Busy could no longer be relied on.
    QObject::connect(&r.report, &Report::previewRequested, [&](ReportPrinter *printer) {
        openPreviewWindow(printer);
        statusAtClose = printer->status();
        r.gate.openAll();
    });
    whenModal([&](QWidget *modal) {
        window = qobject_cast<TfrmPreview *>(modal);
        if (!window)
            return;
        [&] { QTRY_COMPARE(window->windowTitle(), u"Fish -- 2 pages Busy"_s); }();
        // The control and its printer are noted before the click, because the click closes the
        // window and detaches them.
        control = window->QRPreview;
        attached = control->printer();
        click(window->Bitbtnexit);
        detachedAtClose = control && control->printer() == nullptr;
    });
    r.report.preview(); // returns once the window has closed
    QVERIFY(attached);
    QCOMPARE(statusAtClose, PrinterStatus::Busy);
    QVERIFY(detachedAtClose);
    QTRY_VERIFY(window.isNull());
    // The production behind it has come to its end.
    QVERIFY(r.report.printerStatus() != PrinterStatus::Busy);
    // Only a lower bound holds: the two pages allowed before the close were completed, while the
    // number made afterwards is left open.
    QVERIFY(r.report.printer()->pageCount() >= 2);
    QVERIFY(boxes.all.isEmpty());
}

// Uses a printer driven by hand instead of a FishReport, so that the test decides when pages
// arrive. The printer is a local, so the window on it is closed before the test returns.
void tst_Preview::burstOfPagesIsOneCaption()
{
    ReportPrinter printer;
    printer.setTitle(u"Burst"_s);
    printer.beginProduction();
    QPointer<TfrmPreview> w = showPreview(&printer);
    QStringList captions;
    connect(w, &QWidget::windowTitleChanged, this, [&](const QString &c) { captions << c; });
    auto page = [] {
        PageBuilder b(QSize(794, 1123));
        b.addText(QRect(100, 100, 300, 40), u"page"_s, QFont(u"Arial"_s, 12));
        return b.take();
    };
    // The worker adds 400 pages and ends while the user-interface thread is busy.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 1; i <= 400; ++i)
            printer.addPage(page());
        printer.endProduction(true);
    }));
    worker->start();
    // Waiting here blocks the user-interface thread until all 400 pages are in. The notices can
    // only be handled afterwards, and must then collapse into one instead of giving 400 captions.
    QVERIFY(worker->wait(10000));
    QTRY_COMPARE(w->windowTitle(), u"Burst -- 400 pages Finished"_s);
    // Several more notice intervals pass before the captions are counted, so that a late or
    // repeated notice would show up.
    QTest::qWait(3 * ReportPreview::NoticeInterval);
    // Handled as one notice (and the end), never "Finished" before the final count.
    QVERIFY2(captions.size() <= 2, qPrintable(captions.join(u" | "_s)));
    for (const QString &c : captions)
        QCOMPARE(c, u"Burst -- 400 pages Finished"_s);
    QCOMPARE(w->sePage->maxValue(), 400);
    QCOMPARE(w->sePage->text(), u"1"_s);

    // A notice behind the count (more pages came since it was raised) does
    // not say the report is finished.
    w->QRPreviewPageAvailable(w->QRPreview, 399);
    QCOMPARE(w->windowTitle(), u"Burst -- 399 pages Busy"_s);
    closeWindow(w);
}

namespace {

/** Niceness of each of this process's threads named name, by reading /proc. */
QList<int> threadNiceness(const QByteArray &name)
{
    QList<int> out;
    const QDir tasks(u"/proc/self/task"_s);
    // Linux lists each thread of the process here as a directory named by its thread id. A thread
    // may end while the list is being read; its files then fail to open and it is skipped.
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + u"/comm"_s));
        // The kernel ends the name with a newline, hence the trimming. It also keeps at most 15
        // characters of a name, which "report producer" just fits.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(tasks.filePath(tid + u"/stat"_s));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: state is field 3, nice field 19.
        const QByteArray line = stat.readAll();
        // The thread name may contain spaces, so splitting starts after the last closing
        // parenthesis and the blank that follows it. The state, field 3, becomes index 0, and
        // nice, field 19, becomes index 16.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        out << fields.value(19 - 3).toInt();
    }
    return out;
}

// On Linux niceness belongs to the thread, so the calling thread's id is passed. In these tests
// that is the user-interface thread.
int ownNiceness()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

} // namespace

// Stops the production at two points and reads the niceness of its threads at each: inside page 1,
// where they must run at the window's level, and after page 1, where they must have dropped below
// it.
void tst_Preview::productionBelowWindowOnceFirstPageIsThere()
{
    FishReport r(23);
    // Both flags are shared between the worker and the test's thread, hence atomic.
    std::atomic<bool> releaseFirst{false}, inFirst{false};
    // The gate sits in the page header, which page 1 does not have, so holding page 1 takes a
    // handler of its own on the title band. It is set before prepare() starts the worker.
    r.report.band(BandType::Title)->setBeforePrintHandler([&](Band *, bool &) {
        inFirst = true;
        while (!releaseFirst.load())
            QThread::msleep(1);
    });
    // Holds the worker before page 2, so its threads are still there to be measured once page 1 is
    // done.
    r.gate.allow(1);
    ReportPrinter *printer = r.report.prepare();
    QTRY_VERIFY(inFirst.load());
    // While page 1 is being made the user waits for it: full speed.
    const QList<int> before = threadNiceness("report producer");
    // With an empty list the loop below would check nothing and pass.
    QVERIFY(!before.isEmpty());
    for (int nice : before)
        QCOMPARE(nice, ownNiceness());
    releaseFirst = true;
    QTRY_COMPARE(printer->pageCount(), 1);
    // Then below the user-interface thread, every thread of the production.
    auto allBelow = [&] {
        const QList<int> after = threadNiceness("report producer");
        // The same number of threads must be found, so one that has ended cannot hide a failure.
        // 19 is the highest niceness there is: if the test itself runs at 19, no thread can go
        // beyond it, and equal is accepted.
        return after.size() == before.size() && std::all_of(after.cbegin(), after.cend(), [](int nice) {
                   return nice > ownNiceness() || nice == 19;
               });
    };
    QTRY_VERIFY(allBelow());
    QCOMPARE(ownNiceness(), before.first()); // the window's own thread keeps its priority
    r.gate.openAll();
    QVERIFY(printer->waitForFinished(30000));
    QCOMPARE(printer->pageCount(), 5);
}

// Rows without Enter expect the text to be right as soon as it is typed, as when 999 becomes 300.
// Values below the minimum come with Enter, which is when the box's text is brought up to it.
void tst_Preview::typedZoomKeptInRange_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("zoom"); // the preview's zoom after typing; 0: not a zoom box
    QTest::addColumn<QString>("shown");
    QTest::newRow("zoom 999") << u"seZoom"_s << u"999"_s << false << 300 << u"300"_s;
    QTest::newRow("zoom 5000") << u"seZoom"_s << u"5000"_s << false << 300 << u"300"_s;
    QTest::newRow("zoom 150") << u"seZoom"_s << u"150"_s << false << 150 << u"150"_s;
    QTest::newRow("zoom 300") << u"seZoom"_s << u"300"_s << true << 300 << u"300"_s;
    QTest::newRow("zoom 5, Enter") << u"seZoom"_s << u"5"_s << true << 10 << u"10"_s;
    QTest::newRow("zoom 0, Enter") << u"seZoom"_s << u"0"_s << true << 10 << u"10"_s;
    QTest::newRow("zoom -40, Enter") << u"seZoom"_s << u"-40"_s << true << 10 << u"10"_s;
    QTest::newRow("copies 5000, Enter") << u"SpinEditCopies"_s << u"5000"_s << true << 0 << u"999"_s;
    QTest::newRow("copies 0, Enter") << u"SpinEditCopies"_s << u"0"_s << true << 0 << u"1"_s;
    QTest::newRow("copies 12, Enter") << u"SpinEditCopies"_s << u"12"_s << true << 0 << u"12"_s;
}

void tst_Preview::typedZoomKeptInRange()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(int, zoom);
    QFETCH(QString, shown);
    FishReport r(3);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer, QSize(900, 700));
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 1 page Finished"_s);
    auto *spin = w->findChild<TSpinEdit *>(box);
    QVERIFY(spin);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    typeInto(spin, typed);
    // Checked before Enter as well: with 5 typed the preview must already be at 10, although the
    // text may still be the beginning of 50.
    if (zoom)
        QCOMPARE(w->QRPreview->zoom(), zoom);
    if (enter)
        QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(spin->text(), shown);
    if (zoom) {
        QCOMPARE(w->QRPreview->zoom(), zoom);
        QCOMPARE(spin->value(), w->QRPreview->zoom());
    }
    closeWindow(w);
}

// The counts run from one digit to seven, with 999 as the longest number that must keep the design
// look.
void tst_Preview::pageBoxShowsLongNumbers_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("9") << 9;
    QTest::newRow("999") << 999;
    QTest::newRow("12345") << 12345;
    QTest::newRow("99999") << 99999;
    QTest::newRow("123456") << 123456;
    QTest::newRow("9999999") << 9999999;
}

void tst_Preview::pageBoxShowsLongNumbers()
{
    QFETCH(int, pages);
    QPointer<TfrmPreview> w = showPreview(nullptr, QSize(647, 492));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QFont design = w->sePage->font();
    // The notification is called directly with an invented count, since producing millions of
    // pages is out of the question. It has to precede setValue(), because it raises the box's
    // maximum, which starts at 0.
    w->QRPreviewPageAvailable(w->QRPreview, pages);
    w->sePage->setValue(pages); // at the last page
    QCOMPARE(w->sePage->text(), QString::number(pages));
    QCOMPARE(w->sePage->geometry(), QRect(4, 22, 48, 22)); // the box keeps its place
    QLineEdit *edit = w->sePage->editor();
    // The editor's width and font are measured only once it is on screen.
    QTRY_VERIFY(edit->isVisible());
    // The line edit draws its text 2 pixels in from either side.
    const int room = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
    // Measured with the editor's present font, which may differ from the design font for long
    // numbers. If 42 pixels are left for text, a number 45 pixels wide fails.
    const int needed = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
    QVERIFY2(needed <= room,
             qPrintable(u"%1 needs %2 pixels, the box has %3"_s.arg(edit->text()).arg(needed).arg(room)));
    // Sets a floor for the font size, so that a number cannot be made to fit by shrinking it until
    // it is unreadable.
    QVERIFY(QFontInfo(edit->font()).pixelSize() >= 7);
    if (pages < 1000) {
        // Short numbers keep the design font and the arrows.
        QCOMPARE(edit->font(), design);
        QCOMPARE(w->sePage->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    }
    closeWindow(w);
}

// The name without a suffix must end up as report.pdf. The last row names a folder that does not
// exist, so it expects one error message and no file.
void tst_Preview::savePdf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("saved");
    QTest::newRow("into a folder") << u"fish.pdf"_s << true;
    QTest::newRow("suffix added") << u"report"_s << true;
    QTest::newRow("folder missing") << u"missing/fish.pdf"_s << false;
}

void tst_Preview::savePdf()
{
    QFETCH(QString, file);
    QFETCH(bool, saved);
    BoxRecorder boxes;
    FishReport r(23);
    r.gate.allow(1);
    ReportPrinter *printer = r.report.prepare();
    QPointer<TfrmPreview> w = showPreview(printer);
    QTRY_COMPARE(w->windowTitle(), u"Fish -- 1 page Busy"_s);
    const QString path = r.dir.filePath(file);
    QString offered;
    // The click on SavePdf does not return while the file dialog is open, so the dialog's handling
    // is registered first and runs from inside that click.
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        // The suggested name is read before the path below replaces it. It comes from the report's
        // title, Fish.
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        // As the user types it: a folder that does not exist is not looked up.
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(edit);
        edit->setText(path);
        // Saving waits for the production to end.
        QTimer::singleShot(50, [&] { r.gate.openAll(); });
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    click(w->SavePdf);
    QCOMPARE(offered, u"Fish.pdf"_s);
    QVERIFY(w->SavePdf->isEnabled());
    const QString written = path.endsWith(u".pdf"_s) ? path : path + u".pdf"_s;
    if (saved) {
        QVERIFY(boxes.errors.isEmpty());
        QFile pdf(written);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // Counts the page objects in the file. The character after Page keeps the page tree's
        // /Type /Pages entry out of the count. 23 records at five to a page make 5, so the file
        // holds the pages made after the click too.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 5);
    } else {
        QVERIFY(!QFile::exists(written));
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().startsWith(u"The report could not be saved as "_s),
                 qPrintable(boxes.errors.first()));
    }
    closeWindow(w);
}

// Dots and slashes in the second title each become an underscore: "../" gives three and the later
// slash one more. A title that is blank or has nothing but slashes falls back to Report.
void tst_Preview::pdfFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Fish list"_s << u"Fish list.pdf"_s;
    QTest::newRow("path parts made harmless") << u"../etc/passwd"_s << u"___etc_passwd.pdf"_s;
    QTest::newRow("empty") << u"  "_s << u"Report.pdf"_s;
    QTest::newRow("nothing usable") << u"///"_s << u"Report.pdf"_s;
}

void tst_Preview::pdfFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    // The function is static, so the naming rule is tested without a window or a report.
    QCOMPARE(TfrmPreview::pdfFileNameFor(title), expected);
}

TABULON_TEST_MAIN(tst_Preview)
#include "tst_preview.moc"
