#pragma once
// Painting shared by the peers of containers: the group box and the page control.

#include <windows.h>

namespace win32 {

// A container window paints nothing over the controls placed on it: they are its later
// siblings, not its children.
void KeepContainedControlsVisible(HWND container);
// Undoes KeepContainedControlsVisible.
void StopKeepingContainedControlsVisible(HWND container);

}  // namespace win32
