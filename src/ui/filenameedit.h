#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/edit.h"

namespace ui {

// An edit box with a button beside it that opens the system's file-open dialog and puts the
// chosen path into the box.
class FileNameEdit : public Edit {
 public:
  using Edit::Edit;

  // Pairs of description and patterns separated by "|", like
  // "Audio Files (*.wav)|*.wav|All Files (*.*)|*.*".
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }

  // The button's click: opens the dialog at the current file; the chosen path becomes the text.
  void Browse();

  // The file name the box reports: its text when that names an existing file, otherwise the
  // first item of the text read as a command line.
  std::string FileName() const;

 private:
  std::string filter_;
};

// The first item of a command line: leading blanks skipped, quotes removed (a quoted part may
// hold blanks), ended by a blank outside quotes.
std::string FirstCommandLineItem(const std::string& commandLine);

// A filter in "description|patterns|..." form as pairs; a description without patterns is
// dropped, and blanks around the patterns of a "*.exe; *.com" list are removed.
std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter);

}  // namespace ui
