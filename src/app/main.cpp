#include "application.h"
#include "unit1.h"

int main(int argc, char **argv)
{
    // Sizes and fonts of the forms are pixels at 96 dots per inch.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);
    TForm1 *form = app.createForm<TForm1>();
    // Closing the grid window ends the program, whatever other window is still open.
    QObject::connect(form, &QDialog::finished, &app, &QCoreApplication::quit);
    form->show();
    return app.exec();
}
