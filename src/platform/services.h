#pragma once
// What the operating system provides, behind small interfaces: the Win32 build plugs in the real
// ones, the host tests fakes.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace mixer {
class MixerDriver;
class DefaultEndpointPolicy;
}  // namespace mixer

namespace skins {
struct IconImage;
}

namespace sound {
class Lines;
}

namespace ui {
class Form;
enum class MouseButton;  // ui/mousebutton.h
}  // namespace ui

namespace platform {

// A presence marker held by the running process, so that a second start can tell.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Creates the named marker and keeps it. False exactly when the marker is there already
  // (another process holds it, even one whose marker this process may not open); any other
  // failure leaves this process without a marker but lets it run.
  virtual bool Acquire(const std::string& name) = 0;
  // Lets the marker go; nothing when none is held.
  virtual void Release() = 0;
};

class ProgramLocation {
 public:
  virtual ~ProgramLocation() = default;
  // Full path of the running executable.
  virtual std::filesystem::path ExecutablePath() = 0;
  // The user's own application-data folder (roaming), or empty when the system names none.
  virtual std::filesystem::path UserDataFolder() { return {}; }
};

// A key of the registry (a Run key, or the StartupApproved key beside it), never created.
// Through a key opened for reading only, writes and deletions fail.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual bool ValueExists(const std::string& name) = 0;
  // False when the value cannot be read or is not a string.
  virtual bool ReadString(const std::string& name, std::wstring& value) = 0;
  virtual bool WriteString(const std::string& name, const std::wstring& value) = 0;
  // False when the value cannot be read, is not REG_BINARY or is larger than MaxBinaryBytes.
  virtual bool ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) = 0;
  // Stores value as REG_BINARY.
  virtual bool WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) = 0;
  // True when the value is gone afterwards, also when there was none.
  virtual bool DeleteValue(const std::string& name) = 0;
};

enum class RegistryRoot { LocalMachine, CurrentUser };

// Windows writes 12 bytes into a StartupApproved value; far more is no record of its own.
inline constexpr std::size_t MaxBinaryBytes = 4096;

class Registry {
 public:
  virtual ~Registry() = default;
  // "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" under root with full access; null when it
  // is missing or full access is refused.
  virtual std::unique_ptr<RegistryKey> OpenRunKey(RegistryRoot root) = 0;
  // The same key for reading only (a standard user may read the machine-wide key); null when it
  // is missing or reading is refused.
  virtual std::unique_ptr<RegistryKey> OpenRunKeyForReading(RegistryRoot root) = 0;
  // "SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run" under root, where
  // Task Manager and Settings record whether each value of that root's Run key may start: for
  // reading and writing its values, or for reading only. Null when missing or refused.
  virtual std::unique_ptr<RegistryKey> OpenApprovalKey(RegistryRoot root) = 0;
  virtual std::unique_ptr<RegistryKey> OpenApprovalKeyForReading(RegistryRoot root) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens file (a program, or a document with its program) with the verb "open", owned by the
  // main window. The result is ShellExecute's: 32 or less means failure.
  virtual std::intptr_t Open(const std::string& file, const std::string& parameters) = 0;
  // The same, but a failure shows no box of the shell's own: for a program that may be absent
  // and has a stand-in.
  virtual std::intptr_t OpenQuietly(const std::string& file, const std::string& parameters) = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Whether name is an existing file (not a folder).
  virtual bool IsFile(const std::string& name) = 0;
  // Starts playing a wave file and returns at once.
  virtual void PlayAsync(const std::string& name) = 0;
  // The system's default beep.
  virtual void Beep() = 0;
};

// The buttons as the components name them.
using MouseButton = ui::MouseButton;

// The keyboard and the mouse buttons as they are now, not as a message saw them.
class KeyState {
 public:
  virtual ~KeyState() = default;
  virtual bool ShiftDown() = 0;
  virtual bool CtrlDown() = 0;
  // Whether the button is physically held now, even when its release message was lost.
  virtual bool ButtonDown(MouseButton button) = 0;
};

// The folders of the Skins folder beside the program, and the icon files in them.
class SkinFolders {
 public:
  virtual ~SkinFolders() = default;
  // Folder names in the order the system lists them: hidden ones included, system folders and
  // "." and ".." left out; nothing without a Skins folder.
  virtual std::vector<std::string> List() = 0;
  // The images of Skins\skin\file, or null when it is missing, unreadable or not an icon file.
  virtual std::shared_ptr<const std::vector<skins::IconImage>> LoadSkinIcon(
      const std::string& skin, const std::string& file) = 0;
};

// System-wide key combinations, reported to a window by their identifier.
class HotKeys {
 public:
  virtual ~HotKeys() = default;
  // Makes modifiers (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4) plus the virtual-key code a hot key
  // of window under id. False when the system refuses (another program holds the combination).
  virtual bool Register(ui::Form& window, int id, unsigned modifiers, unsigned virtualKey) = 0;
  virtual void Unregister(ui::Form& window, int id) = 0;
};

// The language files in the Language folder beside the program.
class LanguageFiles {
 public:
  virtual ~LanguageFiles() = default;
  // File names less ".lng", in the order the system lists them: ordinary and hidden files,
  // no folders, no system files.
  virtual std::vector<std::string> List() = 0;
  // The file Language\name.lng opened for reading, or null when it cannot be opened.
  virtual std::unique_ptr<std::istream> Open(const std::string& name) = 0;
};

// The programs of the window in front as the audio driver names programs
// (MixerDriver::LineIdentity), each process followed by the processes it started (a browser plays
// from a child), each identity once.
struct FrontPrograms {
  // The foreground window's own process.
  std::vector<std::string> Frame;
  // The processes of windows of other processes inside it (a store app in its frame, a web view's
  // helper), in the order of the windows.
  std::vector<std::string> Hosted;
  bool Empty() const { return Frame.empty() && Hosted.empty(); }
  bool operator==(const FrontPrograms&) const = default;
};

// The program whose window is in front, as the user means it.
class Foreground {
 public:
  virtual ~Foreground() = default;
  // Empty when no program is in front: no window, the desktop or the shell, or a window of this
  // program.
  virtual FrontPrograms ProgramIdentities() = 0;
};

struct Services {
  SingleInstance* Instance = nullptr;
  ProgramLocation* Location = nullptr;
  // The lines the program controls. Where they are null, the program makes its own over Mixer, a
  // driver in the mixer's terms (the tests' simulated devices).
  sound::Lines* Lines = nullptr;
  mixer::MixerDriver* Mixer = nullptr;
  // Null where Windows' default devices cannot be switched.
  mixer::DefaultEndpointPolicy* DefaultEndpoints = nullptr;
  platform::Registry* Registry = nullptr;
  platform::Shell* Shell = nullptr;
  platform::Sound* Sound = nullptr;
  platform::KeyState* Keys = nullptr;
  platform::SkinFolders* Skins = nullptr;
  platform::HotKeys* HotKeys = nullptr;
  platform::LanguageFiles* Languages = nullptr;
  // Null: no program is ever in front.
  platform::Foreground* Foreground = nullptr;
};

}  // namespace platform
