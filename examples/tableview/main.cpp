// A window with a table of made-up orders and a print button for it.
//
//   tableview              shows the window; the button opens Print Options
//   tableview --pdf FILE   writes the report of the table to FILE and exits:
//                          0 when it is written, 1 with the reason on stderr

#include <tabulon/printbutton.h>

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// One cell: the value itself (a QString, double, int or QDate), not its text,
// so that the report knows which columns are numbers and can total them.
QStandardItem *cell(const QVariant &value)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    return item;
}

void fillOrders(QStandardItemModel &model)
{
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Customer"), QStringLiteral("Amount"), QStringLiteral("Count"), QStringLiteral("Ordered")});
    struct Order
    {
        const char *customer;
        double amount;
        int count;
        QDate ordered;
    };
    const Order orders[] = {
        {"Hollow Pine Bakery", 1250.50, 12, QDate(2024, 3, 4)}, {"Marrow & Finch", 89.90, 3, QDate(2024, 3, 9)},
        {"Quayside Lanterns", 4310.00, 40, QDate(2024, 4, 1)},  {"Otterbrook School", 612.25, 25, QDate(2024, 4, 17)},
        {"Saltmarsh Cycles", 2045.75, 7, QDate(2024, 5, 2)},    {"Vellum Street Press", 377.10, 15, QDate(2024, 5, 30)},
    };
    for (const Order &o : orders)
        model.appendRow({cell(QString::fromUtf8(o.customer)), cell(o.amount), cell(o.count), cell(o.ordered)});
}

} // namespace

int main(int argc, char **argv)
{
    // Writing a PDF needs no screen: without one, Qt draws offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QStandardItemModel model;
    fillOrders(model);

    QWidget window;
    auto *view = new QTableView(&window);
    view->setModel(&model);
    view->horizontalHeader()->resizeSection(0, 160);

    // The button prints what the view shows: its visible columns in their
    // visual order, with their header texts and widths. Neither the view nor
    // the model is owned by the button; the view's parent owns the button.
    auto *button = new Tabulon::PrintButton(&window);
    button->setCaption(QStringLiteral("Print..."));
    button->setTableView(view);

    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--pdf")); at >= 0) {
        if (at + 1 >= args.size()) {
            QTextStream(stderr) << "usage: tableview [--pdf FILE]\n";
            return 2;
        }
        // No window, no dialog: every column, the page settings of
        // ./prsetup.ini (or the defaults), the title given here.
        if (!button->exportPdf(args.at(at + 1), QStringLiteral("Orders"))) {
            QTextStream(stderr) << "tableview: " << button->errorString() << '\n';
            return 1;
        }
        return 0;
    }

    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(button);
    window.resize(560, 320);
    window.show();
    return app.exec();
}
