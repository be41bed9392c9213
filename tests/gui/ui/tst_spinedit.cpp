/*
 * Checks how a spin box turns its text into a number and back, and when it reports a change. The
 * text in the box is what counts: value() is read from it, and both stepBy() and the arrow key
 * start from it. The range binds setValue() and the steps but not typing, so the box can show a
 * number outside its bounds. OnChange follows changes of the text, and an error it throws ends in
 * the error box.
 */
#include "spinedit.h"
#include "tabulontest.h"
#include <tabulon/tabulonerror.h>

#include <QLineEdit>

using namespace Tabulon;

using namespace Qt::StringLiterals;

class tst_SpinEdit : public QObject
{
    Q_OBJECT

private slots:
    void readValue_data();
    void readValue();
    void setValue_data();
    void setValue();
    void typingFiresChangePerKeystroke();
    void arrowsStepByIncrement();
    void handlerErrorGoesToErrorBox();
};

// Reading does not enforce the range: 7 stays 7 with an upper bound of 5. Only text that gives no
// int falls back to the lower bound.
void tst_SpinEdit::readValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << u"12"_s << 1 << 99 << 12;
    QTest::newRow("negative") << u"-3"_s << -10 << 10 << -3;
    QTest::newRow("above the range stays as typed") << u"7"_s << 1 << 5 << 7;
    QTest::newRow("empty gives the lower bound") << QString() << 10 << 300 << 10;
    QTest::newRow("a lone sign gives the lower bound") << u"-"_s << 10 << 300 << 10;
    QTest::newRow("too large gives the lower bound") << u"99999999999"_s << 1 << 5 << 1;
}

void tst_SpinEdit::readValue()
{
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, expected);
    TSpinEdit box;
    box.setMinValue(min);
    box.setMaxValue(max);
    box.setText(text);
    QCOMPARE(box.value(), expected);
}

// "shown" is the text before the call and "changes" the number of OnChange calls expected. The
// number is limited first and its text then compared with the one shown: 450 becomes 300, which is
// already there, so nothing fires.
void tst_SpinEdit::setValue_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("changes");
    QTest::newRow("within the range") << 1 << 5 << u"1"_s << 3 << u"3"_s << 1;
    QTest::newRow("above: the upper bound") << 1 << 5 << u"1"_s << 9 << u"5"_s << 1;
    QTest::newRow("below: the lower bound") << 10 << 300 << u"100"_s << 4 << u"10"_s << 1;
    QTest::newRow("same text: no change") << 1 << 5 << u"3"_s << 3 << u"3"_s << 0;
    QTest::newRow("limit already shown: no change") << 10 << 300 << u"300"_s << 450 << u"300"_s << 0;
    // Equal bounds switch the limit off, so 42 is taken although both bounds are 0.
    QTest::newRow("equal bounds: no limit") << 0 << 0 << u"0"_s << 42 << u"42"_s << 1;
    // The value is the one already shown, yet the call must still act: 7 is cut to 5 and the text
    // changes.
    QTest::newRow("typed beyond, set back into range") << 1 << 5 << u"7"_s << 7 << u"5"_s << 1;
}

void tst_SpinEdit::setValue()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, shown);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QFETCH(int, changes);
    TSpinEdit box;
    box.setMinValue(min);
    box.setMaxValue(max);
    // The start text is set before the handler is assigned, so it is not counted.
    box.setText(shown);
    int fired = 0;
    QString seen;
    box.OnChange = [&](QObject *sender) {
        QCOMPARE(sender, &box);
        ++fired;
        seen = box.text();
    };
    box.setValue(value);
    QCOMPARE(box.text(), expected);
    QCOMPARE(fired, changes);
    if (changes)
        QCOMPARE(seen, expected); // the handler sees the new text
}

void tst_SpinEdit::typingFiresChangePerKeystroke()
{
    TSpinEdit box;
    box.setMinValue(1);
    box.setMaxValue(5);
    box.setValue(2);
    QStringList seen;
    box.OnChange = [&](QObject *) { seen << box.text(); };
    // With the old "2" selected, the first key replaces it instead of being added behind it.
    box.editor()->selectAll();
    QTest::keyClicks(&box, u"1a2"_s);
    QCOMPARE(box.text(), u"12"_s); // letters are refused, the range is not enforced while typing
    QCOMPARE(seen, (QStringList{u"1"_s, u"12"_s}));
    QCOMPARE(box.value(), 12);
}

void tst_SpinEdit::arrowsStepByIncrement()
{
    TSpinEdit box;
    box.setMinValue(10);
    box.setMaxValue(300);
    box.setIncrement(10);
    box.setValue(100);
    box.stepBy(1);
    QCOMPARE(box.text(), u"110"_s);
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.text(), u"100"_s);
    box.setValue(295);
    box.setText(u"295"_s);
    // 295 + 10 would be 305; the step goes only as far as the bound.
    box.stepBy(1);
    QCOMPARE(box.text(), u"300"_s); // stops at the upper bound
    box.setText(u"abc"_s);
    box.stepBy(1);
    // "abc" reads as the lower bound 10, and one step of 10 leads to 20.
    QCOMPARE(box.text(), u"20"_s); // from the lower bound when the text is no number
}

void tst_SpinEdit::handlerErrorGoesToErrorBox()
{
    BoxRecorder boxes;
    TSpinEdit box;
    box.setMinValue(1);
    box.setMaxValue(9);
    box.OnChange = [](QObject *) { throw Error(u"bad page"_s); };
    // Although the change comes from code, the error does not reach this caller, unlike with the
    // check box. The new text stays.
    box.setValue(4);
    QCOMPARE(boxes.errors, QStringList{u"bad page"_s});
    QCOMPARE(box.text(), u"4"_s);
}

TABULON_TEST_MAIN(tst_SpinEdit)
#include "tst_spinedit.moc"
