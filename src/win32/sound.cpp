/*
 * Plays sounds through Windows and tells whether a name is that of an existing file, keeping no
 * state between calls.
 */
#include "win32/sound.h"

#include <windows.h>

#include <mmsystem.h>

#include "win32/text.h"

namespace win32 {

bool SystemSound::IsFile(const std::string& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(AnsiToWide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SystemSound::PlayAsync(const std::string& name) {
  // Returns while the sound plays; without SND_NOSTOP a new call cuts off the sound before it, and
  // without SND_NODEFAULT a name not found gives the system's default sound.
  sndPlaySoundW(AnsiToWide(name).c_str(), SND_ASYNC);
}

void SystemSound::Beep() {
  MessageBeep(MB_OK);
}

}  // namespace win32
