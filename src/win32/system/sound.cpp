/*
 * Checks for and plays sound files by their ANSI names, converted for the wide API, and sounds the
 * standard beep.
 */
#include "win32/system/sound.h"

#include <windows.h>

#include <mmsystem.h>

#include <string>

#include "base/diaglog.h"
#include "win32/text/text.h"

namespace win32 {

bool SystemSound::IsFile(const std::string& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(AnsiToWide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SystemSound::PlayAsync(const std::string& name) {
  // SND_ASYNC returns while the sound still plays. Without SND_NODEFAULT Windows may play its
  // default sound for a name it can't find.
  if (!sndPlaySoundW(AnsiToWide(name).c_str(), SND_ASYNC))
    diag::Log([&] { return "sound: sndPlaySound failed for \"" + name + "\""; });
}

void SystemSound::Beep() {
  MessageBeep(MB_OK);
}

}  // namespace win32
