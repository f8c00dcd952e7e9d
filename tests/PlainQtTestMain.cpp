#include "TestRun.h"

#include <QApplication>

#include <gtest/gtest.h>

// For tests of a host that has only its own QApplication and no TApplication.
int main(int argc, char** argv) {
    return RunTests(argc, argv, [](int& Argc, char** Argv) {
        QApplication application(Argc, Argv);
        return RUN_ALL_TESTS();
    });
}
