#pragma once

// Runs the batch program the way a user's shell would, for the end-to-end tests.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace clirun {

/** What one run of tabulon-report gave; exitCode -1 when it did not finish, -2 when it crashed. */
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

/** tabulon-report with args in workDir; gives up after two minutes. */
inline Run run(const QStringList &args, const QString &workDir,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProgram(QStringLiteral(TABULON_REPORT));
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
    p.start();
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace clirun
