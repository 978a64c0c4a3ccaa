#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/qt/QtDispatch.h"

// The library delivers on the main queue: the Qt event loop of this thread.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    halvane::QtDispatchBackend::install();
    return RUN_ALL_TESTS();
}
