// "Save Settings" killed at random moments: the settings file must be the old
// one or the new one, byte for byte, whenever the saving process dies.
//
// The test re-runs its own executable with --save-server: that child loads two
// Page Setup dialogs holding different settings and then, for every "go" line
// it reads, forks a process that saves the two in turn until the test kills it
// with SIGKILL. Forking the loaded dialogs keeps each of the many rounds short.

#include "maskedit.h"
#include "memo.h"
#include "setup.h"
#include "tabulontest.h"
#include <tabulon/speedbutton.h>
#include <tabulon/tabulonerror.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

const QString kFile = u"prsetup.ini"_s;
const char kServerArgument[] = "--save-server";

QByteArray readFile()
{
    QFile f(kFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/** A hand-kept file: comments and a large section of another program around ours. */
QByteArray foreignHead()
{
    QByteArray out = "; page settings, kept by hand\n[printer]\nname=Office\n";
    for (int i = 0; i < 3000; ++i)
        out += "queue" + QByteArray::number(i) + "=tray " + QByteArray::number(i % 7) + ", duplex, 600 dpi\n";
    return out;
}

QByteArray initialFile()
{
    return foreignHead()
           + "\n[0]\ndigitno=3\n; margins follow\ntopmargin=12\n\n"
             "[reportheader]\n0=Old title\n\n"
             "; the tail\n[tail]\nx=1\n";
}

/** One of two sets of settings that differ in every key and in the header's length. */
struct Settings
{
    QString digits, top, bottom, left, right;
    bool separator, portrait;
    QStringList header;
};

Settings settings(int which)
{
    Settings s;
    const bool first = which == 0;
    s.digits = first ? u"2"_s : u"5"_s;
    s.top = first ? u"15"_s : u"7"_s;
    s.bottom = first ? u"20"_s : u"9"_s;
    s.left = first ? u"11"_s : u"30"_s;
    s.right = first ? u"12"_s : u"31"_s;
    s.separator = !first;
    s.portrait = !first;
    const int count = first ? 400 : 250;
    for (int i = 0; i < count; ++i)
        s.header.append(u"%1 header, line %2: Fish caught by the coastal survey, by species and length"_s
                            .arg(first ? u"First"_s : u"Second"_s)
                            .arg(i));
    return s;
}

void show(Tsetup *t, const Settings &s)
{
    t->digitno->setText(s.digits);
    t->topmargin->setText(s.top);
    t->bottommargin->setText(s.bottom);
    t->leftmargin->setText(s.left);
    t->rightmargin->setText(s.right);
    t->fasela->setChecked(s.separator);
    (s.portrait ? t->po0 : t->po1)->setChecked(true);
    t->reportheader->setLines(s.header);
}

/** The file as the profile rules say a save of these settings leaves the initial file. */
QByteArray expectedFile(const Settings &s)
{
    const auto flag = [](bool on) { return on ? QByteArray("1") : QByteArray("0"); };
    QByteArray out = foreignHead() + "\n[0]\ndigitno=" + s.digits.toUtf8()
                     + "\n; margins follow\ntopmargin=" + s.top.toUtf8() + "\nbottommargin=" + s.bottom.toUtf8()
                     + "\nleftmargin=" + s.left.toUtf8() + "\nrightmargin=" + s.right.toUtf8()
                     + "\nfasela=" + flag(s.separator) + "\nop0=" + flag(s.portrait) + "\nop1=" + flag(!s.portrait)
                     + "\n\n; the tail\n[tail]\nx=1\n\n[reportheader]\n";
    for (qsizetype i = 0; i < s.header.size(); ++i)
        out += QByteArray::number(i) + "=" + s.header.at(i).toUtf8() + "\n";
    return out;
}

/** The saving process: saves the two sets of settings in turn, writing a dot after each save. */
[[noreturn]] void saveLoop(Tsetup *const dialogs[2])
{
    try {
        for (int i = 1;; ++i) {
            Tsetup *t = dialogs[i % 2];
            t->saveClick(t->save);
            std::fputc('.', stdout);
            std::fflush(stdout);
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    std::fflush(stderr);
    ::_exit(1);
}

/**
 * The child: says "ready" once both dialogs are loaded; then for every line it
 * reads starts a saving process, says "pid N", waits for it to end and says
 * "killed" when SIGKILL ended it, "ended" otherwise.
 */
int saveServer()
{
#ifdef Q_OS_UNIX
    Tsetup *dialogs[2];
    for (int which : {0, 1}) {
        dialogs[which] = Application::instance()->createForm<Tsetup>();
        show(dialogs[which], settings(which));
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char command[16];
    while (std::fgets(command, sizeof command, stdin)) {
        const pid_t pid = ::fork();
        if (pid < 0)
            return 1;
        if (pid == 0)
            saveLoop(dialogs);
        std::printf("pid %d\n", int(pid));
        std::fflush(stdout);
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return 1;
        std::fputs(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "killed\n" : "ended\n", stdout);
        std::fflush(stdout);
    }
#endif
    return 0;
}

} // namespace

class tst_SetupSaveKill : public QObject
{
    Q_OBJECT
private slots:
    void killedSaveLeavesTheOldOrTheNewFile();
};

void tst_SetupSaveKill::killedSaveLeavesTheOldOrTheNewFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs SIGKILL");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(oldDir); });

    {
        QFile f(kFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(initialFile());
    }

    // Both files, as saved by the dialog here, with the hand-kept lines intact.
    QByteArray saved[2];
    QList<qint64> saveMs;
    for (int which : {0, 1, 0, 1}) {
        Tsetup *t = Application::instance()->createForm<Tsetup>();
        const auto done = qScopeGuard([t] { delete t; });
        show(t, settings(which));
        QElapsedTimer clock;
        clock.start();
        t->saveClick(t->save);
        saveMs.append(clock.elapsed());
        if (saved[which].isEmpty())
            saved[which] = readFile();
        QCOMPARE(readFile(), saved[which]);
        QCOMPARE(saved[which], expectedFile(settings(which)));
    }
    std::sort(saveMs.begin(), saveMs.end());
    // Kills fall at random moments of the first few saves of each saving
    // process: the window widens while kills land in the first save and
    // narrows while they land later, whatever the machine's speed.
    double window = 3 * std::max<qint64>(saveMs.at(1), 1) * 1000.0;

    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kServerArgument)});
    QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
    const auto stop = qScopeGuard([&] {
        server.closeWriteChannel();
        if (!server.waitForFinished(10000))
            server.kill();
        server.waitForFinished();
    });
    // The server's lines; the saving processes' dots in between are counted.
    QByteArray pending;
    int dots = 0;
    const auto nextLine = [&]() -> QByteArray {
        for (;;) {
            if (const qsizetype nl = pending.indexOf('\n'); nl >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                return line;
            }
            if (!server.waitForReadyRead(30000))
                return "<no answer>";
            QByteArray chunk = server.readAllStandardOutput();
            dots += int(chunk.count('.'));
            pending += chunk.replace(".", "");
        }
    };
    QCOMPARE(nextLine(), QByteArray("ready"));

    QRandomGenerator rng(20261216);
    int duringFirstSave = 0;
    constexpr int kills = 200;
    for (int round = 0; round < kills; ++round) {
        dots = 0;
        server.write("go\n");
        const QByteArray started = nextLine();
        QVERIFY2(started.startsWith("pid "), started.constData());
        const pid_t pid = pid_t(started.mid(4).toInt());
        QVERIFY(pid > 0);
        QThread::usleep(rng.bounded(int(window)));
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QCOMPARE(nextLine(), QByteArray("killed"));
        if (dots == 0)
            ++duringFirstSave;
        window = std::min(window * (dots == 0 ? 1.05 : dots >= 3 ? 0.95 : 1.0), 2e6);

        const QByteArray now = readFile();
        QVERIFY2(now == saved[0] || now == saved[1],
                 qPrintable(u"round %1: the file is neither the old nor the new one (%2 bytes, %3 and %4 expected)"_s
                                .arg(round)
                                .arg(now.size())
                                .arg(saved[0].size())
                                .arg(saved[1].size())));
    }
    qInfo("%d kills, %d of them before the first save was over; one save takes about %lld ms", kills, duringFirstSave,
          saveMs.at(1));
    // At least some kills must have hit a save in progress.
    QVERIFY(duringFirstSave > 0);
#endif
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QLocale::setDefault(QLocale::c());
    Application app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], kServerArgument) == 0)
        return saveServer();
    tst_SetupSaveKill tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_setupsavekill.moc"
