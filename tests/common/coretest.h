#pragma once

// Shared set-up of the QtTest executables of libraries without widgets (the
// data set): a core application object and the C locale. Nothing here needs
// Qt Gui or Widgets, so these tests link neither.

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

#define TABULON_CORE_TEST_MAIN(TestObject)    \
    int main(int argc, char **argv)           \
    {                                         \
        QLocale::setDefault(QLocale::c());    \
        QCoreApplication app(argc, argv);     \
        TestObject tc;                        \
        QTEST_SET_MAIN_SOURCE_PATH            \
        return QTest::qExec(&tc, argc, argv); \
    }
