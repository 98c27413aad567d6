#pragma once
// The peer of a label: a static text, which as a link shows blue with a hand cursor.

#include <windows.h>

#include "ui/label.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class LabelPeer : public ControlPeer {
 public:
  LabelPeer(ui::Label& label, FormPeer& form);
  void Command(WORD code) override;
  HBRUSH StaticColours(HDC dc) override;
  bool SetOwnCursor() override;

 private:
  RECT Placement() const override;
  bool Underlined() const override { return label_.Link(); }
  ui::Label& label_;
};

}  // namespace win32
