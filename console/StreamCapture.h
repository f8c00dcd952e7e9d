#pragma once

namespace console {

class TConsole;

// The process's standard output and standard error descriptors as lines of the consoles that
// capture them: while any console captures, descriptors 1 and 2 are pipes that one reader
// thread drains, writing every byte on to the descriptors they were before (so a terminal still
// sees them) and handing each line to every capturing console, as an lkPlain line for standard
// output and an lkError line for standard error. Once no console captures, the descriptors are
// put back and the lines still in the pipes are shown, the last one even without a line break.
// C's stdout is made line-buffered, as on a terminal, so that printf's lines come as written.
//
// The reader never waits for the GUI thread for long: a console's WriteLn stops waiting for a
// GUI thread that takes no lines (it may be blocked writing to a full pipe), so a program that
// writes while the console's queue is full does not hang.
namespace StreamCapture {
// On the GUI thread. Raises vcl::EInOutError when a pipe or a descriptor cannot be had.
void Start(TConsole& Console);
// On the GUI thread; once it returns, no line reaches Console.
void Stop(TConsole& Console);
} // namespace StreamCapture

} // namespace console
