// tabulon-report: makes the report of a table without a person at the screen,
// with the program's own composer and report engine and no widget at all.

#include "outputfile.h"
#include "pagesetupfile.h"
#include "reportjob.h"
#include "reportprinter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

// The process's exit status. Usage stands for a command line that is incomplete or contradicts
// itself, Failed for the other errors; a table name that does not parse counts as Failed, because
// complain() is called there without a code.
enum ExitCode { Ok = 0, Failed = 1, Usage = 2 };

// Set from the raw arguments before the application object exists, because quietMessages() can
// already be called while that object is being built.
bool g_verbose = false;

// Takes the place of Qt's default message handler. Debug, info and warning messages are dropped
// unless g_verbose is set. After a fatal message Qt itself ends the program once this function
// returns, so nothing has to be done for that here.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The toolkit's own notices are for --verbose; the program speaks for itself.
    if (g_verbose || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Hands the code back so that main() can report and leave in one statement, as in return
// complain(text, Usage).
int complain(const QString &message, int code = Failed)
{
    std::fprintf(stderr, "tabulon-report: %s\n", qPrintable(message));
    return code;
}

/** A notice that does not stop the report. */
void warn(const QString &message)
{
    std::fprintf(stderr, "tabulon-report: warning: %s\n", qPrintable(message));
}

/** Checks that the settings file can be read; the reason when it cannot. */
QString checkSettingsFile(const QString &path)
{
    // An empty result means the file is usable. The tests go from the general to the particular,
    // so that a missing file, a folder and a file without read permission get different messages.
    // QFileInfo follows symbolic links here, so a link to a regular file passes.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The settings file %1 does not exist.").arg(QDir::toNativeSeparators(path));
    if (!info.isFile())
        return QStringLiteral("The settings file %1 is not a file.").arg(QDir::toNativeSeparators(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the settings file %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // Opening can succeed where reading then fails, so the whole content is read once and dropped;
    // what counts is the error state it leaves behind.
    file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read the settings file %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    return QString();
}

/**
 * The file that writing to path replaces: symbolic links followed to their
 * end, the folder made canonical. Empty when the links go round in a circle.
 */
QString writeTarget(const QString &path)
{
    // The path is made absolute first, so that the result can be compared as text with another
    // path that went through here. The file itself need not exist: for a new report.pdf the folder
    // alone is looked up on the disk.
    QString p = QFileInfo(path).absoluteFilePath();
    // Follows links one at a time, since a link's target may be a link again. Up to 40 links are
    // followed; when the path is still a link after that, it is taken for a circle and the empty
    // result tells the caller to give up.
    for (int hops = 0; QFileInfo(p).isSymLink(); ++hops) {
        if (hops == 40)
            return QString();
        // symLinkTarget() gives an absolute path, so the next round does not depend on the current
        // directory.
        p = QFileInfo(p).symLinkTarget();
    }
    const QFileInfo info(p);
    // Resolves links among the folders, which the loop above does not see. With /data/out linking
    // to /srv/out, /data/out/r.pdf becomes /srv/out/r.pdf. canonicalPath() is empty when the
    // folder does not exist; the absolute path is then returned as it is.
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

/**
 * The files a report reads and must never replace: a SQLite table's file and
 * what SQLite keeps beside it, the settings.
 */
QStringList inputFiles(const TableName &table, const QString &settings)
{
    // The paths go through writeTarget() because main() looks up an output's target in this list
    // by plain text comparison. Both sides must be resolved in the same way, or one file under two
    // names would not be recognised. A server's table adds nothing to the list.
    QStringList files;
    if (table.isSqlite()) {
        // The suffixes are put on the resolved name: when a.db is a link to b.db, the list holds
        // b.db, b.db-journal, b.db-wal and b.db-shm.
        const QString canonicalTable = writeTarget(table.filePath);
        files << canonicalTable;
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            files << canonicalTable + QLatin1String(suffix);
    }
    // The path may be relative, as the default prsetup.ini is; writeTarget() makes it absolute. It
    // is empty when no settings file is used.
    if (!settings.isEmpty())
        files << writeTarget(settings);
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    // Memory freed between a report's pages is kept for the next page.
    keepFreedMemoryForReports();
    // No window is ever made; fonts and the PDF writer need a platform, the
    // offscreen one unless a platform is named explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--verbose") == 0)
            g_verbose = true;
    qInstallMessageHandler(quietMessages);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tabulon-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes the report of a table, as the Tabulon button does: the columns in the order given, "
                       "totals, a title, the page settings of a settings file; writes a PDF file, prints on the "
                       "default printer, or writes the composed layout as JSON."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("table"),
                                 QStringLiteral("The table: a SQLite file (X.db holds the table X), "
                                                "FILE.db?table=NAME, or postgresql://user@host:port/database"
                                                "?table=schema.table (the password from PGPASSWORD or ~/.pgpass)."));
    const QCommandLineOption column({QStringLiteral("c"), QStringLiteral("column")},
                                    QStringLiteral("A column to print, by its grid title; \"No.\" for the row "
                                                   "number. Repeat it: the columns print in the order given."),
                                    QStringLiteral("title"));
    const QCommandLineOption sum(QStringLiteral("sum"), QStringLiteral("Sum the column of this title."),
                                 QStringLiteral("title"));
    const QCommandLineOption average(QStringLiteral("average"), QStringLiteral("Average the column of this title."),
                                     QStringLiteral("title"));
    const QCommandLineOption title({QStringLiteral("t"), QStringLiteral("title")}, QStringLiteral("The report title."),
                                   QStringLiteral("text"));
    const QCommandLineOption settings({QStringLiteral("s"), QStringLiteral("settings")},
                                      QStringLiteral("The page settings file (read only). Default: prsetup.ini "
                                                     "in the current directory when there is one, else the "
                                                     "built-in settings."),
                                      QStringLiteral("file"));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Write the report to this PDF file (- for standard output; a "
                                                "device or a pipe is written to, never replaced)."),
                                 QStringLiteral("file"));
    const QCommandLineOption printer(QStringLiteral("print"),
                                     QStringLiteral("Print the report on the default printer."));
    const QCommandLineOption layout(QStringLiteral("layout"),
                                    QStringLiteral("Write the composed layout as JSON to this file (- for "
                                                   "standard output)."),
                                    QStringLiteral("file"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Show the toolkit's own notices."));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("A server's table: give up, naming the statement, when the "
                                                    "server does not answer within this many seconds (also the "
                                                    "time to connect, unless the URL gives connect_timeout). "
                                                    "Default: no limit."),
                                     QStringLiteral("seconds"));
    parser.addOptions({column, sum, average, title, settings, pdf, printer, layout, verbose, timeout});

    if (!parser.parse(QCoreApplication::arguments()))
        return complain(parser.errorText(), Usage);
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return Ok;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return complain(QStringLiteral("Give exactly one table (see --help)."), Usage);
    // An output or a setting given twice is not guessed at.
    for (const QCommandLineOption *once : {&pdf, &layout, &printer, &title, &settings}) {
        qsizetype given = 0;
        for (const QString &optionName : once->names())
            given += parser.optionNames().count(optionName);
        if (given > 1)
            return complain(QStringLiteral("Give --%1 only once.").arg(once->names().constLast()), Usage);
    }
    const int outputs = int(parser.isSet(pdf)) + int(parser.isSet(printer)) + int(parser.isSet(layout));
    if (outputs != 1)
        return complain(QStringLiteral("Give exactly one output: --pdf FILE, --print or --layout FILE."), Usage);

    // A name that does not parse is told why; the reason never repeats a
    // password the name held.
    QString nameError;
    const TableName tableName = parseTableName(positional.first(), &nameError);
    if (!tableName.isValid())
        return complain(nameError);

    ReportRequest request;
    request.table = tableName;
    if (request.table.isSqlite())
        request.table.filePath = QFileInfo(request.table.filePath).absoluteFilePath();
    request.columns = parser.values(column);
    request.sums = parser.values(sum);
    request.averages = parser.values(average);
    request.title = parser.value(title);
    request.output = parser.isSet(pdf)       ? ReportRequest::Output::Pdf
                     : parser.isSet(printer) ? ReportRequest::Output::Printer
                                             : ReportRequest::Output::Layout;
    if (request.columns.isEmpty())
        return complain(QStringLiteral("Give at least one --column."), Usage);
    if (parser.isSet(timeout)) {
        bool number = false;
        request.timeout = parser.value(timeout).toInt(&number);
        if (!number || request.timeout < 1 || request.timeout > 86400)
            return complain(QStringLiteral("--timeout takes a whole number of seconds from 1 to 86400, not \"%1\".")
                                .arg(parser.value(timeout)),
                            Usage);
    }

    if (request.table.isSqlite()) {
        const QString tableFile = request.table.filePath;
        const QFileInfo tableInfo(tableFile);
        if (!tableInfo.exists())
            return complain(
                QStringLiteral("The table file %1 does not exist.").arg(QDir::toNativeSeparators(tableFile)));
        if (!tableInfo.isFile() || !tableInfo.isReadable())
            return complain(QStringLiteral("Cannot read the table file %1.").arg(QDir::toNativeSeparators(tableFile)));
    }

    // The settings file is only read: the program never writes it, nor
    // anywhere that file's name could point.
    QString settingsPath = parser.value(settings);
    if (settingsPath.isEmpty() && QFileInfo::exists(QStringLiteral("prsetup.ini")))
        settingsPath = QStringLiteral("prsetup.ini");
    if (!settingsPath.isEmpty()) {
        if (const QString why = checkSettingsFile(settingsPath); !why.isEmpty())
            return complain(why);
        request.settings = readPageSetupFile(settingsPath);
    }

    // A regular file (or a new name) is written to a temporary file beside it
    // and takes its name only when complete; a device, a pipe or standard
    // output ("-") is written to in place (OutputFile).
    QString outputPath = parser.isSet(pdf) ? parser.value(pdf) : parser.value(layout);
    std::unique_ptr<OutputFile> output;
    if (request.output != ReportRequest::Output::Printer) {
        if (outputPath.isEmpty())
            return complain(QStringLiteral("The output file name is empty."), Usage);
        QString target = outputPath;
        if (!OutputFile::writesInPlace(outputPath)) {
            outputPath = QFileInfo(outputPath).absoluteFilePath();
            // Links are followed to the file they lead to: that file is the one
            // replaced, and it must not be one the report reads.
            target = writeTarget(outputPath);
            if (target.isEmpty())
                return complain(QStringLiteral("Cannot write %1: its symbolic links lead round in a circle.")
                                    .arg(QDir::toNativeSeparators(outputPath)));
            if (inputFiles(request.table, settingsPath).contains(target)) {
                if (target == outputPath)
                    return complain(QStringLiteral("The output %1 would overwrite an input file.")
                                        .arg(QDir::toNativeSeparators(outputPath)));
                return complain(QStringLiteral("The output %1 leads to %2 and would overwrite an input file.")
                                    .arg(QDir::toNativeSeparators(outputPath), QDir::toNativeSeparators(target)));
            }
            if (QFileInfo(outputPath).isSymLink())
                warn(QStringLiteral("The output %1 is a symbolic link: the report replaces %2.")
                         .arg(QDir::toNativeSeparators(outputPath), QDir::toNativeSeparators(target)));
        }
        output = std::make_unique<OutputFile>(outputPath, target);
        if (!output->open())
            return complain(output->errorString());
    }

    QString error;
    QStringList warnings;
    const bool ok = runReportJob(request, output ? output->device() : nullptr, &error, &warnings);
    if (!ok) {
        // A failed write names the file it failed on (a full disk).
        if (output && output->writeFailed())
            return complain(output->writeError());
        return complain(error);
    }
    for (const QString &warning : warnings)
        warn(warning);
    if (output && !output->commit())
        return complain(output->errorString());
    return Ok;
}
