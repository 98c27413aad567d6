// The churn soak of the benchmarks: the program's Core Audio driver (its COM layer, its hidden
// window, the endpoints) over the Windows tests' stand-in COM objects, through a long run
// of device and program events: endpoints plugged and unplugged, the default switched, programs'
// sessions starting and ending, endpoints whose volume object went stale, and now and then the
// audio service restarted (every object of the old one disconnected, a new enumerator asked
// for). After each event the driver reads the list as its settle timer would, and the program's
// reading follows (the watched default output, its programs' lines). Before each sample the world
// is brought back to its state at the start (no sessions, the first endpoints), so that the
// samples compare like with like; the process's own counters are printed at the first sample,
// halfway to the end and at the end, and between them should stay flat:
//
//   churn.exe [events] [first sample]     (100000 and 10000)
//
// At each sample it prints "sample <event> <private bytes> <pagefile bytes> <handles> <gdi>
// <user> <handles in the system's list> <windows>" (the last two for Wine, which counts neither
// handles nor GUI objects per process), then "kinds <event> <handles by object type>; threads
// <n>", and then waits for a line on its input (or its end), so that a caller can read the
// process from outside meanwhile. Last it prints "events per second <n>", "service restarts met
// <n>" and "stand-ins left <n>" (0: the driver let go of every COM object it took).
#include <windows.h>
// After <windows.h>, which they need.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "wine/coreaudiostandins.h"
#include "wine/messageloop.h"

namespace {

using namespace standin;

// One thread that plays the audio service for the whole run: each notification is made on it
// while the interface thread waits, as the Windows tests' stand-ins do with a thread each.
class ServiceThread {
 public:
  ServiceThread()
      : go_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        thread_([this] { Serve(); }) {}
  ~ServiceThread() {
    Run(nullptr);
    thread_.join();
    CloseHandle(go_);
    CloseHandle(done_);
  }
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  // Runs work on the service thread and returns once it is done (nullptr ends the thread).
  void Run(std::function<void()> work) {
    work_ = std::move(work);
    SetEvent(go_);
    WaitForSingleObject(done_, INFINITE);
  }

 private:
  void Serve() {
    for (;;) {
      WaitForSingleObject(go_, INFINITE);
      const bool last = !work_;
      if (work_) work_();
      work_ = nullptr;
      SetEvent(done_);
      if (last) return;
    }
  }

  HANDLE go_;
  HANDLE done_;
  std::function<void()> work_;
  std::thread thread_;
};

// A process that stays suspended while the run lasts: a program the sessions belong to.
class Program {
 public:
  Program() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    const std::wstring path = std::wstring(folder) + L"\\cmd.exe";
    std::wstring command = L"\"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info_)) {
      info_ = {};
    }
  }
  ~Program() {
    if (!info_.hProcess) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_ = {};
};

// Counts what the driver tells, where the program's lines would be told; a count rather than a
// record, which would grow through the run.
class NewsCount final : public mixer::EndpointListener {
 public:
  void EndpointValuesChanged(mixer::ChangeOrigin) override { ++told; }
  void EndpointDevicesChanged() override { ++told; }
  long long told = 0;
};

struct Slot {
  std::wstring id;
  EDataFlow flow;
  FakeDevice* device = nullptr;  // plugged in while set; the run holds one reference
};

class Churn {
 public:
  Churn() : rng_(20260101) {
    for (int i = 0; i < 4; ++i) slots_.push_back({SlotId(eRender, i), eRender});
    for (int i = 0; i < 2; ++i) slots_.push_back({SlotId(eCapture, i), eCapture});
    for (Slot& slot : slots_) {
      if (IsFirst(slot)) Plug(slot);
    }
    enumerator_->defaultRender = slots_[FirstRender].id;
    enumerator_->defaultCapture = slots_[FirstCapture].id;
    processes_ = {GetCurrentProcessId(), programs_[0].Id(), programs_[1].Id(), 0xFFFFFFF1};
  }

  ~Churn() {
    if (driver_) {
      // As the program's lines let go of the endpoints.
      driver_->SetListener(nullptr);
      driver_->Watch({});
    }
    driver_.reset();
    for (Slot& slot : slots_) {
      if (slot.device) std::exchange(slot.device, nullptr)->Release();
    }
    enumerator_->Release();
    Pump();
  }

  bool Start() {
    // After a restart of the service the driver asks for a new enumerator: the run's.
    driver_ = win32::CoreAudioEndpoints::Create(enumerator_, [this](IMMDeviceEnumerator** made) {
      enumerator_->AddRef();
      *made = enumerator_;
      ++renewals_;
      return S_OK;
    });
    if (!driver_) return false;
    driver_->SetListener(&news_);
    window_ = FindWindowExW(HWND_MESSAGE, nullptr, L"LorvanquilCoreAudioNotify", nullptr);
    // The program watches its line's device, told of its changes.
    driver_->Watch(mixer::Endpoints::DefaultOutputIdentity);
    return window_ != nullptr;
  }

  // One event, then the reading it calls for.
  void Step() {
    switch (Pick(6)) {
      case 0:
        PlugOrUnplug();
        break;
      case 1:
        SwitchDefault();
        break;
      case 2:
      case 3:
        StartSession();
        break;
      case 4:
        EndSession();
        break;
      default:
        // Now and then the whole service goes, as a restart of Windows' audio service does.
        if (Pick(50) == 0) {
          RestartService();
        } else {
          Invalidate();
        }
        break;
    }
    Settle();
    ReadAsTheProgramDoes();
  }

  // Back to the state of the start, so that the samples compare like with like: every session
  // ended, the endpoints of the start plugged in and no others, and theirs the defaults.
  void Quiesce() {
    for (Slot& slot : slots_) {
      if (!slot.device) continue;
      while (!slot.device->sessions->sessions.empty()) EndSession(*slot.device->sessions);
    }
    for (Slot& slot : slots_) {
      if (IsFirst(slot) && !slot.device) PlugIn(slot);
    }
    Settle();
    for (Slot& slot : slots_) {
      if (IsFirst(slot) || !slot.device) continue;
      Unplug(slot);
      // The run holds one unplugged device at a time, let go of after a reading.
      Settle();
    }
    MakeDefault(slots_[FirstRender]);
    MakeDefault(slots_[FirstCapture]);
    Settle();
    ReadAsTheProgramDoes();
  }

  long long Renewals() const { return renewals_; }

 private:
  // The endpoints plugged in at the start: two outputs and an input, the first of each the
  // default.
  static constexpr std::size_t FirstRender = 0;
  static constexpr std::size_t FirstCapture = 4;
  static constexpr std::size_t FirstSlots[] = {FirstRender, 1, FirstCapture};
  bool IsFirst(const Slot& slot) const {
    return std::any_of(std::begin(FirstSlots), std::end(FirstSlots),
                       [&](std::size_t index) { return &slot == &slots_[index]; });
  }

  static std::wstring SlotId(EDataFlow flow, int index) {
    return L"{0.0." + std::to_wstring(flow == eRender ? 0 : 1) + L".00000000}.{slot" +
           std::to_wstring(index) + L"}";
  }

  int Pick(int count) { return static_cast<int>(rng_() % static_cast<unsigned>(count)); }

  std::vector<IMMDevice*>& List(EDataFlow flow) {
    return flow == eRender ? enumerator_->render : enumerator_->capture;
  }

  std::vector<Slot*> Plugged(EDataFlow flow) {
    std::vector<Slot*> plugged;
    for (Slot& slot : slots_) {
      if (slot.device && slot.flow == flow) plugged.push_back(&slot);
    }
    return plugged;
  }

  void Plug(Slot& slot) {
    slot.device = new FakeDevice(slot.id, L"Endpoint " + slot.id, new FakeVolume(2));
    List(slot.flow).push_back(slot.device);
  }

  void TellDevices(const std::function<void(IMMNotificationClient&)>& call) {
    IMMNotificationClient* client = enumerator_->client;
    if (!client) return;
    service_.Run([&] { call(*client); });
  }

  void PlugOrUnplug() {
    Slot& slot = slots_[Pick(static_cast<int>(slots_.size()))];
    if (!slot.device) return PlugIn(slot);
    if (Plugged(slot.flow).size() < 2) return;  // one endpoint of each flow stays
    Unplug(slot);
  }

  void PlugIn(Slot& slot) {
    const std::wstring id = slot.id;
    Plug(slot);
    TellDevices([&](IMMNotificationClient& client) {
      client.OnDeviceAdded(id.c_str());
      client.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE);
    });
  }

  // The run lets go of the device after the next settle.
  void Unplug(Slot& slot) {
    const std::wstring id = slot.id;
    std::wstring& defaultId =
        slot.flow == eRender ? enumerator_->defaultRender : enumerator_->defaultCapture;
    std::erase(List(slot.flow), slot.device);
    const bool wasDefault = defaultId == id;
    if (wasDefault) defaultId = static_cast<FakeDevice*>(List(slot.flow).front())->id;
    const std::wstring newDefault = defaultId;
    TellDevices([&](IMMNotificationClient& client) {
      client.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_UNPLUGGED);
      client.OnDeviceRemoved(id.c_str());
      if (!wasDefault) return;
      for (ERole role : {eConsole, eMultimedia, eCommunications})
        client.OnDefaultDeviceChanged(slot.flow, role, newDefault.c_str());
    });
    // The driver reads the list without it before the run lets go of it.
    unplugged_ = std::exchange(slot.device, nullptr);
  }

  void SwitchDefault() {
    const std::vector<Slot*> plugged = Plugged(eRender);
    MakeDefault(*plugged[Pick(static_cast<int>(plugged.size()))]);
  }

  void MakeDefault(const Slot& slot) {
    const std::wstring id = slot.id;
    (slot.flow == eRender ? enumerator_->defaultRender : enumerator_->defaultCapture) = id;
    TellDevices([&](IMMNotificationClient& client) {
      for (ERole role : {eConsole, eMultimedia, eCommunications})
        client.OnDefaultDeviceChanged(slot.flow, role, id.c_str());
    });
  }

  FakeSessionManager& SomeSessions() {
    const std::vector<Slot*> plugged = Plugged(eRender);
    return *plugged[Pick(static_cast<int>(plugged.size()))]->device->sessions;
  }

  void StartSession() {
    FakeSessionManager& manager = SomeSessions();
    if (manager.sessions.size() >= 6) return EndSession(manager);
    const DWORD processId = processes_[Pick(static_cast<int>(processes_.size()))];
    FakeSession* session = manager.Add(processId, L"Program " + std::to_wstring(Pick(3)));
    IAudioSessionNotification* notification = manager.counted ? manager.notification : nullptr;
    if (!notification) return;
    service_.Run([&] { notification->OnSessionCreated(session); });
  }

  void EndSession() { EndSession(SomeSessions()); }

  void EndSession(FakeSessionManager& manager) {
    if (manager.sessions.empty()) return;
    const auto at = manager.sessions.begin() + Pick(static_cast<int>(manager.sessions.size()));
    FakeSession* session = *at;
    manager.sessions.erase(at);
    session->state = AudioSessionStateExpired;
    // The driver registers and unregisters on this thread: its sinks are stable here.
    const std::vector<IAudioSessionEvents*> sinks = session->sinks;
    for (IAudioSessionEvents* sink : sinks) sink->AddRef();
    service_.Run([&] {
      for (IAudioSessionEvents* sink : sinks) sink->OnStateChanged(AudioSessionStateExpired);
    });
    for (IAudioSessionEvents* sink : sinks) sink->Release();
    session->Release();
  }

  // The endpoint's volume object answers AUDCLNT_E_DEVICE_INVALIDATED from now on and the device
  // activates another one; or the device object itself was reset, activates nothing, and the
  // enumerator hands out another one for the same id. Met when the program next reads the
  // endpoint.
  void Invalidate() {
    std::vector<Slot*> plugged = Plugged(eRender);
    Slot& slot = *plugged[Pick(static_cast<int>(plugged.size()))];
    FakeDevice& device = *slot.device;
    FakeVolume* stale = device.volume;
    stale->invalidated = true;
    if (Pick(2)) {
      device.volume = new FakeVolume(Pick(2) ? 2 : 6);
      // The driver may still hold it; the device's reference was the run's.
      stale->Release();
    } else {
      device.invalidated = true;
      auto* fresh = new FakeDevice(slot.id, L"Endpoint " + slot.id, new FakeVolume(2));
      std::replace(List(eRender).begin(), List(eRender).end(), static_cast<IMMDevice*>(slot.device),
                   static_cast<IMMDevice*>(fresh));
      std::exchange(slot.device, fresh)->Release();
    }
    // A watch of that endpoint, a reading of its volume and the watch back on the program's
    // line, as the window does when the user picks it and then the line again (the requests that
    // were an open with reports on, one value request and a close).
    const std::string identity = Narrow(slot.id);
    for (std::uint32_t index = 0; index < driver_->DeviceCount(); ++index) {
      if (driver_->DeviceIdentity(index) != identity) continue;
      driver_->Watch(identity);
      std::uint32_t value = 0;
      driver_->ReadVolume({identity, {}}, 1, &value);
      driver_->Watch(mixer::Endpoints::DefaultOutputIdentity);
      return;
    }
  }

  // The audio service restarted: the enumerator and every object of the old service answer that
  // they are disconnected or invalidated, and a new enumerator lists the same endpoints as new
  // objects without sessions. The driver meets it at its next call.
  void RestartService() {
    FakeEnumerator* old = std::exchange(enumerator_, new FakeEnumerator);
    old->gone = RPC_E_DISCONNECTED;
    enumerator_->defaultRender = old->defaultRender;
    enumerator_->defaultCapture = old->defaultCapture;
    old->render.clear();
    old->capture.clear();
    for (Slot& slot : slots_) {
      if (!slot.device) continue;
      slot.device->invalidated = true;
      slot.device->volume->invalidated = true;
      std::exchange(slot.device, nullptr)->Release();
      Plug(slot);
    }
    old->Release();
  }

  static std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
  }

  // What the settle timer does once the notifications are handled, without its wait.
  void Settle() {
    PumpPending();
    PostMessageW(window_, WM_TIMER, 1, 0);
    PumpPending();
    if (unplugged_) std::exchange(unplugged_, nullptr)->Release();
  }

  // The main window's reading after a change: the line's level and mute, its programs' lines and
  // their levels; now and then a write, and a report of another program's change. The requests
  // are those the winmm-style reading made, one for one, so that the events per second keep
  // their meaning: the line's description (its channels), a volume and a mute read; per program
  // its line's description and a volume read; and the two writes.
  void ReadAsTheProgramDoes() {
    const mixer::EndpointLine own{mixer::Endpoints::DefaultOutputIdentity, {}};
    if (!driver_->Channels(own)) return;
    std::uint32_t value = 0;
    bool muted = false;
    driver_->ReadVolume(own, 1, &value);
    driver_->ReadMute(own, muted);
    const std::vector<mixer::SessionListing> programs = driver_->Programs(own.Device);
    for (const mixer::SessionListing& program : programs) {
      const mixer::EndpointLine line{own.Device, program.Id};
      driver_->Channels(line);
      driver_->ReadVolume(line, 1, &value);
    }
    if (Pick(4) == 0) {
      const std::uint32_t level = static_cast<std::uint32_t>(rng_() % 65536);
      driver_->WriteVolume(own, 1, &level);
      if (!programs.empty()) driver_->WriteVolume({own.Device, programs.front().Id}, 1, &level);
    }
    const std::wstring defaultId = enumerator_->defaultRender;
    for (Slot& slot : slots_) {
      if (!slot.device) continue;
      // The stand-ins keep every write's context: let go of them, they are the run's.
      slot.device->volume->contexts.clear();
      for (FakeSession* session : slot.device->sessions->sessions) session->contexts.clear();
      if (slot.id != defaultId || Pick(8) != 0) continue;
      IAudioEndpointVolumeCallback* callback = slot.device->volume->callback;
      if (!callback) continue;
      callback->AddRef();
      service_.Run([&] {
        AUDIO_VOLUME_NOTIFICATION_DATA data = {};
        callback->OnNotify(&data);
      });
      callback->Release();
    }
    PumpPending();
  }

  std::mt19937 rng_;
  Program programs_[2];
  std::vector<DWORD> processes_;
  std::vector<Slot> slots_;
  FakeEnumerator* enumerator_ = new FakeEnumerator;
  ServiceThread service_;
  // Before the driver, which it outlives.
  NewsCount news_;
  std::unique_ptr<win32::CoreAudioEndpoints> driver_;
  HWND window_ = nullptr;
  FakeDevice* unplugged_ = nullptr;
  long long renewals_ = 0;
};

// One entry of the system's handle list.
struct HandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};

// The process's own entries in the system's handle list: Wine answers GetProcessHandleCount
// with 0. Empty when the list cannot be read.
std::vector<HandleEntry> OwnHandles() {
  struct List {
    ULONG count;
    HandleEntry entries[1];
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return {};
  constexpr ULONG SystemHandleInformation = 16;
  std::vector<unsigned char> buffer(1 << 20);
  ULONG needed = 0;
  LONG status;
  while ((status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) ==
         static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
  }
  if (status != 0) return {};
  const auto& list = *reinterpret_cast<const List*>(buffer.data());
  const DWORD self = GetCurrentProcessId();
  std::vector<HandleEntry> own;
  for (ULONG i = 0; i < list.count; ++i) {
    if (list.entries[i].ownerPid == self) own.push_back(list.entries[i]);
  }
  return own;
}

// The process's handles by object type ("Event 12, Key 3"), and its threads: what the handle
// count is made of, so that a difference between samples names its kind.
std::string HandleKinds(const std::vector<HandleEntry>& handles) {
  // OBJECT_TYPE_INFORMATION begins with the type's name as a counted string.
  struct TypeName {
    USHORT length;
    USHORT capacity;
    PWSTR buffer;
    wchar_t rest[256];
  };
  using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  const auto queryObject = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  constexpr ULONG ObjectTypeInformation = 2;
  std::map<std::string, int> kinds;
  for (const HandleEntry& entry : handles) {
    TypeName type = {};
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(entry.value));
    std::string name = "type " + std::to_string(entry.objectType);
    if (queryObject &&
        queryObject(handle, ObjectTypeInformation, &type, sizeof type, nullptr) == 0 &&
        type.buffer) {
      name.assign(type.buffer, type.buffer + type.length / sizeof(wchar_t));
      if (name.empty()) name = "unnamed";
    }
    ++kinds[name];
  }
  std::string text;
  for (const auto& [name, count] : kinds) {
    text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
  }
  unsigned threads = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      threads += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
  }
  return text + "; threads " + std::to_string(threads);
}

// The process's windows, message-only ones included: what Wine gives of the USER objects, as it
// answers GetGuiResources with 0.
unsigned long OwnWindows() {
  struct Count {
    unsigned long windows = 0;
    static BOOL CALLBACK Child(HWND, LPARAM count) {
      ++reinterpret_cast<Count*>(count)->windows;
      return TRUE;
    }
    void Add(HWND window) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner != GetCurrentProcessId()) return;
      ++windows;
      EnumChildWindows(window, Child, reinterpret_cast<LPARAM>(this));
    }
    static BOOL CALLBACK TopLevel(HWND window, LPARAM count) {
      reinterpret_cast<Count*>(count)->Add(window);
      return TRUE;
    }
  } count;
  EnumWindows(Count::TopLevel, reinterpret_cast<LPARAM>(&count));
  for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));)
    count.Add(window);
  return count.windows;
}

// The counters, then a wait for the caller's line.
void Sample(long long event) {
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                       sizeof memory);
  DWORD handleCount = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handleCount);
  const std::vector<HandleEntry> handles = OwnHandles();
  std::printf("sample %lld %llu %llu %lu %lu %lu %lu %lu\n", event,
              static_cast<unsigned long long>(memory.PrivateUsage),
              static_cast<unsigned long long>(memory.PagefileUsage),
              static_cast<unsigned long>(handleCount),
              static_cast<unsigned long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)),
              static_cast<unsigned long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)),
              static_cast<unsigned long>(handles.size()), OwnWindows());
  std::printf("kinds %lld %s\n", event, HandleKinds(handles).c_str());
  std::fflush(stdout);
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) return;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const long long events = argc > 1 ? std::wcstoll(argv[1], nullptr, 10) : 100000;
  const long long first = argc > 2 ? std::wcstoll(argv[2], nullptr, 10) : 10000;
  // Halfway between: growth that goes on shows in both halves, a step once reached in one.
  const long long middle = (first + events) / 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int result = 0;
  {
    Churn churn;
    if (!churn.Start()) {
      std::printf("no driver over the stand-ins\n");
      result = 1;
    } else {
      const ULONGLONG started = GetTickCount64();
      for (long long event = 1; event <= events; ++event) {
        churn.Step();
        if (event == first || event == middle || event == events) {
          churn.Quiesce();
          Sample(event);
        }
      }
      const ULONGLONG took = GetTickCount64() - started;
      std::printf("events per second %llu\n", took ? events * 1000 / took : 0);
      std::printf("service restarts met %lld\n", churn.Renewals());
    }
  }
  std::printf("stand-ins left %d\n", LiveFakes.load());
  CoUninitialize();
  return result;
}
