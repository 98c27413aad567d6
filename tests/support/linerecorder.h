/*
 * Captures each line change as a small comparable record, so a test can check both the order and
 * the content of what a subscriber was told. Only the source, volume, balance and mute are kept,
 * so two states that differ just in IsSelect give equal records. The PrintTo overloads let
 * googletest print readable values when a comparison fails.
 */
#pragma once
// A subscriber of the line model that records what it is told, in order.

#include <ostream>
#include <vector>

#include "line/linemodel.h"

// The numeric value of source indexes the table, so the names must follow the enum's order.
inline void PrintTo(LineSource source, std::ostream* os) {
  static const char* const names[] = {"Panel",   "Ramp",   "Wheel",  "HotKey", "Menu",
                                      "Restore", "Report", "Choice", "Texts"};
  *os << names[static_cast<int>(source)];
}

inline void PrintTo(const TLineState& s, std::ostream* os) {
  *os << "{volume " << s.Volume << ", balance " << s.Balance << (s.Mute ? ", on" : ", off")
      << (s.IsSelect ? ", selector" : "") << "}";
}

namespace fakes {

struct Told {
  LineSource Source;
  int Volume;
  int Balance;
  bool Mute;
  bool operator==(const Told&) const = default;
};

inline void PrintTo(const Told& t, std::ostream* os) {
  ::PrintTo(t.Source, os);
  *os << " " << t.Volume << "/" << t.Balance << (t.Mute ? " on" : " off");
}

class LineRecorder : public LineObserver {
 public:
  void LineChanged(const TLineState& state, LineSource source) override {
    told.push_back({source, state.Volume, state.Balance, state.Mute});
  }
  // The volumes told, in order.
  std::vector<int> Volumes() const {
    std::vector<int> volumes;
    for (const Told& t : told) volumes.push_back(t.Volume);
    return volumes;
  }

  std::vector<Told> told;
};

}  // namespace fakes
