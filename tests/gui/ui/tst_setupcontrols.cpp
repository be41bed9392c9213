// The edit controls the Page Setup dialog is built from: the masked edit, the
// up-down control and the memo.

#include "maskedit.h"
#include "memo.h"
#include "tabulontest.h"
#include "updown.h"

#include <QSignalSpy>
#include <QToolButton>

using namespace Tabulon;

using namespace Qt::StringLiterals;

// The tests send key and mouse events straight to the widgets, which are never shown on the
// screen.
class tst_SetupControls : public QObject
{
    Q_OBJECT
private slots:
    void typingIsLimitedByTheMask_data();
    void typingIsLimitedByTheMask();
    void programTextIsTakenUnchanged();
    void formatText_data();
    void formatText();
    void literalsAndCompleteness();

    void arrowsStepAndStopAtTheRange_data();
    void arrowsStepAndStopAtTheRange();
    void associateIsPlacedAndWritten();

    void memoLines_data();
    void memoLines();
};

// "whileTyping" is the text right after the keys and "finished" the text after Return. They differ
// where finishing the entry fills or moves blanks: 3 stays "3" while it is typed and becomes " 3"
// afterwards.
void tst_SetupControls::typingIsLimitedByTheMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("whileTyping");
    QTest::addColumn<QString>("finished");

    const QString two = u"!99;1; "_s;
    QTest::newRow("two digits") << two << u"75"_s << u"75"_s << u"75"_s;
    QTest::newRow("one digit moves right") << two << u"3"_s << u"3"_s << u" 3"_s;
    QTest::newRow("blank then digit") << two << u" 3"_s << u" 3"_s << u" 3"_s;
    QTest::newRow("third digit refused") << two << u"123"_s << u"12"_s << u"12"_s;
    // Refused keys are dropped one by one and do not end the entry: of a, -, 7 and x only the 7
    // remains, and it is then moved to the right.
    QTest::newRow("letters and signs refused") << two << u"a-7x"_s << u"7"_s << u" 7"_s;
    QTest::newRow("zero is typed like any digit") << two << u"0"_s << u"0"_s << u" 0"_s;
    QTest::newRow("only blanks become empty") << two << u"  "_s << u"  "_s << QString();
    // The only difference from the mask above is the missing "!", and the fill goes behind the
    // digit instead of in front.
    QTest::newRow("without ! blanks go behind") << u"99;1; "_s << u"3"_s << u"3"_s << u"3 "_s;
    QTest::newRow("upper case") << u">LL"_s << u"ab"_s << u"AB"_s << u"AB"_s;
    // "<" turns the letters after it to lower case and "<>" ends that, so A becomes a and B stays
    // as typed.
    QTest::newRow("lower then as typed") << u"<l<>l"_s << u"AB"_s << u"aB"_s << u"aB"_s;
    QTest::newRow("no mask admits anything") << QString() << u"a1 -"_s << u"a1 -"_s << u"a1 -"_s;
}

void tst_SetupControls::typingIsLimitedByTheMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, whileTyping);
    QFETCH(QString, finished);
    TMaskEdit edit;
    edit.setEditMask(mask);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), whileTyping);
    // Return completes the entry; only then is the text brought into the mask's form.
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), finished);
}

// The mask limits the user, not the program: letters, too many digits and a number not yet aligned
// all stay as set. In particular "3" does not become " 3" here.
void tst_SetupControls::programTextIsTakenUnchanged()
{
    TMaskEdit edit;
    edit.setEditMask(u"!99;1; "_s);
    for (const QString &text : {u"abc"_s, u"123"_s, u"3"_s, QString()}) {
        edit.setText(text);
        QCOMPARE(edit.text(), text);
    }
    // Starting from text the mask refuses, deleting stays possible.
    edit.setText(u"abc"_s);
    // Puts the cursor behind the last character without selecting, so that Backspace removes just
    // the c. The remaining "ab" does not fit the mask either, yet the deletion must go through.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), u"ab"_s);
}

// Text that fits is spread over the mask's places; text that is too long or has a refused
// character comes back unchanged, so nothing is lost.
void tst_SetupControls::formatText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("right-aligned") << u"!99;1; "_s << u"4"_s << u" 4"_s;
    QTest::newRow("blank behind moves in front") << u"!99;1; "_s << u"4 "_s << u" 4"_s;
    QTest::newRow("full") << u"!99;1; "_s << u"50"_s << u"50"_s;
    QTest::newRow("empty") << u"!99;1; "_s << QString() << QString();
    QTest::newRow("too long unchanged") << u"!99;1; "_s << u"123"_s << u"123"_s;
    QTest::newRow("not fitting unchanged") << u"!99;1; "_s << u"x"_s << u"x"_s;
    // The blank in "1_/2" is dropped and the digits 1 and 2 remain. Moved to the right over four
    // places they give __12, and with the slash back in its place "__/12".
    QTest::newRow("literals kept in place") << u"!99/99;1;_"_s << u"1_/2"_s << u"__/12"_s;
    QTest::newRow("underscore blank, left-aligned") << u"999;1;_"_s << u"7"_s << u"7__"_s;
}

void tst_SetupControls::formatText()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TMaskEdit edit;
    edit.setEditMask(mask);
    QCOMPARE(edit.formatText(text), expected);
}

// The slash is put in by the control, not typed: four keys give the text "12/31", while value()
// leaves the literal out and returns "1231".
void tst_SetupControls::literalsAndCompleteness()
{
    TMaskEdit edit;
    edit.setEditMask(u"00/00;0;_"_s);
    QTest::keyClicks(&edit, u"1231"_s);
    QCOMPARE(edit.text(), u"12/31"_s);
    QCOMPARE(edit.value(), u"1231"_s);
    QVERIFY(edit.isComplete());
    edit.setText(u"12/3"_s);
    // "12/3" has only three of the four digits this mask requires.
    QVERIFY(!edit.isComplete());
    QCOMPARE(edit.blankChar(), u'_');
    // The length covers the literal too: four digits and one slash.
    QCOMPARE(edit.maskLength(), 5);
}

// The sign of "steps" picks the arrow. The step starts from the number in the box, and the result
// is then held to the range: from 75, both 76 and 74 end at 50. The box always receives the mask's
// form, so "1" becomes " 1" even where the number stays.
void tst_SetupControls::arrowsStepAndStopAtTheRange_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("up from 10") << 1 << 50 << false << u"10"_s << 1 << u"11"_s;
    QTest::newRow("up at 50 stays") << 1 << 50 << false << u"50"_s << 1 << u"50"_s;
    QTest::newRow("down at 1 stays") << 1 << 50 << false << u"1"_s << -1 << u" 1"_s;
    QTest::newRow("down at 0 stays") << 0 << 5 << false << u" 0"_s << -1 << u" 0"_s;
    QTest::newRow("up at 5 stays") << 0 << 5 << false << u" 5"_s << 1 << u" 5"_s;
    QTest::newRow("down from blank-led text") << 0 << 5 << false << u" 3"_s << -1 << u" 2"_s;
    QTest::newRow("typed 75, up stops at 50") << 1 << 50 << false << u"75"_s << 1 << u"50"_s;
    QTest::newRow("typed 75, down stops at 50") << 1 << 50 << false << u"75"_s << -1 << u"50"_s;
    QTest::newRow("typed 0, up goes to 1") << 1 << 50 << false << u"0"_s << 1 << u" 1"_s;
    // An empty box offers no number, so the step starts from the position 10 set by the test and
    // gives 11.
    QTest::newRow("empty box steps from the position") << 1 << 50 << false << QString() << 1 << u"11"_s;
    QTest::newRow("wrap past the top") << 1 << 50 << true << u"50"_s << 1 << u" 1"_s;
    QTest::newRow("wrap past the bottom") << 0 << 5 << true << u" 0"_s << -1 << u" 5"_s;
}

// Each row is run twice, once with the mouse on the arrow button and once with the arrow key in
// the edit, and both must give the same text.
void tst_SetupControls::arrowsStepAndStopAtTheRange()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, wrap);
    QFETCH(QString, start);
    QFETCH(int, steps);
    QFETCH(QString, expected);

    QWidget host;
    auto *edit = new TMaskEdit(&host);
    edit->setEditMask(u"!99;1; "_s);
    auto *upDown = new TUpDown(&host);
    upDown->setRange(minimum, maximum);
    upDown->setWrap(wrap);
    upDown->setPosition(10);
    upDown->setAssociate(edit);
    // The text has to be set last: associating the edit writes the position into it and would
    // overwrite the row's start text.
    edit->setText(start);

    QSignalSpy clicks(upDown, &TUpDown::clicked);
    QToolButton *arrow = steps > 0 ? upDown->upButton() : upDown->downButton();
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCOMPARE(edit->text(), expected);
    // One click is reported even where the value stops at its limit and does not move; the
    // argument is true for up.
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toBool(), steps > 0);

    // The arrow keys in the box do the same.
    upDown->setPosition(10);
    edit->setText(start);
    // The key is sent to the edit, not to the up-down control, which has to pick it up from its
    // associate.
    QTest::keyClick(edit, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(edit->text(), expected);
}

void tst_SetupControls::associateIsPlacedAndWritten()
{
    QWidget host;
    auto *edit = new TMaskEdit(&host);
    edit->setEditMask(u"!99;1; "_s);
    edit->setGeometry(134, 18, 36, 27);
    auto *upDown = new TUpDown(&host);
    upDown->setRange(0, 5);
    upDown->setPosition(3);
    upDown->setAssociate(edit);
    // The control attaches itself to the right edge of the edit, 134 + 36 = 170, and takes over
    // its top and height.
    QCOMPARE(upDown->geometry(), QRect(170, 18, 15, 27));
    // Associating writes the position into the box at once, in the mask's form.
    QCOMPARE(edit->text(), u" 3"_s);
    // Without focus of its own, a click on an arrow leaves the cursor in the edit.
    QCOMPARE(upDown->focusPolicy(), Qt::NoFocus);

    // Setting the position it already shows leaves the text alone.
    QSignalSpy changes(edit, &QLineEdit::textChanged);
    upDown->setPosition(3);
    QCOMPARE(changes.size(), 0);
    upDown->setPosition(9);
    // 9 is above the range of 0 to 5 and is cut to 5 without an error.
    QCOMPARE(upDown->position(), 5);
    QCOMPARE(edit->text(), u" 5"_s);
}

// A line break ends a line; it does not open the next one. So "a\n" is one line and "a\n\n" is
// two, the second one empty, and a memo without text has no lines at all.
void tst_SetupControls::memoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one line") << u"Title"_s << QStringList{u"Title"_s};
    QTest::newRow("line break at the end opens no line") << u"a\n"_s << QStringList{u"a"_s};
    QTest::newRow("one empty line") << u"\n"_s << QStringList{QString()};
    QTest::newRow("blank middle line") << u"a\n\nc"_s << QStringList{u"a"_s, QString(), u"c"_s};
    QTest::newRow("empty last line") << u"a\n\n"_s << QStringList{u"a"_s, QString()};
    QTest::newRow("CR and CRLF break lines") << u"a\rb\r\nc"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
}

void tst_SetupControls::memoLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    TMemo memo;
    memo.setPlainText(text);
    QCOMPARE(memo.lines(), lines);

    // Building the same lines one at a time must give the same list. The hard case is a single
    // empty line, which has to stay different from no line.
    TMemo built;
    for (const QString &line : lines)
        built.appendLine(line);
    QCOMPARE(built.lines(), lines);
}

TABULON_TEST_MAIN(tst_SetupControls)
#include "tst_setupcontrols.moc"
