// The whole road through the real windows: the grid window's Tabulon button,
// the Print Options dialog, the preview window, and back.

#include "modalhelper.h"
#include "myprev.h"
#include "page.h"
#include "printoptions.h"
#include "printunit.h"
#include "setup.h"
#include "spinedit.h"
#include "tabulontest.h"
#include "unit1.h"
#include <tabulon/reportpreview.h>

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

using namespace Tabulon;

namespace {

/** The select box (or, with prefix, another box) of the chooser row whose label reads title. */
TCheckBox *rowBox(Tprintoptions *o, const QString &title, const QString &prefix = QStringLiteral("mycheckbox"))
{
    for (int i = 0; i < o->ScrollBox1->controlCount(); ++i) {
        auto *label = o->ScrollBox1->controls(i)->as<TLabel>();
        if (label && label->name().startsWith(QLatin1String("label")) && label->Caption() == title)
            return o->ScrollBox1->findControl<TCheckBox>(prefix + label->name().right(3));
    }
    return nullptr;
}

void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

class tst_Road : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void previewFromTheGridButton();
    void nothingChosenThenChosen();
    void leftOutColumnsShowInTheDialog();

private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
    QPointer<TForm1> m_window;
};

void tst_Road::init()
{
    // Page setup finds no settings file here: the built-in settings apply.
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    m_window = Application::instance()->createForm<TForm1>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(m_window->Table1->active());
}

void tst_Road::cleanup()
{
    cancelModalWaits();
    delete m_window.data();
    for (QWidget *w : Application::instance()->forms())
        if (qobject_cast<Tprintform *>(w))
            delete w;
    QDir::setCurrent(m_oldCurrent);
}

void tst_Road::previewFromTheGridButton()
{
    QString caption;
    int pageBox = 0;
    int lastPage = 0;
    QStringList firstPageTexts;
    QPointer<Tprintoptions> options;
    QPointer<Tsetup> setup;
    QPointer<TfrmPreview> preview;
    bool backInOptions = false;

    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        options = o;
        setup = Application::instance()->current<Tsetup>();
        click(rowBox(o, QStringLiteral("No.")));
        click(rowBox(o, QStringLiteral("Common_Name")));
        click(rowBox(o, QStringLiteral("Length (cm)")));
        click(rowBox(o, QStringLiteral("Length (cm)"), QStringLiteral("checkbox")));
        o->reporttitle->setFocus();
        QTest::keyClicks(o->reporttitle, QStringLiteral("Fish list"));

        whenModalOf<TfrmPreview>([&](TfrmPreview *w) {
            preview = w;
            QVERIFY(QTest::qWaitFor([w] { return w->windowTitle().endsWith(QLatin1String(" Finished")); }, 20000));
            caption = w->windowTitle();
            pageBox = w->sePage->value();
            click(w->sbLastPage);
            lastPage = w->sePage->value();
            firstPageTexts = w->QRPreview->printer()->page(1).textStrings();
            click(w->Bitbtnexit);
        });
        click(o->Preview);
        backInOptions = QApplication::activeModalWidget() == o;
        click(o->Exit);
    });
    BoxRecorder boxes;
    click(m_window->TabulonButton1);

    QVERIFY(boxes.all.isEmpty());
    QCOMPARE(caption, QStringLiteral("Fish list -- 2 pages Finished"));
    QCOMPARE(pageBox, 1);
    QCOMPARE(lastPage, 2);
    QVERIFY(firstPageTexts.contains(QStringLiteral("Fish list")));
    QVERIFY(firstPageTexts.contains(QStringLiteral("Common_Name")));
    QVERIFY(firstPageTexts.contains(QStringLiteral("F.b.Page [ 2 ]")));
    QVERIFY(backInOptions);
    // The preview window, the options dialog and the page setup dialog are
    // gone; the report form stays.
    QTRY_VERIFY(!preview); // it goes once the event loop gets to it
    QVERIFY(!options);
    QVERIFY(!setup);
    QVERIFY(Application::instance()->current<Tprintform>());
}

void tst_Road::nothingChosenThenChosen()
{
    QString hint;
    QString previewHint;
    QString caption;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        click(o->Print);
        hint = o->Preview->toolTip();
        whenModalOf<TfrmPreview>([&](TfrmPreview *w) {
            QVERIFY(QTest::qWaitFor([w] { return w->windowTitle().endsWith(QLatin1String(" Finished")); }, 20000));
            caption = w->windowTitle();
            w->close();
        });
        click(rowBox(o, QStringLiteral("No.")));
        click(o->Preview);
        previewHint = o->Preview->toolTip();
        o->close();
    });
    BoxRecorder boxes;
    click(m_window->TabulonButton1);

    QCOMPARE(hint, QStringLiteral("You must choose one field at least to print!!"));
    QCOMPARE(previewHint, QString());
    // No title: the caption starts with the empty title; one page of 28 numbers.
    QCOMPARE(caption, QStringLiteral(" -- 1 page Finished"));
    // The empty press was told in a box as well; nothing else was.
    QCOMPARE(boxes.all, QStringList{hint});
}

void tst_Road::leftOutColumnsShowInTheDialog()
{
    // Select All on the sample in portrait: the notes do not fit. The
    // dialog says so by itself, before Preview, and still after it.
    QString notice;
    QString afterPreview;
    bool shownBeforePreview = false;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        QVERIFY(o->fitnotice->isHidden());
        click(o->RadioGroup1->button(0));
        shownBeforePreview = QTest::qWaitFor([o] { return o->fitnotice->isVisible(); }, 5000);
        notice = o->fitnotice->text();
        whenModalOf<TfrmPreview>([](TfrmPreview *w) { w->close(); });
        click(o->Preview);
        afterPreview = o->fitnotice->isVisible() ? o->fitnotice->text() : QString();
        o->close();
    });
    BoxRecorder boxes;
    click(m_window->TabulonButton1);

    QVERIFY(shownBeforePreview);
    QVERIFY2(notice.contains(QStringLiteral("\"Notes\"")), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("landscape or narrower margins")), qPrintable(notice));
    QCOMPARE(afterPreview, notice);
    QVERIFY(boxes.all.isEmpty());
}

TABULON_TEST_MAIN(tst_Road)
#include "tst_road.moc"
