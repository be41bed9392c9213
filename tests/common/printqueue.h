#pragma once

// A private CUPS scheduler for the printing tests: its own configuration,
// spool and socket in a folder of the build tree, a cups-pdf queue (PDF
// written through pdftocairo, so its text can be extracted) as the default
// printer. The process's CUPS_SERVER points at it, so nothing else on the
// machine is used or changed. Stopped by its own process id.
//
// cups-pdf reads its settings from the system's folder only, so it writes
// each job to its default place, PDF/ in the job owner's home; the tests take
// their file from there by its unique title and remove it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class PrintQueue
{
public:
    explicit PrintQueue(const QString &folderName)
        : m_dir(QCoreApplication::applicationDirPath() + QLatin1Char('/') + folderName)
    {
    }
    ~PrintQueue() { stop(); }

    /** A socket where no scheduler listens: the process then sees no printer at all. */
    static void useNoScheduler(const QString &folder)
    {
        qputenv("CUPS_SERVER", QFile::encodeName(folder + QStringLiteral("/no-scheduler.sock")));
    }

    /** Starts the scheduler; false with the reason when this machine cannot run one. */
    bool start(QString *why)
    {
        if (getuid() != 0)
            return fail(why, QStringLiteral("the cups-pdf back end needs root, and the tests do not run as root"));
        for (const char *tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf"})
            if (!QFileInfo::exists(QString::fromLatin1(tool)))
                return fail(why, QStringLiteral("%1 is not installed (cups, printer-driver-cups-pdf)")
                                     .arg(QLatin1String(tool)));
        if (!QFileInfo::exists(m_ppd))
            return fail(why, QStringLiteral("the cups-pdf driver %1 is missing").arg(m_ppd));

        QDir(m_dir).removeRecursively();
        for (const char *sub : {"etc/ppd", "spool", "state", "cache", "tmp", "log"})
            QDir().mkpath(m_dir + QLatin1Char('/') + QLatin1String(sub));
        // Filters run as the lp user: the folders must be open to it.
        for (const QString &d : {m_dir, m_dir + u"/etc"_qs, m_dir + u"/spool"_qs, m_dir + u"/state"_qs,
                                 m_dir + u"/cache"_qs, m_dir + u"/log"_qs})
            QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        ::chmod(QFile::encodeName(m_dir + u"/tmp"_qs).constData(), 01777);

        write(u"cups-files.conf"_qs,
              QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nStateDir %1/state\nCacheDir %1/cache\n"
                             "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                             "User lp\nGroup lp\nSystemGroup root\n")
                  .arg(m_dir));
        write(u"etc/cupsd.conf"_qs,
              QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                             "Printcap %1/printcap\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(m_dir));

        m_cupsd.setProgram(u"/usr/sbin/cupsd"_qs);
        m_cupsd.setArguments(
            {u"-f"_qs, u"-c"_qs, m_dir + u"/etc/cupsd.conf"_qs, u"-s"_qs, m_dir + u"/cups-files.conf"_qs});
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start();
        if (!m_cupsd.waitForStarted(5000))
            return fail(why, QStringLiteral("cupsd did not start: %1").arg(m_cupsd.errorString()));
        const QString socket = m_dir + u"/cups.sock"_qs;
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) && !deadline.hasExpired() && m_cupsd.state() == QProcess::Running)
            QThread::msleep(20);
        if (!QFileInfo::exists(socket)) {
            const QString out = QString::fromLocal8Bit(m_cupsd.readAll());
            stop();
            return fail(why, QStringLiteral("cupsd did not listen: %1").arg(out));
        }
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        return true;
    }

    /** Adds a cups-pdf queue; the default printer when makeDefault. */
    bool addPdfQueue(const QString &name, const QString &pageSize, bool makeDefault, QString *why)
    {
        QStringList args{u"-p"_qs,
                         name,
                         u"-E"_qs,
                         u"-v"_qs,
                         u"cups-pdf:/"_qs,
                         u"-P"_qs,
                         m_ppd,
                         u"-o"_qs,
                         u"pdftops-renderer-default=pdftocairo"_qs};
        if (!pageSize.isEmpty())
            args << u"-o"_qs << u"PageSize=%1"_qs.arg(pageSize);
        if (!run(args, why))
            return false;
        return !makeDefault || run({u"-d"_qs, name}, why);
    }

    /** Stops the scheduler this object started, by its process id. */
    void stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate(); // SIGTERM to our own cupsd only
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
    }

    qint64 pid() const { return m_cupsd.processId(); }
    QString folder() const { return m_dir; }
    bool running() const { return m_cupsd.state() == QProcess::Running; }

    /** Where cups-pdf puts the jobs of the user running the tests. */
    static QString outputFolder()
    {
        const passwd *pw = getpwuid(getuid());
        return QString::fromLocal8Bit(pw ? pw->pw_dir : qgetenv("HOME").constData()) + u"/PDF"_qs;
    }

    /** Waits for the PDF of the job whose title contains token; empty on timeout. */
    static QString waitForOutput(const QString &token, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        QString found;
        qint64 lastSize = -1;
        while (!deadline.hasExpired()) {
            const QFileInfoList files = QDir(outputFolder()).entryInfoList({u"*%1*.pdf"_qs.arg(token)}, QDir::Files);
            if (!files.isEmpty()) {
                // Written by ghostscript: wait until it stops growing.
                const QFileInfo f(files.first().absoluteFilePath());
                if (f.size() > 0 && f.size() == lastSize)
                    return f.absoluteFilePath();
                lastSize = f.size();
                found = f.absoluteFilePath();
            }
            QThread::msleep(200);
        }
        return QString();
    }

    QString errorLog() const
    {
        QFile f(m_dir + u"/log/error_log"_qs);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(3000)) : QString();
    }

private:
    bool fail(QString *why, const QString &reason)
    {
        if (why)
            *why = reason;
        return false;
    }

    void write(const QString &name, const QString &text)
    {
        QFile f(m_dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    bool run(const QStringList &args, QString *why)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"/usr/sbin/lpadmin"_qs, args);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(why, QStringLiteral("lpadmin %1 failed: %2")
                                 .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll())));
        return true;
    }

    QString m_dir;
    QString m_ppd = u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_qs;
    QProcess m_cupsd;
};
