// gtest main for tests that need a Qt application and its event loop.
#include "storage/store_worker.h"
#include "ui_text/widget_texts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Windows a test shows follow the language it sets, as the console's windows do.
    varnot::translateWindowsAsShown();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The database threads of the consoles the tests made end before the program does.
    if (!varnot::StoreWorker::waitForThreads(60000)) std::fprintf(stderr, "a database thread is still running\n");
    return result;
}
