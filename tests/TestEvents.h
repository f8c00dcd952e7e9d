#pragma once

#include <functional>

// Runs Call as Qt runs an event handler: from the event loop, through the guard, and waits
// until it has returned; a test fails when it does not return in time.
void RunAsEvent(std::function<void()> Call);

// Runs RunLoop, which runs an event loop, and returns whether that loop ended by itself; one that
// goes on for 5 seconds is ended from here with status 1.
bool LoopEndsByItself(const std::function<void()>& RunLoop);

class QComboBox;

// Picks item Index from Combo's drop-down list with the mouse, as a user does, and waits for
// the list to close; a test fails when it stays open.
void PickFromList(QComboBox* Combo, int Index);
