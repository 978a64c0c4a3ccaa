#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/qt/QtDispatch.h"

// Reopening a library photo delivers on the main queue: this thread's event loop.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    halvane::QtDispatchBackend::install();
    return RUN_ALL_TESTS();
}
