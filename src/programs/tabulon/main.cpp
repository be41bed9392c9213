#include "application.h"
#include "unit1.h"
#include <tabulon/reportprinter.h>

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

using namespace Tabulon;

namespace {

void describeArguments(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Shows a table in a grid and prints it as a report."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("table"),
        QStringLiteral("The table to show: a SQLite file (X.db holds the table X), FILE.db?table=NAME, or "
                       "postgresql://user@host:port/database?table=schema.table. Without it, the sample table "
                       "next to the program."),
        QStringLiteral("[table]"));
}

/** Whether the command line only asks for the help or the version, which need no window. */
bool asksOnlyForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            return false;
        if (a == "-h" || a == "--help" || a == "--help-all" || a == "-?" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

// Until the application object stands, the window system's own complaints are
// held back: a missing display gets one sentence of ours, not a page of the
// toolkit's followed by an abort.
bool g_starting = true;
QtMessageHandler g_defaultHandler = nullptr;
QList<std::pair<QtMsgType, QString>> g_heldBack;

void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!g_starting) {
        g_defaultHandler(type, context, message);
        return;
    }
    if (type != QtFatalMsg) {
        g_heldBack.append({type, message});
        return;
    }
    {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        if (display.isEmpty() && wayland.isEmpty())
            std::fprintf(stderr, "tabulon: no display to show the window on: set DISPLAY or WAYLAND_DISPLAY "
                                 "(tabulon-report makes reports without one).\n");
        else
            std::fprintf(stderr, "tabulon: cannot open a window on the display %s.\n",
                         (display.isEmpty() ? wayland : display).constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --help and --version answer without a display.
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tabulon"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TABULON_VERSION));
        QCommandLineParser parser;
        describeArguments(parser);
        if (!parser.parse(QCoreApplication::arguments())) {
            std::fprintf(stderr, "tabulon: %s\n", qPrintable(parser.errorText()));
            return 2;
        }
        if (parser.isSet(QStringLiteral("version"))) {
            std::fprintf(stdout, "tabulon %s\n", TABULON_VERSION);
            return 0;
        }
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return 0;
    }

    // Memory freed between a report's pages is kept for the next page.
    keepFreedMemoryForReports();
    // Sizes and fonts of the forms are pixels at 96 dots per inch.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    g_defaultHandler = qInstallMessageHandler(startupMessages);
    Application app(argc, argv);
    g_starting = false;
    for (const auto &[type, message] : std::as_const(g_heldBack))
        g_defaultHandler(type, QMessageLogContext(), message);
    g_heldBack.clear();
    QCoreApplication::setApplicationVersion(QStringLiteral(TABULON_VERSION));

    QCommandLineParser parser;
    describeArguments(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "tabulon: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "tabulon: give at most one table (see --help).\n");
        return 2;
    }

    TForm1 *form = positional.isEmpty() ? app.createForm<TForm1>() : app.createForm<TForm1>(positional.first());
    // Closing the grid window ends the program, whatever other window is still open.
    app.endWithMainForm();
    form->show();
    return app.exec();
}
