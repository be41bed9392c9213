#pragma once

// Set-up of the report engine's QtTest executables, which link no widgets: a
// GUI application object (fonts, painting, PDF), the C locale, 96 dpi, and the
// program's font names mapped to the fonts installed, as the program maps them.

#include "fontsubstitutions.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>

#define TABULON_ENGINE_TEST_MAIN(TestObject)                   \
    int main(int argc, char **argv)                            \
    {                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))    \
            qputenv("QT_QPA_PLATFORM", "offscreen");           \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true); \
        QLocale::setDefault(QLocale::c());                     \
        QGuiApplication app(argc, argv);                       \
        ui::installFontSubstitutions();                        \
        TestObject tc;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&tc, argc, argv);                  \
    }
