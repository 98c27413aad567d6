/*
 * Gives a group box a native BUTTON frame whose painting leaves out the controls lying over it.
 */
#include "win32/groupboxpeer.h"

#include "win32/containerpaint.h"

namespace win32 {

GroupBoxPeer::GroupBoxPeer(ui::GroupBox& groupBox, FormPeer& form)
    : ControlPeer(groupBox, form, L"BUTTON", BS_GROUPBOX) {
  KeepContainedControlsVisible(Handle());
  Changed();
}

GroupBoxPeer::~GroupBoxPeer() {
  StopKeepingContainedControlsVisible(Handle());
}

}  // namespace win32
