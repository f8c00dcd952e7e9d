#pragma once

#include <functional>

// Runs Call as Qt runs an event handler: from the event loop, through the guard, and waits
// until it has returned; a test fails when it does not return in time.
void RunAsEvent(std::function<void()> Call);

class QComboBox;

// Picks item Index from Combo's drop-down list with the mouse, as a user does, and waits for
// the list to close; a test fails when it stays open.
void PickFromList(QComboBox* Combo, int Index);
