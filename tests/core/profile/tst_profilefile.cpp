/*
 * Checks ProfileFile, which reads and edits INI-style files, by comparing the exact bytes on disk
 * before and after each call. A new temporary directory is made for every test row, and the small
 * helpers in front of the class fill files and read them back. Edits are made one call at a time
 * with writeString() and eraseSection(), or as a ProfileEdits series with apply(), and both ways
 * must give the same bytes. Further tests make files unreadable, directories read-only or the
 * permitted file size too small, and expect the old file to survive. Two tests run on random bytes
 * from fixed seeds.
 */
#include "fsfailure.h"
#include "profilefile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // QVERIFY cannot be used here, as it returns without a value. The marker makes the caller's
    // comparison fail with a text that tells an unreadable file from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// A failed check in here marks the test as failed but returns only from this helper; the caller
// goes on. The file is opened without text mode, so CR and LF are stored as given.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

/** Edits written as "w|section|key|value" and "e|section". */
ProfileEdits editsOf(const QStringList &list)
{
    ProfileEdits edits;
    for (const QString &e : list) {
        // The fields are cut at every bar, so names and values in these lists cannot hold one.
        // Empty fields are kept: "w|reportheader|1|" has a fourth field, the empty value.
        const QStringList f = e.split(u'|');
        if (f.at(0) == u"e")
            edits.eraseSection(f.at(1));
        else
            edits.writeString(f.at(1), f.at(2), f.at(3));
    }
    return edits;
}

/** Makes the edits one call at a time; false at the first failing call. */
bool applySingly(ProfileFile &p, const QStringList &list)
{
    for (const QString &e : list) {
        const QStringList f = e.split(u'|');
        // Each call reads and rewrites the file by itself, so edits made before a failing one stay
        // in the file, unlike with apply().
        if (!(f.at(0) == u"e" ? p.eraseSection(f.at(1)) : p.writeString(f.at(1), f.at(2), f.at(3))))
            return false;
    }
    return true;
}

/** The edits of a save of the page settings with the given header lines. */
QStringList pageSave(const QStringList &header)
{
    // The header section is erased before its lines are written. Otherwise a shorter header would
    // leave the last lines of a longer old one behind.
    QStringList out{u"w|0|digitno|2"_s,     u"w|0|topmargin|15"_s,   u"w|0|bottommargin|10"_s,
                    u"w|0|leftmargin|10"_s, u"w|0|rightmargin|10"_s, u"e|reportheader"_s};
    for (qsizetype i = 0; i < header.size(); ++i)
        out.append(u"w|reportheader|%1|%2"_s.arg(i).arg(header.at(i)));
    // Going back to section 0 after the header makes the series switch between sections, so an
    // editor that only appends at the end of the file would put these keys under the wrong one.
    out << u"w|0|fasela|1"_s << u"w|0|op0|0"_s << u"w|0|op1|1"_s;
    return out;
}

} // namespace

class tst_ProfileFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void readString_data();
    void readString();
    void missingFileGivesDefaultsAndStaysMissing();
    void longValuesAreCut_data();
    void longValuesAreCut();
    void keysInFileOrder_data();
    void keysInFileOrder();
    void unreadableFileReadsAsMissing_data();
    void unreadableFileReadsAsMissing();

    void writeString_data();
    void writeString();
    void writeRefusesNamesThatCannotBeReadBack_data();
    void writeRefusesNamesThatCannotBeReadBack();
    void writeDoesNotReplaceAnUnreadableFile();
    void eraseSection_data();
    void eraseSection();
    void writeKeepsFilePermissions();
    void relativePathFollowsCurrentDirectory();

    void applyGivesWhatTheSingleEditsGive_data();
    void applyGivesWhatTheSingleEditsGive();
    void applyOnRandomFilesGivesWhatTheSingleEditsGive();
    void applyIsAllOrNothing();

    void failedWriteInReadOnlyDirectoryLeavesFileIntact();
    void failedWriteOnFullDiskLeavesFileIntact();

    void randomBytesNeverBreakReadingOrWriting();

private:
    // The path lies in the current row's directory, so it is valid only once init() has run.
    QString file(const QString &name = u"test.ini"_s) const { return m_dir->filePath(name); }
    // Replaced by init(); letting go of the old directory deletes it with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ProfileFile::initTestCase()
{
    // Keeps anything that formats through the default locale independent of the machine's
    // settings.
    QLocale::setDefault(QLocale::c());
}

void tst_ProfileFile::init()
{
    // Qt Test calls init() before each data row too, so no row sees the files or permissions of
    // the one before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ProfileFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Section 0 has a plain value, an empty one and one with a second equals sign. The header keys
    // stand in reverse order, and digitno exists only in section 0, which the row about another
    // section relies on.
    const QByteArray base = "[0]\ndigitno=3\ntopmargin=\nleft=a=b\n[reportheader]\n1=second\n0=first\n";
    QTest::newRow("present key") << base << u"0"_s << u"digitno"_s << u"3"_s;
    QTest::newRow("present but empty is not the default") << base << u"0"_s << u"topmargin"_s << u""_s;
    QTest::newRow("missing key gives default") << base << u"0"_s << u"fasela"_s << u"<def>"_s;
    QTest::newRow("missing section gives default") << base << u"1"_s << u"digitno"_s << u"<def>"_s;
    QTest::newRow("key of another section is not seen") << base << u"reportheader"_s << u"digitno"_s << u"<def>"_s;
    QTest::newRow("value runs to end of line, later = included") << base << u"0"_s << u"left"_s << u"a=b"_s;
    QTest::newRow("section and key ignore case")
        << QByteArray("[RepHead]\nDigitNo=7\n") << u"rephead"_s << u"DIGITNO"_s << u"7"_s;
    QTest::newRow("blanks around names and values dropped")
        << QByteArray("[ 0 ]\n \t digitno \t=  4 5 \t\n") << u"0"_s << u"digitno"_s << u"4 5"_s;
    QTest::newRow("first of two equal keys wins") << QByteArray("[0]\nop0=1\nOP0=0\n") << u"0"_s << u"op0"_s << u"1"_s;
    // The key op1 stands only in the second [0] block. The search must go on past the first block
    // and the section between, and finds 4.
    QTest::newRow("first wins across sections of the same name")
        << QByteArray("[0]\nop0=1\n[x]\nop0=2\n[0]\nop0=3\nop1=4\n") << u"0"_s << u"op1"_s << u"4"_s;
    QTest::newRow("lines without = ignored")
        << QByteArray("[0]\njunk line\n\ndigitno=2\n") << u"0"_s << u"digitno"_s << u"2"_s;
    QTest::newRow("comment line is no key")
        << QByteArray("[0]\n;digitno=9\ndigitno=2\n") << u"0"_s << u"digitno"_s << u"2"_s;
    QTest::newRow("CRLF line ends") << QByteArray("[0]\r\ndigitno=5\r\nop1=1\r\n") << u"0"_s << u"digitno"_s << u"5"_s;
    QTest::newRow("no final newline") << QByteArray("[0]\ndigitno=6") << u"0"_s << u"digitno"_s << u"6"_s;
    QTest::newRow("lone CR closing the file") << QByteArray("[0]\ndigitno=6\r") << u"0"_s << u"digitno"_s << u"6"_s;
    // A line without its closing bracket must not end section 0 either, or digitno would no longer
    // be found there.
    QTest::newRow("unterminated [ line opens no section")
        << QByteArray("[0]\n[broken\ndigitno=8\n") << u"0"_s << u"digitno"_s << u"8"_s;
    QTest::newRow("text after ] ignored")
        << QByteArray("[0] trailing\ndigitno=8\n") << u"0"_s << u"digitno"_s << u"8"_s;
    // The mark has to be skipped, as the first line would otherwise not begin with a bracket and
    // its section would be lost.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[0]\ndigitno=1\n") << u"0"_s << u"digitno"_s << u"1"_s;
    QTest::newRow("quotes kept") << QByteArray("[h]\n0=\"Q1\"\n") << u"h"_s << u"0"_s << u"\"Q1\""_s;
    // The last letter is written as \x65 because a plain e after \x9F would be read as one more
    // hexadecimal digit of that escape.
    QTest::newRow("UTF-8 value") << QByteArray("[h]\n0=Gr\xC3\xBC\xC3\x9F\x65\n") << u"h"_s << u"0"_s << u"Grüße"_s;
    QTest::newRow("key before any section is in no section")
        << QByteArray("digitno=1\n[0]\n") << u"0"_s << u"digitno"_s << u"<def>"_s;
    QTest::newRow("empty file") << QByteArray() << u"0"_s << u"digitno"_s << u"<def>"_s;
}

void tst_ProfileFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeAll(file(), content);
    // The default "<def>" appears in none of the contents, so an expected "<def>" proves that the
    // key was not found, and an empty result that it was found empty.
    QCOMPARE(ProfileFile(file()).readString(section, key, u"<def>"_s), expected);
}

void tst_ProfileFile::missingFileGivesDefaultsAndStaysMissing()
{
    ProfileFile p(file());
    QCOMPARE(p.readString(u"0"_s, u"digitno"_s, u"3"_s), u"3"_s);
    QCOMPARE(p.keys(u"reportheader"_s), QStringList());
    QVERIFY(!p.hasSection(u"0"_s));
    // Erasing what is not there counts as success and must not create the file as a side effect.
    QVERIFY(p.eraseSection(u"reportheader"_s));
    QVERIFY(!QFile::exists(file()));
}

void tst_ProfileFile::longValuesAreCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    // These rows pin the limit from both sides: 2047 characters pass whole and 2048 lose one. The
    // last row has a line of 1048576 characters.
    QTest::newRow("2047 kept whole") << 2047 << 2047;
    QTest::newRow("2048 cut") << 2048 << 2047;
    QTest::newRow("1 MB line cut") << (1 << 20) << 2047;
}

void tst_ProfileFile::longValuesAreCut()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    QByteArray value(length, 'x');
    // The one a in front of all the x shows that the beginning of the value is kept and the end
    // dropped.
    value[0] = 'a';
    writeAll(file(), "[h]\n0=" + value + "\n1=after\n");
    ProfileFile p(file());
    const QString got = p.readString(u"h"_s, u"0"_s, QString());
    QCOMPARE(got.size(), expected);
    QVERIFY(got.startsWith(u'a'));
    // The cut must not upset the lines that follow: the rest of the long line is skipped, not read
    // as a line of its own.
    QCOMPARE(p.readString(u"h"_s, u"1"_s, QString()), u"after"_s);
}

void tst_ProfileFile::keysInFileOrder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("1 before 0") << QByteArray("[reportheader]\n1=b\n0=a\n") << QStringList{u"1"_s, u"0"_s};
    QTest::newRow("empty values are keys")
        << QByteArray("[reportheader]\n0=a\n1=\n2=c\n") << QStringList{u"0"_s, u"1"_s, u"2"_s};
    // The two lines for key 0 give one entry, at the place of the first. The line without an
    // equals sign and the comment give none, which leaves 0 and 11.
    QTest::newRow("duplicates listed once, blanks and junk skipped")
        << QByteArray("[ReportHeader]\n 0 = a\njunk\n;c=1\n0=b\n11=x\n") << QStringList{u"0"_s, u"11"_s};
    QTest::newRow("sections of the same name joined")
        << QByteArray("[reportheader]\n0=a\n[0]\nx=1\n[reportheader]\n1=b\n") << QStringList{u"0"_s, u"1"_s};
    QTest::newRow("missing section") << QByteArray("[0]\nx=1\n") << QStringList();
}

void tst_ProfileFile::keysInFileOrder()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    writeAll(file(), content);
    QCOMPARE(ProfileFile(file()).keys(u"reportheader"_s), expected);
}

void tst_ProfileFile::unreadableFileReadsAsMissing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << u"directory"_s;
#ifdef Q_OS_UNIX
    QTest::newRow("no read permission") << u"mode000"_s;
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that just opens the path would hang instead of failing.
    QTest::newRow("named pipe") << u"fifo"_s;
#endif
}

void tst_ProfileFile::unreadableFileReadsAsMissing()
{
    QFETCH(QString, kind);
    const QString path = file();
    if (kind == u"directory") {
        QVERIFY(QDir().mkdir(path));
#ifdef Q_OS_UNIX
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
#endif
    } else {
        writeAll(path, "[0]\ndigitno=5\n");
        // Leaves the owner the right to write and nobody the right to read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // A temporary directory is closed to other users. Without opening it the unprivileged user
        // could not even reach the file, and the test would not be about the file's own
        // permissions.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                         | QFileDevice::ExeOther));
    }
#ifdef Q_OS_UNIX
    // Permission bits bind root only through another user's eyes.
    std::optional<AsUnprivileged> nobody;
    // The optional creates the guard for this row only and yet keeps it alive to the end of the
    // function, over the reads below.
    if (kind == u"mode000") {
        nobody.emplace();
        QVERIFY(nobody->ok());
    }
#endif
    ProfileFile p(path);
    QCOMPARE(p.readString(u"0"_s, u"digitno"_s, u"3"_s), u"3"_s);
    QCOMPARE(p.keys(u"0"_s), QStringList());
}

void tst_ProfileFile::writeString_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("creates the file") << QByteArray() << u"0"_s << u"digitno"_s << u"3"_s
                                      << QByteArray("[0]\ndigitno=3\n");
    // The line is kept up to and including its equals sign, and all after it is replaced. "
    // DigitNo = 3  ; old" becomes "  DigitNo =4": the spelling and indent stay, while "; old"
    // goes, as it was part of the value.
    QTest::newRow("replaces in place, keeps everything else")
        << QByteArray("; settings\n[0]\n  DigitNo = 3  ; old\n\ntopmargin=10\n[other]\nk=v\n") << u"0"_s << u"digitno"_s
        << u"4"_s << QByteArray("; settings\n[0]\n  DigitNo =4\n\ntopmargin=10\n[other]\nk=v\n");
    // The new line goes right behind the last key, not to the end of the section, so the blank
    // line and the comment stay with the section they introduce.
    QTest::newRow("new key after the last key of its section")
        << QByteArray("[0]\ndigitno=3\n\n; about other\n[other]\nk=v\n") << u"0"_s << u"op1"_s << u"0"_s
        << QByteArray("[0]\ndigitno=3\nop1=0\n\n; about other\n[other]\nk=v\n");
    QTest::newRow("new key into an empty section")
        << QByteArray("[0]\n[other]\n") << u"0"_s << u"op1"_s << u"0"_s << QByteArray("[0]\nop1=0\n[other]\n");
    QTest::newRow("new key goes to the last block of a repeated section")
        << QByteArray("[0]\na=1\n[x]\n[0]\nb=2\n") << u"0"_s << u"c"_s << u"3"_s
        << QByteArray("[0]\na=1\n[x]\n[0]\nb=2\nc=3\n");
    QTest::newRow("new section after a blank line")
        << QByteArray("[0]\na=1\n") << u"reportheader"_s << u"0"_s << u"Title"_s
        << QByteArray("[0]\na=1\n\n[reportheader]\n0=Title\n");
    // The unfinished last line gets its newline first; without it the blank line would be missing
    // and the header would not stand apart.
    QTest::newRow("new section into a file without final newline")
        << QByteArray("[0]\na=1") << u"h"_s << u"0"_s << u"x"_s << QByteArray("[0]\na=1\n\n[h]\n0=x\n");
    // The lone CR is completed to CR LF before the new line is added, and the new line ends the
    // same way. Otherwise "b=2" would run on behind the CR.
    QTest::newRow("new key after a last line closed by a lone CR")
        << QByteArray("[0]\r\na=1\r") << u"0"_s << u"b"_s << u"2"_s << QByteArray("[0]\r\na=1\r\nb=2\r\n");
    QTest::newRow("CRLF file gets CRLF lines")
        << QByteArray("[0]\r\na=1\r\n") << u"0"_s << u"b"_s << u"2"_s << QByteArray("[0]\r\na=1\r\nb=2\r\n");
    // Reading takes the first of two equal keys, so writing has to change that one; a change to
    // the second would not be seen when read back.
    QTest::newRow("first of two equal keys replaced")
        << QByteArray("[0]\na=1\nA=2\n") << u"0"_s << u"a"_s << u"9"_s << QByteArray("[0]\na=9\nA=2\n");
    // Blanks are stored as given although reading drops them at both ends, so reading this key
    // gives "x" with its quotes but without the outer blanks.
    QTest::newRow("value verbatim, blanks and quotes included")
        << QByteArray("[h]\n") << u"h"_s << u"0"_s << u"  \"x\" "_s << QByteArray("[h]\n0=  \"x\" \n");
    QTest::newRow("empty value") << QByteArray("[0]\ntopmargin=10\n") << u"0"_s << u"topmargin"_s << QString()
                                 << QByteArray("[0]\ntopmargin=\n");
    // These bytes are not valid UTF-8. Decoding the whole file to text and encoding it again would
    // change them, so untouched lines have to be carried over as bytes.
    QTest::newRow("foreign bytes kept") << QByteArray("[0]\nx=\xFF\xFE\x01\n") << u"0"_s << u"y"_s << u"1"_s
                                        << QByteArray("[0]\nx=\xFF\xFE\x01\ny=1\n");
}

void tst_ProfileFile::writeString()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // An empty "before" means no file at all, so that the first row tests creation.
    if (!before.isEmpty())
        writeAll(file(), before);
    ProfileFile p(file());
    QVERIFY2(p.writeString(section, key, value), qPrintable(p.errorString()));
    QCOMPARE(p.errorString(), QString());
    QCOMPARE(readAll(file()), after);
    // Hidden files are listed too, so a temporary file left beside the target by a successful
    // write also fails the test.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"test.ini"_s});
}

void tst_ProfileFile::writeRefusesNamesThatCannotBeReadBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written out, this value would make two lines, and only "a" would be read back.
    QTest::newRow("line break in value") << u"h"_s << u"0"_s << u"a\nb"_s;
    QTest::newRow("CR in value") << u"h"_s << u"0"_s << u"a\rb"_s;
    // The line would be "a=b=v", which reads back as key a with the value "b=v".
    QTest::newRow("= in key") << u"h"_s << u"a=b"_s << u"v"_s;
    QTest::newRow("key starting with ;") << u"h"_s << u";a"_s << u"v"_s;
    QTest::newRow("key starting with [") << u"h"_s << u"[a"_s << u"v"_s;
    QTest::newRow("empty key") << u"h"_s << QString() << u"v"_s;
    // Reading drops blanks around a key, so this one would come back as "a".
    QTest::newRow("blank around key") << u"h"_s << u" a"_s << u"v"_s;
    // The header "[a]b]" would end at its first closing bracket and open section a instead.
    QTest::newRow("] in section") << u"a]b"_s << u"k"_s << u"v"_s;
    QTest::newRow("line break in section") << u"a\nb"_s << u"k"_s << u"v"_s;
    QTest::newRow("empty section") << QString() << u"k"_s << u"v"_s;
}

void tst_ProfileFile::writeRefusesNamesThatCannotBeReadBack()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The file exists beforehand so that a refusal can be shown to leave it alone, not merely to
    // write nothing new.
    writeAll(file(), "[h]\n0=keep\n");
    ProfileFile p(file());
    QVERIFY(!p.writeString(section, key, value));
    QVERIFY(!p.errorString().isEmpty());
    QCOMPARE(readAll(file()), QByteArray("[h]\n0=keep\n"));
}

void tst_ProfileFile::writeDoesNotReplaceAnUnreadableFile()
{
    QVERIFY(QDir().mkdir(file()));
    ProfileFile p(file());
    QVERIFY(!p.writeString(u"0"_s, u"a"_s, u"1"_s));
    // Erasing fails here, while it succeeds on a missing file: a path that exists but cannot be
    // read is an error for changes, although reads treat it as missing.
    QVERIFY(!p.eraseSection(u"0"_s));
    QVERIFY(QFileInfo(file()).isDir());
#ifdef Q_OS_UNIX
    const QString unreadable = file(u"locked.ini"_s);
    writeAll(unreadable, "[0]\nsecret=1\n");
    // Others may write the file but not read it. A writer that skipped the reading step could
    // therefore replace the content and lose the old lines.
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::WriteOwner | QFileDevice::WriteOther));
    // The four hexadecimal digits stand for owner, current user, group and others. With the
    // directory open to all, creating a new file and renaming it over the old one would be
    // possible, so the refusal must come from the failed read.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
    {
        AsUnprivileged nobody;
        QVERIFY(nobody.ok());
        ProfileFile q(unreadable);
        QVERIFY(!q.writeString(u"0"_s, u"a"_s, u"1"_s));
        QVERIFY(q.errorString().contains(u"cannot be read"_s));
    }
    QCOMPARE(readAll(unreadable), QByteArray("[0]\nsecret=1\n"));
#endif
}

void tst_ProfileFile::eraseSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("last section, leaves the lines before it")
        << QByteArray("[0]\na=1\n\n[reportheader]\n0=x\n1=y\n") << QByteArray("[0]\na=1\n\n");
    // The erased block runs from its header to its last key, with the comment between the keys.
    // The blank line and "; about z" after that key stay, as they belong to the next section.
    QTest::newRow("middle section, the next one keeps its comment")
        << QByteArray("[0]\na=1\n[ReportHeader]\n0=x\n; inner\n1=y\n\n; about z\n[z]\nk=v\n")
        << QByteArray("[0]\na=1\n\n; about z\n[z]\nk=v\n");
    // With a blank line before the section and another after it, only one remains.
    QTest::newRow("blank lines do not pile up")
        << QByteArray("[0]\na=1\n\n[reportheader]\n0=x\n\n[z]\nk=v\n") << QByteArray("[0]\na=1\n\n[z]\nk=v\n");
    QTest::newRow("every block of the section")
        << QByteArray("[reportheader]\n0=x\n[0]\na=1\n[reportheader]\n1=y\n") << QByteArray("[0]\na=1\n");
    // The file stays, with no bytes in it. Had it been deleted, readAll() would give its marker
    // and not an empty array.
    QTest::newRow("section only") << QByteArray("[reportheader]\r\n0=x\r\n") << QByteArray();
}

void tst_ProfileFile::eraseSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    writeAll(file(), before);
    ProfileFile p(file());
    QVERIFY2(p.eraseSection(u"reportheader"_s), qPrintable(p.errorString()));
    QCOMPARE(readAll(file()), after);
    // Asked of the same object, so it must not go on answering from what it read before the erase.
    QVERIFY(!p.hasSection(u"reportheader"_s));
    QCOMPARE(p.keys(u"reportheader"_s), QStringList());
}

void tst_ProfileFile::writeKeepsFilePermissions()
{
    writeAll(file(), "[0]\na=1\n");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(file(), perms));
    ProfileFile p(file());
    QVERIFY(p.writeString(u"0"_s, u"a"_s, u"2"_s));
    // Leaves out the digit for the current user, which QFile::permissions() may fill in as well
    // and which was not set above. What remains is read and write for the owner and read for the
    // group.
    const auto ownerGroupOther = QFileDevice::Permissions(0x7077);
    QCOMPARE(QFile::permissions(file()) & ownerGroupOther, perms);
}

void tst_ProfileFile::relativePathFollowsCurrentDirectory()
{
    const QString old = QDir::currentPath();
    QTemporaryDir other;
    // The path is given before the current directory changes and must be resolved at each call,
    // not here. The write then lands in the first directory, and the read after the second change
    // finds no file.
    ProfileFile p(u"./rel.ini"_s);
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(p.writeString(u"0"_s, u"a"_s, u"first"_s));
    QVERIFY(QDir::setCurrent(other.path()));
    QCOMPARE(p.readString(u"0"_s, u"a"_s, u"none"_s), u"none"_s);
    // The current directory belongs to the whole process, so it is set back for later tests, and
    // before the directory it points to is deleted.
    QVERIFY(QDir::setCurrent(old));
    QCOMPARE(ProfileFile(file(u"rel.ini"_s)).readString(u"0"_s, u"a"_s, QString()), u"first"_s);
}

void tst_ProfileFile::applyGivesWhatTheSingleEditsGive_data()
{
    QTest::addColumn<QByteArray>("before"); // "<missing>" for no file
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("after"); // "<missing>" when no file may be written; empty: not checked

    const QStringList header{u"First"_s, u""_s, u"Third"_s};
    // The keys written after the header still join section 0, behind rightmargin, and a blank line
    // separates the new section. The empty second header line is stored as "1=".
    QTest::newRow("page save into a missing file")
        << QByteArray("<missing>") << pageSave(header)
        << QByteArray("[0]\ndigitno=2\ntopmargin=15\nbottommargin=10\nleftmargin=10\nrightmargin=10\nfasela=1\nop0=0\n"
                      "op1=1\n\n[reportheader]\n0=First\n1=\n2=Third\n");
    // The old header block disappears with its stray key 5. The section is then new, so it goes to
    // the end of the file behind [tail] and takes its spelling from the edit. Existing keys change
    // in place, "DigitNo =2" keeping its capitals, and missing ones follow the last key of their
    // section.
    QTest::newRow("page save around hand-kept lines")
        << QByteArray("; kept\n[printer]\nname=Office\n\n[0]\nDigitNo = 3\n; margins follow\ntopmargin=12\n\n"
                      "[ReportHeader]\n0=Old\n5=stray\n\n; the tail\n[tail]\nx=1\n")
        << pageSave(header)
        << QByteArray("; kept\n[printer]\nname=Office\n\n[0]\nDigitNo =2\n; margins follow\ntopmargin=15\n"
                      "bottommargin=10\nleftmargin=10\nrightmargin=10\nfasela=1\nop0=0\nop1=1\n\n; the tail\n"
                      "[tail]\nx=1\n\n[reportheader]\n0=First\n1=\n2=Third\n");
    // The empty last column skips the comparison with fixed bytes; the row still requires both
    // ways of editing to agree.
    QTest::newRow("page save with an empty header")
        << QByteArray("[reportheader]\n0=x\n[0]\nop0=1\n") << pageSave({}) << QByteArray();
    QTest::newRow("CRLF file") << QByteArray("[0]\r\ndigitno=3\r\n[reportheader]\r\n0=x\r\n") << pageSave(header)
                               << QByteArray();
    QTest::newRow("lone CR closing the file")
        << QByteArray("[0]\r\ndigitno=3\r") << QStringList{u"w|h|0|a"_s, u"w|h|1|b"_s, u"w|0|x|1"_s} << QByteArray();
    QTest::newRow("no final newline, no line break at all")
        << QByteArray("[0]") << QStringList{u"w|0|a|1"_s, u"w|h|0|x"_s, u"w|0|b|2"_s, u"w|h|1|y"_s} << QByteArray();
    // Erasing H removes both blocks named h, and the write after it must start a new section
    // instead of using the place of an erased one.
    QTest::newRow("repeated blocks: erase, rewrite, write into the others")
        << QByteArray("[h]\n0=a\n[0]\nk=1\n\n[h]\n1=b\n; about z\n[z]\n[0]\nm=2\n")
        << QStringList{u"w|0|n|3"_s, u"e|H"_s, u"w|h|0|new"_s, u"w|0|k|9"_s, u"w|z|q|1"_s} << QByteArray();
    // Later edits have to see the effect of earlier ones: b is created, erased and created again,
    // and the key added to a goes when a is erased.
    QTest::newRow("write, erase and write the same section")
        << QByteArray("[a]\nx=1\n") << QStringList{u"w|b|0|1"_s, u"e|b"_s, u"w|a|y|2"_s, u"w|b|1|3"_s, u"e|a"_s}
        << QByteArray();
    // The two bytes are a capital Ä in UTF-8. Both writes must find this line through case rules
    // beyond ASCII; the second one wins with 3, and the key keeps the file's spelling.
    QTest::newRow("names match without regard to case")
        << QByteArray("[Kopf]\n\xC3\x84rger=1\n")
        << QStringList{u"w|KOPF|ärger|2"_s, u"w|kopf|ÄRGER|3"_s, u"w|kopf|b|4"_s}
        << QByteArray("[Kopf]\n\xC3\x84rger=3\nb=4\n");
    // The byte-order mark is a literal of its own because the a of the next line would otherwise
    // be read as part of the escape \xBF. Key a in front of [0] is in no section, so neither the
    // writes nor the erase may touch it.
    QTest::newRow("keys in front of any section stay there")
        << QByteArray("\xEF\xBB\xBF"
                      "a=1\n[0]\n")
        << QStringList{u"w|0|a|2"_s, u"e|0"_s, u"w|0|a|3"_s} << QByteArray();
    QTest::newRow("only erases of missing sections write nothing")
        << QByteArray("<missing>") << QStringList{u"e|a"_s, u"e|b"_s} << QByteArray("<missing>");
    QTest::newRow("no edits write nothing") << QByteArray("<missing>") << QStringList() << QByteArray("<missing>");
}

void tst_ProfileFile::applyGivesWhatTheSingleEditsGive()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, after);
    const QString batch = file(u"batch.ini"_s);
    const QString single = file(u"single.ini"_s);
    // Where the row says "<missing>" neither file is created, and both objects start from a path
    // that does not exist.
    if (before != "<missing>") {
        writeAll(batch, before);
        writeAll(single, before);
    }
    ProfileFile p(batch);
    QVERIFY2(p.apply(editsOf(edits)), qPrintable(p.errorString()));
    QCOMPARE(p.errorString(), QString());
    ProfileFile q(single);
    QVERIFY2(applySingly(q, edits), qPrintable(q.errorString()));
    // Existence is part of the result: if only one way creates a file, the marker on the other
    // side makes the comparison fail.
    const QByteArray got = QFile::exists(batch) ? readAll(batch) : QByteArray("<missing>");
    QCOMPARE(got, QFile::exists(single) ? readAll(single) : QByteArray("<missing>"));
    if (!after.isEmpty())
        QCOMPARE(got, after);
}

void tst_ProfileFile::applyOnRandomFilesGivesWhatTheSingleEditsGive()
{
    // Random files as in the test above, random series of writes and erases:
    // the series in one call must leave the bytes the calls one by one leave.
    QRandomGenerator rng(20261216);
    // The array holds a NUL in its middle, so its length is taken with sizeof, which counts past
    // it. The 1 taken off leaves out only the NUL that ends the literal.
    static const char alphabet[] = "[]=;\r\n \t\n\n0aAbB\x00\xFF\xEF\xBB\xBF";
    const QStringList names{u"0"_s, u"a"_s, u"A"_s, u"b"_s, u"reportheader"_s};
    const QString batch = file(u"batch.ini"_s);
    const QString single = file(u"single.ini"_s);
    for (int round = 0; round < 150; ++round) {
        // Between 0 and 299 bytes, so empty files occur as well. A quarter of the bytes is drawn
        // from all 256 values, the rest from the alphabet above.
        QByteArray junk(int(rng.bounded(300)), Qt::Uninitialized);
        for (char &c : junk)
            c = rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(sizeof alphabet - 1))];
        QStringList edits;
        // One to seven edits. The counter runs down and is part of each value, so two writes to
        // the same key in one series differ and their order shows in the result.
        for (int n = int(rng.bounded(1, 8)); n > 0; --n) {
            const QString section = names.at(int(rng.bounded(names.size())));
            if (rng.bounded(4) == 0)
                edits.append(u"e|"_s + section);
            else
                edits.append(u"w|%1|%2|v%3"_s.arg(section, names.at(int(rng.bounded(names.size())))).arg(n));
        }
        writeAll(batch, junk);
        writeAll(single, junk);
        ProfileFile p(batch);
        ProfileFile q(single);
        QVERIFY2(p.apply(editsOf(edits)), qPrintable(p.errorString()));
        QVERIFY2(applySingly(q, edits), qPrintable(q.errorString()));
        // The message gives the round, the edits and the file in hexadecimal, enough to turn a
        // failure into a row of the test above. The fixed seed makes the same round fail again on
        // the next run.
        QVERIFY2(readAll(batch) == readAll(single),
                 qPrintable(
                     u"round %1: %2 on %3"_s.arg(round).arg(edits.join(u", "_s), QString::fromLatin1(junk.toHex()))));
    }
}

void tst_ProfileFile::applyIsAllOrNothing()
{
    const QByteArray before = "[0]\ndigitno=3\n[reportheader]\n0=x\n";
    writeAll(file(), before);
    ProfileFile p(file());

    // One edit that would be refused refuses the whole series.
    QVERIFY(!p.apply(ProfileEdits()
                         .writeString(u"0"_s, u"digitno"_s, u"4"_s)
                         .eraseSection(u"reportheader"_s)
                         .writeString(u"reportheader"_s, u"0"_s, u"two\nlines"_s)));
    // The bad value is in the last of three edits, so the first two must not have reached the file
    // when it is found.
    QVERIFY(p.errorString().contains(u"line break"_s));
    QVERIFY(!p.apply(ProfileEdits().writeString(u"0"_s, u"a"_s, u"1"_s).eraseSection(QString())));
    QCOMPARE(readAll(file()), before);

#ifdef Q_OS_UNIX
    // A write that fails half-way leaves the old file, and nothing beside it.
    {
        // The limit is the 33 bytes of the old file. The new content needs 57: 14 for section 0, 1
        // for the blank line, 15 for the header and 27 for its line.
        FileSizeLimit limit(before.size());
        QVERIFY(limit.ok());
        QVERIFY(!p.apply(ProfileEdits()
                             .writeString(u"0"_s, u"digitno"_s, u"4"_s)
                             .eraseSection(u"reportheader"_s)
                             .writeString(u"reportheader"_s, u"0"_s, u"a line that does not fit"_s)));
        QVERIFY(!p.errorString().isEmpty());
    }
    QCOMPARE(readAll(file()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"test.ini"_s});
#endif

    // A file that cannot be read is not replaced.
    const QString dir = file(u"dir.ini"_s);
    QVERIFY(QDir().mkdir(dir));
    ProfileFile d(dir);
    QVERIFY(!d.apply(ProfileEdits().eraseSection(u"0"_s).writeString(u"0"_s, u"a"_s, u"1"_s)));
    QVERIFY(d.errorString().contains(u"cannot be read"_s));
    QVERIFY(QFileInfo(dir).isDir());

    // The same object has refused several series by now. A good one must still go through and
    // clear the old error message.
    QVERIFY2(p.apply(ProfileEdits().writeString(u"0"_s, u"digitno"_s, u"4"_s).eraseSection(u"reportheader"_s)),
             qPrintable(p.errorString()));
    QCOMPARE(p.errorString(), QString());
    QCOMPARE(readAll(file()), QByteArray("[0]\ndigitno=4\n"));
}

void tst_ProfileFile::failedWriteInReadOnlyDirectoryLeavesFileIntact()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX permissions");
#else
    const QByteArray before = "[0]\ndigitno=3\n[reportheader]\n0=x\n";
    writeAll(file(), before);
    QVERIFY(QFile::setPermissions(file(), QFileDevice::Permissions(0x6644)));
    // Nobody may create, rename or delete entries in the directory now, while the file itself can
    // be read by all.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x5555)));
    ProfileFile p(file());
    {
        AsUnprivileged nobody;
        QVERIFY(nobody.ok());
        // Reading still works, which shows that the failures below come from writing and not from
        // reaching the file.
        QCOMPARE(p.readString(u"0"_s, u"digitno"_s, QString()), u"3"_s);
        QVERIFY(!p.writeString(u"0"_s, u"digitno"_s, u"4"_s));
        QVERIFY(!p.errorString().isEmpty());
        QVERIFY(!p.eraseSection(u"reportheader"_s));
    }
    // Gives the owner full rights again, without which the temporary directory could not be
    // cleared by an ordinary user.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7700)));
    QCOMPARE(readAll(file()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"test.ini"_s});
#endif
}

void tst_ProfileFile::failedWriteOnFullDiskLeavesFileIntact()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX resource limits");
#else
    const QByteArray before = "[0]\ndigitno=3\n";
    writeAll(file(), before);
    ProfileFile p(file());
    // Starts as true so that the check after the block passes only if writeString() itself
    // reported the failure.
    bool wrote = true;
    {
        FileSizeLimit limit(before.size());
        QVERIFY(limit.ok());
        // The old file has 14 bytes and the new section would bring it to 46. Changing 3 to 4
        // below keeps it at 14, so that write fits, and it also shows that a failed write does not
        // block the next one.
        wrote = p.writeString(u"h"_s, u"0"_s, u"a line that does not fit"_s);
        // Writing what still fits works under the same limit.
        QVERIFY2(p.writeString(u"0"_s, u"digitno"_s, u"4"_s), qPrintable(p.errorString()));
    }
    QVERIFY(!wrote);
    QCOMPARE(readAll(file()), QByteArray("[0]\ndigitno=4\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"test.ini"_s});
#endif
}

void tst_ProfileFile::randomBytesNeverBreakReadingOrWriting()
{
    // Files of random bytes, biased towards the characters that carry the
    // format's structure. For each: reading must not crash, and a write must be
    // read back as written while every other key keeps its value.
    QRandomGenerator rng(20240611);
    static const char alphabet[] = "[]=;\r\n \t\n\n0aAbB\x00\xFF\xEF\xBB\xBF";
    const QStringList names{u"0"_s, u"a"_s, u"A"_s, u"b"_s, u"reportheader"_s};
    for (int round = 0; round < 400; ++round) {
        QByteArray junk(int(rng.bounded(600)), Qt::Uninitialized);
        for (char &c : junk)
            c = rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(sizeof alphabet - 1))];
        writeAll(file(), junk);
        ProfileFile p(file());

        // Holds what each key should read as. The names are stored in lower case because the file
        // ignores case: "a" and "A" from the list above must share one entry, or a write through
        // one would leave the other with an outdated value.
        QMap<QPair<QString, QString>, QString> values;
        for (const QString &s : names)
            for (const QString &k : p.keys(s))
                values[{s.toLower(), k.toLower()}] = p.readString(s, k, u"<none>"_s);

        const QString section = names.at(int(rng.bounded(names.size())));
        const QString key = names.at(int(rng.bounded(names.size())));
        const QString value = u"v%1"_s.arg(round);
        QVERIFY2(p.writeString(section, key, value), qPrintable(p.errorString()));
        QCOMPARE(p.readString(section, key, QString()), value);
        // Replaces the entry of an existing key or adds a new one, so the loop below checks the
        // written key together with all those that had to stay the same.
        values[{section.toLower(), key.toLower()}] = value;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(p.readString(it.key().first, it.key().second, u"<none>"_s), it.value());

        QVERIFY(p.eraseSection(section));
        QVERIFY(!p.hasSection(section));
        // Entries of the erased section are passed over by their lower-case name, which covers
        // both spellings of a. Keys in the other sections must have survived the erase as well as
        // the write.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().first != section.toLower())
                QCOMPARE(p.readString(it.key().first, it.key().second, u"<none>"_s), it.value());
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ProfileFile)
#include "tst_profilefile.moc"
