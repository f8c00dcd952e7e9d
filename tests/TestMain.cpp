/*
 * Runs GoogleTest through RunTests, under a TApplication that outlives the tests.
 */
#include "TestRun.h"

#include <vcl/Application.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    return RunTests(argc, argv, [](int& Argc, char** Argv) {
        vcl::TApplication application(Argc, Argv);
        return RUN_ALL_TESTS();
    });
}
