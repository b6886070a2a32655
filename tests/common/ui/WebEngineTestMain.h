// The main of a widget test whose windows hold web views: the web engine is prepared before the
// application exists, as the program's own main does.
#pragma once

#include "uWebEngine.h"

#include <QApplication>
#include <QTest>

#define QB_WEBENGINE_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        PrepareWebEngine();                                                                                            \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
