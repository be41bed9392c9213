// The settings file's own functions against the Page Setup dialog: for the
// same file both see the same settings, and for the same settings both
// write the same bytes.

#include "memo.h"
#include "pagesetupfile.h"
#include "setup.h"
#include "tabulontest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

// Gives a marker text instead of an empty array when the file cannot be opened, so a missing file
// and an empty one stay different in a comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncate drops old content that is longer than the new. The written count is compared too, so a
// short write gives false. QFile creates no folders: the parent must exist.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_PageSetupFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsWhatTheDialogShows_data();
    void readsWhatTheDialogShows();
    void writesWhatTheDialogSaves_data();
    void writesWhatTheDialogSaves();
    void writeIntoMissingFolderFails();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
};

// Runs before each test function and each data row, so no row sees a file left by another. The new
// folder becomes the current directory because the dialog is given no path and looks for
// prsetup.ini there.
void tst_PageSetupFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_PageSetupFile::cleanup()
{
    // The old directory is restored first, since some systems refuse to delete a folder that is a
    // process's current one.
    QDir::setCurrent(m_oldDir);
    m_dir.reset();
}

void tst_PageSetupFile::readsWhatTheDialogShows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("portrait");

    // The marker keeps "no file" apart from the next row, whose empty array still creates a file
    // of zero bytes.
    QTest::newRow("no file: defaults") << QByteArray("<none>") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("every key") << QByteArray(
        "[0]\ndigitno=5\ntopmargin=7\nbottommargin=8\nleftmargin=20\nrightmargin=0\n"
        "fasela=0\nop0=0\nop1=1\n[reportheader]\n0=Sales\n1=Year end\n")
                               << false;
    QTest::newRow("texts that are no numbers, kept as they stand")
        << QByteArray("[0]\ndigitno=abc\nleftmargin= 12 \ntopmargin=999\n") << true;
    QTest::newRow("header keys out of order, empty values skipped")
        << QByteArray("[reportheader]\n5=five\n1=\n0=zero\nx=ex\n") << true;
    QTest::newRow("both orientation flags: landscape") << QByteArray("[0]\nop0=1\nop1=1\n") << false;
    QTest::newRow("neither orientation flag: landscape") << QByteArray("[0]\nop0=0\nop1=0\n") << false;
    QTest::newRow("flags read by their first character") << QByteArray("[0]\nfasela=10\nop0=yes\nop1=1x\n") << false;
}

void tst_PageSetupFile::readsWhatTheDialogShows()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, portrait);
    if (file != "<none>")
        QVERIFY(writeAll(u"prsetup.ini"_s, file));

    // The file must be complete before this point: the form has already read it when createForm()
    // returns.
    const PageSetupSettings s = readPageSetupFile(u"prsetup.ini"_s);
    std::unique_ptr<Tsetup> dialog(Application::instance()->createForm<Tsetup>());
    QCOMPARE(s.digitno, dialog->digitno->text());
    QCOMPARE(s.topmargin, dialog->topmargin->text());
    QCOMPARE(s.bottommargin, dialog->bottommargin->text());
    QCOMPARE(s.leftmargin, dialog->leftmargin->text());
    QCOMPARE(s.rightmargin, dialog->rightmargin->text());
    QCOMPARE(s.fasela, dialog->fasela->isChecked());
    QCOMPARE(s.reportheader, dialog->reportheader->lines());
    QCOMPARE(s.portrait(), dialog->po0->isChecked());
    // Comparing the two readers alone would pass if both were wrong in the same way, so the
    // orientation is also held against the row's own value.
    QCOMPARE(s.portrait(), portrait);
}

void tst_PageSetupFile::writesWhatTheDialogSaves_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("defaults") << QByteArray();
    QTest::newRow("every key, landscape")
        << QByteArray("[0]\ndigitno=5\ntopmargin=7\nbottommargin=8\nleftmargin=20\nrightmargin=0\n"
                      "fasela=0\nop0=0\nop1=1\n[reportheader]\n0=Sales\n1=Year end\n");
    QTest::newRow("blanks around texts, foreign keys and sections")
        << QByteArray("; kept\n[0]\ndigitno= 4 \nzoom=2\n[other]\na=b\n[reportheader]\n3=three\n");
}

void tst_PageSetupFile::writesWhatTheDialogSaves()
{
    QFETCH(QByteArray, file);
    // Both ways start from the same bytes, each in its own folder, because the dialog has a fixed
    // file name and would otherwise write over the other result.
    const QString byDialog = m_dir->filePath(u"dialog/prsetup.ini"_s);
    const QString byFunction = m_dir->filePath(u"function/prsetup.ini"_s);
    for (const QString &path : {byDialog, byFunction}) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeAll(path, file));
    }

    // The dialog saves from the folder of its file, as the program does.
    QVERIFY(QDir::setCurrent(QFileInfo(byDialog).path()));
    {
        std::unique_ptr<Tsetup> dialog(Application::instance()->createForm<Tsetup>());
        // The blanks around the text check that both ways treat them alike in the file.
        dialog->reportheader->appendLine(u" added "_s);
        dialog->saveClick(nullptr);
    }
    // The path is absolute, so it still names the function's copy although the current directory
    // is now the dialog's folder.
    PageSetupSettings s = readPageSetupFile(byFunction);
    s.reportheader.append(u" added "_s);
    QVERIFY(writePageSetupFile(byFunction, s));

    QCOMPARE(readAll(byFunction), readAll(byDialog));
}

void tst_PageSetupFile::writeIntoMissingFolderFails()
{
    const QString path = m_dir->filePath(u"missing/prsetup.ini"_s);
    QVERIFY(!writePageSetupFile(path, PageSetupSettings()));
    // The failed write must not have created the folder and the file on its own.
    QVERIFY(!QFile::exists(path));
}

TABULON_TEST_MAIN(tst_PageSetupFile)
#include "tst_pagesetupfile.moc"
