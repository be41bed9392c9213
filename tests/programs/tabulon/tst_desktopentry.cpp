// The desktop entry that makes "Open with" offer the program for SQLite files.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

/** The keys of the entry's [Desktop Entry] group. */
QHash<QString, QString> desktopEntry(const QString &path, QString *error)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return keys;
    }
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

} // namespace

class tst_DesktopEntry : public QObject
{
    Q_OBJECT
private slots:
    void opensSqliteFilesWithTheProgram();
    void passesTheValidator();
};

void tst_DesktopEntry::opensSqliteFilesWithTheProgram()
{
    QString error;
    const QHash<QString, QString> keys = desktopEntry(QStringLiteral(DESKTOP_ENTRY), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    // The installed program by its name, with the one local file the desktop hands over.
    QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral(PROGRAM " %f"));
    const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    QVERIFY2(types.contains(QStringLiteral("application/vnd.sqlite3")), qPrintable(types.join(u';')));
    QVERIFY2(types.contains(QStringLiteral("application/x-sqlite3")), qPrintable(types.join(u';')));
    QCOMPARE(keys.value(QStringLiteral("Terminal")), QStringLiteral("false"));
}

void tst_DesktopEntry::passesTheValidator()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate (Debian package desktop-file-utils) is not installed");
    QProcess p;
    p.start(validator, {QStringLiteral(DESKTOP_ENTRY)});
    QVERIFY(p.waitForFinished(30000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    // Hints and warnings count too: the entry is meant to be clean.
    QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_DesktopEntry)
#include "tst_desktopentry.moc"
