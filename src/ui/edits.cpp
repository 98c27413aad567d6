/*
 * Implements the edit boxes and the drop-down list, with the text parsing they need. Edit::SetText
 * is the common path for text: it stores the caption, lets the derived class react in TextChanged,
 * then fires OnChange. NumberEdit uses that hook to keep value_ in step with readable text, and
 * FocusLeft to write the number back. FileNameEdit finds its file through the backend or the
 * command line rules.
 */
#include <algorithm>
#include <string>

#include "ui/application.h"
#include "ui/combobox.h"
#include "ui/edit.h"
#include "ui/filenameedit.h"
#include "ui/form.h"
#include "ui/numberedit.h"

namespace ui {

void Edit::SetText(const std::string& text) {
  if (text == Text()) return;
  SetCaption(text);
  TextChanged();
  if (OnChange) OnChange();
}

void Edit::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  Changed();
}

void Edit::KeyDown(int virtualKey) {
  if (OnKeyDown) OnKeyDown(virtualKey);
}

void Edit::Enter() {
  if (OnEnter) OnEnter();
}

void Edit::Exit() {
  FocusLeft();
  if (OnExit) OnExit();
}

void FileNameEdit::Browse() {
  if (!Enabled() || !Showing() || !Owner()) return;
  Backend* backend = App().GetBackend();
  std::string chosen = FileName();
  // The text changes only when ChooseFile returns true, and through SetText, so OnChange fires for
  // a new path.
  if (backend && backend->ChooseFile(*Owner(), filter_, chosen)) SetText(chosen);
}

std::string FileNameEdit::FileName() const {
  Backend* backend = App().GetBackend();
  // The whole text is tried first, so an existing path with blanks stays in one piece; otherwise
  // an unquoted my song.wav gives just my.
  if (!Text().empty() && backend && backend->IsFile(Text())) return Text();
  return FirstCommandLineItem(Text());
}

namespace {

bool IsBlank(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed and count as blanks.
  return static_cast<unsigned char>(c) <= ' ';
}

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// As a program's own command line is split: blanks and control characters part the items,
// a quote toggles quoting and is itself dropped.
std::string FirstCommandLineItem(const std::string& commandLine) {
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (true) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    // An empty quoted item ("") before the first one is skipped.
    if (i + 1 < n && commandLine[i] == '"' && commandLine[i + 1] == '"') {
      i += 2;
    } else {
      break;
    }
  }
  std::string item;
  bool quoted = false;
  // Quotes only switch the mode, so "a b"c d yields a bc. An unclosed quote runs to the end of the
  // text.
  for (; i < n && (quoted || !IsBlank(commandLine[i])); ++i) {
    if (commandLine[i] == '"') {
      quoted = !quoted;
    } else {
      item += commandLine[i];
    }
  }
  return item;
}

std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size()) {
    const std::size_t bar = filter.find('|', start);
    const std::size_t end = bar == std::string::npos ? filter.size() : bar;
    parts.push_back(filter.substr(start, end - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  // Parts are taken two at a time: A|*.x; ;*.y|B has three, giving the one pair A with *.x;*.y,
  // and B is left over.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    std::size_t from = 0;
    const std::string& list = parts[i + 1];
    while (from <= list.size()) {
      const std::size_t semicolon = list.find(';', from);
      const std::size_t end = semicolon == std::string::npos ? list.size() : semicolon;
      const std::string pattern = TrimBlanks(list.substr(from, end - from));
      if (!pattern.empty()) patterns += (patterns.empty() ? "" : ";") + pattern;
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    if (!patterns.empty()) pairs.emplace_back(parts[i], patterns);
  }
  return pairs;
}

void ComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  itemIndex_ = -1;
  Changed();
}

void ComboBox::AddItem(const std::string& item) {
  // Appending moves no earlier item, so itemIndex_ still points at the same one.
  items_.push_back(item);
  Changed();
}

void ComboBox::Clear() {
  SetItems({});
}

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

std::string ComboBox::Text() const {
  return itemIndex_ < 0 ? std::string() : items_[static_cast<std::size_t>(itemIndex_)];
}

void ComboBox::Select(int index) {
  if (!Enabled() || !Showing()) return;
  if (index < 0 || index >= static_cast<int>(items_.size()) || index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
  if (OnChange) OnChange();
}

}  // namespace ui

namespace ui {

bool ReadWholeNumber(const std::string& text, int min, int max, int& value) {
  const std::string digits = TrimBlanks(text);
  if (digits.empty()) return false;
  // With a range of 1 to 100, 2505 is read as 2, 25, 250, then stops growing, and the clamp gives
  // 100. A minus sign or other non-digit returns false with value untouched.
  long long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // Past any range an int holds, more digits change nothing.
    if (number <= max) number = number * 10 + (c - '0');
  }
  value = static_cast<int>(std::clamp<long long>(number, min, max));
  return true;
}

void NumberEdit::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  SetValue(value_);
}

void NumberEdit::SetValue(int value) {
  // Set before the text, because SetText comes back through TextChanged. For a negative number the
  // minus sign makes that read fail, which leaves value_ as set here.
  value_ = std::clamp(value, min_, max_);
  SetText(std::to_string(value_));
}

void NumberEdit::TextChanged() {
  ReadWholeNumber(Text(), min_, max_, value_);
}

void NumberEdit::FocusLeft() {
  // With a range of 1 to 100, typing 250 stores 100 but leaves 250 in the box until this rewrites
  // it. Unreadable text gives way to the last value held. If the text changes, OnChange fires
  // before OnExit.
  SetText(std::to_string(value_));
}

}  // namespace ui
