// The button placed in another program: a plain QApplication, not Tabulon's
// application object. A click must open Print Options all the same, and the
// forms it made go when the host's event loop ends.

#include "application.h"
#include "dbgrid.h"
#include "printoptions.h"
#include "tabulonbutton.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

class tst_HostButton : public QObject
{
    Q_OBJECT
private slots:
    void clickOpensPrintOptionsInAHostApplication();
};

void tst_HostButton::clickOpensPrintOptionsInAHostApplication()
{
    QVERIFY(!Application::instance());
    QStringList boxes;
    ui::setBoxObserver([&](ui::BoxKind, const QString &text) { boxes << text; });

    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Amount")});
    model.appendRow({new QStandardItem(QStringLiteral("first")), new QStandardItem(QStringLiteral("1.5"))});
    QWidget window;
    auto *view = new QTableView(&window);
    view->setModel(&model);
    auto *button = new TTabulonButton(&window);
    button->setTableView(view);
    window.show();

    QString opened;
    int columnsOffered = -1;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *options = qobject_cast<Tprintoptions *>(QApplication::activeModalWidget())) {
            poll.stop();
            opened = QString::fromLatin1(options->metaObject()->className());
            columnsOffered = options->gridcolumns ? options->gridcolumns->count() : -1;
            options->ExitClick(options->Exit);
        }
    });
    poll.start();
    QTimer::singleShot(10000, &poll, &QTimer::stop);
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
    QCOMPARE(opened, QStringLiteral("Tprintoptions"));
    QCOMPARE(columnsOffered, 2);

    // The report form stays for the preview; it goes with the event loop.
    FormRegistry &forms = ui::formRegistry();
    QVERIFY(!forms.forms().isEmpty());
    QPointer<QWidget> left = forms.forms().first();
    emit qApp->aboutToQuit({});
    QVERIFY(left.isNull());
    QVERIFY(forms.forms().isEmpty());
    ui::setBoxObserver({});
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_DontUseNativeDialogs, true);
    tst_HostButton tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hostbutton.moc"
