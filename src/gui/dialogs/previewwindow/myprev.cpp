/*
 * Builds the report preview window: a narrow panel with page, copies, zoom and output controls
 * beside a ReportPreview. Clicks and typed numbers set the preview's page and zoom; in the other
 * direction, the preview's pageAvailable signal raises the page box's limit and rewrites the
 * window title while the report is being produced. The first such signal after a showing also runs
 * Init(), which sets the starting page and zoom. Printing and PDF export can run the event loop,
 * so they hold guarded pointers to the window and the printer. createPreviewWindow() attaches the
 * printer and closing the window detaches it.
 */
#include "myprev.h"

#include "application.h"
#include "previewglyphs.h"
#include "spinedit.h"
#include <tabulon/reportpreview.h>
#include <tabulon/reportprinter.h>
#include <tabulon/speedbutton.h>
#include <tabulon/tabulonerror.h>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

using namespace Tabulon;

namespace {

// The window as designed: 647 by 492 with a client area 465 high; the panel's
// controls keep their distance from the panel's top or bottom edge.
constexpr int designWidth = 647;
constexpr int designHeight = 492;
// Controls tied to the bottom edge are measured against this height: one designed at top 430 stays
// 35 above the panel's lower edge.
constexpr int designClientHeight = 465;
constexpr int panelWidth = 56;
// The smallest font sizes (pixels) the page box shrinks to, with and without its arrows.
constexpr int pageFontFloorWithArrows = 10;
constexpr int pageFontFloor = 7;

// The number is 0xBD9DA0, which holds blue, green and red from the high byte down: 189, 157 and
// 160.
const QColor panelColour(160, 157, 189); // 12426656 as the colour of a stored form

SpeedButton *flatButton(QWidget *parent, const QString &name, const QString &hint)
{
    auto *b = new SpeedButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

TSpinEdit *spinBox(QWidget *parent, const QString &name, int min, int max, int value, const QString &hint)
{
    auto *s = new TSpinEdit(parent);
    s->setObjectName(name);
    // The range is set before the value, so that the value is judged against the range it belongs
    // to.
    s->setMinValue(min);
    s->setMaxValue(max);
    s->setValue(value);
    s->setToolTip(hint);
    s->setFocusPolicy(Qt::StrongFocus);
    return s;
}

QLabel *panelLabel(QWidget *parent, const QString &name, const QString &caption, QWidget *buddy,
                   const QString &hint = QString())
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // With a buddy set, the letter after & in the caption becomes a shortcut that moves focus to
    // that box. The box therefore has to exist before its label.
    l->setBuddy(buddy);
    if (!hint.isEmpty())
        l->setToolTip(hint);
    return l;
}

} // namespace

TfrmPreview::TfrmPreview(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    resize(designWidth, designHeight);
    buildControls();
}

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::buildControls()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setFixedWidth(panelWidth);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, panelColour);
    Panel1->setPalette(pal);
    // The panel has no layout. The filter watches for its resize events and places the controls
    // again.
    Panel1->installEventFilter(this);

    QRPreview = new ReportPreview(this);
    QRPreview->setObjectName(QStringLiteral("QRPreview"));
    QRPreview->setFocusPolicy(Qt::NoFocus);
    QRPreview->installEventFilter(this);

    layout->addWidget(Panel1);
    layout->addWidget(QRPreview, 1);

    // The range stays 0 to 0 until Init() and the page notices set the real limits.
    sePage = spinBox(Panel1, QStringLiteral("sePage"), 0, 0, 0, QStringLiteral("Go to the specified page number"));
    Label1 = panelLabel(Panel1, QStringLiteral("Label1"), QStringLiteral("PA&GE"), sePage);
    sbFirstPage = flatButton(Panel1, QStringLiteral("sbFirstPage"), QStringLiteral("Go to the first page"));
    sbPreviousPage = flatButton(Panel1, QStringLiteral("sbPreviousPage"), QStringLiteral("Go to the previous page"));
    sbNextPage = flatButton(Panel1, QStringLiteral("sbNextPage"), QStringLiteral("Go to the next page"));
    sbLastPage = flatButton(Panel1, QStringLiteral("sbLastPage"), QStringLiteral("Go to the last page"));

    const QString copiesHint = QStringLiteral("Set the number of copies to print");
    SpinEditCopies = spinBox(Panel1, QStringLiteral("SpinEditCopies"), 1, 999, 1, copiesHint);
    lblCopies = panelLabel(Panel1, QStringLiteral("lblCopies"), QStringLiteral("&COPIES"), SpinEditCopies, copiesHint);

    ZoomToFit = flatButton(Panel1, QStringLiteral("ZoomToFit"), QStringLiteral("Zoom to fit"));
    ZoomTo100 = flatButton(Panel1, QStringLiteral("ZoomTo100"), QStringLiteral("Zoom to 100%"));
    ZoomToWidth = flatButton(Panel1, QStringLiteral("ZoomToWidth"), QStringLiteral("Zoom to page width"));
    zoomGroup = new QButtonGroup(this);
    zoomGroup->setExclusive(true);
    for (SpeedButton *b : {ZoomToFit, ZoomTo100, ZoomToWidth}) {
        b->setCheckable(true);
        zoomGroup->addButton(b);
    }
    // A start state only; Init() moves the check to ZoomToFit.
    ZoomToWidth->setChecked(true);

    seZoom = spinBox(Panel1, QStringLiteral("seZoom"), 10, 300, 100,
                     QStringLiteral("ZOOM TO THE SPECIFIED\n PERCENTAGE"));
    seZoom->setIncrement(10);
    Label3 = panelLabel(Panel1, QStringLiteral("Label3"), QStringLiteral("&ZOOM"), seZoom,
                        QStringLiteral("Zoom to the specified percentage"));

    Print = flatButton(Panel1, QStringLiteral("Print"), QStringLiteral("Print"));
    SavePdf = flatButton(Panel1, QStringLiteral("SavePdf"), QStringLiteral("Save the report as a PDF file"));

    Bitbtnexit = flatButton(Panel1, QStringLiteral("Bitbtnexit"), QString());
    Bitbtnexit->setCaption(QStringLiteral("Exit"));
    Bitbtnexit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont exitFont(QStringLiteral("Times New Roman"));
    exitFont.setPixelSize(16);
    exitFont.setBold(true);
    Bitbtnexit->setFont(exitFont);

    // Design places: x, y, width, height in the panel, and which edge each keeps.
    m_anchors = {
        {Label1, QRect(4, 6, 48, 15), false},        {sePage, QRect(4, 22, 48, 22), false},
        {sbFirstPage, QRect(15, 50, 25, 25), false}, {sbPreviousPage, QRect(15, 77, 25, 25), false},
        {sbNextPage, QRect(15, 104, 25, 25), false}, {sbLastPage, QRect(15, 131, 25, 25), false},
        {lblCopies, QRect(4, 166, 48, 15), false},   {SpinEditCopies, QRect(4, 182, 48, 22), false},
        {ZoomToFit, QRect(15, 236, 25, 25), true},   {ZoomTo100, QRect(15, 263, 25, 25), true},
        {ZoomToWidth, QRect(15, 290, 25, 25), true}, {Label3, QRect(4, 322, 48, 15), true},
        {seZoom, QRect(4, 338, 48, 22), true},       {Print, QRect(15, 370, 25, 25), true},
        {SavePdf, QRect(15, 397, 25, 25), true},     {Bitbtnexit, QRect(7, 430, 42, 25), true},
    };
    // The height may not go below the design height, or the lower controls would slide over the
    // upper ones: the copies box ends at 204 and ZoomToFit starts at 236. At a height of 425 that
    // button would move up by 40 to 196 and cover the box.
    setMinimumSize(panelWidth + 120, designClientHeight);

    setTabOrder(sePage, seZoom);
    setTabOrder(seZoom, SpinEditCopies);

    connect(sbFirstPage, &SpeedButton::activated, this, [this] { sbFirstPageClick(sbFirstPage); });
    connect(sbPreviousPage, &SpeedButton::activated, this, [this] { sbPreviousPageClick(sbPreviousPage); });
    connect(sbNextPage, &SpeedButton::activated, this, [this] { sbNextPageClick(sbNextPage); });
    connect(sbLastPage, &SpeedButton::activated, this, [this] { sbLastPageClick(sbLastPage); });
    connect(ZoomToFit, &SpeedButton::activated, this, [this] { ZoomToFitClick(ZoomToFit); });
    connect(ZoomTo100, &SpeedButton::activated, this, [this] { ZoomTo100Click(ZoomTo100); });
    connect(ZoomToWidth, &SpeedButton::activated, this, [this] { ZoomToWidthClick(ZoomToWidth); });
    connect(Print, &SpeedButton::activated, this, [this] { PrintClick(Print); });
    connect(SavePdf, &SpeedButton::activated, this, [this] { SavePdfClick(SavePdf); });
    connect(Bitbtnexit, &SpeedButton::activated, this, [this] { BitBtnExitClick(Bitbtnexit); });
    // The change handlers are attached after the start values are set, so building the panel does
    // not send page or zoom changes to the preview.
    sePage->OnChange = [this](QObject *s) { sePageChange(s); };
    seZoom->OnChange = [this](QObject *s) { seZoomChange(s); };
    keepInRange(seZoom);
    keepInRange(SpinEditCopies);
    connect(QRPreview, &ReportPreview::pageAvailable, this,
            [this](int n) { ui::guard([&] { QRPreviewPageAvailable(QRPreview, n); }); });

    placePanelControls();
}

void TfrmPreview::placePanelControls()
{
    // A height of 0 falls back to the design height, at which each control lands exactly on its
    // design place.
    const int h = Panel1->height() > 0 ? Panel1->height() : designClientHeight;
    for (const Anchor &a : m_anchors) {
        QRect r = a.design;
        // Keeps the distance to the bottom edge. In a panel 665 high, a control designed at top
        // 430 goes to 665 - (465 - 430) = 630.
        if (a.bottom)
            r.moveTop(h - (designClientHeight - a.design.top()));
        a.widget->setGeometry(r);
    }
}

bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    // By the time a resize event arrives the widget already has its new size, so both branches
    // work with current numbers. The event itself is passed on. The preview's resize matters only
    // in the fit and width modes; the others keep their percentage.
    if (watched == Panel1 && event->type() == QEvent::Resize)
        placePanelControls();
    else if (watched == QRPreview && event->type() == QEvent::Resize
             && (m_zoomMode == ZoomMode::Fit || m_zoomMode == ZoomMode::Width))
        // A fit or width zoom follows the control's size: the window may reach
        // its maximised size only after the first page was fitted, and fitting
        // is what the user asked for when resizing it later.
        ui::guard([this] { applyZoom(m_zoomMode); });
    return Form::eventFilter(watched, event);
}

void TfrmPreview::keepInRange(TSpinEdit *box)
{
    // While the user types, a number outside the range may stand in the box. It is corrected once
    // Enter is pressed or the focus leaves, so a 5 does not remain in the zoom box, whose lowest
    // value is 10.
    connect(box, &QAbstractSpinBox::editingFinished, this,
            [this, box] { ui::guard([box] { box->setValue(box->checkValue(box->value())); }); });
}

void TfrmPreview::fitPageBox()
{
    // Counts the digits of the largest page number, taking 1 for an empty report. This runs for
    // each page notice, but measuring is repeated only when the count changes, as from 99 to 100
    // pages.
    const int digits = int(QString::number(std::max(sePage->maxValue(), 1)).size());
    if (digits == m_pageBoxDigits)
        return;
    m_pageBoxDigits = digits;
    QStyleOptionSpinBox option;
    option.initFrom(sePage);
    option.rect = QRect(QPoint(0, 0), sePage->size());
    option.frame = sePage->hasFrame();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    // What the edit field leaves for text: a margin of 2 on either side.
    auto room = [&](bool arrows) {
        // One option serves both questions, so the button style and both arrow flags are set anew
        // on each call; otherwise the answer for one case would leak into the other.
        option.buttonSymbols = arrows ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons;
        option.subControls.setFlag(QStyle::SC_SpinBoxUp, arrows);
        option.subControls.setFlag(QStyle::SC_SpinBoxDown, arrows);
        const QRect field = sePage->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField,
                                                            sePage);
        return field.width() - 4;
    };
    const QFont design = Panel1->font();
    // QFontInfo gives the size in pixels even for a font set in points, for which
    // QFont::pixelSize() returns -1.
    const int designSize = QFontInfo(design).pixelSize();
    auto widthAt = [&](int pixels) {
        QFont f = design;
        f.setPixelSize(pixels);
        const QFontMetrics metrics(f);
        // Digits may differ in width, so each is tried in a full row: for three digits, 000 up to
        // 999. The widest row is taken as the room that a number of that length needs.
        int widest = 0;
        for (char c = '0'; c <= '9'; ++c)
            widest = std::max(widest, metrics.horizontalAdvance(QString(digits, QLatin1Char(c))));
        return widest + 1; // and the cursor after the last digit
    };
    auto apply = [&](bool arrows, int pixels) {
        sePage->setButtonSymbols(arrows ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
        if (pixels == designSize) {
            // A default font clears the box's own setting, so it inherits the panel's font again.
            sePage->setFont(QFont());
        } else {
            QFont f = design;
            f.setPixelSize(pixels);
            sePage->setFont(f);
        }
    };
    // Shrinking the font comes before giving up the arrows. With a design size of 13 it tries 13
    // down to 10 with arrows, then 13 down to 7 without, and takes the first size that fits.
    for (const bool arrows : {true, false}) {
        const int floor = arrows ? pageFontFloorWithArrows : pageFontFloor;
        // The lower bound never exceeds the design size, so a design font already below the floor
        // is still tried once.
        for (int px = designSize; px >= std::min(floor, designSize); --px) {
            if (widthAt(px) <= room(arrows)) {
                apply(arrows, px);
                return;
            }
        }
    }
    // Nothing fitted: the smallest font without arrows is the closest it can get.
    apply(false, std::min(pageFontFloor, designSize));
}

ReportPrinter *TfrmPreview::printer() const
{
    // The window keeps no printer pointer of its own, so there is no second one to hold in step.
    // The result can be null and the callers here test for that.
    return QRPreview->printer();
}

void TfrmPreview::processPendingMessages()
{
    // Handles waiting events before a click acts, so page notices among them can update the page
    // box first. One of these events may close and destroy the window, hence the guarded pointer.
    QPointer<TfrmPreview> self(this);
    QCoreApplication::processEvents();
    if (self)
        QRPreview->flushNotice();
}

void TfrmPreview::FormCreate()
{
    // The exit button is not in the table because it shows a caption instead of a picture.
    const std::pair<SpeedButton *, PreviewGlyph> pictures[] = {
        {sbFirstPage, PreviewGlyph::FirstPage},   {sbPreviousPage, PreviewGlyph::PreviousPage},
        {sbNextPage, PreviewGlyph::NextPage},     {sbLastPage, PreviewGlyph::LastPage},
        {ZoomToFit, PreviewGlyph::ZoomToFit},     {ZoomTo100, PreviewGlyph::ZoomTo100},
        {ZoomToWidth, PreviewGlyph::ZoomToWidth}, {Print, PreviewGlyph::Print},
        {SavePdf, PreviewGlyph::SavePdf},
    };
    for (const auto &[button, glyph] : pictures) {
        button->setGlyph(previewGlyph(glyph));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Adds the maximised flag and keeps the other state flags as they are.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmPreview::FormShow()
{
    // Page range and zoom are not set yet. They wait for the first page notice, which calls
    // Init().
    initPending = true;
}

void TfrmPreview::FormClose(CloseAction &action)
{
    // The printer is detached first, then Free lets the window destroy itself.
    QRPreview->setPrinter(nullptr);
    action = CloseAction::Free;
}

void TfrmPreview::Init()
{
    // Each page notice calls this, but only the first one after a showing gets past this line.
    // Later ones must not throw the user back to page 1 or undo a chosen zoom.
    if (!initPending)
        return;
    sePage->setMinValue(1);
    // The limits go in before the value, since the box starts with 0 to 0 and has no room for page
    // 1.
    sePage->setMaxValue(printer() ? printer()->pageCount() : 0);
    sePage->setValue(1);
    applyZoom(ZoomMode::Fit);
    ZoomToFit->setChecked(true);
    // Cleared last: if a step above throws, the next notice runs them all again.
    initPending = false;
}

void TfrmPreview::QRPreviewPageAvailable(QObject *sender, int pageNum)
{
    Q_UNUSED(sender);
    Init();
    // The limit follows the number in the notice, which may be behind the printer's count. It
    // comes after Init(), which sets the limit from the count.
    sePage->setMaxValue(pageNum);
    fitPageBox();
    ReportPrinter *p = printer();
    if (!p)
        return;
    // The status is read before the count: once it has left Busy the count is
    // final. A notice that is behind the count (pages came, or production
    // ended, since it was raised) is not the last one: a later notice brings
    // the final count, and only that one may say the report is finished.
    PrinterStatus status = p->status();
    // With 12 pages counted and production finished, a late notice for page 10 still gives "10
    // pages Busy"; the notice for page 12 then gives "12 pages Finished".
    if (status != PrinterStatus::Busy && pageNum < p->pageCount())
        status = PrinterStatus::Busy;
    QString caption = p->title();
    if (pageNum == 1)
        caption += QStringLiteral(" -- 1 page");
    else
        caption += QStringLiteral(" -- ") + QString::number(pageNum) + QStringLiteral(" pages");
    switch (status) {
    case PrinterStatus::Ready: caption += QStringLiteral(" Ready"); break;
    case PrinterStatus::Busy: caption += QStringLiteral(" Busy"); break;
    case PrinterStatus::Finished: caption += QStringLiteral(" Finished"); break;
    case PrinterStatus::None: break;
    }
    setWindowTitle(caption);
    QRPreview->refresh();
}

void TfrmPreview::sbFirstPageClick(QObject *)
{
    processPendingMessages();
    sePage->setValue(1);
    // The box reports no change when it already shows 1, so the preview is also told directly.
    QRPreview->setPageNumber(sePage->value());
}

void TfrmPreview::sbPreviousPageClick(QObject *)
{
    processPendingMessages();
    // Stops at page 1, and also at 0, which the box shows before Init() has run.
    if (sePage->value() < 2)
        return;
    sePage->setValue(sePage->value() - 1);
    QRPreview->setPageNumber(sePage->value());
}

void TfrmPreview::sbNextPageClick(QObject *)
{
    processPendingMessages();
    // This is the number of pages produced so far, so while the report is still running the button
    // can stop working and start again as more pages arrive.
    const int count = printer() ? printer()->pageCount() : 0;
    if (sePage->value() < count) {
        sePage->setValue(sePage->value() + 1);
        // The value is read back from the box, whose own limit may be lower than the printer's
        // count, so box and preview show the same page.
        QRPreview->setPageNumber(sePage->value());
    }
}

void TfrmPreview::sbLastPageClick(QObject *)
{
    processPendingMessages();
    // The last page is the last one produced so far, not necessarily the report's final page.
    sePage->setValue(printer() ? printer()->pageCount() : 0);
    QRPreview->setPageNumber(sePage->value());
}

void TfrmPreview::sePageChange(QObject *)
{
    QRPreview->setPageNumber(sePage->value());
}

void TfrmPreview::setZoomBox(int percent)
{
    // Tells seZoomChange() that the change comes from the program. Without the flag, showing the
    // percentage of a fit would switch the mode to Free, and the zoom would no longer follow the
    // window's size.
    m_settingZoomBox = true;
    seZoom->setValue(percent);
    m_settingZoomBox = false;
    // A box already showing the limit reports no change, yet the preview may
    // have gone past it: the preview always ends at the box's value.
    if (QRPreview->zoom() != seZoom->value())
        QRPreview->setZoom(seZoom->value());
}

void TfrmPreview::ZoomToFitClick(QObject *)
{
    processPendingMessages();
    applyZoom(ZoomMode::Fit);
}

void TfrmPreview::ZoomTo100Click(QObject *)
{
    processPendingMessages();
    applyZoom(ZoomMode::Actual);
}

void TfrmPreview::ZoomToWidthClick(QObject *)
{
    processPendingMessages();
    applyZoom(ZoomMode::Width);
}

void TfrmPreview::seZoomChange(QObject *)
{
    if (!m_settingZoomBox)
        m_zoomMode = ZoomMode::Free; // the user's own zoom
    const int typed = seZoom->value();
    if (typed > seZoom->maxValue()) {
        // More digits only make it larger: show the limit now (which comes
        // back here with it). A number below the range may still be the start
        // of one inside it; it is brought in when editing ends.
        seZoom->setValue(seZoom->maxValue());
        return;
    }
    // While 25 is being typed, the box first holds 2. checkValue() gives the preview a percentage
    // inside the range and leaves the box alone, so the user can go on typing.
    QRPreview->setZoom(seZoom->checkValue(typed));
}

void TfrmPreview::applyZoom(ZoomMode mode)
{
    switch (mode) {
    case ZoomMode::Fit: QRPreview->zoomToFit(); break;
    case ZoomMode::Width: QRPreview->zoomToWidth(); break;
    case ZoomMode::Actual: QRPreview->setZoom(100); break;
    // A free zoom has no rule to apply again, so percentage, box and mode stay as they are.
    case ZoomMode::Free: return;
    }
    // Fit and width work out their own percentage, so it is read back from the preview and shown
    // in the box.
    setZoomBox(QRPreview->zoom());
    m_zoomMode = mode;
}

void TfrmPreview::PrintClick(QObject *)
{
    QPointer<TfrmPreview> self(this);
    QPointer<ReportPrinter> p(printer());
    if (!p)
        return;
    // Disabled because the event loop runs during print(); a second click would otherwise start
    // another print inside the first.
    Print->setEnabled(false);
    // Checked once more here, since the number may still be in the middle of editing when Print is
    // clicked.
    p->setCopies(SpinEditCopies->checkValue(SpinEditCopies->value()));
    // print() waits for the production while the event loop runs; the window
    // or the printer may be gone when it returns.
    const bool ok = p->print();
    // Enabled again before the error is thrown, so a failed print can be repeated. If the printer
    // is gone there is no error text to read and the failure is passed over.
    if (self)
        Print->setEnabled(true);
    if (!ok && p)
        throw Error(p->errorString());
}

QString TfrmPreview::pdfFileNameFor(const QString &title)
{
    QString name;
    // Keeps letters, digits and a few harmless marks and turns the rest into underscores, dots and
    // slashes included: "Sales 3/2024" becomes "Sales 3_2024.pdf".
    for (QChar c : title.trimmed()) {
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'(' || c == u')' || c == u',')
            name += c;
        else
            name += u'_';
    }
    name = name.trimmed();
    // A title that leaves nothing or only underscores, such as "***", says nothing as a file name
    // and is replaced.
    if (name.isEmpty() || name.count(u'_') == name.size())
        name = QStringLiteral("Report");
    // The cut to 120 characters comes before the suffix, so a long title cannot push .pdf off the
    // end.
    return name.left(120) + QStringLiteral(".pdf");
}

void TfrmPreview::SavePdfClick(QObject *)
{
    QPointer<TfrmPreview> self(this);
    QPointer<ReportPrinter> p(printer());
    if (!p)
        return;
    QFileDialog dialog(this, QStringLiteral("Save as PDF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(pdfFileNameFor(p->title()));
    // The dialog runs its own event loop, so the window and the printer are both checked again
    // after it.
    if (dialog.exec() != QDialog::Accepted || !self || !p)
        return;
    // value(0) gives an empty string for an empty list, where at(0) would need an element to
    // exist.
    const QString file = dialog.selectedFiles().value(0);
    if (file.isEmpty())
        return;
    SavePdf->setEnabled(false);
    const bool ok = p->exportPdf(file);
    if (self)
        SavePdf->setEnabled(true);
    // Both texts go into one arg() call. With two calls in a row, a file name containing %2 would
    // be taken for the second placeholder.
    if (!ok && p)
        throw Error(QStringLiteral("The report could not be saved as %1. %2")
                        .arg(QDir::toNativeSeparators(file), p->errorString()));
}

void TfrmPreview::BitBtnExitClick(QObject *)
{
    close();
}

TfrmPreview *createPreviewWindow(ReportPrinter *printer)
{
    auto *window = ui::formRegistry().createForm<TfrmPreview>();
    // The waiting title is set before the printer is attached, so that a page notice replaces it
    // and not the other way round. The window is returned without being shown; that is left to the
    // caller.
    window->setWindowTitle(QStringLiteral("Please Wait ...."));
    window->QRPreview->setPrinter(printer);
    return window;
}

void openPreviewWindow(ReportPrinter *printer)
{
    TfrmPreview *window = createPreviewWindow(printer);
    // The window destroys itself once closed; it is not touched after this.
    window->showModal();
}
