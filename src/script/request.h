#pragma once
// What travels between the companion and a running program. The request is the companion's
// arguments, which the program reads exactly as the companion would; the reply is the exit code
// and what the companion writes. Both are outside input to whoever reads them: every size is
// bounded and anything malformed is refused whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command.h"

namespace script {

// Tags of the two kinds of message, so that neither side takes anything else for one.
inline constexpr std::uintptr_t RequestTag = 0x4C565131;  // "LVQ1"
inline constexpr std::uintptr_t ReplyTag = 0x4C565231;    // "LVR1"

inline constexpr std::size_t MaxRequestBytes = 4096;
inline constexpr std::size_t MaxArguments = 32;
inline constexpr std::size_t MaxReplyBytes = 1 << 20;
inline constexpr std::size_t MaxReplyErrorBytes = 1024;

// The arguments, each ended by a zero byte. None when they do not fit the bounds or hold a zero
// byte of their own.
std::optional<std::string> EncodeRequest(const std::vector<std::string>& arguments);
// The arguments of a request; none when it is empty, too large, holds too many arguments or
// does not end an argument at its last byte.
std::optional<std::vector<std::string>> DecodeRequest(std::string_view bytes);

struct Reply {
  Exit Code = Exit::Done;
  // For standard output, whole lines.
  std::string Out;
  // One line for standard error, without its end; empty on success.
  std::string Error;
  bool operator==(const Reply&) const = default;
};

// The code's byte, the output, a zero byte, the error; a longer output is cut at the bound and
// says so.
std::string EncodeReply(const Reply& reply);
// None when the bytes are no reply: too short, too long, an unknown code, no separator, an error
// longer than a program sends.
std::optional<Reply> DecodeReply(std::string_view bytes);

}  // namespace script
