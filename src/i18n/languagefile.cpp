/*
 * Turns the bytes of a language file into entries of LangStrings. LoadLanguageFile opens the file,
 * ReadLanguage cuts the stream into lines, and ParseLanguageLine takes each apart with the help of
 * ParseEntryNumber. An accepted line overwrites its entry at once, so a later line with the same
 * number wins and an entry without a line keeps the text it had.
 */
#include "i18n/languagefile.h"

#include <algorithm>

#include "base/trim.h"
#include "i18n/langstrings.h"

namespace {

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfFile = 26;

}  // namespace

std::optional<int> ParseEntryNumber(std::string_view digits) {
  std::size_t p = 0;
  while (p < digits.size() && digits[p] == ' ') ++p;
  bool negative = false;
  if (p < digits.size() && (digits[p] == '+' || digits[p] == '-')) {
    negative = digits[p] == '-';
    ++p;
  }
  int base = 10;
  if (p < digits.size() && digits[p] == '$') {
    base = 16;
    ++p;
  }
  if (p == digits.size()) return std::nullopt;  // no digit at all
  long long value = 0;
  for (; p < digits.size(); ++p) {
    const int digit = HexValue(digits[p]);
    // HexValue takes the letters a to f too, so the base check is what refuses them in a decimal
    // number: "1F" is refused, "$1F" gives 31.
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFLL) return std::nullopt;
  }
  if (negative) value = -value;
  return static_cast<int>(value);
}

std::optional<LanguageEntry> ParseLanguageLine(std::string_view line) {
  const std::string trimmed = Trimmed(line);
  // Six characters are the least: the #, three for the number, one skipped and one of text. "#007
  // Hide" sets entry 7 to "Hide".
  if (trimmed.size() < 6 || trimmed[0] != '#') return std::nullopt;
  const std::optional<int> number = ParseEntryNumber(std::string_view(trimmed).substr(1, 3));
  // An unreadable number becomes 0, which the range check refuses together with negative numbers.
  const int index = number.value_or(0);
  if (index < 1 || index > LangStringCount) return std::nullopt;
  return LanguageEntry{index, Trimmed(std::string_view(trimmed).substr(5))};
}

void ReadLanguage(std::istream& in) {
  std::string line;
  bool tooLong = false;
  bool afterCarriageReturn = false;
  auto endLine = [&] {
    if (!tooLong) {
      if (auto entry = ParseLanguageLine(line)) LangStrings[entry->Index] = std::move(entry->Text);
    }
    line.clear();
    tooLong = false;
  };

  // Straight from the stream buffer, so that a failing read leaves what came before it intact.
  std::streambuf* source = in.rdbuf();
  if (!source) return;
  char buffer[1 << 16];
  bool ended = false;
  while (!ended) {
    std::streamsize got = 0;
    try {
      if (std::streambuf::traits_type::eq_int_type(source->sgetc(),
                                                   std::streambuf::traits_type::eof()))
        break;  // end of the file
      // At least one byte waits in the buffer now; take what is there without reading more.
      const std::streamsize waiting = std::max<std::streamsize>(source->in_avail(), 1);
      got = source->sgetn(buffer, std::min<std::streamsize>(waiting, sizeof buffer));
    } catch (...) {
      // A read error loses the line being read; what was read before it stays.
      return;
    }
    if (got <= 0) break;
    for (std::streamsize i = 0; i < got; ++i) {
      const char ch = buffer[i];
      // The flag outlives the buffer, so a CR LF pair split between two reads still ends only one
      // line.
      if (afterCarriageReturn) {
        afterCarriageReturn = false;
        if (ch == LineFeed) continue;  // the second half of a CR LF line end
      }
      if (ch == EndOfFile) {
        ended = true;
        break;
      }
      if (ch == CarriageReturn) {
        endLine();
        afterCarriageReturn = true;
        continue;
      }
      if (tooLong) continue;
      // A line of exactly MaxLanguageLine bytes is kept; one byte more drops its text, and the
      // rest is ignored until the line ends.
      if (line.size() >= MaxLanguageLine) {
        tooLong = true;
        line.clear();
        line.shrink_to_fit();
        continue;
      }
      line.push_back(ch);
    }
  }
  // The last line counts even when the end of the file or a byte 26 cuts it off without a line
  // end.
  endLine();
}

void LoadLanguageFile(platform::LanguageFiles& files, const std::string& name) {
  std::unique_ptr<std::istream> in = files.Open(name);
  if (!in) return;
  ReadLanguage(*in);
}
