#pragma once

#include <functional>

// Runs Call as Qt runs an event handler: from the event loop, through the guard, and waits
// until it has returned; a test fails when it does not return in time.
void RunAsEvent(std::function<void()> Call);
