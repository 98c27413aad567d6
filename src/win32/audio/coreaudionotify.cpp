#include "win32/audio/coreaudionotify.h"

#include <objbase.h>

#include <cstring>

namespace win32 {

const GUID& CoreAudioEventContext() {
  static const GUID context = [] {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) {
      // Still unlike any other program's: the process id and the start time.
      guid.Data1 = GetCurrentProcessId();
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      guid.Data2 = static_cast<unsigned short>(now.dwLowDateTime);
      guid.Data3 = static_cast<unsigned short>(now.dwLowDateTime >> 16);
      std::memcpy(guid.Data4, &now.dwHighDateTime, sizeof now.dwHighDateTime);
    }
    return guid;
  }();
  return context;
}

}  // namespace win32
