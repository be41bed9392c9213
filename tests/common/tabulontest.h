#pragma once

// Shared set-up of the program's QtTest executables: the application object of
// the program itself, the C locale, 96 dpi, and a recorder of message boxes.

#include "application.h"

#include <QApplication>
#include <QLocale>
#include <QPair>
#include <QStringList>
#include <QTest>
#include <QTimer>

using namespace Tabulon;

/** Records every message and error box instead of showing it, while alive. */
class BoxRecorder
{
public:
    BoxRecorder()
    {
        ui::setBoxObserver([this](ui::BoxKind kind, const QString &text) {
            (kind == ui::BoxKind::Error ? errors : messages).append(text);
            all.append(text);
        });
    }
    ~BoxRecorder() { ui::setBoxObserver({}); }
    void clear()
    {
        messages.clear();
        errors.clear();
        all.clear();
    }

    QStringList messages;
    QStringList errors;
    QStringList all;
};

/**
 * Runs fn once the next modal dialog is up (polling every 10 ms, giving up
 * after timeoutMs); fn gets the modal widget.
 */
template<class Fn>
void whenModal(Fn fn, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn, remaining]() mutable {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        } else if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

#define TABULON_TEST_MAIN(TestObject)                          \
    int main(int argc, char **argv)                            \
    {                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))    \
            qputenv("QT_QPA_PLATFORM", "offscreen");           \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true); \
        QLocale::setDefault(QLocale::c());                     \
        Application app(argc, argv);                           \
        app.setAttribute(Qt::AA_DontUseNativeDialogs, true);   \
        TestObject tc;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&tc, argc, argv);                  \
    }
