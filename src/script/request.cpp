/*
 * Turns requests and replies into flat byte strings and back, with a zero byte as the separator.
 * The encoders keep within the bounds the decoders check, so each pair must change together. A
 * decoder returns a whole message or none.
 */
#include "script/request.h"

namespace script {

namespace {

// An Exit value added without a case here makes DecodeReply refuse the replies that carry it.
bool KnownExit(int code) {
  switch (static_cast<Exit>(code)) {
    case Exit::Done:
    case Exit::BadUsage:
    case Exit::NoSuchLine:
    case Exit::NotAnswering:
    case Exit::Refused:
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> EncodeRequest(const std::vector<std::string>& arguments) {
  if (arguments.size() > MaxArguments) return std::nullopt;
  std::string bytes;
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return std::nullopt;
    bytes += argument;
    bytes += '\0';
  }
  // No arguments give no bytes and are refused, while one empty argument gives a single zero byte
  // and passes.
  if (bytes.empty() || bytes.size() > MaxRequestBytes) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> DecodeRequest(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > MaxRequestBytes || bytes.back() != '\0') return std::nullopt;
  std::vector<std::string> arguments;
  while (!bytes.empty()) {
    // The last byte is zero, so each pass finds one and end + 1 never overruns.
    const std::size_t end = bytes.find('\0');
    if (arguments.size() == MaxArguments) return std::nullopt;
    arguments.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  return arguments;
}

std::string EncodeReply(const Reply& reply) {
  static constexpr std::string_view Cut = "...(cut)\n";
  std::string out = reply.Out;
  std::string error = reply.Error.substr(0, MaxReplyErrorBytes);
  // Two bytes go to the code and the separator: with no error, 1048574 remain for the output. The
  // mark's own length comes off before the cut, so a cut reply is exactly MaxReplyBytes long.
  const std::size_t room = MaxReplyBytes - 2 - error.size();
  if (out.size() > room) out = out.substr(0, room - Cut.size()) + std::string(Cut);
  // A zero byte would end the output early; none is written by the program, none is sent.
  for (char& c : out)
    if (c == '\0') c = ' ';
  for (char& c : error)
    if (c == '\0') c = ' ';
  std::string bytes(1, static_cast<char>(reply.Code));
  bytes += out;
  bytes += '\0';
  bytes += error;
  return bytes;
}

std::optional<Reply> DecodeReply(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() > MaxReplyBytes) return std::nullopt;
  const int code = static_cast<unsigned char>(bytes[0]);
  if (!KnownExit(code)) return std::nullopt;
  bytes.remove_prefix(1);
  const std::size_t separator = bytes.find('\0');
  if (separator == std::string_view::npos) return std::nullopt;
  Reply reply;
  reply.Code = static_cast<Exit>(code);
  reply.Out = std::string(bytes.substr(0, separator));
  reply.Error = std::string(bytes.substr(separator + 1));
  if (reply.Error.size() > MaxReplyErrorBytes || reply.Error.find('\0') != std::string::npos)
    return std::nullopt;
  return reply;
}

}  // namespace script
