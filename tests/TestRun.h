#pragma once

#include <functional>

// What every test executable's main shares: GoogleTest's arguments, Qt's offscreen platform
// unless another is set, and a settings folder of its own for Qt's file dialog, removed at the
// end. WithApplication makes the program's application object, runs the tests under it and
// returns their result.
int RunTests(int& argc, char** argv,
             const std::function<int(int& argc, char** argv)>& WithApplication);
