// Language files of any bytes: the whole-file reader, read at once and one byte at a time, and
// the line and number parsers beneath it.
#include <algorithm>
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

// Hands out a few bytes per read, so that line ends, CR LF pairs and byte 26 fall at every
// position of a read across the inputs tried.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

 protected:
  int_type underflow() override {
    if (next_ == size_) return traits_type::eof();
    const std::size_t n = std::min(Piece, size_ - next_);
    std::copy_n(data_ + next_, n, piece_);
    next_ += n;
    setg(piece_, piece_, piece_ + n);
    return traits_type::to_int_type(piece_[0]);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  static constexpr std::size_t Piece = 7;
  char piece_[Piece] = {};
};

bool Trimmed(std::string_view text) {
  return !text.empty() && static_cast<unsigned char>(text.front()) > 32 &&
         static_cast<unsigned char>(text.back()) > 32;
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
  // Kept across runs so that its strings' storage is reused rather than allocated anew.
  static std::vector<std::string> atOnce(LangStringCount + 1);
  for (int i = 1; i <= LangStringCount; ++i) {
    atOnce[i] = LangStrings[i];
    const std::string& text = atOnce[i];
    Check(!text.empty(), "no entry is empty");
    Check(text == BuiltInString(i) || Trimmed(text), "a text from the file is trimmed");
    Check(text.find('\r') == std::string::npos, "a carriage return always ends a line");
    Check(text.find('\x1a') == std::string::npos, "byte 26 ends the file");
  }

  SetDefaultStrings();
  PieceBuffer pieces(data, size);
  std::istream in(&pieces);
  ReadLanguage(in);
  for (int i = 1; i <= LangStringCount; ++i)
    Check(LangStrings[i] == atOnce[i], "the same file read in pieces gives the same texts");
  return 0;
}
