/*
 * Checks the grid window from the outside: its sample table, its layout, what its two panel
 * buttons do, and how they look on screen. The run first moves to an empty directory, so that the
 * table can only be found by way of the executable's folder. Each test then builds its own window
 * through createWindow, which also starts a fresh record of message boxes, and cleanup deletes
 * both again. The last test works on pixels: it compares grabs of the panel with and without a
 * button.
 */
#include "printbutton_p.h"
#include "tablemodel.h"
#include "tabulontest.h"
#include "unit1.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

using namespace Tabulon;

namespace {
// Expected field names in table order. The table's fields, the grid's field names and its column
// titles are all compared with this list by position, so a change in order fails as well.
const QStringList kFields{QStringLiteral("Species No"),   QStringLiteral("Category"),    QStringLiteral("Common_Name"),
                          QStringLiteral("Species Name"), QStringLiteral("Length (cm)"), QStringLiteral("Length_In"),
                          QStringLiteral("Notes"),        QStringLiteral("Graphic")};
}

class tst_GridWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void tableIsFoundNextToTheExecutableFromAnotherDirectory();
    void sampleTableHoldsTwentyEightFishWithPictures();
    void windowAsDesigned();
    void resizingKeepsPanelAndCloseButton_data();
    void resizingKeepsPanelAndCloseButton();
    void printButtonStartsAJobOnTheGrid();
    void closeButtonClosesTheWindow();
    void closingTheWindowEndsTheProgramWithItsDialogs();
    void panelButtonCaptionsReadInEveryState_data();
    void panelButtonCaptionsReadInEveryState();

private:
    TForm1 *createWindow();
    QString m_startDir;
    // Current directory for the whole run, removed from disk when the test object goes.
    QTemporaryDir m_elsewhere;
    BoxRecorder *m_boxes = nullptr;
    // The windows made by the running test, which cleanup deletes.
    QList<TForm1 *> m_forms;
};

void tst_GridWindow::initTestCase()
{
    m_startDir = QDir::currentPath();
    // The sample table must lie beside the test executable; without it the run ends here.
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/biolife.db")));
    // Run from a directory that holds no table at all.
    QVERIFY(QDir::setCurrent(m_elsewhere.path()));
    QVERIFY(!QFile::exists(QStringLiteral("biolife.db")));
}

// Makes the window under test. The box recorder is in place before the form is built, so boxes
// shown during construction are recorded too. The test owns the returned form through m_forms and
// must not delete it.
TForm1 *tst_GridWindow::createWindow()
{
    delete m_boxes;
    m_boxes = new BoxRecorder;
    auto *form = Application::instance()->createForm<TForm1>();
    m_forms << form;
    return form;
}

// Runs after each test function and each data row, also after a failed one, so no window leaks
// into the next. The forms go first, while the recorder still exists.
void tst_GridWindow::cleanup()
{
    qDeleteAll(m_forms);
    m_forms.clear();
    delete m_boxes;
    m_boxes = nullptr;
}

void tst_GridWindow::tableIsFoundNextToTheExecutableFromAnotherDirectory()
{
    TForm1 *form = createWindow();
    QCOMPARE(m_boxes->all, QStringList());
    QVERIFY(form->Table1->active());
    // Canonical paths resolve symbolic links and drop a trailing slash, so two spellings of the
    // same folder compare equal. The slash itself is therefore checked on its own in the next
    // step.
    QCOMPARE(QDir(form->Table1->databaseName()).canonicalPath(),
             QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    QVERIFY(form->Table1->databaseName().endsWith(QLatin1Char('/')));
    QCOMPARE(form->Table1->tableName(), QStringLiteral("biolife.db"));
    QCOMPARE(form->Table1->objectName(), QStringLiteral("Table1"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QAbstractItemModel *m = form->DBGrid1->model();
    QCOMPARE(m->rowCount(), 28);
    QCOMPARE(m->columnCount(), 8);
    // Column 2 is Common_Name: the grid's model delivers real text, not just the right number of
    // rows.
    QVERIFY(!m->data(m->index(0, 2)).toString().isEmpty());
    // Still no table in the current directory: nothing was created there.
    QVERIFY(!QFile::exists(QStringLiteral("biolife.db")));
}

void tst_GridWindow::sampleTableHoldsTwentyEightFishWithPictures()
{
    TForm1 *form = createWindow();
    Table *t = form->Table1;
    QCOMPARE(t->recordCount(), 28);
    QStringList names;
    std::vector<FieldType> types;
    for (const auto &f : t->fields()) {
        names << f->fieldName();
        types.push_back(f->dataType());
    }
    QCOMPARE(names, kFields);
    QCOMPARE(types, (std::vector<FieldType>{FieldType::Integer, FieldType::String, FieldType::String, FieldType::String,
                                            FieldType::Float, FieldType::Float, FieldType::Memo, FieldType::Graphic}));
    TableModel *m = t->model();
    // Collects the species numbers; 28 distinct values at the end prove that no number occurs
    // twice.
    QSet<int> numbers;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QSqlRecord rec = m->record(r);
        numbers.insert(rec.value(0).toInt());
        QVERIFY(!rec.value(QStringLiteral("Common_Name")).toString().isEmpty());
        QVERIFY(rec.value(QStringLiteral("Notes")).toString().size() > 40);
        const double cm = rec.value(QStringLiteral("Length (cm)")).toDouble();
        // The two lengths must agree within 0.01 to allow for rounding: 50 cm is 19.685 inches, so
        // a stored 19.69 passes and 19.70 does not.
        QVERIFY(qAbs(rec.value(QStringLiteral("Length_In")).toDouble() - cm / 2.54) < 0.01);
        QImage picture;
        // The image format is recognised from the bytes. On failure the message is the row's
        // index, counted from 0.
        QVERIFY2(picture.loadFromData(rec.value(QStringLiteral("Graphic")).toByteArray()),
                 qPrintable(QString::number(r)));
        QVERIFY(picture.width() > 16 && picture.height() > 16);
    }
    QCOMPARE(numbers.size(), 28);
}

void tst_GridWindow::windowAsDesigned()
{
    TForm1 *form = createWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), QStringLiteral("Tabulon Example"));
    QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form->font().pixelSize(), 11);

    QCOMPARE(form->Panel2->geometry(), QRect(0, 0, 194, form->height()));
    QCOMPARE(form->Panel2->palette().color(QPalette::Window), QColor(53, 65, 83));
    QCOMPARE(form->Image2->geometry(), QRect(0, 1, 192, 550));
    QCOMPARE(form->Image2->pixmap().size(), QSize(192, 550));

    QCOMPARE(form->TabulonButton1->geometry(), QRect(21, 144, 140, 65));
    QCOMPARE(form->TabulonButton1->caption(), QStringLiteral("Tabulon"));
    QVERIFY(form->TabulonButton1->flat());
    QCOMPARE(form->TabulonButton1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form->TabulonButton1->font().pixelSize(), 19);
    QVERIFY(form->TabulonButton1->font().bold());
    QCOMPARE(form->TabulonButton1->palette().color(QPalette::ButtonText), QColor(173, 209, 207));
    QCOMPARE(form->TabulonButton1->Dbgrid(), form->DBGrid1);
    // No host receiver: disconnecting every receiver finds none.
    QVERIFY(!QObject::disconnect(form->TabulonButton1, &SpeedButton::activated, nullptr, nullptr));

    // Measured from the bottom edge: the button is 36 high and leaves 21 pixels below it.
    QCOMPARE(form->SpeedButton1->geometry().topLeft(), QPoint(18, form->height() - 21 - 36));
    QCOMPARE(form->SpeedButton1->size(), QSize(153, 36));
    QCOMPARE(form->SpeedButton1->caption(), QStringLiteral("Close"));
    QCOMPARE(form->SpeedButton1->font().pixelSize(), 24);

    DBGrid *g = form->DBGrid1;
    QCOMPARE(g->geometry(), QRect(194, 0, form->width() - 194, form->height()));
    QCOMPARE(g->frameShape(), QFrame::NoFrame);
    QCOMPARE(g->dataSource(), form->DataSource1);
    QCOMPARE(form->DataSource1->dataSet(), form->Table1);
    QCOMPARE(g->color(), QColor(255, 255, 215));
    QCOMPARE(g->fixedColor(), QColor(255, 255, 215));
    QCOMPARE(g->titleFont().pixelSize(), 13);
    QCOMPARE(g->titleFontColor(), QColor(239, 234, 242));
    // The designed options, and the filter row under the titles.
    QCOMPARE(g->options(), DBGrid::Editing | DBGrid::Titles | DBGrid::Indicator | DBGrid::ColumnResize
                               | DBGrid::ColumnLines | DBGrid::Tabs | DBGrid::AlwaysShowSelection
                               | DBGrid::ConfirmDelete | DBGrid::CancelOnExit | DBGrid::FilterRow);
    QCOMPARE(g->columns()->count(), 8);
    for (int i = 0; i < 8; ++i) {
        const Column *c = g->columns()->items(i);
        QCOMPARE(c->fieldName(), kFields.at(i));
        QCOMPARE(c->title(), kFields.at(i));
        QVERIFY(c->visible());
        QCOMPARE(c->titleColor(), QColor(139, 130, 109));
        // Odd columns carry a colour of their own; even ones hold an invalid QColor, meaning none
        // was set. For those the model has to fall back to the grid's colour, so column 0 is
        // painted 255, 255, 215 and column 1 is painted 255, 255, 234.
        QCOMPARE(c->color(), i % 2 ? QColor(255, 255, 234) : QColor());
        QCOMPARE(g->model()->data(g->model()->index(0, i), Qt::BackgroundRole).value<QColor>(),
                 i % 2 ? QColor(255, 255, 234) : QColor(255, 255, 215));
    }
    // The indicator column and the titles show; rows have no lines but columns do.
    QVERIFY(g->verticalHeader()->isVisible());
    QVERIFY(g->horizontalHeader()->isVisible());
}

void tst_GridWindow::resizingKeepsPanelAndCloseButton_data()
{
    QTest::addColumn<QSize>("size");
    // The two rows below this one make the window lower than the 550 pixel picture, which must be
    // cut off rather than moved or scaled.
    QTest::newRow("larger") << QSize(900, 640);
    QTest::newRow("smaller") << QSize(450, 300);
    QTest::newRow("wide and low") << QSize(1000, 200);
}

void tst_GridWindow::resizingKeepsPanelAndCloseButton()
{
    QFETCH(QSize, size);
    TForm1 *form = createWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With height h the
    // button starts at h - 57 and its bottom is h - 22, which gives a gap of 21.
    const int gap = form->height() - form->SpeedButton1->geometry().bottom() - 1;
    QCOMPARE(gap, 21);
    const QRect button = form->TabulonButton1->geometry();
    const QRect image = form->Image2->geometry();

    form->resize(size);
    // Retries, because a window system may apply the new size only after some events.
    QTRY_COMPARE(form->size(), size);
    QCOMPARE(form->Panel2->width(), 194);
    QCOMPARE(form->Panel2->height(), size.height());
    QCOMPARE(form->height() - form->SpeedButton1->geometry().bottom() - 1, gap);
    QCOMPARE(form->SpeedButton1->x(), 18);
    // The grid takes what the panel leaves: at 900 x 640 it is 706 wide and 640 high.
    QCOMPARE(form->DBGrid1->geometry(), QRect(194, 0, size.width() - 194, size.height()));
    QCOMPARE(form->TabulonButton1->geometry(), button);
    QCOMPARE(form->Image2->geometry(), image);
}

void tst_GridWindow::printButtonStartsAJobOnTheGrid()
{
    TForm1 *form = createWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QList<QPair<DBGridColumns *, DataSource *>> jobs;
    // Takes the place of the real print job, so the click only records its arguments and no dialog
    // opens.
    setPrintJobStarter([&](DBGridColumns *c, DataSource *s) { jobs << qMakePair(c, s); });
    QTest::mouseClick(form->TabulonButton1, Qt::LeftButton);
    // Reset straight after the click and before any check: the lambda refers to the local list,
    // and a failing check returns from the function at once.
    setPrintJobStarter({});
    QCOMPARE(m_boxes->all, QStringList());
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.at(0).first, form->DBGrid1->columns());
    QCOMPARE(jobs.at(0).second, form->DataSource1);
}

void tst_GridWindow::closeButtonClosesTheWindow()
{
    TForm1 *form = createWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    // Closing must only hide the form. Its table is read next, and cleanup deletes the form later.
    QVERIFY(!form->isVisible());
    // The table stays open for the rest of the run.
    QVERIFY(form->Table1->active());
}

void tst_GridWindow::closingTheWindowEndsTheProgramWithItsDialogs()
{
    // The program's own wiring: the grid window is the main form.
    TForm1 *form = createWindow();
    // Forms of earlier tests have been deleted by now; this one must have become the main form.
    QCOMPARE(Application::instance()->mainForm(), form);
    Application::instance()->endWithMainForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    // A real print job: Print Options runs modally over the window, which
    // is closed then (as a window manager closes it).
    QString modalWhenClosed;
    // The click does not return while the dialog runs, so the window has to be closed from a
    // timer, which the dialog's own event loop keeps serving.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before the close, so that a further tick cannot close the window a second
            // time.
            poll.stop();
            modalWhenClosed = QString::fromLatin1(modal->metaObject()->className());
            form->close();
        }
    });
    poll.start();
    // Queued rather than called directly: the click blocks in the dialog and must happen inside
    // the event loop started below.
    QTimer::singleShot(0, form, [form] { QTest::mouseClick(form->TabulonButton1, Qt::LeftButton); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Leaves all running event loops with a code of its own, so that a hang shows up as 99 instead
    // of 0.
    connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);

    // The event loop ends with the window, not at the watchdog.
    const int code = QCoreApplication::exec();
    QCOMPARE(modalWhenClosed, QStringLiteral("Tprintoptions"));
    QCOMPARE(code, 0);
    // Gathers class names instead of a count, so that a failure tells which window stayed open.
    // Hidden top-level widgets are allowed.
    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            open << QString::fromLatin1(w->metaObject()->className());
    QCOMPARE(open, QStringList());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The last test's functions are defined further down; being declared as slots in the class, they
// run all the same.
TABULON_TEST_MAIN(tst_GridWindow)
#include "tst_gridwindow.moc"

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is made
// linear before weighting; values up to 10 of 255 take the straight part of the curve (10 / 255 =
// 0.0392).
double luminance(const QColor &c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Sum of the three channel differences, from 0 to 765, with alpha ignored. The colours (53, 65,
// 83) and (173, 209, 207) are 120 + 144 + 124 = 388 apart.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

void tst_GridWindow::panelButtonCaptionsReadInEveryState_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("state");
    // Gives eight rows. The button text is used as an object name for findChild, so it must match
    // the name set on the widget.
    for (const char *button : {"TabulonButton1", "SpeedButton1"})
        for (const char *state : {"normal", "hover", "pressed", "disabled"})
            QTest::addRow("%s %s", button, state) << QString::fromLatin1(button) << QString::fromLatin1(state);
}

void tst_GridWindow::panelButtonCaptionsReadInEveryState()
{
    // The caption must stand out from what surrounds it on the panel's picture
    // (at least 3:1, the contrast asked of large text), and no state may paint
    // a face that hides the picture.
    QFETCH(QString, button);
    QFETCH(QString, state);
    TForm1 *form = createWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto *b = form->findChild<SpeedButton *>(button);
    QVERIFY(b);
    // geometry() is in the parent's coordinates and the grabs use Panel2's, so the button has to
    // be a direct child of Panel2 for the two to match.
    const QRect area = b->geometry();
    // Hidden for the first grab, which gives the bare picture to compare with.
    b->hide();
    const QImage picture = form->Panel2->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    b->show();

    if (state == QLatin1String("hover")) {
        // Attribute and enter event are set by hand, so that the hover state does not depend on
        // the platform delivering the mouse move.
        b->setAttribute(Qt::WA_UnderMouse, true);
        QTest::mouseMove(b, b->rect().center());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(b, &enter);
    } else if (state == QLatin1String("pressed")) {
        b->setDown(true);
    } else if (state == QLatin1String("disabled")) {
        b->setEnabled(false);
    }
    b->repaint();
    const QImage shown = form->Panel2->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    // Read after the state is set, as the caption's colour may differ between states.
    const QRgb caption = b->captionColor().rgb();

    int changed = 0, captionPixels = 0;
    double surround = 0;
    int surroundCount = 0;
    // The margin of 2 keeps the neighbours looked up 2 pixels away inside the image.
    for (int y = 2; y < shown.height() - 2; ++y) {
        for (int x = 2; x < shown.width() - 2; ++x) {
            // Counts every clearly altered pixel, the caption's own included.
            if (distance(shown.pixel(x, y), picture.pixel(x, y)) > 90)
                ++changed;
            if (distance(shown.pixel(x, y), caption) > 24)
                continue;
            ++captionPixels;
            // What lies around the caption's strokes.
            for (const QPoint d : {QPoint(-2, 0), QPoint(2, 0), QPoint(0, -2), QPoint(0, 2)}) {
                const QRgb around = shown.pixel(x + d.x(), y + d.y());
                // Neighbours this close to the caption's colour are other strokes or their
                // smoothed edges; counting them would pull the average towards the caption.
                if (distance(around, caption) > 60) {
                    surround += luminance(QColor(around));
                    ++surroundCount;
                }
            }
        }
    }
    const int total = (shown.width() - 4) * (shown.height() - 4);
    // Without enough caption pixels the contrast would say nothing, for example if the text were
    // not painted at all. The next check also keeps the average from dividing by zero.
    QVERIFY2(captionPixels > 40, qPrintable(QString::number(captionPixels)));
    QVERIFY(surroundCount > 0);
    // The contrast formula expects the lighter colour on top, so a value below 1 is inverted. A
    // caption of 0.6 on a surround of 0.05 gives 0.65 / 0.10 = 6.5; swapped, 0.154 is turned back
    // into 6.5.
    const double contrast = (luminance(QColor(caption)) + 0.05) / (surround / surroundCount + 0.05);
    const double ratio = contrast >= 1 ? contrast : 1 / contrast;
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("contrast %1:1").arg(ratio, 0, 'f', 2)));
    // For a grab of 140 x 65 pixels, 136 x 61 = 8296 are examined and fewer than 4148 may have
    // changed.
    QVERIFY2(changed < total / 2, qPrintable(QStringLiteral("%1 of %2 pixels painted over").arg(changed).arg(total)));
}
