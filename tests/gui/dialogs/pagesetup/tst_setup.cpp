/*
 * Drives the Page Setup dialog against a prsetup.ini in a temporary folder that is new for each
 * test function and data row. A typical test writes the file, creates the dialog, which has read
 * it by the time create() returns, works the controls and compares the file's bytes or single keys
 * afterwards. Expected bytes are built from kDefaults and savedFile(), so the order of keys and
 * sections counts. Tests of closing and showing run the dialog modally with a callback set
 * beforehand. The file name is relative: init() has to change the directory before anything
 * touches the file, and cleanup() changes it back.
 */
#include "fsfailure.h"
#include "maskedit.h"
#include "memo.h"
#include "profilefile.h"
#include "setup.h"
#include "tabulontest.h"
#include "updown.h"
#include <tabulon/speedbutton.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

// Relative on purpose: it resolves against the current directory, which init() sets, and is the
// place where the dialog looks as well.
const QString kFile = u"prsetup.ini"_s;

// Expected bytes are spelled with \n and become \r\n on Windows, where a saved file has such line
// ends. readFile() opens without text mode, so the difference is not hidden from the comparison.
QByteArray nl(QByteArray text)
{
#ifdef Q_OS_WIN
    text.replace("\n", "\r\n");
#endif
    return text;
}

QByteArray readFile()
{
    QFile f(kFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns nothing because QVERIFY and QCOMPARE leave the function with a plain return on failure.
// The bytes go out as given, without nl(), so on Windows too these files have \n only.
void writeFile(const QByteArray &bytes)
{
    QFile f(kFile);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

/** The file a save writes from the controls below, header lines given. */
QByteArray savedFile(const QByteArray &general, const QStringList &header = {})
{
    // An empty header gives no [reportheader] section at all. Lines are numbered from 0: {one,
    // two} adds a blank line, the section's heading, "0=one" and "1=two".
    QByteArray out = "[0]\n" + general;
    if (!header.isEmpty()) {
        out += "\n[reportheader]\n";
        for (qsizetype i = 0; i < header.size(); ++i)
            out += QByteArray::number(i) + "=" + header.at(i).toUtf8() + "\n";
    }
    return nl(out);
}

// The keys stand in the order in which a save adds them to a new file. Comparisons are byte for
// byte, so another order here or in the dialog makes them fail.
const QByteArray kDefaults =
    "digitno=3\ntopmargin=10\nbottommargin=10\nleftmargin=10\nrightmargin=10\nfasela=1\nop0=1\nop1=0\n";

// For checks of the value alone, whatever blanks the box holds around it. Tests that care about
// the exact text call text() themselves.
QString trimmedText(const QLineEdit *e)
{
    return e->text().trimmed();
}

} // namespace

class tst_Setup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void noFileGivesDefaultsAndFirstSaveWritesThem();
    void headerLinesSavedAndReadBack_data();
    void headerLinesSavedAndReadBack();
    void headerReadInKeyOrder_data();
    void headerReadInKeyOrder();
    void orientation_data();
    void orientation();
    void separatorFlag_data();
    void separatorFlag();
    void boxTextsReadUnchangedAndSavedTrimmed_data();
    void boxTextsReadUnchangedAndSavedTrimmed();
    void savingTwiceRewritesEveryKeyAndShortensTheHeader();
    void foreignContentKeptThroughSave();
    void saveIntoReadOnlyDirectoryFailsAndKeepsTheFile();
    void saveOnFullDiskFailsAndKeepsTheFile();

    void arrowsStopAtTheirRangeWhileTypingIsFree_data();
    void arrowsStopAtTheirRangeWhileTypingIsFree();
    void saveButtonMarksUnsavedChanges_data();
    void saveButtonMarksUnsavedChanges();
    void firstShowingRereadsAndCancelKeepsEdits();
    void okNeverWritesTheFile();
    void closeBoxAndEscapeGiveCancel_data();
    void closeBoxAndEscapeGiveCancel();
    void keyboardOrder();
    void controlsDoNotOverlap();

private:
    Tsetup *create();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    // Guarded pointers: a form deleted elsewhere turns null here, and deleting null in cleanup()
    // does nothing.
    QList<QPointer<Tsetup>> m_forms;
};

void tst_Setup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

// Runs after failed tests too, so it cannot rely on a test having reached its last line. The
// dialogs go first, while their folder still exists.
void tst_Setup::cleanup()
{
    for (const auto &f : std::as_const(m_forms))
        delete f.data();
    m_forms.clear();
    QDir::setCurrent(m_oldDir);
    // A test that stops early may leave the folder read-only, and then the files in it could not
    // be removed. 0x7700 gives the owner and the current user all rights.
    if (m_dir)
        QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7700));
    m_dir.reset();
}

// Creates a dialog from the file as it is now and notes it for cleanup(). A second call makes a
// second dialog with its own reading of the file, while the first keeps its controls.
Tsetup *tst_Setup::create()
{
    auto *t = Application::instance()->createForm<Tsetup>();
    m_forms.append(t);
    return t;
}

void tst_Setup::noFileGivesDefaultsAndFirstSaveWritesThem()
{
    Tsetup *t = create();
    // The application must know the new form as the current one of its type.
    QCOMPARE(Application::instance()->current<Tsetup>(), t);
    QCOMPARE(trimmedText(t->digitno), u"3"_s);
    for (TMaskEdit *margin : {t->topmargin, t->bottommargin, t->leftmargin, t->rightmargin})
        QCOMPARE(trimmedText(margin), u"10"_s);
    QVERIFY(t->fasela->isChecked());
    QVERIFY(t->po0->isChecked());
    QVERIFY(!t->po1->isChecked());
    QCOMPARE(t->reportheader->lines(), QStringList());
    // A disabled Save button stands for "nothing unsaved": filling the controls on creation must
    // not count as a change, and creating the dialog must not write a file.
    QVERIFY(!t->save->isEnabled());
    QVERIFY(!QFile::exists(kFile));

    t->saveClick(t->save);
    QCOMPARE(readFile(), savedFile(kDefaults));
    QVERIFY(!t->save->isEnabled());
}

void tst_Setup::headerLinesSavedAndReadBack_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("readBack");

    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << u"Header line %1"_s.arg(i);
    QTest::newRow("twelve lines") << twelve << twelve;
    // The blank line is written as "1=" and skipped on reading, so "third", stored under key 2,
    // comes back as the second line.
    QTest::newRow("blank middle line is an empty key, read back as two lines")
        << QStringList{u"first"_s, QString(), u"third"_s} << QStringList{u"first"_s, u"third"_s};
    QTest::newRow("outer blanks written, dropped on reading")
        << QStringList{u"  Annual report  "_s} << QStringList{u"Annual report"_s};
    // Only reading cuts the line: the file itself is expected to hold all 3000 characters.
    QTest::newRow("long line cut to 2047 on reading")
        << QStringList{QString(3000, u'x')} << QStringList{QString(2047, u'x')};
}

void tst_Setup::headerLinesSavedAndReadBack()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, readBack);
    Tsetup *t = create();
    t->reportheader->setLines(lines);
    QTest::mouseClick(t->save, Qt::LeftButton);
    QCOMPARE(readFile(), savedFile(kDefaults, lines));

    // A new dialog is needed to see what the file gives, since the first one still shows the lines
    // set above.
    Tsetup *next = create();
    QCOMPARE(next->reportheader->lines(), readBack);
}

// The order is that of the entries in the file, not of their numbers: "1=second" before "0=first"
// puts "second" on top. Keys such as 007 and name show that a key need not be a plain number to
// give a line.
void tst_Setup::headerReadInKeyOrder_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("key 1 before key 0") << QByteArray("1=second\n0=first\n") << QStringList{u"second"_s, u"first"_s};
    QTest::newRow("empty values add no line") << QByteArray("0=a\n1=\n2=c\n3=\n") << QStringList{u"a"_s, u"c"_s};
    QTest::newRow("keys of any form") << QByteArray("10=j\n007=k\nname=l\n") << QStringList{u"j"_s, u"k"_s, u"l"_s};
}

void tst_Setup::headerReadInKeyOrder()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, lines);
    writeFile("[reportheader]\n" + section);
    QCOMPARE(create()->reportheader->lines(), lines);
}

// op1 starting with 1 means landscape and wins over op0; otherwise op0 decides on portrait. A
// missing op0 counts as 1 and a missing op1 as 0, so an empty section is portrait. With both 0
// neither button is checked, and a save keeps that state as 0, 0. Saving also tidies the values:
// 1, 1 becomes 0, 1, and "1x" becomes "1".
void tst_Setup::orientation_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("savedOp0");
    QTest::addColumn<QString>("savedOp1");
    QTest::newRow("1, 0") << QByteArray("op0=1\nop1=0\n") << true << false << u"1"_s << u"0"_s;
    QTest::newRow("1, missing") << QByteArray("op0=1\n") << true << false << u"1"_s << u"0"_s;
    QTest::newRow("0, 1") << QByteArray("op0=0\nop1=1\n") << false << true << u"0"_s << u"1"_s;
    QTest::newRow("1, 1") << QByteArray("op0=1\nop1=1\n") << false << true << u"0"_s << u"1"_s;
    QTest::newRow("0, 0: neither") << QByteArray("op0=0\nop1=0\n") << false << false << u"0"_s << u"0"_s;
    QTest::newRow("0, missing: neither") << QByteArray("op0=0\n") << false << false << u"0"_s << u"0"_s;
    QTest::newRow("missing, missing") << QByteArray() << true << false << u"1"_s << u"0"_s;
    QTest::newRow("first character decides") << QByteArray("op0=0\nop1=1x\n") << false << true << u"0"_s << u"1"_s;
}

void tst_Setup::orientation()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, portrait);
    QFETCH(bool, landscape);
    QFETCH(QString, savedOp0);
    QFETCH(QString, savedOp1);
    writeFile("[0]\n" + stored);
    Tsetup *t = create();
    QCOMPARE(t->po0->isChecked(), portrait);
    QCOMPARE(t->po1->isChecked(), landscape);
    t->saveClick(t->save);
    ProfileFile ini(kFile);
    QCOMPARE(ini.readString(u"0"_s, u"op0"_s, QString()), savedOp0);
    QCOMPARE(ini.readString(u"0"_s, u"op1"_s, QString()), savedOp1);

    // Checking one button unchecks the other, also from the state with neither.
    QTest::mouseClick(t->po1, Qt::LeftButton);
    QVERIFY(t->po1->isChecked() && !t->po0->isChecked());
    QTest::mouseClick(t->po0, Qt::LeftButton);
    QVERIFY(t->po0->isChecked() && !t->po1->isChecked());
}

// The first character decides, so "10" is checked and saved as 1. An empty value is present and
// means unchecked; only a missing key falls back to checked.
void tst_Setup::separatorFlag_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("0") << QByteArray("fasela=0\n") << false;
    QTest::newRow("1") << QByteArray("fasela=1\n") << true;
    QTest::newRow("10") << QByteArray("fasela=10\n") << true;
    QTest::newRow("x") << QByteArray("fasela=x\n") << false;
    QTest::newRow("empty") << QByteArray("fasela=\n") << false;
    QTest::newRow("missing") << QByteArray() << true;
}

void tst_Setup::separatorFlag()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, checked);
    writeFile("[0]\n" + stored);
    Tsetup *t = create();
    QCOMPARE(t->fasela->isChecked(), checked);
    t->saveClick(t->save);
    QCOMPARE(ProfileFile(kFile).readString(u"0"_s, u"fasela"_s, QString()), checked ? u"1"_s : u"0"_s);
}

// A box shows the stored text even if it is empty, no number or beyond what the arrows reach. The
// default of 10 is for a missing key alone: "topmargin=" stays empty and is saved empty.
void tst_Setup::boxTextsReadUnchangedAndSavedTrimmed_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("present but empty") << QByteArray("topmargin=\n") << QString() << QString();
    QTest::newRow("out of the arrows' range") << QByteArray("topmargin=75\n") << u"75"_s << u"75"_s;
    QTest::newRow("not a number") << QByteArray("topmargin=abc\n") << u"abc"_s << u"abc"_s;
    QTest::newRow("missing") << QByteArray() << u"10"_s << u"10"_s;
}

void tst_Setup::boxTextsReadUnchangedAndSavedTrimmed()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    writeFile("[0]\n" + stored);
    Tsetup *t = create();
    QCOMPARE(t->topmargin->text(), shown);
    // The leading blank must not reach the file, which is checked below for "digitno=4".
    t->digitno->setText(u" 4"_s);
    t->saveClick(t->save);
    ProfileFile ini(kFile);
    // The default differs from any expected text, so a key that was not written cannot pass for
    // one with an empty value.
    QCOMPARE(ini.readString(u"0"_s, u"topmargin"_s, u"<missing>"_s), saved);
    QVERIFY(readFile().contains(nl("digitno=4\n")));
}

void tst_Setup::savingTwiceRewritesEveryKeyAndShortensTheHeader()
{
    Tsetup *t = create();
    const QStringList five{u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s};
    t->reportheader->setLines(five);
    QTest::mouseClick(t->save, Qt::LeftButton);
    QCOMPARE(readFile(), savedFile(kDefaults, five));

    // Someone else changes the file; the next save writes every key anew.
    ProfileFile other(kFile);
    QVERIFY(other.writeString(u"0"_s, u"digitno"_s, u"9"_s));
    QVERIFY(other.writeString(u"0"_s, u"op1"_s, u"1"_s));
    QVERIFY(other.writeString(u"reportheader"_s, u"7"_s, u"stray"_s));

    // Besides shortening the header this change enables Save again; a click on the disabled button
    // would do nothing.
    t->reportheader->setLines({u"one"_s, u"two"_s});
    QVERIFY(t->save->isEnabled());
    QTest::mouseClick(t->save, Qt::LeftButton);
    // The values come from the controls, not from the changed file: digitno returns from 9 to 3
    // and op1 from 1 to 0. The header section is replaced as a whole, so the old keys 2 to 4 and
    // the stray 7 are gone.
    QCOMPARE(readFile(), savedFile(kDefaults, {u"one"_s, u"two"_s}));
    QCOMPARE(ProfileFile(kFile).keys(u"reportheader"_s), (QStringList{u"0"_s, u"1"_s}));
}

void tst_Setup::foreignContentKeptThroughSave()
{
    writeFile("; written by hand\n"
              "[printer]\nname=Office\n\n"
              "[0]\nDigitNo = 2\nowner=me\n; margins follow\ntopmargin=12\n\n"
              "[reportheader]\n0=Old title\n\n"
              "[tail]\nx=1\n");
    Tsetup *t = create();
    QCOMPARE(trimmedText(t->digitno), u"2"_s);
    QCOMPARE(t->reportheader->lines(), QStringList{u"Old title"_s});
    t->reportheader->setLines({u"New title"_s});
    t->saveClick(t->save);
    // Keys are matched without regard to case and changed in place: "DigitNo = 2" keeps its
    // spelling and the blank before the sign, and only what follows the sign is replaced. Missing
    // keys are added at the end of their section, before the blank line. The header section is
    // removed and written anew at the end of the file, so it now follows [tail]. Comments, foreign
    // keys and other sections stay.
    QCOMPARE(readFile(),
             nl("; written by hand\n"
                "[printer]\nname=Office\n\n"
                "[0]\nDigitNo =2\nowner=me\n; margins follow\ntopmargin=12\nbottommargin=10\nleftmargin=10\n"
                "rightmargin=10\nfasela=1\nop0=1\nop1=0\n\n"
                "[tail]\nx=1\n\n"
                "[reportheader]\n0=New title\n"));
}

void tst_Setup::saveIntoReadOnlyDirectoryFailsAndKeepsTheFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX permissions");
#else
    Tsetup *t = create();
    t->saveClick(t->save);
    const QByteArray before = readFile();
    // The file itself stays writable for its owner while the folder is not: the failure has to
    // come from the folder's rights.
    QVERIFY(QFile::setPermissions(kFile, QFileDevice::Permissions(0x6644)));
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x5555)));

    t->topmargin->setText(u"25"_s);
    t->reportheader->setLines({u"Title"_s});
    // Must exist before the click, so that the message of the failed save is collected.
    BoxRecorder boxes;
    {
        // Permission bits do not hold back root, so the click is made under this object, and the
        // block ends before the results are read.
        AsUnprivileged nobody;
        QVERIFY(nobody.ok());
        QTest::mouseClick(t->save, Qt::LeftButton);
    }
    QCOMPARE(boxes.errors, QStringList{u"Unable to write to ./prsetup.ini"_s});
    // The button stays enabled because the changes are still unsaved, and the same click can be
    // tried again.
    QVERIFY(t->save->isEnabled());
    QCOMPARE(readFile(), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), QStringList{kFile});
    QCOMPARE(trimmedText(t->topmargin), u"25"_s);

    // Once the directory is writable again, the same dialog saves.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    QTest::mouseClick(t->save, Qt::LeftButton);
    QVERIFY(!t->save->isEnabled());
    QVERIFY(readFile().contains(nl("topmargin=25\n")));
#endif
}

void tst_Setup::saveOnFullDiskFailsAndKeepsTheFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX resource limits");
#else
    Tsetup *t = create();
    t->reportheader->setLines({u"old"_s});
    t->saveClick(t->save);
    const QByteArray before = readFile();

    // The margins alone would still fit; the long header line does not. The
    // save is one replacement of the file: nothing of it is written.
    t->digitno->setText(u"5"_s);
    t->topmargin->setText(u"20"_s);
    t->fasela->setChecked(false);
    t->reportheader->setLines({QString(200, u'h')});
    BoxRecorder boxes;
    {
        // The limit is the size of the old file. The new digitno, topmargin and fasela are as long
        // as the old ones, while the header grows from 3 to 200 characters: the new file would be
        // 197 bytes too long. The block ends the limit before the retry.
        FileSizeLimit limit(rlim_t(before.size()));
        QVERIFY(limit.ok());
        QTest::mouseClick(t->save, Qt::LeftButton);
    }
    QCOMPARE(boxes.errors, QStringList{u"Unable to write to ./prsetup.ini"_s});
    QVERIFY(t->save->isEnabled());
    // Comparing all bytes shows that not even the shorter values, which would have fitted, were
    // written.
    QCOMPARE(readFile(), before);
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), QStringList{kFile});

    // With room again, the same dialog saves all of it.
    QTest::mouseClick(t->save, Qt::LeftButton);
    QVERIFY(!t->save->isEnabled());
    QCOMPARE(ProfileFile(kFile).readString(u"0"_s, u"digitno"_s, QString()), u"5"_s);
    // The whole header line arrives, as 200 characters are well below the 2047 at which reading
    // cuts.
    QCOMPARE(ProfileFile(kFile).readString(u"reportheader"_s, u"0"_s, QString()), QString(200, u'h'));
#endif
}

// The rows show the ends at which the arrows stop: 1 and 50 for margins, 0 and 5 for decimals. A
// typed value may lie outside: from 9, one step down gives 5, the nearest end, and not 8.
void tst_Setup::arrowsStopAtTheirRangeWhileTypingIsFree_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("upDown");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("expected");
    QTest::newRow("top at 50, up") << u"topmargin"_s << u"UpDown2"_s << u"50"_s << true << u"50"_s;
    QTest::newRow("bottom at 50, up") << u"bottommargin"_s << u"UpDown4"_s << u"50"_s << true << u"50"_s;
    QTest::newRow("left at 1, down") << u"leftmargin"_s << u"UpDown5"_s << u"1"_s << false << u"1"_s;
    QTest::newRow("right at 49, up") << u"rightmargin"_s << u"UpDown3"_s << u"49"_s << true << u"50"_s;
    QTest::newRow("decimals at 0, down") << u"digitno"_s << u"UpDown1"_s << u"0"_s << false << u"0"_s;
    QTest::newRow("decimals at 5, up") << u"digitno"_s << u"UpDown1"_s << u"5"_s << true << u"5"_s;
    QTest::newRow("decimals typed 9, down") << u"digitno"_s << u"UpDown1"_s << u"9"_s << false << u"5"_s;
}

void tst_Setup::arrowsStopAtTheirRangeWhileTypingIsFree()
{
    QFETCH(QString, box);
    QFETCH(QString, upDown);
    QFETCH(QString, start);
    QFETCH(bool, up);
    QFETCH(QString, expected);
    Tsetup *t = create();
    auto *edit = t->findChild<TMaskEdit *>(box);
    auto *arrows = t->findChild<TUpDown *>(upDown);
    QVERIFY(edit && arrows);
    // Ties each arrow pair to its box, so a row with the wrong pair stops here and not at a
    // puzzling value below.
    QCOMPARE(arrows->associate(), edit);

    // With all text selected, the first key replaces the old value instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, start);
    QCOMPARE(trimmedText(edit), start);
    QTest::mouseClick(up ? arrows->upButton() : arrows->downButton(), Qt::LeftButton);
    QCOMPARE(trimmedText(edit), expected);

    // Typing is limited only by the mask: 75 is taken, a third digit is not.
    edit->selectAll();
    QTest::keyClicks(edit, u"753"_s);
    QCOMPARE(edit->text(), u"75"_s);
    t->saveClick(t->save);
    // The typed 75 is saved although the arrows stop at 50 or 5: the range binds the arrows, not
    // the save. The box's object name is also its key in the file.
    QCOMPARE(ProfileFile(kFile).readString(u"0"_s, box, QString()), u"75"_s);
}

void tst_Setup::saveButtonMarksUnsavedChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("typing a margin") << u"type"_s;
    QTest::newRow("an up-down arrow") << u"arrow"_s;
    QTest::newRow("the separator box") << u"fasela"_s;
    QTest::newRow("an orientation button") << u"po1"_s;
    QTest::newRow("typing in the header") << u"header"_s;
}

void tst_Setup::saveButtonMarksUnsavedChanges()
{
    QFETCH(QString, action);
    Tsetup *t = create();
    QVERIFY(!t->save->isEnabled());
    // One step for each kind of control, chosen by the row's text; the last branch takes the
    // header, so a new row needs a branch of its own before it.
    auto act = [&] {
        if (action == u"type") {
            QTest::keyClick(t->leftmargin, Qt::Key_Backspace);
        } else if (action == u"arrow") {
            QTest::mouseClick(t->UpDown1->upButton(), Qt::LeftButton);
        } else if (action == u"fasela") {
            QTest::mouseClick(t->fasela, Qt::LeftButton);
        } else if (action == u"po1") {
            QTest::mouseClick(t->po1, Qt::LeftButton);
        } else {
            QTest::keyClicks(t->reportheader, u"T"_s);
        }
    };
    act();
    QVERIFY(t->save->isEnabled());
    QTest::mouseClick(t->save, Qt::LeftButton);
    QVERIFY(!t->save->isEnabled());
    QVERIFY(QFile::exists(kFile));

    // Changing a value and changing it back still counts as a change.
    t->fasela->setChecked(!t->fasela->isChecked());
    // The second toggle restores the saved value, yet Save stays enabled: the mark records that
    // something changed, not whether it differs from the file.
    t->fasela->setChecked(!t->fasela->isChecked());
    QVERIFY(t->save->isEnabled());
}

void tst_Setup::firstShowingRereadsAndCancelKeepsEdits()
{
    Tsetup *t = create();
    QCOMPARE(trimmedText(t->topmargin), u"10"_s);

    // A file written between creation and the first showing is read again.
    writeFile("[0]\ntopmargin=15\n");
    QWidget *modal = nullptr;
    QString shownFirst;
    // Starts as the opposite of what is expected, so the check below fails if the callback never
    // runs. saveEnabledAgain is set up the same way.
    bool saveEnabledFirst = true;
    // The callback has to be set before showModal(), which returns only once the dialog is closed,
    // and so must itself end by closing it. Values are collected here and compared afterwards,
    // since a failing check inside would leave only the callback.
    whenModal([&](QWidget *w) {
        modal = w;
        shownFirst = trimmedText(t->topmargin);
        saveEnabledFirst = t->save->isEnabled();
        t->topmargin->setText(u"25"_s);
        QTest::keyClicks(t->reportheader, u"Typed line"_s);
        QTest::mouseClick(t->cancel, Qt::LeftButton);
    });
    QCOMPARE(t->showModal(), int(Tsetup::mrCancel));
    QCOMPARE(modal, static_cast<QWidget *>(t));
    // 15 and not 10 proves the second reading, and Save is still disabled after it, so reading
    // again does not count as a change.
    QCOMPARE(shownFirst, u"15"_s);
    QVERIFY(!saveEnabledFirst);

    // Later showings keep the controls as they were left, and Cancel wrote nothing.
    writeFile("[0]\ntopmargin=30\n");
    QString shownAgain;
    QStringList headerAgain;
    bool saveEnabledAgain = false;
    whenModal([&](QWidget *) {
        shownAgain = trimmedText(t->topmargin);
        headerAgain = t->reportheader->lines();
        saveEnabledAgain = t->save->isEnabled();
        QTest::mouseClick(t->Ok, Qt::LeftButton);
    });
    QCOMPARE(t->showModal(), int(Tsetup::mrOk));
    // 25 was typed before Cancel. Had this showing read the file again, the box would have 30.
    QCOMPARE(shownAgain, u"25"_s);
    QCOMPARE(headerAgain, QStringList{u"Typed line"_s});
    QVERIFY(saveEnabledAgain);
    // Compared without nl(): the bytes are those the test wrote itself, and no save has touched
    // them.
    QCOMPARE(readFile(), QByteArray("[0]\ntopmargin=30\n"));
    QCOMPARE(trimmedText(t->topmargin), u"25"_s);
}

void tst_Setup::okNeverWritesTheFile()
{
    writeFile("[0]\nleftmargin=12\n");
    Tsetup *t = create();
    whenModal([&](QWidget *) {
        t->leftmargin->setText(u"33"_s);
        t->fasela->setChecked(false);
        QTest::mouseClick(t->Ok, Qt::LeftButton);
    });
    QCOMPARE(t->showModal(), int(Tsetup::mrOk));
    QCOMPARE(trimmedText(t->leftmargin), u"33"_s);
    QCOMPARE(readFile(), QByteArray("[0]\nleftmargin=12\n"));

    // The next print job's dialog starts from the file again.
    Tsetup *next = create();
    QCOMPARE(trimmedText(next->leftmargin), u"12"_s);
    // The file has no fasela key, so the new dialog shows the default and not the unchecked box of
    // the one closed with Ok.
    QVERIFY(next->fasela->isChecked());
}

void tst_Setup::closeBoxAndEscapeGiveCancel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close box") << false;
    QTest::newRow("Escape") << true;
}

// Both ways of closing must end showModal() with mrCancel, keep the edit in the box and leave the
// folder without a file.
void tst_Setup::closeBoxAndEscapeGiveCancel()
{
    QFETCH(bool, escape);
    Tsetup *t = create();
    whenModal([&](QWidget *) {
        t->rightmargin->setText(u"7"_s);
        if (escape)
            QTest::keyClick(t, Qt::Key_Escape);
        else
            t->close();
    });
    QCOMPARE(t->showModal(), int(Tsetup::mrCancel));
    QCOMPARE(trimmedText(t->rightmargin), u"7"_s);
    QVERIFY(!QFile::exists(kFile));
}

void tst_Setup::keyboardOrder()
{
    Tsetup *t = create();
    t->show();
    // Keyboard focus goes only to an active window, so the keys below need this wait.
    QVERIFY(QTest::qWaitForWindowActive(t));
    t->bottommargin->setFocus();
    QStringList order{t->focusWidget()->objectName()};
    // There are eight stops, so eight steps from bottommargin give nine names, the last being the
    // first again: the order is a closed ring. po1 is not among them because the two orientation
    // buttons share one stop.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{u"bottommargin"_s, u"topmargin"_s, u"leftmargin"_s, u"rightmargin"_s, u"digitno"_s,
                                 u"fasela"_s, u"po0"_s, u"reportheader"_s, u"bottommargin"_s}));
    // The arrow keys move within the orientation group, and the group stays one stop.
    t->po0->setFocus();
    // The arrow key moves the focus and the check mark together. From then on the group's stop is
    // po1, which is where Backtab from the header must land. Tab also has to leave the header box
    // instead of being typed into it.
    QTest::keyClick(t->po0, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t->po1));
    QVERIFY(t->po1->isChecked() && !t->po0->isChecked());
    QTest::keyClick(t->po1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t->reportheader));
    QTest::keyClick(t->reportheader, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t->po1));

    // Without keyboard focus these buttons stay out of the Tab order tested above.
    for (SpeedButton *b : {t->save, t->cancel, t->Ok})
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    // Says something only while the dialog is shown, since in a hidden window no child is visible.
    // So it stands before hide().
    QVERIFY(!t->BitBtn1->isVisible() && !t->BitBtn2->isVisible());
    t->hide();
}

void tst_Setup::controlsDoNotOverlap()
{
    Tsetup *t = create();
    QCOMPARE(t->size(), QSize(536, 344));
    // Equal limits mean that the user cannot resize the window, so one check of the layout at this
    // size is enough.
    QCOMPARE(t->minimumSize(), t->maximumSize());
    QCOMPARE(t->windowTitle(), u"Page Setup"_s);
    const QList<QWidget *> parents{static_cast<QWidget *>(t), t->GroupBox1, t->GroupBox2, t->GroupBox3};
    for (QWidget *parent : parents) {
        QList<QWidget *> children;
        // The dialog is never shown here, so isVisible() would be false for every child and
        // nothing would be compared. isHidden() leaves out just those hidden on their own account.
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden() && !w->isWindow())
                children << w;
        for (QWidget *w : children) {
            // geometry() is in the parent's coordinates, as is rect(), so each group box is
            // checked with its own direct children. Controls that merely touch pass: x from 0 to 9
            // and from 10 to 19 share no pixel.
            QVERIFY2(parent->rect().contains(w->geometry()), qPrintable(w->objectName()));
            for (QWidget *o : children)
                if (o != w)
                    QVERIFY2(!w->geometry().intersects(o->geometry()),
                             qPrintable(w->objectName() + u" overlaps "_s + o->objectName()));
        }
    }
}

TABULON_TEST_MAIN(tst_Setup)
#include "tst_setup.moc"
