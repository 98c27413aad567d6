// The floors of the whole-process benchmarks. Nothing a tray program does can cost less than
// these, so the program's figures are read as multiples of them. Built twice from this file:
//
//   floor.exe            a hidden window that adds one tray icon and waits in its message loop
//                        until it is closed
//   floor.exe 100        the same with a window timer of 100 ms that does nothing: what such a
//                        timer alone costs in wake-ups
//   mixerfloor.exe       (FLOOR_MIXER) the least any tray volume control must do: the same icon,
//                        mixer device 0 opened with its change reports sent to the window, the
//                        first destination's volume and mute read (again on each report, into
//                        the icon's tip), then the same wait
//   vistafloor.exe       (FLOOR_MIXER and FLOOR_VISTA) what any tray mixer with a window pays on
//                        Windows Vista and later: the mixer floor, and before it Core Audio's
//                        device enumerator listing the render endpoints and asking the default
//                        one for its volume (as choosing a mixer driver does), and common
//                        controls 6 (bench/floor.rc) with a trackbar and a tree view in the
//                        hidden window
//   vistafloor.exe hotkey  the window floor answering a hot key: Ctrl+Alt+Up registered as the
//                        program's hot key 1 is; on WM_HOTKEY the level written one step up
//                        through the mixer (winmm, as the program does under Wine) and a plain
//                        window shown, the least a volume control's level display can be
#include <windows.h>
// After <windows.h>, which they need.
#include <mmsystem.h>
#include <shellapi.h>
#ifdef FLOOR_VISTA
#include <commctrl.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#endif

#include <cwchar>
#include <cwctype>

namespace {

constexpr UINT TrayMessage = WM_APP + 1;
constexpr wchar_t ClassName[] = L"Lorvanquil.Floor";

NOTIFYICONDATAW TrayData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  return data;
}

#ifdef FLOOR_MIXER

struct Mixer {
  HMIXER handle = nullptr;
  DWORD volumeId = 0;
  DWORD muteId = 0;
  bool hasVolume = false;
  bool hasMute = false;
};
Mixer TheMixer;

bool FindControl(HMIXEROBJ mixer, DWORD lineId, DWORD type, DWORD& id) {
  MIXERCONTROLW control{};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLSW request{};
  request.cbStruct = sizeof request;
  request.dwLineID = lineId;
  request.dwControlType = type;
  request.cControls = 1;
  request.cbmxctrl = sizeof control;
  request.pamxctrl = &control;
  if (mixerGetLineControlsW(mixer, &request, MIXER_GETLINECONTROLSF_ONEBYTYPE) != 0) return false;
  id = control.dwControlID;
  return true;
}

// One value of a control read as a single channel (the uniform value of all of them).
bool ReadControl(HMIXEROBJ mixer, DWORD id, DWORD& value) {
  MIXERCONTROLDETAILS_UNSIGNED item{};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = id;
  details.cChannels = 1;
  details.cbDetails = sizeof item;
  details.paDetails = &item;
  if (mixerGetControlDetailsW(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) != 0) return false;
  value = item.dwValue;
  return true;
}

bool OpenMixer(HWND window) {
  if (mixerOpen(&TheMixer.handle, 0, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW) !=
      MMSYSERR_NOERROR) {
    return false;
  }
  const auto object = reinterpret_cast<HMIXEROBJ>(TheMixer.handle);
  MIXERLINEW line{};
  line.cbStruct = sizeof line;
  line.dwDestination = 0;
  if (mixerGetLineInfoW(object, &line, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) {
    return false;
  }
  TheMixer.hasVolume =
      FindControl(object, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, TheMixer.volumeId);
  TheMixer.hasMute =
      FindControl(object, line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, TheMixer.muteId);
  return TheMixer.hasVolume || TheMixer.hasMute;
}

// The tip a volume control shows: the level and whether it is muted.
void ReadLevel(NOTIFYICONDATAW& data) {
  const auto object = reinterpret_cast<HMIXEROBJ>(TheMixer.handle);
  DWORD volume = 0;
  DWORD muted = 0;
  if (TheMixer.hasVolume) ReadControl(object, TheMixer.volumeId, volume);
  if (TheMixer.hasMute) ReadControl(object, TheMixer.muteId, muted);
  swprintf(data.szTip, ARRAYSIZE(data.szTip), L"Floor: %lu%%%ls",
           static_cast<unsigned long>((volume * 100 + 32767) / 65535), muted ? L" (muted)" : L"");
}

#endif

#ifdef FLOOR_VISTA

constexpr wchar_t DisplayClassName[] = L"Lorvanquil.FloorDisplay";
constexpr int HotKeyId = 1;
HWND TheDisplay = nullptr;

// One step of 5 % up, written as the uniform value of all channels.
void StepLevel() {
  if (!TheMixer.hasVolume) return;
  const auto object = reinterpret_cast<HMIXEROBJ>(TheMixer.handle);
  DWORD volume = 0;
  ReadControl(object, TheMixer.volumeId, volume);
  MIXERCONTROLDETAILS_UNSIGNED item{};
  item.dwValue = volume > 65535 - 3277 ? 65535 : volume + 3277;
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = TheMixer.volumeId;
  details.cChannels = 1;
  details.cbDetails = sizeof item;
  details.paDetails = &item;
  mixerSetControlDetails(object, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

// Made hidden before the key, so that the key pays only for its showing.
bool MakeDisplay(HINSTANCE instance) {
  WNDCLASSW displayClass{};
  displayClass.lpfnWndProc = DefWindowProcW;
  displayClass.hInstance = instance;
  displayClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  displayClass.lpszClassName = DisplayClassName;
  if (!RegisterClassW(&displayClass)) return false;
  TheDisplay = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                               DisplayClassName, L"Floor display", WS_POPUP, 100, 100, 200, 60,
                               nullptr, nullptr, instance, nullptr);
  return TheDisplay != nullptr;
}

// The endpoints listed, the default one's volume asked for, everything let go again: what the
// choice between Core Audio and winmm costs where winmm is chosen (as under Wine).
void AskCoreAudio() {
  IMMDeviceEnumerator* enumerator = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&enumerator)))) {
    return;
  }
  IMMDeviceCollection* endpoints = nullptr;
  if (SUCCEEDED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &endpoints))) {
    UINT count = 0;
    endpoints->GetCount(&count);
    endpoints->Release();
  }
  IMMDevice* device = nullptr;
  if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device))) {
    IAudioEndpointVolume* volume = nullptr;
    if (SUCCEEDED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                   reinterpret_cast<void**>(&volume)))) {
      float level = 0;
      volume->GetMasterVolumeLevelScalar(&level);
      volume->Release();
    }
    device->Release();
  }
  enumerator->Release();
}

// The controls a mixer's window is made of, made once, never shown.
void AddControls(HWND window, HINSTANCE instance) {
  CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD | TBS_VERT, 0, 0, 30, 100, window, nullptr,
                  instance, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | TVS_HASLINES, 40, 0, 150, 100,
                              window, nullptr, instance, nullptr);
  TVINSERTSTRUCTW item{};
  item.hInsertAfter = TVI_LAST;
  item.item.mask = TVIF_TEXT;
  wchar_t text[] = L"Floor";
  item.item.pszText = text;
  SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

#endif

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      return 0;
#ifdef FLOOR_VISTA
    case WM_HOTKEY:
      StepLevel();
      ShowWindow(TheDisplay, SW_SHOWNOACTIVATE);
      return 0;
#endif
#ifdef FLOOR_MIXER
    case MM_MIXM_CONTROL_CHANGE: {
      NOTIFYICONDATAW data = TrayData(window);
      data.uFlags = NIF_TIP;
      ReadLevel(data);
      Shell_NotifyIconW(NIM_MODIFY, &data);
      return 0;
    }
#endif
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: {
      NOTIFYICONDATAW data = TrayData(window);
      Shell_NotifyIconW(NIM_DELETE, &data);
#ifdef FLOOR_MIXER
      if (TheMixer.handle) mixerClose(TheMixer.handle);
#endif
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
#ifdef FLOOR_VISTA
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
  if (!InitCommonControlsEx(&controls)) return 1;
  AskCoreAudio();
#endif
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = ClassName;
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowW(ClassName, L"Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
#ifdef FLOOR_VISTA
  AddControls(window, instance);
#endif

  NOTIFYICONDATAW data = TrayData(window);
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = TrayMessage;
  data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
#ifdef FLOOR_MIXER
  // A volume control knows its level before it shows its icon.
  if (!OpenMixer(window)) return 1;
  ReadLevel(data);
#else
  lstrcpynW(data.szTip, L"Floor", ARRAYSIZE(data.szTip));
#endif
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return 1;

  const UINT interval = static_cast<UINT>(std::wcstoul(commandLine, nullptr, 10));
  if (interval > 0) SetTimer(window, 1, interval, nullptr);
#ifdef FLOOR_VISTA
  while (std::iswspace(*commandLine)) ++commandLine;
  if (std::wcsncmp(commandLine, L"hotkey", 6) == 0) {
    if (!MakeDisplay(instance)) return 1;
    if (!RegisterHotKey(window, HotKeyId, MOD_CONTROL | MOD_ALT, VK_UP)) return 1;
  }
#endif

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
