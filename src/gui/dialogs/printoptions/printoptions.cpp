#include "printoptions.h"

#include "application.h"
#include "buttonglyphs.h"
#include "pagesetupfile.h"
#include "printunit.h"
#include "setup.h"
#include "systemprinter.h"
#include <tabulon/tabulonerror.h>

#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using namespace Tabulon;

namespace {

// The rows box, and the notice line that takes its bottom while it shows.
const QRect RowsBoxBounds(4, 135, 584, 258);
const QRect FitNoticeBounds(4, 359, 584, 34);

QFont timesFont(int pixelSize, bool bold)
{
    return ui::pixelFont(QStringLiteral("Times New Roman"), pixelSize, bold);
}

void setBackground(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

Tprintoptions::Tprintoptions(QWidget *parent)
    : Form(parent)
{
    setWindowTitle(QStringLiteral("Print Options"));
    // A fixed window with system menu and minimise only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(593, 438);
    setSizeGripEnabled(false);

    setFont(ui::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setBackground(this, palette().color(QPalette::Button));
    // The form reads right to left but keeps its own alignment; everything in
    // the group box is left to right.
    setLayoutDirection(Qt::RightToLeft);

    createFixedControls();

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, ui::handler(this, &Tprintoptions::Timer1Timer, Timer1));
    Timer1->start();

    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(0);
    connect(m_noticeTimer, &QTimer::timeout, this, ui::handler(this, &Tprintoptions::refreshFitNotice));
}

Tprintoptions::~Tprintoptions() = default;

void Tprintoptions::createFixedControls()
{
    GroupBox1 = new TGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setLayoutDirection(Qt::LeftToRight);
    GroupBox1->setGeometry(0, 0, 593, 438);
    GroupBox1->setColor(ui::colorFromBGR(12426656));

    Label1 = GroupBox1->createControl<TLabel>(QStringLiteral("Label1"), 9, 22, 82, 19);
    Label1->setAutoSize(false);
    Label1->setFont(timesFont(16, true));
    Label1->setCaption(QStringLiteral("Report Title"));
    Label1->setBounds(9, 22, 82, 19);

    reporttitle = GroupBox1->createControl<TEdit>(QStringLiteral("reporttitle"), 95, 19, 491, 27);
    reporttitle->setFont(timesFont(16, false));

    RadioGroup1 = GroupBox1->createControl<TRadioGroup>(QStringLiteral("RadioGroup1"), 79, 49, 330, 44);
    RadioGroup1->setFont(timesFont(16, true));
    RadioGroup1->setCursor(Qt::PointingHandCursor);
    RadioGroup1->setColumns(2);
    RadioGroup1->setItems({QStringLiteral("Select All"), QStringLiteral("UnSelect All")});
    RadioGroup1->setItemIndex(1); // no handler is bound yet, so nothing runs
    RadioGroup1->OnClick = [this](QObject *sender) { RadioGroup1Click(sender); };

    const auto speedButton = [this](const QString &name, const QString &caption, ButtonGlyph glyph, const QRect &bounds,
                                    void (Tprintoptions::*click)(QObject *)) {
        auto *b = new SpeedButton(GroupBox1);
        b->setObjectName(name);
        b->setGeometry(bounds);
        b->setFlat(true);
        b->setCaption(caption);
        b->setFont(timesFont(19, false));
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, Qt::black);
        b->setPalette(pal);
        b->setGlyph(buttonGlyph(glyph, true), buttonGlyph(glyph, false));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &SpeedButton::activated, this, [this, click, b] { (this->*click)(b); });
        return b;
    };
    pagesetup = speedButton(QStringLiteral("pagesetup"), QStringLiteral("Page SetUp"), ButtonGlyph::PageSetup,
                            QRect(431, 58, 146, 33), &Tprintoptions::pagesetupClick);

    createGroupsButton();

    ScrollBox2 = GroupBox1->createControl<TScrollBox>(QStringLiteral("ScrollBox2"), 4, 97, 584, 37);
    ScrollBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox2->setColor(ui::colorFromBGR(14338507));
    ScrollBox2->setFont(timesFont(16, true));

    ScrollBox1 = GroupBox1->createControl<TScrollBox>(QStringLiteral("ScrollBox1"), RowsBoxBounds.left(),
                                                      RowsBoxBounds.top(), RowsBoxBounds.width(),
                                                      RowsBoxBounds.height());
    ScrollBox1->setColor(ui::colorFromBGR(15261150));
    ScrollBox1->setFont(timesFont(16, true));
    // The content follows the thumb while it is dragged.
    ScrollBox1->verticalScrollBar()->setTracking(true);

    Print = speedButton(QStringLiteral("Print"), QStringLiteral("Print"), ButtonGlyph::Print, QRect(45, 399, 129, 33),
                        &Tprintoptions::previewClick);
    Preview = speedButton(QStringLiteral("Preview"), QStringLiteral("Preview"), ButtonGlyph::Preview,
                          QRect(223, 399, 129, 33), &Tprintoptions::previewClick);
    Exit = speedButton(QStringLiteral("Exit"), QStringLiteral("Exit"), ButtonGlyph::Exit, QRect(413, 399, 129, 33),
                       &Tprintoptions::ExitClick);

    // The fit notice takes the bottom of the rows box while it shows.
    fitnotice = new QLabel(GroupBox1);
    fitnotice->setObjectName(QStringLiteral("fitnotice"));
    fitnotice->setGeometry(FitNoticeBounds);
    fitnotice->setWordWrap(true);
    fitnotice->setMargin(3);
    fitnotice->setFont(ui::pixelFont(QStringLiteral("MS Sans Serif"), 11, true));
    fitnotice->setFrameShape(QFrame::Box);
    QPalette noticePalette = fitnotice->palette();
    noticePalette.setColor(QPalette::Window, QColor(255, 244, 196));
    noticePalette.setColor(QPalette::WindowText, QColor(96, 40, 0));
    noticePalette.setColor(QPalette::Dark, QColor(190, 150, 60));
    fitnotice->setPalette(noticePalette);
    fitnotice->setAutoFillBackground(true);
    fitnotice->hide();

    // Tab order: the radio group, the title, the heading box, the rows box.
    QWidget *radio = RadioGroup1->button(int(RadioGroup1->Items().size()) - 1);
    QWidget::setTabOrder(radio, reporttitle);
    QWidget::setTabOrder(reporttitle, ScrollBox2);
    QWidget::setTabOrder(ScrollBox2, ScrollBox1);
    RadioGroup1->button(RadioGroup1->ItemIndex())->setFocus();
}

QString Tprintoptions::rowSuffix(int k)
{
    if (k < 10)
        return QStringLiteral("00") + QString::number(k);
    if (k < 100)
        return QStringLiteral("0") + QString::number(k);
    return QString::number(k);
}

void Tprintoptions::FormShow()
{
    // The chooser's controls carry fixed names; a dialog builds it once.
    if (m_built)
        return;
    m_built = true;
    buildChooser();
    scheduleFitNotice();
}

void Tprintoptions::FormClose(CloseAction &action)
{
    // The close action stays as it comes: the dialog is hidden and its modal
    // run ends; the print job destroys it. The job's page setup dialog goes now.
    Q_UNUSED(action);
    delete currentSetup();
}

void Tprintoptions::ExitClick(QObject *sender)
{
    Q_UNUSED(sender);
    close();
}

void Tprintoptions::previewClick(QObject *sender)
{
    if (m_chooser.selectedCount() == 0) {
        // Whichever button was pressed, the hint shows on Preview; the same
        // words in a box, so that the press is never met with nothing.
        const QString hint = QStringLiteral("You must choose one field at least to print!!");
        Preview->setToolTip(hint);
        ui::showMessage(hint);
        return;
    }
    Tprintform *form = currentReportForm();
    // A production reads its own copy of the report, but starting another
    // would end it: a press that slipped in while one runs does nothing.
    if (form->QuickRep1->printerStatus() == PrinterStatus::Busy)
        return;

    const bool preview = sender == Preview;
    // The engine prints nothing without a printer; the user hears why, as
    // from the preview window's Print.
    if (!preview && !SystemPrinter::printersInstalled())
        throw Error(QStringLiteral("No printer is installed."));

    // Every composition grows the title band by its title lines; it starts
    // again from its designed height.
    form->TitleBand1->setHeight(40);
    Preview->setToolTip(QString());
    composeReport(gridcolumns, gridsource, !preview);
    // The composition's own word on what it left out.
    m_noticeTimer->stop();
    showFitNotice(leftOutNotice(m_state.leftOut, MaxNoticeTitles));
    // A print runs on: Print and Preview are off from now, not from the next tick.
    followPrinterStatus();
}

void Tprintoptions::pagesetupClick(QObject *sender)
{
    Q_UNUSED(sender);
    Tsetup *setup = currentSetup();
    if (!setup)
        throw Error(QStringLiteral("There is no page setup dialog."));
    Tprintform *form = currentReportForm();
    // A running production keeps the page it started with: the engine works on
    // a copy, so the new settings serve the next composition.
    const bool ok = setup->showModal() == Tsetup::mrOk;
    // The header lines as the dialog left them count after Cancel too; the
    // rest only after Ok.
    const PageSetupSettings settings = setup->settings();
    if (!ok) {
        copyHeaderLines(settings);
        return;
    }
    copyPageSettings(settings, form->QuickRep1);
    scheduleFitNotice();
}

void Tprintoptions::copyPageSettings(const PageSetupSettings &settings, Report *report)
{
    PageSetup setup = pageSetup();
    setup.page = report->page();
    // What was converted before a text that is no whole number is taken.
    const auto take = qScopeGuard([&] {
        report->page() = setup.page;
        decimals = setup.decimals;
        useseparator = setup.useSeparator;
        m_headerLines = setup.headerLines;
    });
    convertPageSetup(settings, setup);
}

void Tprintoptions::copyHeaderLines(const PageSetupSettings &settings)
{
    m_headerLines = reportHeaderLines(settings);
}

void Tprintoptions::Timer1Timer(QObject *sender)
{
    Q_UNUSED(sender);
    followPrinterStatus();
}

void Tprintoptions::followPrinterStatus()
{
    const Tprintform *form = ui::currentForm<Tprintform>();
    if (!form)
        return;
    switch (form->QuickRep1->printerStatus()) {
    case PrinterStatus::None: break;
    case PrinterStatus::Busy:
        Preview->setEnabled(false);
        Print->setEnabled(false);
        break;
    case PrinterStatus::Ready:
    case PrinterStatus::Finished:
        Preview->setEnabled(true);
        Print->setEnabled(true);
        break;
    }
}

void Tprintoptions::scheduleFitNotice()
{
    // A burst of changes runs without the event loop: the first starts the
    // timer, which fires once the burst is over.
    if (m_noticeTimer && !m_noticeTimer->isActive())
        m_noticeTimer->start();
}

void Tprintoptions::refreshFitNotice()
{
    m_noticeTimer->stop();
    showFitNotice(leftOutNotice(columnsThatWouldBeLeftOut(), MaxNoticeTitles));
}

void Tprintoptions::showFitNotice(const QString &text)
{
    if (text == fitnotice->text() && fitnotice->isVisible() == !text.isEmpty())
        return;
    fitnotice->setText(text);
    fitnotice->setToolTip(text);
    fitnotice->setVisible(!text.isEmpty());
    // The rows box gives up the notice's room, so that no row hides under it.
    QRect rows = RowsBoxBounds;
    if (!text.isEmpty())
        rows.setBottom(FitNoticeBounds.top() - 2);
    ScrollBox1->setHeight(rows.height());
}
