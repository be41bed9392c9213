// Makes the pictures of the user guide: the grid window on the sample table,
// the Print Options dialog with a few choices made, the Page Setup dialog, the
// dialog after Select All (the columns that do not fit) and the preview of the
// chosen report. Each window is grabbed as it is drawn and saved as a PNG:
//
//   docimages OUTDIR
//
// It takes the page settings of prsetup.ini in the current directory (the
// built-in ones without it) and writes nothing but the pictures: run it in an
// empty folder, offscreen (scripts/docimages.sh does both).

#include "application.h"
#include "controls.h"
#include "memo.h"
#include "myprev.h"
#include "printoptions.h"
#include "reportpreview.h"
#include "reportprinter.h"
#include "setup.h"
#include "speedbutton.h"
#include "unit1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace Tabulon;

using namespace Tabulon;

namespace {

QString g_outDir;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "docimages: %s\n", qPrintable(why));
    std::fflush(stderr);
    // Modal runs are still on the stack: leave without unwinding through them.
    std::_Exit(1);
}

/** Lets the event loop run for ms milliseconds (painting, deferred updates, timers). */
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/** Waits for a modal window of class W to be up and returns it. */
template<class W>
W *waitForModal(const char *what)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            settle(300);
            return w;
        }
        settle(10);
    }
    const QWidget *active = QApplication::activeModalWidget();
    fail(QStringLiteral("%1 did not open (the modal window is %2)")
             .arg(QLatin1String(what), active
                                           ? QString::fromLatin1(active->metaObject()->className())
                                                 + QStringLiteral(" \"") + active->windowTitle() + QStringLiteral("\"")
                                           : QStringLiteral("none")));
}

/** Runs step inside the modal run that the next call opens. */
void inNextModalRun(std::function<void()> step)
{
    QTimer::singleShot(0, qApp, std::move(step));
}

void save(QWidget *window, const QString &name)
{
    const QString path = QDir(g_outDir).filePath(name);
    if (!window->grab().save(path))
        fail(QStringLiteral("cannot write %1").arg(path));
    std::printf("%s\n", qPrintable(path));
}

template<class C>
C *control(TScrollBox *box, const QString &name)
{
    C *c = box->findControl<C>(name);
    if (!c)
        fail(QStringLiteral("the options dialog has no control %1").arg(name));
    return c;
}

/** Ticks the select box of chooser row k as a user's click does. */
void tick(Tprintoptions *dialog, const QString &prefix, int k)
{
    control<TCheckBox>(dialog->ScrollBox1, prefix + Tprintoptions::rowSuffix(k))->click();
}

void pageSetup(Tsetup *setup)
{
    setup->reportheader->setLines({QStringLiteral("Freshwater and sea fish"), QStringLiteral("Lengths of grown fish")});
    setup->po1->click(); // Landscape
    settle(300);
    save(setup, QStringLiteral("page-setup.png"));
    setup->OkClick(setup->Ok);
}

void preview(TfrmPreview *window)
{
    window->setWindowState(Qt::WindowNoState);
    window->resize(900, 640);
    QElapsedTimer clock;
    clock.start();
    while (window->QRPreview->printer() && window->QRPreview->printer()->status() != PrinterStatus::Finished) {
        if (clock.elapsed() > 20000)
            fail(QStringLiteral("the preview did not finish its pages"));
        settle(20);
    }
    window->ZoomToWidthClick(window->ZoomToWidth);
    settle(500);
    save(window, QStringLiteral("preview.png"));
    window->BitBtnExitClick(window->Bitbtnexit);
}

void printOptions(Tprintoptions *dialog)
{
    // Select All leaves out the columns the portrait page has no room for.
    dialog->RadioGroup1->setItemIndex(0);
    settle(600);
    save(dialog, QStringLiteral("left-out-notice.png"));
    dialog->RadioGroup1->setItemIndex(1);

    // The row number, three names and both lengths, in that order; the sum of
    // one length and the average of the other.
    dialog->reporttitle->setText(QStringLiteral("Fish list"));
    tick(dialog, QStringLiteral("mycheckbox"), 0);
    for (int k : {3, 4, 2, 5, 6})
        tick(dialog, QStringLiteral("mycheckbox"), k);
    tick(dialog, QStringLiteral("checkbox"), 5);
    tick(dialog, QStringLiteral("avrgbox"), 6);
    settle(600);
    save(dialog, QStringLiteral("print-options.png"));

    inNextModalRun([] { pageSetup(waitForModal<Tsetup>("Page Setup")); });
    dialog->pagesetup->Click();

    inNextModalRun([] { preview(waitForModal<TfrmPreview>("the preview window")); });
    dialog->Preview->Click();

    dialog->ExitClick(dialog->Exit);
}

void run()
{
    auto *app = static_cast<Application *>(qApp);
    TForm1 *form = app->createForm<TForm1>();
    form->show();
    settle(600);
    save(form, QStringLiteral("grid-window.png"));

    inNextModalRun([] { printOptions(waitForModal<Tprintoptions>("Print Options")); });
    form->TabulonButton1->Click();
    form->close();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: docimages OUTDIR\n");
        return 2;
    }
    g_outDir = args.at(1);
    if (!QDir().mkpath(g_outDir))
        fail(QStringLiteral("cannot make %1").arg(g_outDir));
    QTimer::singleShot(0, &app, [] {
        try {
            run();
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()));
        }
    });
    return app.exec();
}
