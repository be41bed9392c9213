// The controls that forms build in code, and the indexed list of a container's
// controls that handlers walk.

#include "controls.h"
#include "tabulontest.h"
#include <tabulon/speedbutton.h>
#include <tabulon/tabulonerror.h>

#include <QImage>
#include <QRadioButton>
#include <QScrollBar>

#include <memory>

using namespace Tabulon;

namespace {

// Runs fn and returns the message of the Error it throws. An empty result means that nothing was
// thrown, so comparing with an expected message fails both for a missing error and for a wrong
// one. Exceptions of other types are not caught here and fail the test.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

// Collects the names by index, from 0 up to controlCount() - 1, so a comparison checks the order
// that a handler walking the list would meet, not the order of creation.
QStringList namesOf(const ControlContainer &box)
{
    QStringList names;
    for (int i = 0; i < box.controlCount(); ++i)
        names << box.controls(i)->name();
    return names;
}

} // namespace

// Each slot builds its own controls, so nothing carries over between tests. Where a slot has a
// partner ending in _data, Qt Test runs that one first and then calls the slot once for each row
// it added.
class tst_Controls : public QObject
{
    Q_OBJECT
private slots:
    void listPutsLightweightControlsFirst();
    void listFollowsDeletionRenameAndMoves();
    void visibleFlagIsTheControlsOwn();
    void checkBoxClick_data();
    void checkBoxClick();
    void checkBoxErrors();
    void speedButtonActivated();
    void radioGroupChoice();
    void radioGroupLayout();
    void editTextIsCurrentAtOnce();
    void labelAutoSize();
    void shapePaintsOutlineAndFill();
    void scrollBoxRangeAndPosition();
    void strToInt_data();
    void strToInt();
};

// Labels and shapes are lightweight, check boxes and edits are windowed. The list holds two runs,
// each in creation order: A B C D E F is created mixed and comes out as A C E, then B D F. Code
// that adds a kind of control must put it in the right run, or the indexes that handlers rely on
// shift.
void tst_Controls::listPutsLightweightControlsFirst()
{
    TScrollBox box;
    box.createControl<TLabel>(QStringLiteral("labelA"), 0, 0, 10, 10);
    box.createControl<TCheckBox>(QStringLiteral("checkB"), 0, 0, 10, 10)->setTag(1);
    box.createControl<TShape>(QStringLiteral("shapeC"), 0, 0, 10, 10);
    box.createControl<TEdit>(QStringLiteral("editD"), 0, 0, 10, 10);
    box.createControl<TLabel>(QStringLiteral("labelE"), 0, 0, 10, 10);
    box.createControl<TCheckBox>(QStringLiteral("checkF"), 0, 0, 10, 10);

    QCOMPARE(namesOf(box), QStringList({QStringLiteral("labelA"), QStringLiteral("shapeC"), QStringLiteral("labelE"),
                                        QStringLiteral("checkB"), QStringLiteral("editD"), QStringLiteral("checkF")}));
    // Three lightweight controls take the indexes 0 to 2, so the windowed run begins at 3.
    QCOMPARE(box.firstWindowedIndex(), 3);
    // The tag was set on checkB when it was created second. Finding it at index 3 shows that the
    // index leads to that very object; checkF at index 5 still has the default 0.
    QCOMPARE(box.controls(3)->Tag(), 1);
    QCOMPARE(box.controls(5)->Tag(), 0);
    // as<T>() yields null when the control is of another type, so a handler can use it both to
    // test and to convert while it walks the list.
    QVERIFY(box.controls(0)->as<TLabel>());
    QVERIFY(!box.controls(0)->as<TCheckBox>());
    QVERIFY(box.controls(1)->as<TShape>());
    QVERIFY(box.controls(4)->as<TEdit>());
    QVERIFY(!box.controls(1)->isWindowed());
    QVERIFY(box.controls(4)->isWindowed());
    QCOMPARE(box.indexOf(box.controls(4)), 4);

    // Outside the list: the list's index error.
    QCOMPARE(errorOf([&] { box.controls(6); }), QStringLiteral("List index out of bounds (6)"));
    // A negative index must raise the same error as one past the end, with the index as given in
    // the message. With six controls the valid range is 0 to 5.
    QCOMPARE(errorOf([&] { box.controls(-1); }), QStringLiteral("List index out of bounds (-1)"));

    // Names are exact and case-sensitive.
    QCOMPARE(box.findControl(QStringLiteral("editD")), box.controls(4));
    QVERIFY(!box.findControl(QStringLiteral("editd")));
    QVERIFY(!box.findControl(QStringLiteral("edit")));
    // The form with a type needs both the name and the type to match: editD exists, but asked for
    // as a check box it is not found.
    QVERIFY(box.findControl<TEdit>(QStringLiteral("editD")));
    QVERIFY(!box.findControl<TCheckBox>(QStringLiteral("editD")));
    // Every control is a child of the box's content.
    QCOMPARE(box.controls(0)->asWidget()->parentWidget(), box.host());
}

// The list has to follow changes made on the controls themselves, with no call on the container: a
// plain delete, a new name, and a move by another container.
void tst_Controls::listFollowsDeletionRenameAndMoves()
{
    TScrollBox box;
    auto *a = box.createControl<TLabel>(QStringLiteral("a"), 0, 0, 10, 10);
    auto *b = box.createControl<TCheckBox>(QStringLiteral("b"), 0, 0, 10, 10);
    auto *c = box.createControl<TLabel>(QStringLiteral("c"), 0, 0, 10, 10);
    // This lookup by name comes before the rename on purpose: an answer remembered from here would
    // show up as stale when "c" is looked up again below.
    QCOMPARE(box.findControl(QStringLiteral("c")), c);

    // Deleting the control is enough to take it out of the list. What is left is c, lightweight,
    // at index 0 and b, windowed, at index 1.
    delete a;
    QCOMPARE(namesOf(box), QStringList({QStringLiteral("c"), QStringLiteral("b")}));
    QCOMPARE(box.indexOf(b), 1);

    c->setName(QStringLiteral("renamed"));
    QVERIFY(!box.findControl(QStringLiteral("c")));
    QCOMPARE(box.findControl(QStringLiteral("renamed")), c);
    QCOMPARE(c->name(), QStringLiteral("renamed"));

    // Moving a control to another container takes it out of the first list.
    TGroupBox group;
    // The move changes the container, both lists and the Qt parent together. From here on b
    // belongs to group, which is declared after box and so is destroyed first, taking b with it.
    group.insertControl(b);
    QCOMPARE(namesOf(box), QStringList(QStringLiteral("renamed")));
    QCOMPARE(namesOf(group), QStringList(QStringLiteral("b")));
    QCOMPARE(b->container(), static_cast<ControlContainer *>(&group));
    QCOMPARE(b->asWidget()->parentWidget(), static_cast<QWidget *>(&group));
    // A control that is not in the list has the index -1; here that also proves that no stale
    // entry for b stayed behind.
    QCOMPARE(box.indexOf(b), -1);

    // Controls left in a box go with it without calling back into its list.
    auto *left = box.createControl<TEdit>(QStringLiteral("left"), 0, 0, 10, 10);
    Q_UNUSED(left);
}

// Visible() tells whether the control itself was hidden, while Qt's isVisible() also needs every
// parent up to the window to be shown. Code that reads Visible() before the form appears depends
// on this difference.
void tst_Controls::visibleFlagIsTheControlsOwn()
{
    QWidget window;
    TGroupBox *group = new TGroupBox(&window);
    auto *shown = group->createControl<TCheckBox>(QStringLiteral("shown"), 0, 0, 10, 10);
    auto *hidden = group->createControl<TCheckBox>(QStringLiteral("hidden"), 0, 0, 10, 10);
    hidden->hide();
    // The window is not on the screen: a control not hidden still counts as visible.
    QVERIFY(shown->Visible());
    QVERIFY(!hidden->Visible());

    window.show();
    // Qt leaves a child hidden when it is added to a parent already on the screen, until show() is
    // called on it. The label must be visible without such a call here, so createControl has to
    // see to it.
    auto *late = group->createControl<TLabel>(QStringLiteral("late"), 0, 0, 10, 10);
    QVERIFY(late->isVisible());
    QVERIFY(late->Visible());
    // Showing the window does not bring back a control that was hidden explicitly.
    QVERIFY(!hidden->isVisible());
}

// "runs" is the number of OnClick calls expected and "final" the state afterwards. In these rows
// the handler runs once when the state changes, whether the user or code changes it, and not at
// all when the state stays the same.
void tst_Controls::checkBoxClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("final");
    QTest::newRow("mouse click checks") << QStringLiteral("mouse") << false << 1 << true;
    QTest::newRow("mouse click unchecks") << QStringLiteral("mouse") << true << 1 << false;
    QTest::newRow("space key toggles") << QStringLiteral("space") << false << 1 << true;
    QTest::newRow("code sets another state") << QStringLiteral("code on") << false << 1 << true;
    // Setting true on a box that is already checked is no change, so the handler must stay silent,
    // unlike in the row above.
    QTest::newRow("code sets the same state") << QStringLiteral("code on") << true << 0 << true;
    QTest::newRow("code clears") << QStringLiteral("code off") << true << 1 << false;
    QTest::newRow("code clears a clear box") << QStringLiteral("code off") << false << 0 << false;
    QTest::newRow("disabled box ignores the mouse") << QStringLiteral("disabled mouse") << false << 0 << false;
}

void tst_Controls::checkBoxClick()
{
    QFETCH(QString, how);
    QFETCH(bool, initial);
    QFETCH(int, runs);
    QFETCH(bool, final);

    QWidget window;
    TCheckBox box(&window);
    box.setGeometry(0, 0, 23, 23);
    box.setChecked(initial); // no handler yet
    window.show();
    QList<bool> seen;
    // The handler is assigned only after the initial state is set, so "seen" counts the action
    // under test alone. A failed QCOMPARE in the lambda leaves only the lambda; the state is then
    // not recorded and the count below fails as well.
    box.OnClick = [&](QObject *sender) {
        QCOMPARE(sender, &box);
        seen << box.Checked();
    };

    if (how == QLatin1String("mouse")) {
        QTest::mouseClick(&box, Qt::LeftButton);
    } else if (how == QLatin1String("space")) {
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Space);
    } else if (how == QLatin1String("code on")) {
        box.setChecked(true);
    } else if (how == QLatin1String("code off")) {
        box.setChecked(false);
    } else if (how == QLatin1String("disabled mouse")) {
        box.setEnabled(false);
        QTest::mouseClick(&box, Qt::LeftButton);
    }
    // The count has to be compared first: the loop below passes without checking anything when the
    // list is empty.
    QCOMPARE(seen.size(), runs);
    // The handler runs after the change and sees the new state.
    for (bool state : std::as_const(seen))
        QCOMPARE(state, final);
    QCOMPARE(box.Checked(), final);
}

// The same failing handler is run along two paths. Where the error ends up depends on who caused
// the change, and in both cases the new state stays.
void tst_Controls::checkBoxErrors()
{
    QWidget window;
    TCheckBox box(&window);
    box.setGeometry(0, 0, 23, 23);
    window.show();
    box.OnClick = [](QObject *) { throw Error(QStringLiteral("handler failed")); };

    // From the user: the error box, and the program goes on.
    BoxRecorder boxes;
    // An exception must not travel through Qt's event handling, so the control has to catch it on
    // the way from the mouse event and report it.
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList(QStringLiteral("handler failed")));
    // The handler runs after the change, so its failure does not undo the click.
    QVERIFY(box.Checked());

    // From code: the error reaches the code that set the state.
    QCOMPARE(errorOf([&] { box.setChecked(false); }), QStringLiteral("handler failed"));
    QVERIFY(!box.Checked());
    // The count is still the 1 from the mouse click: an error handed to the caller is not shown in
    // a box too.
    QCOMPARE(boxes.errors.size(), 1);
}

void tst_Controls::speedButtonActivated()
{
    QWidget window;
    SpeedButton button(&window);
    button.setCaption(QStringLiteral("Go"));
    button.setGeometry(0, 0, 60, 24);
    window.show();
    QStringList calls;
    // Qt calls receivers in the order they were connected. The one that throws is connected last,
    // so the list of calls shows that the first one has run before the error.
    QObject::connect(&button, &SpeedButton::activated, &window, [&] { calls << QStringLiteral("first"); });
    QObject::connect(&button, &SpeedButton::activated, &window, [&] {
        calls << QStringLiteral("second");
        throw Error(QStringLiteral("receiver failed"));
    });

    // From the user: every receiver in order, the error in a box, and the program goes on.
    BoxRecorder boxes;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(boxes.errors, QStringList(QStringLiteral("receiver failed")));
    QTest::mouseClick(&button, Qt::LeftButton);
    // Each click adds two calls, so two clicks make four. The error of the first click has
    // therefore not cut off either receiver.
    QCOMPARE(calls.size(), 4);
    QCOMPARE(boxes.errors.size(), 2);

    // A disabled button is not activated.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(calls.size(), 4);

    // From code: the error reaches the code that clicked.
    QCOMPARE(errorOf([&] { button.Click(); }), QStringLiteral("receiver failed"));
    QCOMPARE(boxes.errors.size(), 2);
}

// Follows one group through a series of choices, so the order of the steps matters: each expected
// list in "seen" builds on the ones before it.
void tst_Controls::radioGroupChoice()
{
    QWidget window;
    TRadioGroup group(&window);
    group.setGeometry(0, 0, 330, 44);
    group.setColumns(2);
    group.setItems({QStringLiteral("Select All"), QStringLiteral("UnSelect All")});
    // Filling in the items chooses none of them; -1 stands for no choice.
    QCOMPARE(group.ItemIndex(), -1);
    // Item 1 is chosen before the handler is assigned. This leaves no trace in "seen" and makes
    // the later click on item 0 a real change.
    group.setItemIndex(1);
    window.show();

    QList<int> seen;
    int depth = 0;
    group.OnClick = [&](QObject *sender) {
        QCOMPARE(sender, &group);
        // One number holds the item and the moment of the call: 10 times the index, plus 1 while
        // the test is inside the setter. So 11 is item 1 called from within setItemIndex, and 10
        // is item 1 called by a click.
        seen << group.ItemIndex() * 10 + depth;
    };

    // A user's choice of the other item runs the handler after the change. A
    // radio button takes clicks on its mark and caption only: click the mark,
    // wherever the system's font ends the caption.
    const auto onMark = [](QAbstractButton *b) { return QPoint(6, b->height() / 2); };
    QTest::mouseClick(group.button(0), Qt::LeftButton, {}, onMark(group.button(0)));
    QCOMPARE(seen, QList<int>({0}));
    QCOMPARE(group.ItemIndex(), 0);
    // Choosing the chosen item runs nothing.
    QTest::mouseClick(group.button(0), Qt::LeftButton, {}, onMark(group.button(0)));
    QCOMPARE(seen.size(), 1);
    QVERIFY(group.button(0)->isChecked());

    // From code: another item runs the handler nested in the setter.
    depth = 1;
    // The entry 11 proves that the handler has run before setItemIndex returns. A handler called
    // later, from the event loop, would find depth back at 0 and record 10.
    group.setItemIndex(1);
    depth = 0;
    QCOMPARE(seen, QList<int>({0, 11}));
    group.setItemIndex(1);
    QCOMPARE(seen.size(), 2);

    // -1 clears the choice and runs nothing; the next item set runs again.
    group.setItemIndex(-1);
    QCOMPARE(seen.size(), 2);
    // Qt does not let the checked button of an exclusive set be cleared by simply unchecking it.
    // The buttons are therefore checked themselves, as ItemIndex() alone could say -1 while a mark
    // is still on the screen.
    QVERIFY(!group.button(0)->isChecked());
    QVERIFY(!group.button(1)->isChecked());
    group.setItemIndex(0);
    QCOMPARE(seen, QList<int>({0, 11, 0}));
    QVERIFY(group.button(0)->isChecked());
    // With no item chosen a user's choice is a change too.
    group.setItemIndex(-1);
    // The choice goes from none to item 1 outside any setter, which records 1 * 10 + 0 = 10.
    QTest::mouseClick(group.button(1), Qt::LeftButton, {}, onMark(group.button(1)));
    QCOMPARE(seen, QList<int>({0, 11, 0, 10}));
    // An index outside the items counts as none.
    group.setItemIndex(7);
    // There are two items, so 7 clears the choice of item 1 just as -1 would, and again without
    // running the handler: the count stays at 4.
    QCOMPARE(group.ItemIndex(), -1);
    QCOMPARE(seen.size(), 4);

    // An error in a user's choice goes to the error box.
    BoxRecorder boxes;
    group.OnClick = [](QObject *) { throw Error(QStringLiteral("radio failed")); };
    QTest::mouseClick(group.button(0), Qt::LeftButton, {}, onMark(group.button(0)));
    QCOMPARE(boxes.errors, QStringList(QStringLiteral("radio failed")));
    // The choice stands although its handler failed, as with the check box.
    QCOMPARE(group.ItemIndex(), 0);
}

// Three items in two columns need two rows: a and b fill the first column and c stands at the top
// of the second.
void tst_Controls::radioGroupLayout()
{
    QWidget window;
    TRadioGroup group(&window);
    group.setGeometry(0, 0, 300, 120);
    group.setColumns(2);
    group.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    window.show();
    // The positions are compared only after the pending events are handled, since Qt lays out
    // widgets while it processes them.
    QCoreApplication::processEvents();
    // Items run down the first column, then the next.
    QCOMPARE(group.button(0)->x(), group.button(1)->x());
    QVERIFY(group.button(1)->y() > group.button(0)->y());
    QVERIFY(group.button(2)->x() > group.button(0)->x());
    QCOMPARE(group.button(2)->y(), group.button(0)->y());
    // Asking for a button past the last item yields null, not an error.
    QVERIFY(!group.button(3));
}

// TEdit keeps its own idea of the text, which text() and Text() return. The qualified
// QLineEdit::text() reads what the line shows, and after setText the two may differ for a moment.
void tst_Controls::editTextIsCurrentAtOnce()
{
    QWidget window;
    TEdit edit(&window);
    window.show();
    edit.setText(QStringLiteral("12"));
    // Two values are set in a row with no event loop between them; a reader must already get the
    // second one.
    edit.setText(QStringLiteral("11"));
    QCOMPARE(edit.Text(), QStringLiteral("11"));
    QCOMPARE(edit.text(), QStringLiteral("11"));
    // The line on the screen catches up at the next turn of the event loop.
    QTRY_COMPARE(edit.QLineEdit::text(), QStringLiteral("11"));
    edit.setText(QString());
    // flushText() brings the line up to date at once. No events are handled between the two calls,
    // so the plain comparison below would fail without it.
    edit.flushText();
    QCOMPARE(edit.QLineEdit::text(), QString());

    // What the user types is the text at once.
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QCOMPARE(edit.Text(), QStringLiteral("ab"));
}

// With automatic sizing the width follows the caption, both when it grows and when it shrinks.
// Once that is turned off, the bounds belong to the caller and no caption changes them.
void tst_Controls::labelAutoSize()
{
    TLabel label;
    const QFont f = ui::pixelFont(QStringLiteral("Times New Roman"), 16, true);
    label.setFont(f);
    label.setCaption(QStringLiteral("Order"));
    const QFontMetrics fm(f);
    QCOMPARE(label.width(), fm.horizontalAdvance(QStringLiteral("Order")));
    label.setCaption(QStringLiteral("Sel"));
    QCOMPARE(label.width(), fm.horizontalAdvance(QStringLiteral("Sel")));

    label.setAutoSize(false);
    label.setBounds(5, 7, 120, 35);
    label.setCaption(QStringLiteral("A much longer caption than before"));
    QCOMPARE(label.width(), 120);
    QCOMPARE(label.height(), 35);
    QVERIFY(label.Transparent());
    label.setTextAlignment(Qt::AlignHCenter);
    // setTextAlignment was given only the horizontal part; the text must stay at the top.
    QCOMPARE(label.alignment(), Qt::AlignHCenter | Qt::AlignTop);
}

void tst_Controls::shapePaintsOutlineAndFill()
{
    const QColor orange(255, 175, 12);
    // Renders a shape of the given size on a white image. White is neither the outline's nor the
    // fill's colour, so a pixel the shape failed to paint is noticed.
    const auto paint = [&orange](int width, int height) {
        TShape shape;
        shape.setBrushColor(orange);
        shape.resize(width, height);
        QImage image(shape.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        shape.render(&image);
        return image;
    };

    const QImage box = paint(10, 6);
    QCOMPARE(box.pixelColor(0, 0), QColor(Qt::black));
    // In an image of 10 by 6 the last pixel is (9, 5). A black pixel there shows that the outline
    // lies wholly inside the widget and is not cut off on the right or at the bottom.
    QCOMPARE(box.pixelColor(9, 5), QColor(Qt::black));
    QCOMPARE(box.pixelColor(4, 0), QColor(Qt::black));
    QCOMPARE(box.pixelColor(4, 3), orange);

    // A line one pixel high shows only its outline.
    const QImage line = paint(30, 1);
    for (int x = 0; x < 30; ++x)
        QCOMPARE(line.pixelColor(x, 0), QColor(Qt::black));
}

// The content's size comes from the far edges of the visible controls: wide ends at 0 + 500 and
// deep at 300 + 35, which gives 500 by 335. The hidden control would reach 900 + 23 = 923 but does
// not count yet.
void tst_Controls::scrollBoxRangeAndPosition()
{
    QWidget window;
    TScrollBox box(&window);
    box.setGeometry(0, 0, 200, 100);
    box.createControl<TShape>(QStringLiteral("wide"), 0, 1, 500, 3);
    auto *deep = box.createControl<TLabel>(QStringLiteral("deep"), 5, 300, 40, 35);
    auto *far = box.createControl<TCheckBox>(QStringLiteral("far"), 900, 10, 23, 23);
    far->hide();
    window.show();

    // The content reaches the farthest visible control.
    QTRY_COMPARE(box.host()->size(), QSize(500, 335));
    // The content is 500 wide in a box of 200, so 120 lies within the scrolling range and must be
    // kept exactly.
    box.setHorzScrollPosition(120);
    QCOMPARE(box.horzScrollPosition(), 120);
    QCOMPARE(box.horizontalScrollBar()->value(), 120);
    box.setHorzScrollPosition(0);
    QCOMPARE(box.horzScrollPosition(), 0);
    box.setVertScrollPosition(50);
    QCOMPARE(box.vertScrollPosition(), 50);

    far->show();
    QTRY_COMPARE(box.host()->width(), 923);
    delete deep;
    // With deep gone the lowest edge is that of far, 10 + 23 = 33. The content does not get
    // smaller than the viewport, hence the larger of the two.
    QTRY_COMPARE(box.host()->height(), std::max(33, box.viewport()->height()));
}

// "value" counts only in valid rows; the rows marked false expect an error. The accepted form is
// an optional sign and decimal digits within the range of a 32-bit int, with nothing before or
// after.
void tst_Controls::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QStringLiteral("12") << true << 12;
    QTest::newRow("leading zeros") << QStringLiteral("007") << true << 7;
    QTest::newRow("minus") << QStringLiteral("-3") << true << -3;
    QTest::newRow("plus") << QStringLiteral("+4") << true << 4;
    QTest::newRow("largest") << QStringLiteral("2147483647") << true << 2147483647;
    // The literal is a long long because 2147483648 without its sign does not fit an int, and in
    // C++ the minus is applied afterwards.
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << true << int(-2147483648LL);
    QTest::newRow("too large") << QStringLiteral("2147483648") << false << 0;
    QTest::newRow("far too large") << QStringLiteral("99999999999999999999") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("sign alone") << QStringLiteral("-") << false << 0;
    QTest::newRow("leading blank") << QStringLiteral(" 1") << false << 0;
    QTest::newRow("trailing blank") << QStringLiteral("1 ") << false << 0;
    QTest::newRow("letters") << QStringLiteral("1a") << false << 0;
    QTest::newRow("hexadecimal") << QStringLiteral("0x1F") << false << 0;
    QTest::newRow("decimal point") << QStringLiteral("1.0") << false << 0;
    // This is the Arabic-Indic digit one. Qt's QChar::isDigit() accepts it, so the parser must not
    // rely on that test alone.
    QTest::newRow("other digits") << QStringLiteral("\u0661") << false << 0;
}

void tst_Controls::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
        QCOMPARE(ui::strToInt(text), value);
    } else {
        // The message quotes the text exactly as given, blanks included, so " 1" appears with its
        // blank between the quotes.
        QCOMPARE(errorOf([&] { ui::strToInt(text); }), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

TABULON_TEST_MAIN(tst_Controls)
#include "tst_controls.moc"
