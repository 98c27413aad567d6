#pragma once
// A command carried out: by the running program over its own line model, or by the companion
// alone over a model of its own. Either way the line under control changes through the model,
// any other line through the lines, and the answer is the same.

#include "line/linemodel.h"
#include "script/command.h"
#include "script/request.h"
#include "sound/lines.h"

namespace script {

class Host {
 public:
  virtual sound::Lines& Lines() = 0;
  // The line under control.
  virtual TLineModel& Line() = 0;
  // Puts line under control as a double click in the tree does; false where no program runs
  // to keep the choice.
  virtual bool Choose(const sound::ListedLine& line) = 0;
  // A line other than the one under control was changed.
  virtual void OtherLineChanged(const sound::ListedLine& line, const TLineState& before,
                                const TLineState& after, LineSource source) = 0;

 protected:
  ~Host() = default;
};

Reply Run(const Command& command, Host& host);

// The panel's balance position as scripts write it (0 all left, 50 the centre, 100 all right),
// and back.
int BalanceShown(int position);
int BalancePosition(int shown);

}  // namespace script
