#pragma once

namespace console {

class TConsole;

// Qt's messages, from any thread, as lines of the consoles that capture them: each capturing
// console gets every message as a line of its kind (debug, info, warning, critical and fatal
// as lkDebug, lkInfo, lkWarning, lkError, lkError), and then the handler that was installed
// before the first console began to capture gets it too. One handler of ours is installed
// while any console captures; once none does, the earlier handler is put back, unless the host
// installed another since (which may call ours: it then only passes messages on). A message
// raised while a console shows one goes only to the earlier handler.
namespace QtMessageCapture {
// On the GUI thread.
void Start(TConsole& Console);
// On the GUI thread; once it returns, no message reaches Console.
void Stop(TConsole& Console);
} // namespace QtMessageCapture

} // namespace console
