/*
 * Builds the page setup dialog in code and moves its values between the controls and the settings
 * file. loadSettings() fills the controls from the file; settings() gathers them again and
 * writeSettings() passes the result to the file writer. A change in an edit, check or radio
 * control ends in a handler that enables the save button, so that button's state doubles as the
 * mark for unsaved changes. Filling the controls raises the same signals, which is why loading has
 * to clear the mark afterwards. Ok and Cancel act through two hidden push buttons that end the
 * dialog.
 */
#include "setup.h"

#include "application.h"
#include "maskedit.h"
#include "memo.h"
#include "pagesetupfile.h"
#include "updown.h"
#include <tabulon/speedbutton.h>
#include <tabulon/tabulonerror.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

using namespace Tabulon;

namespace {

QFont boldFont(const QString &family)
{
    QFont font(family);
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

/**
 * Checks or unchecks one of a group's radio buttons. Checking unchecks the
 * others; unchecking leaves them as they are, so no button may be checked.
 */
void setRadioChecked(QRadioButton *button, bool on)
{
    // Only switching off a checked button needs the detour below. Checking a button, or unchecking
    // one that is already off, goes straight through.
    if (on || !button->isChecked()) {
        button->setChecked(on);
        return;
    }
    // A group refuses to lose its checked button; step out of it for a moment.
    button->setAutoExclusive(false);
    button->setChecked(false);
    // Exclusivity must come back at once: without it, checking the other button later would leave
    // this one checked too.
    button->setAutoExclusive(true);
}

/**
 * Makes a group of radio buttons one stop of the Tab key, as a group is: its
 * checked button, or its first when none is checked. The arrow keys move
 * within the group.
 */
void updateTabStop(const QList<QRadioButton *> &group)
{
    // The group must not be empty, since constFirst() needs an element. The first button is the
    // fallback and a checked one replaces it.
    QRadioButton *stop = group.constFirst();
    for (QRadioButton *b : group)
        if (b->isChecked())
            stop = b;
    // The buttons that are not the stop still take focus from the mouse; only the Tab key passes
    // over them.
    for (QRadioButton *b : group)
        b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

Tsetup::Tsetup(QWidget *parent)
    : Form(parent)
{
    buildControls();
}

Tsetup::~Tsetup() = default;

QString Tsetup::settingsFileName()
{
    return QDir::toNativeSeparators(QStringLiteral("./prsetup.ini"));
}

void Tsetup::buildControls()
{
    setObjectName(QStringLiteral("setup"));
    setWindowTitle(QStringLiteral("Page Setup"));
    // With CustomizeWindowHint only the hints listed here apply, so the title bar gets no maximise
    // button, in keeping with the fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(536, 344);
    setFont(boldFont(QStringLiteral("Traditional Arabic")));

    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, QColor(160, 157, 189));
    setPalette(windowPalette);
    // A copy of the window's palette with another Base: the entry fields get a lighter ground and
    // keep the dialog's other colours.
    QPalette boxPalette = windowPalette;
    boxPalette.setColor(QPalette::Base, QColor(222, 221, 232));

    // Set on each group box and label. Controls created inside a group box that set no font of
    // their own inherit it from the box.
    const QFont textFont = boldFont(QStringLiteral("Times New Roman"));

    auto group = [&](const char *name, const QString &title, QRect geometry) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1StringView(name));
        box->setFont(textFont);
        box->setGeometry(geometry);
        return box;
    };
    auto label = [&](QWidget *parent, const char *name, const QString &text, QRect geometry) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QLatin1StringView(name));
        l->setFont(textFont);
        l->setGeometry(geometry);
        return l;
    };
    auto box = [&](QWidget *parent, const char *name, QRect geometry) {
        auto *e = new TMaskEdit(parent);
        e->setObjectName(QLatin1StringView(name));
        e->setEditMask(QStringLiteral("!99;1; "));
        e->setPalette(boxPalette);
        e->setGeometry(geometry);
        return e;
    };
    // The spinner is created in its buddy's parent, so both use the same coordinates. The range
    // goes in before the start position, so that 10 is judged against 1 to 50 and not against the
    // range of a new control; the buddy is attached last, when both are settled.
    auto upDown = [&](const char *name, TMaskEdit *buddy, int minimum, int maximum, int start) {
        auto *u = new TUpDown(buddy->parentWidget());
        u->setObjectName(QLatin1StringView(name));
        u->setRange(minimum, maximum);
        u->setWrap(false);
        u->resize(15, 27);
        u->setPosition(start);
        u->setAssociate(buddy);
        return u;
    };

    GroupBox1 = group("GroupBox1", QStringLiteral(" Margins "), {12, 10, 272, 123});
    Label1 = label(GroupBox1, "Label1", QStringLiteral("Bottom"), {11, 26, 49, 19});
    bottommargin = box(GroupBox1, "bottommargin", {67, 26, 36, 27});
    Label2 = label(GroupBox1, "Label2", QStringLiteral("Top"), {157, 26, 26, 19});
    topmargin = box(GroupBox1, "topmargin", {200, 24, 36, 27});
    Label3 = label(GroupBox1, "Label3", QStringLiteral("Left"), {12, 72, 28, 19});
    leftmargin = box(GroupBox1, "leftmargin", {67, 77, 36, 27});
    Label4 = label(GroupBox1, "Label4", QStringLiteral("Right"), {156, 75, 37, 19});
    rightmargin = box(GroupBox1, "rightmargin", {200, 75, 36, 27});
    UpDown4 = upDown("UpDown4", bottommargin, 1, 50, 10);
    UpDown2 = upDown("UpDown2", topmargin, 1, 50, 10);
    UpDown5 = upDown("UpDown5", leftmargin, 1, 50, 10);
    UpDown3 = upDown("UpDown3", rightmargin, 1, 50, 10);

    GroupBox2 = group("GroupBox2", QStringLiteral(" Numbers "), {286, 10, 240, 74});
    Label5 = label(GroupBox2, "Label5", QStringLiteral("Decimal Places"), {12, 22, 102, 19});
    digitno = box(GroupBox2, "digitno", {134, 18, 36, 27});
    UpDown1 = upDown("UpDown1", digitno, 0, 5, 3);
    fasela = new QCheckBox(QStringLiteral("Use 1000 separator (,)"), GroupBox2);
    fasela->setObjectName(QStringLiteral("fasela"));
    fasela->setGeometry(13, 50, 195, 17);
    // This default and the orientation's below are set before any signal is connected, so neither
    // counts as a change.
    fasela->setChecked(true);

    GroupBox3 = group("GroupBox3", QStringLiteral(" Orientation "), {287, 84, 237, 50});
    po1 = new QRadioButton(QStringLiteral("Landscape"), GroupBox3);
    po1->setObjectName(QStringLiteral("po1"));
    po1->setGeometry(11, 24, 94, 17);
    po0 = new QRadioButton(QStringLiteral("Portrait"), GroupBox3);
    po0->setObjectName(QStringLiteral("po0"));
    po0->setGeometry(123, 24, 78, 17);
    po0->setChecked(true);

    Label6 = label(this, "Label6", QStringLiteral("Report\nHeader"), {16, 183, 51, 38});
    reportheader = new TMemo(this);
    reportheader->setObjectName(QStringLiteral("reportheader"));
    reportheader->setFont(textFont);
    reportheader->setPalette(boxPalette);
    reportheader->setGeometry(72, 140, 451, 156);
    reportheader->setAlignment(Qt::AlignHCenter);
    // A long header line scrolls instead of wrapping, so each row on screen is one line of the
    // text.
    reportheader->setLineWrapMode(QPlainTextEdit::NoWrap);
    reportheader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reportheader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto flat = [&](const char *name, const QString &caption, QStyle::StandardPixmap glyph, QRect geometry) {
        auto *b = new SpeedButton(this);
        b->setObjectName(QLatin1StringView(name));
        b->setFlat(true);
        b->setCaption(caption);
        b->setGlyph(style()->standardIcon(glyph, nullptr, this).pixmap(16, 16));
        b->setGeometry(geometry);
        return b;
    };
    save = flat("save", QStringLiteral("Save Settings"), QStyle::SP_DialogSaveButton, {72, 306, 131, 29});
    cancel = flat("cancel", QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, {307, 306, 89, 29});
    Ok = flat("Ok", QStringLiteral("Ok"), QStyle::SP_DialogOkButton, {433, 306, 89, 29});

    // These buttons are never seen, yet click() works on a hidden button as long as it is enabled,
    // and OkClick() and cancelClick() rely on that. Auto-default is off so that the dialog does
    // not pick one of them as its default button.
    auto hidden = [&](const char *name, const QString &caption, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1StringView(name));
        b->setGeometry(0, top, 75, 25);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setVisible(false);
        return b;
    };
    BitBtn1 = hidden("BitBtn1", QStringLiteral("OK"), 232);
    BitBtn2 = hidden("BitBtn2", QStringLiteral("Cancel"), 256);

    // Each call puts its second widget behind its first, so the pairs form a chain and must stay
    // in this order. A control added to the dialog needs its own link in it.
    setTabOrder(bottommargin, topmargin);
    setTabOrder(topmargin, leftmargin);
    setTabOrder(leftmargin, rightmargin);
    setTabOrder(rightmargin, digitno);
    setTabOrder(digitno, fasela);
    setTabOrder(fasela, po1);
    setTabOrder(po1, po0);
    setTabOrder(po0, reportheader);

    // textChanged also fires for texts set by code, unlike textEdited, so a value that arrives
    // through setText() marks a change just as typing does.
    for (TMaskEdit *e : {topmargin, bottommargin, leftmargin, rightmargin, digitno})
        connect(e, &QLineEdit::textChanged, this, ui::handler(this, &Tsetup::bottommarginChange, e));
    connect(fasela, &QCheckBox::toggled, this, ui::handler(this, &Tsetup::po0Click, fasela));
    // Switching the orientation toggles both buttons, so the handler runs twice; enabling the save
    // button again does no harm.
    connect(po0, &QRadioButton::toggled, this, ui::handler(this, &Tsetup::po0Click, po0));
    connect(po1, &QRadioButton::toggled, this, ui::handler(this, &Tsetup::po0Click, po1));
    for (QRadioButton *b : {po1, po0})
        connect(b, &QRadioButton::toggled, this, [this] { updateTabStop({po1, po0}); });
    // The portrait button was checked before the connection above existed, so the first tab stop
    // is set by hand.
    updateTabStop({po1, po0});
    connect(reportheader, &QPlainTextEdit::textChanged, this, ui::handler(this, &Tsetup::po0Click, reportheader));
    connect(save, &SpeedButton::activated, this, [this] { saveClick(save); });
    connect(cancel, &SpeedButton::activated, this, [this] { cancelClick(cancel); });
    connect(Ok, &SpeedButton::activated, this, [this] { OkClick(Ok); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void Tsetup::FormCreate()
{
    // Loading at creation means settings() already returns the file's values while the dialog has
    // not been shown.
    loadSettings();
}

void Tsetup::FormShow()
{
    // Only the first showing reads the file again; later showings keep
    // whatever the controls hold, edits left by Cancel included.
    if (!m_reloadOnShow)
        return;
    loadSettings();
    // Cleared only after the load: if loading throws, the next showing tries again.
    m_reloadOnShow = false;
}

void Tsetup::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // the dialog then stays where the user left it.
    if (!event->spontaneous()) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    Form::showEvent(event);
}

void Tsetup::reject()
{
    // The result is 2 here, where QDialog's own reject() would give 0, which is neither mrOk nor
    // mrCancel.
    done(mrCancel);
}

void Tsetup::loadSettings()
{
    save->setEnabled(false);
    readSettings();
    // Filling the controls fired their change signals, which enabled the button again. Without
    // this second call the dialog would open with changes to save.
    save->setEnabled(false);
}

void Tsetup::readSettings()
{
    // The file is read completely before the first control is touched.
    const PageSetupSettings s = readPageSetupFile(settingsFileName());
    digitno->setText(s.digitno);
    topmargin->setText(s.topmargin);
    bottommargin->setText(s.bottommargin);
    leftmargin->setText(s.leftmargin);
    rightmargin->setText(s.rightmargin);
    reportheader->setLines(s.reportheader);
    fasela->setChecked(s.fasela);
    // The order decides odd pairs. With op0 and op1 both true, checking po1 unchecks po0 and
    // landscape wins; with both false, neither button stays checked. For op0 true and op1 false
    // the second call finds po1 already off.
    setRadioChecked(po0, s.op0);
    setRadioChecked(po1, s.op1);
}

PageSetupSettings Tsetup::settings() const
{
    PageSetupSettings s;
    s.digitno = digitno->text();
    s.topmargin = topmargin->text();
    s.bottommargin = bottommargin->text();
    s.leftmargin = leftmargin->text();
    s.rightmargin = rightmargin->text();
    s.reportheader = reportheader->lines();
    // Both buttons are stored, not one derived from the other, so the state with neither checked
    // survives a save and a load.
    s.fasela = fasela->isChecked();
    s.op0 = po0->isChecked();
    s.op1 = po1->isChecked();
    return s;
}

void Tsetup::writeSettings()
{
    // A false result becomes an exception, which also keeps saveClick() from going on as if the
    // file had been written.
    if (!writePageSetupFile(settingsFileName(), settings()))
        throw Error(QStringLiteral("Unable to write to %1").arg(settingsFileName()));
}

void Tsetup::bottommarginChange(QObject *sender)
{
    // Serves all five number boxes, not just the bottom margin.
    Q_UNUSED(sender);
    save->setEnabled(true);
}

void Tsetup::po0Click(QObject *sender)
{
    Q_UNUSED(sender);
    save->setEnabled(true);
}

void Tsetup::saveClick(QObject *sender)
{
    Q_UNUSED(sender);
    // Writing comes first: if it throws, the button stays enabled and the user can try again.
    writeSettings();
    save->setEnabled(false);
}

void Tsetup::OkClick(QObject *sender)
{
    // Nothing is written here; changes that were not saved live on in the controls only.
    Q_UNUSED(sender);
    BitBtn1->click();
}

void Tsetup::cancelClick(QObject *sender)
{
    Q_UNUSED(sender);
    BitBtn2->click();
}
