#include "TestRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int RunTests(int& argc, char** argv,
             const std::function<int(int& argc, char** argv)>& WithApplication) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never need a display; a set platform (xcb under Xvfb) is respected.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt's file dialog keeps its history in the user's settings: the tests keep theirs in a
    // folder of their own rather than in the home folder of whoever runs them.
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()).constData(), 1);
    return WithApplication(argc, argv);
}
