#pragma once
// The on-screen level display: a small window above all others that shows a line's level for a
// moment. It never takes the focus, stays out of the taskbar and Alt+Tab and lets clicks through;
// the native side draws it for the DPI of the monitor it stands on.

#include <cstdint>
#include <string>
#include <utility>

#include "ui/component.h"
#include "ui/placement.h"

namespace ui {

class Form;

// What the display shows.
struct OsdContent {
  enum class Kind { Volume, Balance };
  Kind Shows = Kind::Volume;
  // The line's name, and the device it belongs to where the name is not the device's own.
  std::string Title;
  std::string Detail;
  // The level, 0..100, as the bar shows it, and as a text.
  int Volume = 0;
  // Nothing is heard from the line.
  bool Silent = false;
  // For the balance: -100 (all left) .. 100 (all right), 0 the centre.
  int Balance = 0;
  std::string Value;
  bool operator==(const OsdContent&) const = default;
};

// What the shell says the user is doing with the screen (its notification state), or Unknown
// when it does not say.
enum class ScreenState {
  Unknown,
  // A screen saver runs, the session is locked, or another user's session is in front.
  NotPresent,
  // A program fills the screen: a video, a borderless game, a browser at F11.
  Busy,
  // A Direct3D program holds the screen exclusively: a window on top of it minimises it.
  Direct3DFullScreen,
  // The user switched presentation mode on.
  PresentationMode,
  AcceptsNotifications,
  // The first hour of a new user's session, when Windows holds its own notifications back.
  QuietTime,
  // A store app is in front.
  App,
};

// Whether the display may come up now: not over an exclusive full-screen game, which would
// minimise, nor during a presentation; anywhere else (a full-screen video included) it answers
// the user's own hot key or wheel, which the user wants to see.
bool OsdMayAppear(ScreenState state);

class OsdWindow : public Component {
 public:
  OsdWindow(Form& owner, std::string name) : Component(&owner, std::move(name)) {}

  // Its size and its distance from the edges of the work area, at 96 DPI; the native side scales
  // them to the monitor's DPI.
  static constexpr int Width = 300;
  static constexpr int Height = 84;
  static constexpr int Margin = 48;

  bool Visible() const { return visible_; }
  const OsdContent& Content() const { return content_; }
  // Placed where it is asked for each time it appears; while shown it stays where it is.
  OsdPlace Place() const { return place_; }
  void SetPlace(OsdPlace place);

  // Shows content, or, while shown, updates it in place.
  void Show(const OsdContent& content);
  void Hide();
  // Goes up with every change the native side must draw.
  std::uint64_t Generation() const { return generation_; }

 private:
  bool visible_ = false;
  OsdContent content_;
  OsdPlace place_ = OsdPlace::BottomCentre;
  std::uint64_t generation_ = 0;
};

}  // namespace ui
