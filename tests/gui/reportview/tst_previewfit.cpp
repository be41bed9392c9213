// The preview control draws what the PDF file of the same pages holds: every
// text of a page of numbers, at full size and zoomed to fit, in the place and
// with the ink the PDF shows.

#include "page.h"
#include "tabulontest.h"
#include "textfitfixture.h"
#include <tabulon/reportpreview.h>

#include <QTemporaryDir>

using namespace Tabulon;

using namespace Qt::StringLiterals;
using namespace textfit;

// Both pictures come from one prepared report, so a difference between them lies in how the
// control or the PDF draws, not in what the pages hold.
class tst_PreviewFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs after each data row, whether it passed or failed, so the default locale one row sets
    // does not carry over into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void previewDrawsWhatThePdfHolds_data();
    void previewDrawsWhatThePdfHolds();

private:
    // The qualified name is needed: inside the class a plain numbersTable would find this member,
    // which takes no directory.
    std::unique_ptr<Table> numbersTable(bool negative) { return textfit::numbersTable(m_dir.path(), negative); }

    QTemporaryDir m_dir;
};

void tst_PreviewFit::previewDrawsWhatThePdfHolds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("negative");
    QTest::newRow("en_US, separator, 3 decimals") << u"en_US"_s << true << 3 << false;
    QTest::newRow("de_DE, no separator, 5 decimals, negative") << u"de_DE"_s << false << 5 << true;
    QTest::newRow("en_US, separator, no decimals, negative") << u"en_US"_s << true << 0 << true;
}

void tst_PreviewFit::previewDrawsWhatThePdfHolds()
{
    QFETCH(QString, locale);
    QFETCH(bool, separator);
    QFETCH(int, decimals);
    QFETCH(bool, negative);
    if (!havePoppler())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    QLocale::setDefault(QLocale(locale));
    // Declared before report and control, so the locals are destroyed in the order control,
    // report, table, and the table outlives the report that holds its raw pointer.
    auto table = numbersTable(negative);
    Report report;
    buildNumbersReport(report, table.get(), QLocale(locale), separator, decimals, negative);
    // An underlined title, as the composer puts it on page 1.
    Band *title = nullptr;
    for (Band *band : report.bands())
        if (band->bandType() == BandType::Title)
            title = band;
    // title stays null if the report has no title band, so this check must come before the band is
    // used below.
    QVERIFY(title);
    QFont underlined = fixture::arial(14);
    underlined.setUnderline(true);
    ReportElement *caption = title->addElement(ElementKind::Label);
    caption->setFont(underlined);
    caption->setAlignment(TextAlignment::Center);
    caption->setAlignToBand(true);
    caption->setTop(2);
    caption->setAutoSize(true);
    caption->setCaption(u"Fish list"_s);

    ReportPrinter *printer = report.prepare();
    const QString file = m_dir.filePath(u"preview.pdf"_s);
    QVERIFY2(printer->exportPdf(file), qPrintable(printer->errorString()));
    const QList<PageText> texts = printer->page(1).texts();

    ReportPreview control;
    control.resize(900, 1250);
    control.setPrinter(printer);
    control.setZoom(100);
    control.show();
    QTRY_COMPARE(control.pageNumber(), 1);
    // 0 is not a percentage here but marks the second pass, which lets the control choose its
    // zoom. The scale is therefore read back from control.zoom() and not taken from the loop
    // variable.
    for (int zoom : {100, 0}) {
        if (zoom == 0)
            control.zoomToFit();
        const double scale = control.zoom() / 100.0;
        QImage shown(control.viewport()->size(), QImage::Format_RGB32);
        // A new QImage of a given size holds undefined pixels, so it is filled before the control
        // renders into it.
        shown.fill(Qt::white);
        control.viewport()->render(&shown);
        // The resolution follows the zoom, so a length has the same number of pixels in both
        // pictures: at a zoom of 50 the PDF is rasterised at 48 dots per inch.
        const QImage pdf = pdfImage(file, 96 * scale, m_dir.filePath(u"page"_s));
        QVERIFY(!pdf.isNull());
        const QPoint origin = control.pageOrigin();
        for (const PageText &t : texts) {
            if (zoom == 0 && !t.font.underline())
                continue; // at the fit zoom, the title
            // The box, a little larger: the drawn text may reach a pixel beyond it.
            const QRect area = QRectF(QPointF(t.box.topLeft()) * scale, QSizeF(t.box.size()) * scale)
                                   .toAlignedRect()
                                   .adjusted(-2, -2, 2, 2);
            // Light grey counts too: the two rasterisers smooth thin strokes differently.
            const int light = 208;
            const QRect inPdf = inkIn(pdf, area, light);
            // The search area is moved to where the page lies in the viewport and the result moved
            // back, so both rectangles are in page pixels. A null rectangle stays null when moved,
            // so the check below still notices missing ink.
            const QRect onScreen = inkIn(shown, area.translated(origin), light).translated(-origin);
            const QString where = u"%1 at %2%: PDF %3, screen %4"_s.arg(t.text)
                                      .arg(control.zoom())
                                      .arg(describe(inPdf), describe(onScreen));
            QVERIFY2(!inPdf.isNull() && !onScreen.isNull(), qPrintable(where));
            const int tolerance = 2;
            QVERIFY2(std::abs(inPdf.left() - onScreen.left()) <= tolerance
                         && std::abs(inPdf.right() - onScreen.right()) <= tolerance
                         && std::abs(inPdf.top() - onScreen.top()) <= tolerance
                         && std::abs(inPdf.bottom() - onScreen.bottom()) <= tolerance,
                     qPrintable(where));
            // Edges alone would not notice wrong strokes inside the same bounds, so the inked
            // columns are compared too. The allowance is an eighth of the PDF's count but at least
            // 3: 80 columns allow 10, 16 columns allow 3.
            const int a = inkColumns(pdf, area, light), c = inkColumns(shown, area.translated(origin), light);
            QVERIFY2(std::abs(a - c) <= std::max(3, a / 8), qPrintable(where + u" ink columns %1, %2"_s.arg(a).arg(c)));
        }
    }
}

TABULON_TEST_MAIN(tst_PreviewFit)
#include "tst_previewfit.moc"
