// The selection rules of the column chooser, driven as the user drives them:
// mouse clicks, the space key, the radio group, and changes made from code.
// Every handler run, nested ones included, is followed by a check of the
// chooser's invariants.

#include "chooserfixture.h"
#include "tabulontest.h"

#include <QRadioButton>

#include <algorithm>

using namespace Tabulon;

namespace {

// Grid rows of the fixture: 1 Name (text), 2 Qty (integer), 3 Weight (float),
// 4 Small (small integer), 5 Price (currency). Rows 2, 3 and 5 are numeric.
constexpr int Rows = 5;

// The order of the fields fixes the row numbers that the actions and expected values rely on. Row
// 0 is not added here: it is the numbering row, which the chooser has on top of the grid's
// columns.
void addFixtureColumns(ChooserFixture &fx)
{
    for (const char *field : {"Name", "Qty", "Weight", "Small", "Price"})
        fx.addColumn(QLatin1String(field));
}

/** The first broken invariant, or an empty text when the chooser is consistent. */
QString brokenInvariant(const ChooserFixture &fx)
{
    // Counts the column rows by asking for select boxes until one is missing. Row 0 is left out,
    // so the chooser has rows + 1 rows in all.
    int rows = 0;
    while (fx.selectBox(rows + 1))
        ++rows;
    int checked = 0;
    QList<int> numbers;
    for (int k = 0; k <= rows; ++k) {
        const TCheckBox *sel = fx.selectBox(k);
        const TEdit *edit = fx.orderEdit(k);
        const QString at = QStringLiteral(" (row %1)").arg(k);
        if (sel->Checked())
            ++checked;
        // The two sides are equal exactly when the rule is broken: a ticked box with an empty
        // number, or an unticked box that still has one.
        if (sel->Checked() == edit->Text().isEmpty())
            return QStringLiteral("1: select box and order number disagree") + at;
        if (!edit->Text().isEmpty())
            numbers << ui::strToInt(edit->Text());
        // The numbering row has no totals, so the sum and average rules start at row 1.
        if (k == 0)
            continue;
        const TCheckBox *sum = fx.sumBox(k);
        const TCheckBox *avg = fx.avgBox(k);
        if (sum->isEnabled() != sel->Checked() || avg->isEnabled() != sel->Checked())
            return QStringLiteral("3: totals enabled without selection or the other way") + at;
        if (sum->Checked() && avg->Checked())
            return QStringLiteral("4: sum and average both checked") + at;
    }
    // After sorting, the number at index i must be i + 1, which catches gaps and duplicates alike:
    // 1,3 fails at the second place, and so does 1,1. Rule 1 has already ensured that there is one
    // number for each ticked row.
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < numbers.size(); ++i)
        if (numbers.at(i) != i + 1)
            return QStringLiteral("2: order numbers are not 1..%1").arg(checked);
    // Select All (0) needs every row including row 0, and UnSelect All (1) needs none; anything
    // between gives -1. With five columns, 6 ticked rows expect 0, and 1 to 5 expect -1.
    const int expected = checked == rows + 1 ? 0 : checked == 0 ? 1 : -1;
    if (fx.dialog->RadioGroup1->ItemIndex() != expected)
        return QStringLiteral("5: radio group at %1 with %2 of %3 rows selected")
            .arg(fx.dialog->RadioGroup1->ItemIndex())
            .arg(checked)
            .arg(rows + 1);
    return {};
}

/** Everything the rules may change, as one comparable text. */
QString chooserState(const ChooserFixture &fx)
{
    // The radio group comes first, then one part per row with its tick and number, and from row 1
    // on the ticks and enabled states of both totals. Comparing two such texts shows whether
    // anything moved.
    QString s = QString::number(fx.dialog->RadioGroup1->ItemIndex());
    for (int k = 0; fx.selectBox(k); ++k) {
        s += QStringLiteral("|%1:%2").arg(fx.selectBox(k)->Checked()).arg(fx.orderEdit(k)->Text());
        if (k > 0)
            s += QStringLiteral(":%1%2%3%4")
                     .arg(fx.sumBox(k)->Checked())
                     .arg(fx.sumBox(k)->isEnabled())
                     .arg(fx.avgBox(k)->Checked())
                     .arg(fx.avgBox(k)->isEnabled());
    }
    return s;
}

/**
 * Wraps every click handler of the chooser: after each run of selectboxClick
 * and sumavgboxClick, and of a RadioGroup1Click that the user started, the
 * invariants must hold; a RadioGroup1Click run nested in selectboxClick must
 * change nothing.
 */
class Watch
{
public:
    // Create it after the dialog is open, since it wraps the check boxes and the handlers that
    // exist at that moment. The wrappers keep a pointer to this object, so the chooser must not be
    // clicked once the watch is gone.
    explicit Watch(ChooserFixture &fx)
        : m_fx(fx)
    {
        ControlContainer *box = fx.dialog->ScrollBox1;
        for (int i = 0; i < box->controlCount(); ++i) {
            auto *check = box->controls(i)->as<TCheckBox>();
            if (!check)
                continue;
            // The capture takes the old handler before the assignment replaces it, so inner is the
            // chooser's own code. m_depth is above 0 exactly while that code runs, which lets the
            // radio wrapper see that it was called from inside it.
            check->OnClick = [this, inner = check->OnClick](QObject *sender) {
                ++m_depth;
                inner(sender);
                --m_depth;
                ++handlerRuns;
                note(QStringLiteral("after the handler of ") + sender->objectName());
            };
        }
        TRadioGroup *radio = fx.dialog->RadioGroup1;
        radio->OnClick = [this, inner = radio->OnClick](QObject *sender) {
            ++radioRuns;
            // A run started from within a check box handler. It must leave the state as it was,
            // and it returns without testing the invariants, because the outer handler does that
            // when it is done.
            if (m_depth > 0) {
                ++nestedRadioRuns;
                const QString before = chooserState(m_fx);
                inner(sender);
                if (chooserState(m_fx) != before)
                    violations << QStringLiteral("a nested RadioGroup1Click changed the chooser");
                return;
            }
            inner(sender);
            note(QStringLiteral("after RadioGroup1Click"));
        };
    }

    // Adds to the list instead of failing at once: a failing check inside a handler could not end
    // the test function, so the callers look at violations after each action.
    void note(const QString &where)
    {
        const QString broken = brokenInvariant(m_fx);
        if (!broken.isEmpty())
            violations << broken + QStringLiteral(", ") + where;
    }

    QStringList violations;
    int handlerRuns = 0;
    // Counts nested runs too. The runs that the user or the code started directly are radioRuns
    // less nestedRadioRuns.
    int radioRuns = 0;
    int nestedRadioRuns = 0;

private:
    ChooserFixture &m_fx;
    int m_depth = 0;
};

// Runs one action of the form "verb row", such as "click 3" or "sum 2". The verbs all, none,
// allcode and nonecode take no row, and k is then -1 and not used. An unknown verb fails the test,
// so that a typing error in a scenario cannot pass as an action that did nothing.
void perform(ChooserFixture &fx, const QString &action)
{
    const QStringList words = action.split(QLatin1Char(' '));
    const QString verb = words.at(0);
    const int k = words.size() > 1 ? words.at(1).toInt() : -1;
    if (verb == QLatin1String("click")) {
        QTest::mouseClick(fx.selectBox(k), Qt::LeftButton);
    } else if (verb == QLatin1String("key")) {
        fx.selectBox(k)->setFocus();
        QTest::keyClick(fx.selectBox(k), Qt::Key_Space);
    } else if (verb == QLatin1String("on") || verb == QLatin1String("off")) {
        // Sets the state from code, without a mouse or key event. The scenarios expect the same
        // rules to run, provided the state really changes.
        fx.selectBox(k)->setChecked(verb == QLatin1String("on"));
    } else if (verb == QLatin1String("sum")) {
        QTest::mouseClick(fx.sumBox(k), Qt::LeftButton);
    } else if (verb == QLatin1String("avg")) {
        QTest::mouseClick(fx.avgBox(k), Qt::LeftButton);
    } else if (verb == QLatin1String("all") || verb == QLatin1String("none")) {
        // Button 0 is Select All and button 1 is UnSelect All, the same indexes that the group's
        // ItemIndex uses.
        QTest::mouseClick(fx.dialog->RadioGroup1->button(verb == QLatin1String("all") ? 0 : 1), Qt::LeftButton);
    } else if (verb == QLatin1String("allcode") || verb == QLatin1String("nonecode")) {
        fx.dialog->RadioGroup1->setItemIndex(verb == QLatin1String("allcode") ? 0 : 1);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

} // namespace

class tst_Selection : public QObject
{
    Q_OBJECT
private slots:
    void scenario_data();
    void scenario();
    void choosingTheChosenItemRunsNothing();
    void rowOfATextColumnEnablesItsHiddenTotals();
    void oneGridColumn();
    void nestedRunOnTheLastRowByHand();
};

void tst_Selection::scenario_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("orders"); // order edit texts of rows 0..5
    QTest::addColumn<QString>("totals");     // rows 1..5: S sum, A average, . neither
    QTest::addColumn<int>("radio");

    // split keeps empty parts, and the expected numbers depend on it: ",2,3,1,," gives six texts,
    // for rows 0 to 5, with rows 0, 4 and 5 empty.
    const auto acts = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
    const auto nums = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };

    QTest::newRow("rows 3, 1, 2 numbered in that order")
        << acts("click 3,click 1,click 2") << nums(",2,3,1,,") << QStringLiteral(".....") << -1;
    // Before the last click row 3 has 1, row 1 has 2 and row 2 has 3. Taking out row 1 lowers the
    // number above it, so row 2 moves down to 2 and row 3 stays.
    QTest::newRow("deselecting row 1 closes the gap")
        << acts("click 3,click 1,click 2,click 1") << nums(",,2,1,,") << QStringLiteral(".....") << -1;
    QTest::newRow("deselecting the highest changes no other")
        << acts("click 1,click 2,click 4,click 4") << nums(",1,2,,,") << QStringLiteral(".....") << -1;
    // Rows 2 and 5 keep their 1 and 2. The empty rows 0, 1, 3 and 4 then get 3, 4, 5 and 6 from
    // the top down.
    QTest::newRow("Select All keeps numbers and fills in top-down")
        << acts("click 2,click 5,all") << nums("3,4,1,5,6,2") << QStringLiteral(".....") << 0;
    QTest::newRow("Select All from nothing") << acts("all") << nums("1,2,3,4,5,6") << QStringLiteral(".....") << 0;
    QTest::newRow("UnSelect All empties every number")
        << acts("click 2,click 5,all,none") << nums(",,,,,") << QStringLiteral(".....") << 1;
    // Row 4 has 1 already, and the others are filled from the top: rows 0 to 3 get 2 to 5 and row
    // 5 gets 6.
    QTest::newRow("Select All from code runs the handler")
        << acts("click 4,allcode") << nums("2,3,4,5,1,6") << QStringLiteral(".....") << 0;
    QTest::newRow("UnSelect All from code runs the handler")
        << acts("click 4,click 0,nonecode") << nums(",,,,,") << QStringLiteral(".....") << 1;
    QTest::newRow("sum, then average in the same row")
        << acts("click 2,sum 2,avg 2") << nums(",,1,,,") << QStringLiteral(".A...") << -1;
    QTest::newRow("average, then sum in the same row")
        << acts("click 3,avg 3,sum 3") << nums(",,,1,,") << QStringLiteral("..S..") << -1;
    // Sum and average exclude each other within a row only: row 5 ends with the average because it
    // was clicked last, while rows 2 and 3 keep what they had.
    QTest::newRow("totals of different rows do not touch")
        << acts("all,sum 2,avg 3,sum 5,avg 5") << nums("1,2,3,4,5,6") << QStringLiteral(".SA.A") << 0;
    QTest::newRow("unchecking a total changes nothing else")
        << acts("click 2,sum 2,sum 2") << nums(",,1,,,") << QStringLiteral(".....") << -1;
    // Losing the selection disables the totals but does not clear them, so the S stays although no
    // row is selected and the group is back at UnSelect All.
    QTest::newRow("a deselected row keeps its ticks, greyed")
        << acts("click 2,sum 2,click 2") << nums(",,,,,") << QStringLiteral(".S...") << 1;
    // Row 2 starts with 1 and row 1 with 2. Deselecting row 2 moves row 1 to 1, row 3 then gets 2,
    // and row 2 comes back with 3 and its old tick.
    QTest::newRow("reselected: the tick returns and the row gets the highest number")
        << acts("click 2,sum 2,click 1,click 2,click 3,click 2") << nums(",1,3,2,,") << QStringLiteral(".S...") << -1;
    QTest::newRow("UnSelect All keeps the ticks of totals")
        << acts("all,avg 3,sum 5,none") << nums(",,,,,") << QStringLiteral("..A.S") << 1;
    QTest::newRow("the numbering row counts like any row")
        << acts("click 1,click 2,click 3,click 4,click 5") << nums(",1,2,3,4,5") << QStringLiteral(".....") << -1;
    QTest::newRow("selecting the numbering row last completes Select All")
        << acts("click 1,click 2,click 3,click 4,click 5,click 0") << nums("6,1,2,3,4,5") << QStringLiteral(".....")
        << 0;
    QTest::newRow("deselecting the last row by hand gives UnSelect All")
        << acts("click 4,click 4") << nums(",,,,,") << QStringLiteral(".....") << 1;
    // After Select All rows 0 to 5 hold 1 to 6. Removing the 1 lowers each of the others by one
    // and takes the group to -1.
    QTest::newRow("one row deselected after Select All: neither item")
        << acts("all,click 0") << nums(",1,2,3,4,5") << QStringLiteral(".....") << -1;
    QTest::newRow("the space key toggles like a click")
        << acts("key 2,key 1,key 2") << nums(",1,,,,") << QStringLiteral(".....") << -1;
    // Row 3 gets 1 and row 0 gets 2. Switching row 3 off lowers row 0 to 1, and row 5 then gets 2.
    QTest::newRow("states set from code run the rules")
        << acts("on 3,on 0,off 3,on 5") << nums("1,,,,,2") << QStringLiteral(".....") << -1;
    // The second "on 3" must not give row 3 a new number, and "off 1" must not disturb the others,
    // since neither changes a state.
    QTest::newRow("setting the state a box has runs nothing")
        << acts("on 3,on 3,off 1") << nums(",,,1,,") << QStringLiteral(".....") << -1;
}

void tst_Selection::scenario()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, orders);
    QFETCH(QString, totals);
    QFETCH(int, radio);

    ChooserFixture fx;
    addFixtureColumns(fx);
    BoxRecorder boxes;
    fx.open();
    Watch watch(fx);

    for (const QString &action : std::as_const(actions)) {
        perform(fx, action);
        // Checked after each action, so a failure names the step that broke the rules and not just
        // the scenario.
        QVERIFY2(watch.violations.isEmpty(),
                 qPrintable(action + QStringLiteral(": ") + watch.violations.join(QStringLiteral("; "))));
        // The watch looks at the chooser when a handler runs. This direct check also covers an
        // action that ran none, such as setting a state that a box already has.
        const QString broken = brokenInvariant(fx);
        QVERIFY2(broken.isEmpty(), qPrintable(action + QStringLiteral(": ") + broken));
    }
    QCOMPARE(boxes.all, QStringList());

    QStringList seen;
    for (int k = 0; k <= Rows; ++k)
        seen << fx.orderEdit(k)->Text();
    QCOMPARE(seen, orders);
    QString ticks;
    for (int k = 1; k <= Rows; ++k)
        ticks += fx.sumBox(k)->Checked() ? u'S' : fx.avgBox(k)->Checked() ? u'A' : u'.';
    QCOMPARE(ticks, totals);
    QCOMPARE(fx.dialog->RadioGroup1->ItemIndex(), radio);
    // With an expected index of -1 neither button may be checked, which these two comparisons
    // cover along with the index itself.
    QCOMPARE(fx.dialog->RadioGroup1->button(0)->isChecked(), radio == 0);
    QCOMPARE(fx.dialog->RadioGroup1->button(1)->isChecked(), radio == 1);
}

void tst_Selection::choosingTheChosenItemRunsNothing()
{
    ChooserFixture fx;
    addFixtureColumns(fx);
    fx.open();
    Watch watch(fx);

    // UnSelect All is chosen at the start.
    perform(fx, QStringLiteral("none"));
    QCOMPARE(watch.radioRuns, 0);

    perform(fx, QStringLiteral("all"));
    // Nested runs are subtracted, so this says that the click itself ran the handler once,
    // whatever the check boxes triggered after it.
    QCOMPARE(watch.radioRuns - watch.nestedRadioRuns, 1);
    const QString state = chooserState(fx);
    // Handler counts and state are both taken here. The second click on the item must add no run
    // at all, not even one that would happen to end in the same state.
    const int runs = watch.handlerRuns + watch.radioRuns;
    perform(fx, QStringLiteral("all"));
    QCOMPARE(watch.handlerRuns + watch.radioRuns, runs);
    QCOMPARE(chooserState(fx), state);
    QVERIFY(watch.violations.isEmpty());
}

// Enabling follows the selection alone and does not depend on whether the totals can be seen. For
// the text column Name the boxes stay hidden throughout, yet they switch on and off with the row.
void tst_Selection::rowOfATextColumnEnablesItsHiddenTotals()
{
    ChooserFixture fx;
    addFixtureColumns(fx);
    fx.open();
    QVERIFY(!fx.sumBox(1)->Visible());

    perform(fx, QStringLiteral("click 1"));
    QVERIFY(fx.sumBox(1)->isEnabled());
    QVERIFY(fx.avgBox(1)->isEnabled());
    QVERIFY(!fx.sumBox(1)->Visible());
    perform(fx, QStringLiteral("click 1"));
    QVERIFY(!fx.sumBox(1)->isEnabled());
    QVERIFY(!fx.avgBox(1)->isEnabled());
}

// The smallest chooser used here: the numbering row and one column. Select All must count both,
// giving 1 and 2, and the group must get back to UnSelect All.
void tst_Selection::oneGridColumn()
{
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Qty"));
    fx.open();
    Watch watch(fx);

    perform(fx, QStringLiteral("all"));
    QCOMPARE(fx.orderEdit(0)->Text(), QStringLiteral("1"));
    QCOMPARE(fx.orderEdit(1)->Text(), QStringLiteral("2"));
    perform(fx, QStringLiteral("none"));
    QCOMPARE(fx.orderEdit(0)->Text(), QString());
    QCOMPARE(fx.orderEdit(1)->Text(), QString());
    QCOMPARE(fx.dialog->RadioGroup1->ItemIndex(), 1);
    QVERIFY(watch.violations.isEmpty());
}

void tst_Selection::nestedRunOnTheLastRowByHand()
{
    ChooserFixture fx;
    addFixtureColumns(fx);
    fx.open();
    Watch watch(fx);

    // The last select box ticked by hand moves the group from neither item to
    // Select All, which runs RadioGroup1Click inside selectboxClick.
    for (int k = 0; k <= Rows; ++k)
        perform(fx, QStringLiteral("click %1").arg(k));
    // Of the six clicks, the first takes the group from UnSelect All to neither item without
    // running its handler. The last one reaches Select All and accounts for the single nested run.
    QCOMPARE(watch.nestedRadioRuns, 1);
    QCOMPARE(fx.orderEdit(Rows)->Text(), QString::number(Rows + 1));
    // Going back from the last row up, the first click leaves Select All silently and the final
    // one arrives at UnSelect All, which is the second nested run.
    for (int k = Rows; k >= 0; --k)
        perform(fx, QStringLiteral("click %1").arg(k));
    QCOMPARE(watch.nestedRadioRuns, 2);
    QCOMPARE(fx.dialog->RadioGroup1->ItemIndex(), 1);
    QVERIFY2(watch.violations.isEmpty(), qPrintable(watch.violations.join(QStringLiteral("; "))));
}

TABULON_TEST_MAIN(tst_Selection)
#include "tst_selection.moc"
