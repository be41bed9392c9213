#include "application.h"
#include "reportprinter.h"
#include "unit1.h"

#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char **argv)
{
    // Memory freed between a report's pages is kept for the next page.
    keepFreedMemoryForReports();
    // Sizes and fonts of the forms are pixels at 96 dots per inch.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a table in a grid and prints it as a report."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("table"),
        QStringLiteral("The table to show: a SQLite file (X.db holds the table X), FILE.db?table=NAME, or "
                       "postgresql://user@host:port/database?table=schema.table. Without it, the sample table "
                       "next to the program."),
        QStringLiteral("[table]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "tabulon: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "tabulon: give at most one table (see --help).\n");
        return 2;
    }

    TForm1 *form = positional.isEmpty() ? app.createForm<TForm1>() : app.createForm<TForm1>(positional.first());
    // Closing the grid window ends the program, whatever other window is still open.
    QObject::connect(form, &QDialog::finished, &app, &QCoreApplication::quit);
    form->show();
    return app.exec();
}
