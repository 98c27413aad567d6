// Language files of any bytes: the whole-file reader, read at once and one byte at a time, and
// the line and number parsers beneath it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/langstrings.h"
#include "i18n/languagefile.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "language invariant broken: %s\n", what);
  std::abort();
}

// Hands out one byte per read, so that every line end and CR LF pair straddles two reads.
class TrickleBuffer : public std::streambuf {
 public:
  TrickleBuffer(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

 protected:
  int_type underflow() override {
    if (next_ == size_) return traits_type::eof();
    current_ = static_cast<char>(data_[next_++]);
    setg(&current_, &current_, &current_ + 1);
    return traits_type::to_int_type(current_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  char current_ = 0;
};

bool Trimmed(std::string_view text) {
  return !text.empty() && static_cast<unsigned char>(text.front()) > 32 &&
         static_cast<unsigned char>(text.back()) > 32;
}

std::vector<std::string> Entries() {
  std::vector<std::string> entries;
  for (int i = 1; i <= LangStringCount; ++i) entries.push_back(LangStrings[i]);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Three characters of an entry number hold at most "999" or "$FF", at least "-99".
  const std::string_view digits = bytes.substr(0, 3);
  if (const auto number = ParseEntryNumber(digits); number && digits.size() == 3)
    Check(*number >= -99 && *number <= 999, "three characters make a small number");

  if (const auto entry = ParseLanguageLine(bytes)) {
    Check(entry->Index >= 1 && entry->Index <= LangStringCount, "entry number in range");
    Check(Trimmed(entry->Text), "entry text trimmed and not empty");
  }

  SetDefaultStrings();
  {
    std::istringstream in{std::string(bytes)};
    ReadLanguage(in);
  }
  const std::vector<std::string> atOnce = Entries();
  for (int i = 1; i <= LangStringCount; ++i) {
    const std::string& text = atOnce[i - 1];
    Check(!text.empty(), "no entry is empty");
    Check(text == BuiltInString(i) || Trimmed(text), "a text from the file is trimmed");
    Check(text.find('\r') == std::string::npos, "a carriage return always ends a line");
    Check(text.find('\x1a') == std::string::npos, "byte 26 ends the file");
  }

  SetDefaultStrings();
  TrickleBuffer trickle(data, size);
  std::istream in(&trickle);
  ReadLanguage(in);
  Check(Entries() == atOnce, "the same file read in pieces gives the same texts");
  return 0;
}
