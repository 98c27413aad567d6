// The Core Audio driver against stand-in COM objects, and against the system's own enumerator.
#include <gtest/gtest.h>
#include <windows.h>

#include <mmdeviceapi.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coreaudiostandins.h"
#include "win32/audio/coreaudionotify.h"
#include "win32/audio/lock.h"
#include "win32/audio/mixerchoice.h"
#include "win32/audio/winmmdriver.h"

namespace {

using namespace standin;

TEST_F(CoreAudio, PresentsTheDefaultsThenRenderThenCaptureEndpointsByName) {
  AddDevice(L"Microphone", eCapture);
  AddDevice(L"Speakers (High Definition Audio Device)", eRender);
  enumerator->defaultRender = LastDevice()->id;
  AddDevice(L"Headphones", eRender, 1);
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->DeviceCount(), 5u);
  EXPECT_EQ(DeviceName(0), "Default output - Speakers (High Definition Audio Device)");
  EXPECT_EQ(DeviceName(1), "Default input");
  EXPECT_EQ(DeviceName(2), "Speakers (High Definition Audio Device)");
  EXPECT_EQ(DeviceName(3), "Headphones");
  EXPECT_EQ(DeviceName(4), "Microphone");
  EXPECT_EQ(driver->DeviceIdentity(3), "{0.0.0.00000000}.{0003}");

  // Each endpoint's own line has the endpoint's channels.
  EXPECT_EQ(driver->Channels(OwnLine(*driver, 4)), 2u);
  EXPECT_EQ(driver->Channels(OwnLine(*driver, 3)), 1u);
}

TEST_F(CoreAudio, NamesAreConvertedToTheAnsiCodePage) {
  // U+16A0 (a rune) is in no ANSI code page.
  AddDevice(L"Lautsprecher \x16A0", eRender);
  AddDevice(std::wstring(62, L'x') + L"\x16A0\x16A0", eRender);
  AddDevice(L"Caf\u00e9", eRender);
  AddDevice(L"No name", eRender);
  LastDevice()->storeFails = true;
  AddDevice(L"Not a string", eRender);
  LastDevice()->nameType = VT_UI4;
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->DeviceCount(), 7u);
  EXPECT_EQ(DeviceName(2), "Lautsprecher ?");
  EXPECT_EQ(DeviceName(3), std::string(62, 'x') + "?");
  if (GetACP() == 1252) {
    EXPECT_EQ(DeviceName(4), "Caf\xe9");
  }
  EXPECT_EQ(DeviceName(5), "");
  EXPECT_EQ(DeviceName(6), "");
}

TEST_F(CoreAudio, ValuesReachTheEndpointVolumeWithTheProgramsContext) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  ASSERT_TRUE(Create());
  const EndpointLine line = OwnLine(*driver, 2);

  const std::uint32_t balance[2] = {65535, 0};
  ASSERT_EQ(driver->WriteVolume(line, 2, balance), EndpointAnswer::Done);
  EXPECT_EQ(speakers->levels, (std::vector<float>{1.0f, 0.0f}));
  const std::uint32_t master = 70000;
  ASSERT_EQ(driver->WriteVolume(line, 1, &master), EndpointAnswer::Done);
  EXPECT_EQ(speakers->master, 1.0f);
  ASSERT_EQ(driver->WriteMute(line, true), EndpointAnswer::Done);
  EXPECT_EQ(speakers->muted, TRUE);
  // Every write names this process's context, one and the same, never the empty one.
  const GUID context = win32::CoreAudioEndpoints::EventContext();
  EXPECT_NE(context, GUID_NULL);
  EXPECT_EQ(speakers->contexts, std::vector<GUID>(4, context));

  speakers->levels = {0.25f, 0.75f};
  speakers->master = 0.5f;
  std::uint32_t values[3] = {};
  ASSERT_EQ(driver->ReadVolume(line, 2, values), EndpointAnswer::Done);
  EXPECT_EQ(values[0], 16384u);
  EXPECT_EQ(values[1], 49151u);
  ASSERT_EQ(driver->ReadVolume(line, 1, values), EndpointAnswer::Done);
  EXPECT_EQ(values[0], 32768u);
  bool muted = false;
  ASSERT_EQ(driver->ReadMute(line, muted), EndpointAnswer::Done);
  EXPECT_TRUE(muted);
  EXPECT_EQ(driver->ReadVolume(line, 3, values), EndpointAnswer::BadRequest);

  // The endpoint stops answering after the start.
  speakers->notImplemented = true;
  EXPECT_EQ(driver->ReadVolume(line, 1, values), EndpointAnswer::Failed);
  EXPECT_EQ(driver->WriteVolume(line, 2, balance), EndpointAnswer::Failed);
  EXPECT_EQ(driver->WriteMute(line, false), EndpointAnswer::Failed);
}

// Only the watched device's changes are told: watching another ends the first one's watch, and
// what it still reports is not told.
TEST_F(CoreAudio, AChangeReportedOnAnotherThreadArrivesThroughTheMessageQueue) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  FakeVolume* microphone = AddDevice(L"Microphone", eCapture);
  ASSERT_TRUE(Create());
  Watch(3);
  IAudioEndpointVolumeCallback* unwatched = microphone->callback;
  ASSERT_NE(unwatched, nullptr);
  unwatched->AddRef();  // as a service thread still busy with it would hold it
  Watch(2);
  ASSERT_NE(speakers->callback, nullptr);
  EXPECT_EQ(microphone->callback, nullptr) << "a device not watched is still listened to";

  speakers->master = 0.25f;
  speakers->ReportFromAnotherThread();
  EXPECT_TRUE(news.told.empty()) << "told on the reporting thread";
  Pump();
  using Told = NewsRecorder::Told;
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));

  news.told.clear();
  speakers->muted = TRUE;
  speakers->ReportFromAnotherThread();
  std::thread([unwatched] { unwatched->OnNotify(nullptr); }).join();
  Pump();
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));
  EXPECT_EQ(unwatched->Release(), 0u);
}

TEST_F(CoreAudio, ReportsThatArriveBeforeTheFirstIsHandledAreReadOnce) {
  FakeVolume* surround = AddDevice(L"Surround", eRender, 8);
  ASSERT_TRUE(Create());
  Watch(2);
  // A write of this program's to eight channels, reported eight times while the interface thread
  // is busy.
  for (int channel = 0; channel < 8; ++channel)
    surround->ReportFromAnotherThread(win32::CoreAudioEndpoints::EventContext());
  Pump();
  using Told = NewsRecorder::Told;
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::ThisProgram}}));
  // Once handled, the next report is told again.
  news.told.clear();
  surround->ReportFromAnotherThread();
  Pump();
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));
}

TEST_F(CoreAudio, NothingIsToldAfterTheWatchEndsOrDestruction) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  ASSERT_TRUE(Create());
  Watch(2);
  IAudioEndpointVolumeCallback* callback = speakers->callback;
  ASSERT_NE(callback, nullptr);
  callback->AddRef();  // as a service thread still busy with it would hold it

  // Posted before the watch ends, handled after it.
  speakers->ReportFromAnotherThread();
  driver->Watch({});
  EXPECT_EQ(speakers->callback, nullptr) << "still registered after the watch ended";
  callback->OnNotify(nullptr);
  Pump();
  EXPECT_TRUE(news.told.empty());

  // A stale report must not reach a later watch of the same endpoint either.
  Watch(2);
  ASSERT_NE(speakers->callback, nullptr);
  std::thread([callback] { callback->OnNotify(nullptr); }).join();
  Pump();
  EXPECT_TRUE(news.told.empty());

  speakers->ReportFromAnotherThread();
  driver.reset();
  EXPECT_EQ(speakers->callback, nullptr) << "still registered after destruction";
  EXPECT_EQ(enumerator->client, nullptr) << "device notifications still registered";
  std::thread([callback] { callback->OnNotify(nullptr); }).join();
  Pump();
  EXPECT_TRUE(news.told.empty());
  EXPECT_EQ(callback->Release(), 0u);
}

TEST_F(CoreAudio, EndpointsWhoseVolumeDoesNotAnswerAreLeftOut) {
  AddDevice(L"Not implemented", eRender)->notImplemented = true;
  AddDevice(L"No channels", eRender, 0);
  AddDevice(L"Not activated", eRender);
  LastDevice()->volume->Release();
  LastDevice()->volume = nullptr;
  AddDevice(L"Microphone", eCapture);
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->DeviceCount(), 3u);
  EXPECT_EQ(DeviceName(2), "Microphone");
}

TEST_F(CoreAudio, WinmmServesBetterWhereNoEndpointVolumeAnswers) {
  EXPECT_EQ(win32::CoreAudioEndpoints::Create(nullptr), nullptr);
  // As Wine 8 answers: no channels and levels that cannot be set.
  AddDevice(L"PulseAudio", eRender, 0);
  AddDevice(L"Null Output", eRender)->notImplemented = true;
  AddDevice(L"Null Input", eCapture, 0);
  EXPECT_FALSE(Create());
  // A driver dropped at once never asked for the device notifications.
  EXPECT_EQ(enumerator->registrations, 0);
  // A list that cannot be read at all.
  enumerator->renderFails = enumerator->captureFails = true;
  EXPECT_FALSE(Create());
}

TEST_F(CoreAudio, WithNoEndpointYetTheDriverStartsAndPicksOneUpWhenItArrives) {
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->DeviceCount(), 2u);
  Watch(0);
  const EndpointLine line = OwnLine(*driver, 0);
  EXPECT_EQ(driver->Channels(line), 1u) << "the default device keeps its line";
  std::uint32_t value = 0;
  EXPECT_EQ(driver->ReadVolume(line, 1, &value), EndpointAnswer::NoDevice);

  FakeVolume* headset = AddDevice(L"Bluetooth Headset", eRender);
  enumerator->defaultRender = LastDevice()->id;
  const std::wstring id = LastDevice()->id;
  enumerator->NotifyFromAnotherThread([&](IMMNotificationClient& client) {
    client.OnDeviceAdded(id.c_str());
    client.OnDefaultDeviceChanged(eRender, eConsole, id.c_str());
  });
  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
  EXPECT_EQ(DeviceName(0), "Default output - Bluetooth Headset");
  headset->master = 0.75f;
  EXPECT_EQ(driver->ReadVolume(line, 1, &value), EndpointAnswer::Done);
  EXPECT_EQ(value, 49151u);
  EXPECT_NE(headset->callback, nullptr) << "the watched default device watches its new endpoint";
}

TEST_F(CoreAudio, ABurstOfDeviceNotificationsWhileBusyReadsTheListOnce) {
  AddDevice(L"Speakers", eRender);
  ASSERT_TRUE(Create());
  AddDevice(L"USB Headphones", eRender);
  const std::wstring id = LastDevice()->id;
  const PROPERTYKEY friendlyName = {
      {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};
  enumerator->NotifyFromAnotherThread([&](IMMNotificationClient& client) {
    client.OnDeviceAdded(id.c_str());
    client.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE);
    client.OnPropertyValueChanged(id.c_str(), friendlyName);
    for (ERole role : {eConsole, eMultimedia, eCommunications})
      client.OnDefaultDeviceChanged(eRender, role, id.c_str());
  });
  Sleep(300);  // the interface thread is busy meanwhile
  PumpUntil([&] { return !news.told.empty(); }, WaitMs);
  // Time for a second reading, were the burst read more than once.
  Pump(2 * win32::CoreAudioEndpoints::DeviceSettleMilliseconds + 200);
  EXPECT_EQ(news.told, (std::vector<NewsRecorder::Told>{{'d', mixer::ChangeOrigin::Unknown}}));
  EXPECT_EQ(driver->DeviceCount(), 4u);

  // What does not change the list is not told: another role's default, another property.
  news.told.clear();
  const PROPERTYKEY other = {
      {0x1da5d803, 0xd492, 0x4edd, {0x8c, 0x23, 0xe0, 0xc0, 0xff, 0xee, 0x7f, 0x0e}}, 0};
  const int readings = enumerator->listReadings;
  enumerator->NotifyFromAnotherThread([&](IMMNotificationClient& client) {
    client.OnDefaultDeviceChanged(eRender, eCommunications, id.c_str());
    client.OnPropertyValueChanged(id.c_str(), other);
    client.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE);  // read, but nothing changed
  });
  ASSERT_TRUE(PumpUntil([&] { return enumerator->listReadings > readings; }));
  Pump(2 * win32::CoreAudioEndpoints::DeviceSettleMilliseconds + 200);
  EXPECT_TRUE(news.told.empty());
}

TEST_F(CoreAudio, ADeviceRemovedWhileItsReportIsInFlightIsLeftAlone) {
  AddDevice(L"Speakers", eRender);
  FakeVolume* usb = AddDevice(L"USB Speakers", eRender);
  FakeDevice* usbDevice = LastDevice();
  ASSERT_TRUE(Create());
  Watch(3);
  const EndpointLine line = OwnLine(*driver, 3);
  IAudioEndpointVolumeCallback* callback = usb->callback;
  ASSERT_NE(callback, nullptr);
  callback->AddRef();  // the service thread is inside OnNotify

  usb->ReportFromAnotherThread();  // posted, not yet handled
  Unplug(usbDevice);
  const std::wstring id = usbDevice->id;
  enumerator->NotifyFromAnotherThread(
      [&](IMMNotificationClient& client) { client.OnDeviceRemoved(id.c_str()); });
  // The report arrives after the list was read again without the device, which ends its watch.
  ASSERT_TRUE(PumpUntil([&] { return usb->callback == nullptr; }, WaitMs));
  const int told = news.Values();
  std::thread([callback] { callback->OnNotify(nullptr); }).join();
  Pump();
  EXPECT_TRUE(DevicesChangedTold());
  EXPECT_EQ(news.Values(), told) << "the report of the removed endpoint was told";
  EXPECT_EQ(driver->DeviceCount(), 3u);
  EXPECT_EQ(usb->callback, nullptr) << "the removed endpoint's watch ended";
  std::uint32_t value = 0;
  EXPECT_EQ(driver->ReadVolume(line, 1, &value), EndpointAnswer::NoDevice);
  EXPECT_EQ(callback->Release(), 0u);
}

TEST_F(CoreAudio, AWildEndpointCountOrAFailingFlowIsSurvived) {
  AddDevice(L"Speakers", eRender);
  AddDevice(L"Microphone", eCapture);
  enumerator->claimedCount = 0xFFFFFFFF;
  enumerator->captureFails = true;
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->DeviceCount(), 3u);
  EXPECT_EQ(DeviceName(2), "Speakers");
}

// A message-only window that counts what the notify target posts to it.
class CountingWindow {
 public:
  CountingWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LorvanquilTestNotifyCounter";
    RegisterClassW(&windowClass);
    window = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CountingWindow() {
    if (window) DestroyWindow(window);
  }
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;

  HWND window = nullptr;
  int devices = 0;
  std::vector<WPARAM> changed;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CountingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == win32::DevicesMessage) ++self->devices;
    if (self && message == win32::ChangedMessage) self->changed.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

// A notification that finds no window to post to (the driver's first reading follows sessions
// before its window exists; a window gone) leaves nothing waiting that nothing would clear, and
// a device or session notification is posted once a window is there.
TEST(CoreAudioNotifyTarget, APostThatCannotGoOutLeavesNothingPending) {
  struct Case {
    const char* what;
    bool deadWindowFirst;
  };
  for (const Case c : {Case{"before any window", false}, Case{"to a window gone", true}}) {
    SCOPED_TRACE(c.what);
    auto target = std::make_shared<win32::CoreAudioNotifyTarget>();
    win32::MergedReports reports(target, 7);
    if (c.deadWindowFirst) {
      CountingWindow gone;
      target->Attach(gone.window);
    }
    target->PostDevicesChanged();
    reports.Report(nullptr);

    CountingWindow counter;
    ASSERT_NE(counter.window, nullptr);
    target->Attach(counter.window);
    ASSERT_TRUE(PumpUntil([&] { return counter.devices == 1; }));
    reports.Report(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !counter.changed.empty(); }));
    EXPECT_EQ(counter.changed, std::vector<WPARAM>{7});

    // One post stands for the notifications until the list is taken; then they post again.
    target->PostDevicesChanged();
    target->DevicesTaken();
    target->PostDevicesChanged();
    ASSERT_TRUE(PumpUntil([&] { return counter.devices == 2; }));
    target->Detach();
  }
}

// The state the audio service's threads share with the user-interface thread is locked with a
// lock that holds no kernel object and cannot fail; it keeps two threads that meet at it apart.
TEST(CoreAudioLocks, TwoThreadsThatMeetAtTheLockAreKeptApart) {
  // Each thread takes every other turn, so the two keep reaching for the lock together for as
  // long as the round lasts.
  struct Shared {
    win32::Lock lock;
    long count = 0;
    long turns = 0;
    std::vector<long> order;

    DWORD Take(long parity) {
      for (;;) {
        std::lock_guard<win32::Lock> guard(lock);
        if (turns >= 200) return 0;
        if (turns % 2 != parity) continue;
        // Read, then write: without the lock the other thread's step could come between.
        const long seen = count;
        order.push_back(parity);
        count = seen + 1;
        ++turns;
      }
    }
    static DWORD WINAPI Even(LPVOID shared) { return static_cast<Shared*>(shared)->Take(0); }
    static DWORD WINAPI Odd(LPVOID shared) { return static_cast<Shared*>(shared)->Take(1); }
  };
  Shared shared;
  HANDLE threads[2] = {CreateThread(nullptr, 0, Shared::Even, &shared, 0, nullptr),
                       CreateThread(nullptr, 0, Shared::Odd, &shared, 0, nullptr)};
  ASSERT_TRUE(threads[0] && threads[1]);
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  EXPECT_EQ(shared.count, 200);
  ASSERT_EQ(shared.order.size(), 200u);
  for (std::size_t i = 0; i < shared.order.size(); ++i)
    ASSERT_EQ(shared.order[i], static_cast<long>(i % 2)) << "turn " << i;
}

// Another speaker setup: the endpoint answers other channels, and may leave the volume object
// taken before answering nothing. The line keeps serving in its old shape (the user's level goes
// through), its object is activated again with the watch moved along, and the list is read again
// to describe it anew, also when only the device's format property tells of the change.
TEST_F(CoreAudio, AnotherSpeakerSetupRebuildsTheLineAndKeepsTheUsersLevel) {
  enum class Way { SameObject, NewObject, FormatNotification };
  struct Case {
    const char* what;
    Way way;
  };
  const Case cases[] = {
      {"the volume answers two channels", Way::SameObject},
      {"the old volume is invalidated", Way::NewObject},
      {"only the format property tells", Way::FormatNotification},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    driver.reset();
    news.told.clear();
    FakeVolume* old =
        AddDevice(L"Speakers " + std::to_wstring(static_cast<int>(c.way)), eRender, 6);
    FakeDevice* device = LastDevice();
    enumerator->render = {device};
    ASSERT_TRUE(Create());
    Watch(2);
    const EndpointLine line = OwnLine(*driver, 2);
    ASSERT_EQ(driver->Channels(line), 6u);
    ASSERT_NE(old->callback, nullptr);

    FakeVolume* now = old;
    if (c.way != Way::SameObject) {
      now = new FakeVolume(2);
      device->volume = now;  // the device's reference to the old one is the test's now
      old->invalidated = true;
    }
    now->levels.assign(2, 0.25f);
    now->master = 0.25f;

    if (c.way == Way::FormatNotification) {
      const PROPERTYKEY format = {
          {0xf19f064d, 0x082c, 0x4e27, {0xbc, 0x73, 0x68, 0x82, 0xa1, 0xbb, 0x8e, 0x4c}}, 0};
      const std::wstring id = device->id;
      enumerator->NotifyFromAnotherThread([&](IMMNotificationClient& client) {
        client.OnPropertyValueChanged(id.c_str(), format);
      });
    } else {
      std::uint32_t values[6] = {};
      ASSERT_EQ(driver->ReadVolume(line, 6, values), EndpointAnswer::Done);
      EXPECT_EQ(std::vector<std::uint32_t>(values, values + 6),
                std::vector<std::uint32_t>(6, 16384));
      const std::vector<std::uint32_t> wanted(6, 49151);
      ASSERT_EQ(driver->WriteVolume(line, 6, wanted.data()), EndpointAnswer::Done);
      EXPECT_NEAR(now->master, 0.75f, 1e-4);
      EXPECT_TRUE(news.told.empty()) << "told within the request";
    }

    ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
    EXPECT_NE(now->callback, nullptr) << "the watch is on the volume in use";
    EXPECT_EQ(driver->Channels(line), 2u);
    news.told.clear();
    now->ReportFromAnotherThread();
    ASSERT_TRUE(PumpUntil([&] { return !news.told.empty(); }));
    EXPECT_EQ(news.told,
              (std::vector<NewsRecorder::Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));
    if (now != old) {
      EXPECT_EQ(old->callback, nullptr) << "the stale volume is still watched";
      EXPECT_EQ(old->Release(), 0u) << "the stale volume is still held";
    }
  }
}

// --- Objects gone: a driver reset, the audio service restarted or not yet running ------------

class CoreAudioGone : public CoreAudio {
 protected:
  // A device of the same id as one the test made, as the enumerator gives it after a reset; the
  // test's to release.
  FakeDevice* Again(const FakeDevice& old, FakeVolume*& volume) {
    volume = new FakeVolume(2);
    volume->master = 0.25f;
    volume->levels = {0.25f, 0.25f};
    return new FakeDevice(old.id, old.name, volume);
  }
  bool CreateRenewing(win32::EnumeratorFactory factory) {
    driver = win32::CoreAudioEndpoints::Create(enumerator, std::move(factory));
    if (!driver) return false;
    driver->SetListener(&news);
    return true;
  }
};

// A driver reset invalidates the device and all taken from it: the request that finds so asks
// the enumerator for the device again, goes through on its new volume, and the watch, the
// sessions and the line move along.
TEST_F(CoreAudioGone, AnInvalidatedDeviceIsAskedOfTheEnumeratorAgain) {
  FakeVolume* old = AddDevice(L"Speakers", eRender);
  FakeDevice* device = LastDevice();
  ASSERT_TRUE(Create());
  const std::string identity = Watch(2);
  const EndpointLine line = OwnLine(*driver, 2);
  ASSERT_NE(old->callback, nullptr);
  ASSERT_EQ(device->sessionManagerActivations, 1);

  old->invalidated = true;
  device->invalidated = true;
  FakeVolume* fresh = nullptr;
  FakeDevice* again = Again(*device, fresh);
  enumerator->render = {again};

  std::uint32_t values[2] = {};
  ASSERT_EQ(driver->ReadVolume(line, 2, values), EndpointAnswer::Done);
  EXPECT_EQ(values[0], 16384u);
  const std::uint32_t wanted[2] = {49151, 49151};
  ASSERT_EQ(driver->WriteVolume(line, 2, wanted), EndpointAnswer::Done);
  EXPECT_NEAR(fresh->master, 0.75f, 1e-4);
  EXPECT_EQ(old->callback, nullptr) << "the gone volume is still watched";
  ASSERT_NE(fresh->callback, nullptr) << "the watch is on the volume in use";
  EXPECT_EQ(again->sessionManagerActivations, 1) << "the programs are read from the new device";
  EXPECT_EQ(driver->DeviceIdentity(2), identity);

  fresh->ReportFromAnotherThread();
  ASSERT_TRUE(PumpUntil([&] { return news.Values() > 0; }));
  EXPECT_FALSE(DevicesChangedTold()) << "the line stays where it is";
  driver.reset();
  EXPECT_EQ(again->Release(), 0u) << "the new device is still held";
}

// The audio service restarted: the enumerator and everything of the old service answer that
// they are disconnected. A new enumerator is made, the request goes through on the endpoint
// taken from it, and the device notifications come from the new service.
TEST_F(CoreAudioGone, AServiceRestartMakesANewEnumeratorAndMovesTheNotifications) {
  FakeVolume* old = AddDevice(L"Speakers", eRender);
  FakeDevice* device = LastDevice();
  FakeEnumerator* second = nullptr;
  int made = 0;
  ASSERT_TRUE(CreateRenewing([&](IMMDeviceEnumerator** result) -> HRESULT {
    ++made;
    if (!second) return AUDCLNT_E_SERVICE_NOT_RUNNING;
    second->AddRef();
    *result = second;
    return S_OK;
  }));
  Watch(2);
  const EndpointLine line = OwnLine(*driver, 2);
  ASSERT_NE(enumerator->client, nullptr);

  enumerator->gone = RPC_E_DISCONNECTED;
  old->invalidated = true;
  device->invalidated = true;
  second = new FakeEnumerator;
  FakeVolume* fresh = nullptr;
  FakeDevice* again = Again(*device, fresh);
  second->render = {again};

  std::uint32_t values[2] = {};
  ASSERT_EQ(driver->ReadVolume(line, 2, values), EndpointAnswer::Done);
  EXPECT_EQ(values[0], 16384u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(driver->Enumerator().Renewals(), 1);
  ASSERT_NE(second->client, nullptr) << "the notifications are asked of the new service";

  // The renewal reads the world again once settled, and the new service's news is heard.
  FakeVolume* headset = new FakeVolume(2);
  FakeDevice* plugged = new FakeDevice(L"{0.0.0.00000000}.{0099}", L"Headset", headset);
  second->render.push_back(plugged);
  second->NotifyFromAnotherThread(
      [&](IMMNotificationClient& client) { client.OnDeviceAdded(plugged->id.c_str()); });
  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
  EXPECT_EQ(driver->DeviceCount(), 4u);
  ASSERT_EQ(driver->ReadVolume(line, 2, values), EndpointAnswer::Done);
  EXPECT_EQ(made, 1);

  driver.reset();
  EXPECT_EQ(second->client, nullptr);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(again->Release(), 0u);
  EXPECT_EQ(plugged->Release(), 0u);
}

// A service that stays down costs one new enumerator, not a loop of them: an enumerator is
// replaced only after it served. A resume allows one more attempt.
TEST_F(CoreAudioGone, AServiceThatStaysDownIsAskedOnceNotInALoop) {
  FakeVolume* old = AddDevice(L"Speakers", eRender);
  FakeDevice* device = LastDevice();
  FakeEnumerator* second = new FakeEnumerator;
  second->gone = RPC_E_DISCONNECTED;
  int made = 0;
  ASSERT_TRUE(CreateRenewing([&](IMMDeviceEnumerator** result) -> HRESULT {
    ++made;
    second->AddRef();
    *result = second;
    return S_OK;
  }));
  Watch(2);
  const EndpointLine line = OwnLine(*driver, 2);
  enumerator->gone = RPC_E_DISCONNECTED;
  old->invalidated = true;
  device->invalidated = true;

  std::uint32_t values[2] = {};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(driver->ReadVolume(line, 2, values), EndpointAnswer::Failed);
    EXPECT_EQ(driver->WriteMute(line, false), EndpointAnswer::Failed);
  }
  EXPECT_FALSE(driver->Refresh());
  EXPECT_EQ(made, 1);

  // Back after sleep: the resume's reading may make one more, and that one serves.
  second->gone = S_OK;
  FakeVolume* fresh = nullptr;
  FakeDevice* again = Again(*device, fresh);
  second->render = {again};
  driver->SystemResumed();
  ASSERT_TRUE(
      PumpUntil([&] { return driver->ReadVolume(line, 2, values) == EndpointAnswer::Done; }));
  EXPECT_EQ(values[0], 16384u);
  EXPECT_EQ(made, 1) << "the one made before serves now";
  driver.reset();
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(again->Release(), 0u);
}

// Counts the news of the devices, once per telling.
struct DeviceNews : sound::LinesObserver {
  int told = 0;
  void LinesChanged(const sound::News& news) override {
    if (news.What == sound::News::Kind::Devices) ++told;
  }
};

// An audio service not running yet at logon is waited for while winmm serves, on a timer of a
// hidden window; a service that answers at once costs the start nothing more.
TEST_F(CoreAudioGone, AServiceNotRunningYetIsWaitedForThenTaken) {
  AddDevice(L"Speakers", eRender);
  bool ready = false;
  int made = 0;
  int asked = 0;
  win32::AudioAccess access;
  access.MakeEnumerator = [&](IMMDeviceEnumerator** result) -> HRESULT {
    ++made;
    if (!ready) return AUDCLNT_E_SERVICE_NOT_RUNNING;
    enumerator->AddRef();
    *result = enumerator;
    return S_OK;
  };
  access.ServiceStarting = [&] {
    ++asked;
    return true;
  };
  access.MakeFallback = [] { return std::make_unique<win32::WinmmMixerDriver>(); };

  std::unique_ptr<sound::Lines> chosen = win32::CreateLines(access, nullptr);
  auto* wait = dynamic_cast<win32::CoreAudioWait*>(chosen.get());
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(dynamic_cast<win32::WinmmLines*>(&wait->Current()), nullptr);
  EXPECT_TRUE(wait->Waiting());
  DeviceNews news;
  chosen->SubscribeDevices(news, sound::DeviceStep::Tree);
  // A tick as the timer would deliver it, while the service is still away, then once it runs.
  SendMessageW(wait->Window(), WM_TIMER, win32::CoreAudioWait::TimerId, 0);
  EXPECT_FALSE(wait->Arrived());
  EXPECT_EQ(made, 2);
  ready = true;
  SendMessageW(wait->Window(), WM_TIMER, win32::CoreAudioWait::TimerId, 0);
  ASSERT_TRUE(wait->Arrived());
  EXPECT_NE(dynamic_cast<win32::CoreAudioLines*>(&wait->Current()), nullptr);
  EXPECT_EQ(chosen->DeviceCount(), 3);
  EXPECT_EQ(news.told, 1);
  EXPECT_FALSE(KillTimer(wait->Window(), win32::CoreAudioWait::TimerId)) << "a timer is left";
  chosen.reset();

  // Running from the first try: Core Audio at once, the service never asked after.
  asked = 0;
  chosen = win32::CreateLines(access, nullptr);
  EXPECT_NE(dynamic_cast<win32::CoreAudioLines*>(chosen.get()), nullptr);
  EXPECT_EQ(asked, 0);
}

// A service that never comes: after the bounded round winmm serves as it would have from the
// start, with no timer left; the next resume asks again and brings Core Audio in.
TEST_F(CoreAudioGone, AServiceThatNeverComesLeavesWinmmUntilAResume) {
  AddDevice(L"Speakers", eRender);
  bool ready = false;
  int made = 0;
  win32::AudioAccess access;
  access.MakeEnumerator = [&](IMMDeviceEnumerator** result) -> HRESULT {
    ++made;
    if (!ready) return REGDB_E_CLASSNOTREG;
    enumerator->AddRef();
    *result = enumerator;
    return S_OK;
  };
  access.ServiceStarting = [] { return true; };
  access.MakeFallback = [] { return std::make_unique<win32::WinmmMixerDriver>(); };
  std::unique_ptr<sound::Lines> chosen = win32::CreateLines(access, nullptr);
  auto* wait = dynamic_cast<win32::CoreAudioWait*>(chosen.get());
  ASSERT_NE(wait, nullptr);
  for (int i = 0; i < 100 && wait->Waiting(); ++i) {
    SendMessageW(wait->Window(), WM_TIMER, win32::CoreAudioWait::TimerId, 0);
  }
  EXPECT_FALSE(wait->Waiting());
  EXPECT_LE(made, 20) << "bounded";
  EXPECT_NE(dynamic_cast<win32::WinmmLines*>(&wait->Current()), nullptr);
  EXPECT_FALSE(KillTimer(wait->Window(), win32::CoreAudioWait::TimerId)) << "a timer is left";

  ready = true;
  chosen->SystemResumed();
  EXPECT_TRUE(wait->Arrived());
  EXPECT_EQ(chosen->DeviceCount(), 3);
}

// The system's own Core Audio, which Wine enumerates but does not let set.
class SystemCoreAudio : public UnderWineWithCom {};

TEST_F(SystemCoreAudio, WineEnumeratesEndpointsButGivesNoDriver) {
  IMMDeviceEnumerator* enumerator = nullptr;
  ASSERT_EQ(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                             __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)),
            S_OK);
  IMMDeviceCollection* collection = nullptr;
  ASSERT_EQ(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection), S_OK);
  UINT count = 0;
  EXPECT_EQ(collection->GetCount(&count), S_OK);
  EXPECT_GE(count, 1u);
  collection->Release();

  EXPECT_EQ(win32::CoreAudioEndpoints::Create(enumerator), nullptr);
  enumerator->Release();
  EXPECT_EQ(win32::CreateSystemCoreAudioEndpoints(), nullptr);
}

}  // namespace
