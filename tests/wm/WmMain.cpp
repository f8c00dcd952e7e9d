#include <vcl/Application.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Some window manager has put its check window on the root window.
bool WindowManagerRuns() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    return xprop.waitForFinished() && xprop.readAllStandardOutput().contains("window id");
}

constexpr int Skipped = 77;

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // In the window-manager pass a missing window manager is a failure, elsewhere a skip.
    const bool required = std::getenv("TEXTCONSOLEKIT_WM_PASS") != nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "wm_test: no DISPLAY, so no window manager to test with\n");
        return required ? 1 : Skipped;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    vcl::TApplication application(argc, argv);
    if (!WindowManagerRuns()) {
        std::fprintf(stderr, "wm_test: no window manager runs on %s\n", display);
        return required ? 1 : Skipped;
    }
    return RUN_ALL_TESTS();
}
