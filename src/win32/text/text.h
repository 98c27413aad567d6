#pragma once
// The program's texts are single-byte ANSI (the settings and language formats are); the
// conversion to the wide API happens here, at the edge.

#include <string>
#include <string_view>

std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
