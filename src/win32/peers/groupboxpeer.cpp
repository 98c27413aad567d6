/*
 * Switches the handling that keeps contained controls visible on for the group box's window at
 * construction and off again at destruction.
 */
#include "win32/peers/groupboxpeer.h"

#include "win32/peers/containerpaint.h"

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
