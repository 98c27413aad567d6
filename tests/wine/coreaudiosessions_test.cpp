// The programs' audio sessions on an endpoint through the Core Audio driver's COM layer, over
// stand-in session objects; the session events come on threads of their own while the interface
// thread is busy.
#include <gtest/gtest.h>
#include <windows.h>

#include <audioclient.h>
#include <audiopolicy.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/diaglog.h"
#include "coreaudiostandins.h"
#include "line/linemodel.h"
#include "mixer/endpointlines.h"
#include "support/linerecorder.h"
#include "support/numberedline.h"
#include "support/tempfolder.h"
#include "win32/audio/apartment.h"
#include "win32/audio/comcallback.h"
#include "win32/audio/comref.h"

namespace mixer {
void PrintTo(const SessionListing& listing, std::ostream* out) {
  *out << "{\"" << listing.Id << "\", \"" << listing.Name << "\"}";
}
}  // namespace mixer

namespace {

using namespace standin;
using mixer::SessionListing;

std::wstring ModulePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring SystemFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

// A program's identity as the driver gives it, for the ASCII paths of this test machine.
std::string LowerAscii(const std::wstring& path) {
  std::string result;
  for (wchar_t c : path) {
    EXPECT_LT(c, 0x80) << "the test expects an ASCII path";
    result += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return result;
}

// Another program, running (suspended) while the test lasts.
class RunningProgram {
 public:
  explicit RunningProgram(const std::wstring& path) : path_(path) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + path + L"\"";
    started_ = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE,
                              CREATE_SUSPENDED, nullptr, nullptr, &startup, &info_) != FALSE;
  }
  ~RunningProgram() {
    if (!started_) return;
    End();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return info_.dwProcessId; }
  std::string ProgramId() const { return LowerAscii(path_); }
  // The program exits; its handle stays open, so its id names a process that has ended.
  void End() {
    TerminateProcess(info_.hProcess, 3);
    WaitForSingleObject(info_.hProcess, INFINITE);
  }

 private:
  std::wstring path_;
  PROCESS_INFORMATION info_ = {};
  bool started_ = false;
};

// Whether a thread that never initialises COM finds itself in the process's multithreaded
// apartment.
bool NewThreadsFindAMultithreadedApartment() {
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  HRESULT result = E_FAIL;
  std::thread([&] { result = CoGetApartmentType(&type, &qualifier); }).join();
  return SUCCEEDED(result) && type == APTTYPE_MTA && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA;
}

// No process has this id: ids are multiples of four.
constexpr DWORD NoProcess = 0xFFFFFFF1;

class CoreAudioSessions : public CoreAudio {
 protected:
  // A render endpoint (device 2) whose sessions the test shapes, and a capture endpoint.
  void SetUp() override {
    CoreAudio::SetUp();
    speakers = AddDevice(L"Speakers", eRender);
    sessions = LastDevice()->sessions;
    AddDevice(L"Microphone", eCapture);
    microphone = LastDevice();
  }

  mixer::AudioEndpoint& Speakers() { return driver->Endpoint(0); }

  std::vector<SessionListing> List() {
    std::vector<SessionListing> listed;
    EXPECT_TRUE(Speakers().ListSessions(listed));
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.Id < b.Id; });
    return listed;
  }

  std::unique_ptr<mixer::AudioVolume> OpenSelf() { return Speakers().OpenSession({self, ""}); }

  // The programs' lines of the speakers' device, as the window reads them.
  std::size_t ProgramLines() { return driver->Programs(driver->DeviceIdentity(2)).size(); }

  // Waits for the readings of the speakers' programs that the events call for, then out a
  // further settle time in which no other may come; how often they were read meanwhile. News of
  // programs never reads the list of endpoints.
  int ReadingsAfterSettling(int expected) {
    const int lists = enumerator->listReadings;
    const int before = sessions->enumerations;
    PumpUntil([&] { return sessions->enumerations - before >= expected; }, WaitMs);
    Pump(2 * win32::CoreAudioEndpoints::DeviceSettleMilliseconds + 100);
    EXPECT_EQ(enumerator->listReadings, lists);
    return sessions->enumerations - before;
  }

  FakeVolume* speakers = nullptr;
  FakeSessionManager* sessions = nullptr;
  FakeDevice* microphone = nullptr;
  const DWORD selfId = GetCurrentProcessId();
  const std::string self = LowerAscii(ModulePath());
};

TEST_F(CoreAudioSessions, EachProgramIsListedOnceAndWhatHasEndedIsLeftOut) {
  RunningProgram notepad(SystemFile(L"notepad.exe"));
  RunningProgram console(SystemFile(L"cmd.exe"));
  RunningProgram ended(SystemFile(L"notepad.exe"));
  ASSERT_TRUE(notepad.Started() && console.Started() && ended.Started());
  ended.End();

  sessions->Add(selfId, L"Unknown process")->processIdFails = true;
  sessions->Add(selfId, L"");
  sessions->Add(selfId, L"Test Music");  // the program's first session with a name names it
  sessions->Add(notepad.Id(), L"")->state = AudioSessionStateInactive;
  sessions->Add(console.Id(), L"Console")->state = AudioSessionStateExpired;
  sessions->Add(ended.Id(), L"Ended");
  sessions->Add(NoProcess, L"Nobody");
  sessions->Add(0, L"Windows Sounds")->systemSounds = true;
  ASSERT_TRUE(Create());

  std::vector<SessionListing> expected{{notepad.ProgramId(), "notepad"},
                                       {self, "Test Music"},
                                       {mixer::SystemSoundsId, "Windows Sounds"}};
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.Id < b.Id; });
  EXPECT_EQ(List(), expected);
  // A capture endpoint has no programs, and no session manager is asked for.
  ASSERT_EQ(driver->EndpointCount(), 2u);
  std::vector<SessionListing> listed{{"x", "y"}};
  EXPECT_FALSE(driver->Endpoint(1).ListSessions(listed));
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(driver->Endpoint(1).OpenSession({self, ""}), nullptr);
  EXPECT_EQ(microphone->sessionManagerActivations, 0);
}

TEST_F(CoreAudioSessions, ProgramsAreNamedAsWindowsShowsThem) {
  const std::wstring resources = ModulePath();
  const std::wstring missing = L"@C:\\nowhere\\none.dll,-7";
  struct Case {
    bool systemSounds;
    std::wstring displayName;
    std::string name;
  };
  const Case cases[] = {
      {false, L"Game Music", "Game Music"},
      {false, L"", "lorvanquil_wine_tests"},
      {false, L"@" + resources + L",-2002", "Music Player"},
      {false, missing, "lorvanquil_wine_tests"},
      {false, L"Lautsprecher \x16A0", "Lautsprecher ?"},
      {false, std::wstring(300, L'x'), std::string(256, 'x')},
      {true, L"@" + resources + L",-2001", "Sound Effects"},
      {true, L"Windows Sounds", "Windows Sounds"},
      {true, missing, "System Sounds"},
      {true, L"", "System Sounds"},
  };
  ASSERT_TRUE(Create());
  for (const Case& c : cases) {
    sessions->Clear();
    sessions->Add(selfId, c.displayName)->systemSounds = c.systemSounds;
    const std::string id = c.systemSounds ? mixer::SystemSoundsId : self;
    EXPECT_EQ(List(), (std::vector<SessionListing>{{id, c.name}})) << c.name;
  }
}

TEST_F(CoreAudioSessions, AProgramsVolumeIsWrittenToEachOfItsSessionsWithTheProgramsContext) {
  RunningProgram notepad(SystemFile(L"notepad.exe"));
  ASSERT_TRUE(notepad.Started());
  FakeSession* first = sessions->Add(selfId, L"Test Music");
  first->master = 0.5f;
  FakeSession* second = sessions->Add(selfId, L"Test Effects");
  second->master = 0.75f;
  second->channels = {1.0f, 0.5f};
  FakeSession* other = sessions->Add(notepad.Id());
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 2u);
  const auto volume = OpenSelf();
  ASSERT_NE(volume, nullptr);

  // Read from the first session.
  std::uint32_t channels = 0;
  float level = 0.0f;
  ASSERT_TRUE(volume->GetChannelCount(channels));
  EXPECT_EQ(channels, 2u);
  ASSERT_TRUE(volume->GetMasterLevel(level));
  EXPECT_EQ(level, 0.5f);

  // Every session of the program comes to the same levels.
  ASSERT_TRUE(volume->SetMasterLevel(0.25f));
  ASSERT_TRUE(volume->SetChannelLevel(1, 0.125f));
  ASSERT_TRUE(volume->SetMute(true));
  for (FakeSession* session : {first, second}) {
    EXPECT_EQ(session->master, 0.25f);
    EXPECT_EQ(session->channels, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(session->muted, TRUE);
    EXPECT_FALSE(session->contexts.empty());
    EXPECT_EQ(session->contexts, std::vector<GUID>(session->contexts.size(),
                                                   win32::CoreAudioEndpoints::EventContext()));
  }
  // What is already so is not written again: each write is reported back.
  first->contexts.clear();
  EXPECT_TRUE(volume->SetMute(true));
  EXPECT_TRUE(volume->SetMasterLevel(0.25f));
  EXPECT_TRUE(first->contexts.empty());
  // Another program's sessions are not touched.
  EXPECT_TRUE(other->contexts.empty());
  EXPECT_EQ(other->master, 1.0f);

  // A program that plays nowhere here, and one whose sessions have no volume.
  EXPECT_EQ(Speakers().OpenSession({"c:\\nowhere\\player.exe", "player"}), nullptr);
  other->hasSimpleVolume = false;
  EXPECT_EQ(Speakers().OpenSession({notepad.ProgramId(), "notepad"}), nullptr);
}

// A session sounds each channel at its master level times the channel's own level; the volume
// shows those products, so its master level is the loudest channel's, as an endpoint's is.
TEST_F(CoreAudioSessions, LevelsAreTheSessionsMasterTimesEachChannelsLevel) {
  constexpr int Master = -1;
  struct Case {
    float master;
    std::vector<float> channels;
    int set;  // Master, or a channel
    float level;
    float masterAfter;
    std::vector<float> channelsAfter;
  };
  const Case cases[] = {
      {0.5f, {1.0f, 1.0f}, Master, 0.25f, 0.25f, {1.0f, 1.0f}},
      {0.5f, {0.5f, 0.25f}, Master, 0.25f, 0.5f, {0.5f, 0.25f}},
      // Louder than the channels allow below a full master: the balance stays.
      {0.5f, {0.5f, 0.25f}, Master, 0.75f, 0.75f, {1.0f, 0.5f}},
      {0.5f, {0.0f, 0.0f}, Master, 0.5f, 0.5f, {1.0f, 1.0f}},
      {0.5f, {1.0f, 1.0f}, 1, 0.25f, 0.5f, {1.0f, 0.5f}},
      {0.5f, {1.0f, 1.0f}, 0, 0.0f, 0.5f, {0.0f, 1.0f}},
      // Louder than the master: the other channel keeps what it sounds at.
      {0.5f, {1.0f, 0.5f}, 1, 1.0f, 1.0f, {0.5f, 1.0f}},
      {0.0f, {1.0f, 1.0f}, 0, 0.5f, 0.5f, {1.0f, 0.0f}},
  };
  FakeSession* session = sessions->Add(selfId);
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  const auto volume = OpenSelf();
  ASSERT_NE(volume, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.master << " set " << c.set << " to " << c.level);
    session->master = c.master;
    session->channels = c.channels;
    float level = -1.0f;
    ASSERT_TRUE(volume->GetMasterLevel(level));
    EXPECT_EQ(level, c.master * std::max(c.channels[0], c.channels[1]));
    ASSERT_TRUE(volume->GetChannelLevel(1, level));
    EXPECT_EQ(level, c.master * c.channels[1]);

    ASSERT_TRUE(c.set == Master ? volume->SetMasterLevel(c.level)
                                : volume->SetChannelLevel(c.set, c.level));
    EXPECT_EQ(session->master, c.masterAfter);
    EXPECT_EQ(session->channels, c.channelsAfter);
  }
}

TEST_F(CoreAudioSessions, BadAnswersOfASessionAreSurvived) {
  FakeSession* session = sessions->Add(selfId);
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  const auto volume = OpenSelf();
  ASSERT_NE(volume, nullptr);
  std::uint32_t channels = 0;
  float level = -1.0f;

  // Channel counts past what any line shows.
  session->claimedChannels = 100000;
  ASSERT_TRUE(volume->GetChannelCount(channels));
  EXPECT_EQ(channels, mixer::Endpoints::MaxChannels);
  session->claimedChannels = 0;

  // Levels outside 0..1 are not believed; none is written.
  session->master = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(volume->GetMasterLevel(level));
  EXPECT_EQ(level, 0.0f);
  session->master = 7.0f;
  ASSERT_TRUE(volume->GetMasterLevel(level));
  EXPECT_EQ(level, 1.0f);
  EXPECT_FALSE(volume->SetMasterLevel(1.5f));
  EXPECT_FALSE(volume->SetChannelLevel(0, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(volume->SetChannelLevel(2, 0.5f));
  EXPECT_FALSE(volume->GetChannelLevel(2, level));
  EXPECT_TRUE(session->contexts.empty());

  // A session that is gone answers nothing.
  session->volumeFails = true;
  EXPECT_FALSE(volume->GetChannelCount(channels));
  EXPECT_FALSE(volume->GetMasterLevel(level));
  EXPECT_FALSE(volume->SetMasterLevel(0.5f));
  EXPECT_FALSE(volume->SetChannelLevel(0, 0.5f));
  bool muted = false;
  EXPECT_FALSE(volume->GetMute(muted));
  EXPECT_FALSE(volume->SetMute(true));
  session->volumeFails = false;

  // Without channel levels the session is one channel, its master level.
  session->hasChannelVolume = false;
  session->master = 0.5f;
  const auto mono = OpenSelf();
  ASSERT_NE(mono, nullptr);
  ASSERT_TRUE(mono->GetChannelCount(channels));
  EXPECT_EQ(channels, 1u);
  ASSERT_TRUE(mono->GetChannelLevel(0, level));
  EXPECT_EQ(level, 0.5f);
  EXPECT_FALSE(mono->GetChannelLevel(1, level));
  ASSERT_TRUE(mono->SetChannelLevel(0, 0.25f));
  EXPECT_EQ(session->master, 0.25f);
}

TEST_F(CoreAudioSessions, ABadSessionListIsSurvived) {
  sessions->Add(selfId);
  sessions->claimedCount = INT_MAX;  // the rest cannot be fetched
  ASSERT_TRUE(Create());
  EXPECT_EQ(List(), (std::vector<SessionListing>{{self, "lorvanquil_wine_tests"}}));
  sessions->claimedCount = -5;
  EXPECT_TRUE(List().empty());

  sessions->enumerationFails = true;
  std::vector<SessionListing> listed;
  EXPECT_FALSE(Speakers().ListSessions(listed));
  EXPECT_EQ(Speakers().OpenSession({"c:\\nowhere\\player.exe", "player"}), nullptr);
}

TEST_F(CoreAudioSessions, AnEndpointWithoutSessionsOrTheirNotificationsStillServes) {
  // No session manager at all: the endpoint is kept, with no programs.
  AddDevice(L"Headphones", eRender);
  LastDevice()->sessions->Release();
  LastDevice()->sessions = nullptr;
  // No notifications of new sessions: the programs are listed all the same.
  sessions->registrationFails = true;
  sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->EndpointCount(), 3u);
  EXPECT_EQ(List(), (std::vector<SessionListing>{{self, "Test Music"}}));
  std::vector<SessionListing> listed;
  EXPECT_FALSE(driver->Endpoint(1).ListSessions(listed));
  EXPECT_EQ(driver->Endpoint(1).OpenSession({self, ""}), nullptr);
}

TEST_F(CoreAudioSessions, NewSessionsReadTheListOnceAfterTheSettleTime) {
  ASSERT_TRUE(Create());
  // The system holds back news of sessions until the client has counted them once.
  ASSERT_NE(sessions->notification, nullptr);
  EXPECT_TRUE(sessions->counted);

  const int before = sessions->enumerations;
  for (int i = 0; i < 3; ++i) {
    FakeSession* session = sessions->Add(selfId);
    ASSERT_TRUE(sessions->CreatedFromAnotherThread(session));
  }
  Sleep(100);  // the interface thread is busy meanwhile
  PumpPostedOnly();
  EXPECT_EQ(sessions->enumerations, before) << "read before the notifications settled";
  EXPECT_EQ(ReadingsAfterSettling(1), 1);
}

// News of a session names its endpoint: only that endpoint's programs are read again, neither
// the list of endpoints nor another endpoint's programs.
TEST_F(CoreAudioSessions, NewsOfASessionReadsOnlyItsEndpointsPrograms) {
  AddDevice(L"USB Headphones", eRender);
  FakeSessionManager* headphones = LastDevice()->sessions;
  ASSERT_TRUE(Create());
  ASSERT_EQ(ProgramLines(), 0u);
  const int lists = enumerator->listReadings;
  const int others = headphones->enumerations;
  FakeSession* session = sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(sessions->CreatedFromAnotherThread(session));
  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
  EXPECT_EQ(ProgramLines(), 1u);
  EXPECT_EQ(enumerator->listReadings, lists);
  EXPECT_EQ(headphones->enumerations, others);
}

// A program starting while the driver starts: its session is told of from within the driver's
// first reading, before the hidden window exists. The news is read once the window is there,
// and news after it still arrives.
TEST_F(CoreAudioSessions, NewsFromBeforeTheWindowIsReadAndLaterNewsStillArrives) {
  sessions->announceWhenCounted = sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(Create());
  ASSERT_EQ(sessions->announceWhenCounted, nullptr) << "the stand-in told nothing at the start";
  const int started = sessions->enumerations;
  EXPECT_TRUE(PumpUntil([&] { return sessions->enumerations > started; }))
      << "the news from the start was lost";

  AddDevice(L"USB Headphones", eRender);
  const std::wstring id = LastDevice()->id;
  enumerator->NotifyFromAnotherThread(
      [&](IMMNotificationClient& client) { client.OnDeviceAdded(id.c_str()); });
  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); })) << "later news was never read";
  EXPECT_EQ(driver->DeviceCount(), 5u);
}

// An enumeration made soon after a session was created may not list it yet: the session told
// of is its program's line all the same, and counted once when the enumerator lists it, through
// the same object or another one for the same session.
TEST_F(CoreAudioSessions, ASessionToldOfIsItsProgramsLineBeforeTheListHasIt) {
  for (const bool sameObject : {true, false}) {
    SCOPED_TRACE(sameObject ? "listed through the object told of" : "listed through another");
    driver.reset();
    news.told.clear();
    ASSERT_TRUE(Create());
    ASSERT_EQ(ProgramLines(), 0u);
    FakeSession* told = sessions->AddUnlisted(selfId, L"New Music");
    told->AddRef();  // the test's own, to look at it once the manager lets go of it
    ASSERT_TRUE(sessions->CreatedFromAnotherThread(told));
    ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
    EXPECT_EQ(ProgramLines(), 1u);
    EXPECT_EQ(List(), (std::vector<SessionListing>{{self, "New Music"}}));
    EXPECT_EQ(told->SinkCount(), 1u) << "its end is not followed";

    FakeSession* listed = sessions->ListNow(told, sameObject);
    EXPECT_EQ(List(), (std::vector<SessionListing>{{self, "New Music"}}));
    // Watched, the program's volume registers one sink on each of its sessions.
    auto volume = OpenSelf();
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->StartWatching());
    EXPECT_EQ(listed->SinkCount(), 2u);
    EXPECT_EQ(told->SinkCount(), sameObject ? 2u : 0u) << "counted twice";
    volume.reset();
    driver.reset();
    // What is left: the test's reference, and the manager's while it lists that object.
    EXPECT_EQ(told->Release(), sameObject ? 1u : 0u) << "the driver kept or lost a reference";
    sessions->Clear();
  }
}

TEST_F(CoreAudioSessions, ASessionToldOfThatEndsBeforeItIsListedIsDropped) {
  struct Case {
    const char* what;
    bool expires;
  };
  ASSERT_TRUE(Create());
  for (const Case c : {Case{"expired", true}, Case{"its program exited", false}}) {
    SCOPED_TRACE(c.what);
    RunningProgram player(SystemFile(L"notepad.exe"));
    ASSERT_TRUE(player.Started());
    news.told.clear();
    FakeSession* told = sessions->AddUnlisted(player.Id(), L"Player");
    told->AddRef();
    ASSERT_TRUE(sessions->CreatedFromAnotherThread(told));
    ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
    ASSERT_EQ(ProgramLines(), 1u);

    if (c.expires) {
      told->state = AudioSessionStateExpired;
    } else {
      player.End();
    }
    EXPECT_TRUE(driver->Refresh());
    EXPECT_EQ(ProgramLines(), 0u);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(told->SinkCount(), 0u) << "still followed";
    // The manager's reference and the test's: the driver let go.
    EXPECT_EQ(told->Release(), 1u);
  }
}

// A program that opens its stream again with other channels: its line keeps serving in the old
// shape, and the list read again describes it anew; the watch stays on the session.
TEST_F(CoreAudioSessions, AProgramThatOpensItsStreamAgainWithOtherChannelsKeepsItsLine) {
  FakeSession* session = sessions->Add(selfId, L"Test Music", 6);
  ASSERT_TRUE(Create());
  Watch(2);
  const EndpointLine line = ProgramLine(*driver, 2, 0);
  ASSERT_EQ(driver->Channels(line), 6u);
  const std::size_t sinks = session->SinkCount();

  session->channels.assign(2, 1.0f);
  session->master = 0.25f;
  std::uint32_t values[6] = {};
  ASSERT_EQ(driver->ReadVolume(line, 6, values), EndpointAnswer::Done);
  EXPECT_EQ(std::vector<std::uint32_t>(values, values + 6), std::vector<std::uint32_t>(6, 16384));
  const std::vector<std::uint32_t> wanted(6, 49151);
  ASSERT_EQ(driver->WriteVolume(line, 6, wanted.data()), EndpointAnswer::Done);
  EXPECT_NEAR(session->master, 0.75f, 1e-4);
  EXPECT_EQ(session->channels, std::vector<float>(2, 1.0f));

  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
  EXPECT_EQ(driver->Channels(line), 2u);
  EXPECT_EQ(session->SinkCount(), sinks) << "the watch moved off the session";
}

TEST_F(CoreAudioSessions, EndedAndRenamedSessionsReadTheListAgainAndOtherEventsDoNot) {
  FakeSession* session = sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  ASSERT_EQ(session->SinkCount(), 1u);
  struct Case {
    const char* event;
    std::function<void(IAudioSessionEvents&)> call;
    int readings;
  };
  const Case cases[] = {
      {"expired", [](auto& e) { e.OnStateChanged(AudioSessionStateExpired); }, 1},
      {"disconnected", [](auto& e) { e.OnSessionDisconnected(DisconnectReasonDeviceRemoval); }, 1},
      {"renamed", [](auto& e) { e.OnDisplayNameChanged(L"Other Music", nullptr); }, 1},
      {"inactive", [](auto& e) { e.OnStateChanged(AudioSessionStateInactive); }, 0},
      {"active", [](auto& e) { e.OnStateChanged(AudioSessionStateActive); }, 0},
      {"icon", [](auto& e) { e.OnIconPathChanged(L"x.ico", nullptr); }, 0},
      {"volume unwatched", [](auto& e) { e.OnSimpleVolumeChanged(0.5f, FALSE, nullptr); }, 0},
  };
  for (const Case& c : cases) {
    session->EventFromAnotherThread(c.call);
    EXPECT_EQ(ReadingsAfterSettling(c.readings), c.readings) << c.event;
  }
  // A session no longer listed is no longer followed. The test keeps the object to look at it:
  // once the manager and the driver let go of it, it would be gone.
  const auto kept = win32::Share(session);
  sessions->Clear();
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(kept->SinkCount(), 0u);
}

TEST_F(CoreAudioSessions, AWatchedProgramsVolumeChangeIsToldOnceOnItsDevice) {
  FakeSession* first = sessions->Add(selfId, L"Test Music");
  FakeSession* second = sessions->Add(selfId, L"Test Effects");
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  ASSERT_EQ(ProgramLines(), 1u);
  const std::size_t unwatched = first->SinkCount();
  ASSERT_EQ(second->SinkCount(), unwatched);
  // The program's volume is watched with its device, once however often the device is watched.
  Watch(2);
  Watch(2);
  EXPECT_EQ(first->SinkCount(), unwatched + 1);
  EXPECT_EQ(second->SinkCount(), unwatched + 1);

  // A write to both sessions and both channels, reported five times while the thread is busy.
  const GUID own = win32::CoreAudioEndpoints::EventContext();
  for (int i = 0; i < 3; ++i)
    first->EventFromAnotherThread([&](auto& e) { e.OnSimpleVolumeChanged(0.5f, FALSE, &own); });
  float levels[2] = {0.5f, 0.5f};
  for (DWORD channel = 0; channel < 2; ++channel)
    second->EventFromAnotherThread(
        [&](auto& e) { e.OnChannelVolumeChanged(2, levels, channel, nullptr); });
  EXPECT_TRUE(news.told.empty()) << "told on the reporting thread";
  Pump();
  // Some of the reports came from another program.
  using Told = NewsRecorder::Told;
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));

  // Once handled, the next change is told again.
  news.told.clear();
  second->EventFromAnotherThread([](auto& e) { e.OnSimpleVolumeChanged(0.5f, TRUE, nullptr); });
  Pump();
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));

  // Not watched, nothing is told.
  news.told.clear();
  driver->Watch({});
  EXPECT_EQ(first->SinkCount(), unwatched);
  EXPECT_EQ(second->SinkCount(), unwatched);
  first->EventFromAnotherThread([](auto& e) { e.OnSimpleVolumeChanged(0.5f, FALSE, nullptr); });
  Pump();
  EXPECT_TRUE(news.told.empty());
}

// The log tells a change this program made from one made elsewhere; a post that stands for
// several reports names another program when any of them came from one.
TEST_F(CoreAudioSessions, MergedReportsKeepWhetherAnotherProgramChangedTheVolume) {
  const fakes::TempFolder temp;
  const auto& folder = temp.Path();
  diag::Enable();
  ASSERT_TRUE(diag::OpenFile(folder / "log.txt"));
  FakeSession* session = sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  Watch(2);  // watches the program's volume with its device
  const GUID own = win32::CoreAudioEndpoints::EventContext();
  const GUID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::vector<std::vector<const GUID*>> bursts = {{&own, &own}, {&own, &other, &own}, {&own}};
  for (const auto& burst : bursts) {
    for (const GUID* context : burst)
      session->EventFromAnotherThread(
          [&](auto& e) { e.OnSimpleVolumeChanged(0.5f, FALSE, context); });
    Pump();
  }
  diag::Reset();
  using Told = NewsRecorder::Told;
  EXPECT_EQ(news.told, (std::vector<Told>{{'v', mixer::ChangeOrigin::ThisProgram},
                                          {'v', mixer::ChangeOrigin::OtherProgram},
                                          {'v', mixer::ChangeOrigin::ThisProgram}}));

  std::ifstream file(folder / "log.txt");
  std::vector<std::string> told;
  for (std::string line; std::getline(file, line);) {
    const auto at = line.find("a program's volume on endpoint 0 changed by ");
    if (at != std::string::npos) told.push_back(line.substr(line.rfind(" by ") + 4));
  }
  EXPECT_EQ(told, (std::vector<std::string>{"this program", "another program", "this program"}));
}

TEST_F(CoreAudioSessions, AWatchThatCannotCoverEverySessionIsNotStarted) {
  sessions->Add(selfId);
  FakeSession* refusing = sessions->Add(selfId);
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  refusing->registrationFails = true;
  const auto volume = OpenSelf();
  ASSERT_NE(volume, nullptr);
  const std::size_t unwatched = sessions->sessions[0]->SinkCount();
  EXPECT_FALSE(volume->StartWatching());
  EXPECT_EQ(sessions->sessions[0]->SinkCount(), unwatched) << "the first session's watch was kept";
}

TEST_F(CoreAudioSessions, ASessionEndingWhileItsVolumeReportIsInFlightIsLeftAlone) {
  FakeSession* session = sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  const std::size_t unwatched = session->SinkCount();
  Watch(2);
  ASSERT_EQ(session->SinkCount(), unwatched + 1);
  // The volume's sink, the last registered; held as a service thread inside it would.
  IAudioSessionEvents* reporter = session->sinks.back();
  reporter->AddRef();

  session->state = AudioSessionStateExpired;
  session->EventFromAnotherThread([](auto& e) { e.OnStateChanged(AudioSessionStateExpired); });
  // The program's line goes as the list is read again; its report comes after that.
  EXPECT_GE(ReadingsAfterSettling(1), 1);
  EXPECT_EQ(ProgramLines(), 0u);
  news.told.clear();
  std::thread([reporter] { reporter->OnSimpleVolumeChanged(0.0f, FALSE, nullptr); }).join();
  Pump();
  EXPECT_TRUE(news.told.empty()) << "a report of a volume that is gone was told";
  EXPECT_EQ(session->SinkCount(), 0u);
  EXPECT_EQ(reporter->Release(), 0u);
}

TEST_F(CoreAudioSessions, NothingIsToldOnceTheDriverIsGone) {
  FakeSession* session = sessions->Add(selfId, L"Test Music");
  ASSERT_TRUE(Create());
  ASSERT_EQ(List().size(), 1u);
  Watch(2);
  auto volume = OpenSelf();
  ASSERT_NE(volume, nullptr);
  ASSERT_TRUE(volume->StartWatching());
  IAudioSessionNotification* created = sessions->notification;
  created->AddRef();
  std::vector<IAudioSessionEvents*> sinks = session->sinks;
  for (IAudioSessionEvents* sink : sinks) sink->AddRef();

  driver.reset();
  EXPECT_EQ(sessions->notification, nullptr) << "new sessions still told";
  EXPECT_EQ(session->SinkCount(), 1u) << "only the volume still open watches";
  volume.reset();
  EXPECT_EQ(session->SinkCount(), 0u);
  std::thread([&] {
    created->OnSessionCreated(session);
    for (IAudioSessionEvents* sink : sinks) {
      sink->OnStateChanged(AudioSessionStateExpired);
      sink->OnSimpleVolumeChanged(0.5f, FALSE, nullptr);
    }
  }).join();
  Pump(2 * win32::CoreAudioEndpoints::DeviceSettleMilliseconds + 100);
  EXPECT_TRUE(news.told.empty());
  EXPECT_EQ(created->Release(), 0u);
  for (IAudioSessionEvents* sink : sinks) EXPECT_EQ(sink->Release(), 0u);
}

// A second session of a listed program (a browser's new tab, a second copy of the program) is
// controlled and watched with the first: the program's line is one level, which it takes.
TEST_F(CoreAudioSessions, ASessionThatJoinsItsProgramTakesTheLinesLevelAndIsWatched) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "told of" : "found at the next reading");
    driver.reset();
    news.told.clear();
    sessions->Clear();
    FakeSession* first = sessions->Add(selfId, L"Test Music");
    first->master = 0.25f;
    first->channels = {1.0f, 0.5f};
    first->muted = TRUE;
    ASSERT_TRUE(Create());
    Watch(2);
    ASSERT_EQ(ProgramLines(), 1u);
    const EndpointLine line = ProgramLine(*driver, 2, 0);

    FakeSession* second = nullptr;
    if (told) {
      second = sessions->AddUnlisted(selfId);
      const int before = sessions->enumerations;
      ASSERT_TRUE(sessions->CreatedFromAnotherThread(second));
      // The news is read as a reading of the endpoint's programs.
      ASSERT_TRUE(PumpUntil([&] { return sessions->enumerations > before; }));
    } else {
      second = sessions->Add(selfId);
      EXPECT_FALSE(driver->Refresh()) << "the program's line changed";
    }
    EXPECT_EQ(second->master, 0.25f);
    EXPECT_FALSE(second->contexts.empty());
    EXPECT_EQ(second->channels, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(second->muted, TRUE);
    EXPECT_EQ(second->contexts, std::vector<GUID>(second->contexts.size(),
                                                  win32::CoreAudioEndpoints::EventContext()));
    EXPECT_EQ(second->SinkCount(), 2u) << "its end and its volume are not both followed";

    // The line's writes reach both sessions.
    const std::uint32_t full = 65535;
    ASSERT_EQ(driver->WriteVolume(line, 1, &full), EndpointAnswer::Done);
    ASSERT_EQ(driver->WriteMute(line, false), EndpointAnswer::Done);
    for (FakeSession* session : {first, second}) {
      EXPECT_EQ(session->master, 1.0f);
      EXPECT_EQ(session->muted, FALSE);
    }
    // Another program's change of the new session is told on the line's device.
    news.told.clear();
    second->EventFromAnotherThread([](auto& e) { e.OnSimpleVolumeChanged(0.5f, FALSE, nullptr); });
    ASSERT_TRUE(PumpUntil([&] { return !news.told.empty(); }));
    EXPECT_EQ(news.told,
              (std::vector<NewsRecorder::Told>{{'v', mixer::ChangeOrigin::OtherProgram}}));
  }
}

// A session of the program that ends, the first or another: the line keeps serving through the
// rest before the list is read again, and then lets go of it.
TEST_F(CoreAudioSessions, ASessionOfTheProgramThatEndsIsDroppedAndTheRestServe) {
  for (const std::size_t ends : {0u, 1u}) {
    SCOPED_TRACE(ends == 0 ? "the first ends" : "the second ends");
    driver.reset();
    sessions->Clear();
    sessions->Add(selfId, L"Test Music");
    sessions->Add(selfId, L"Test Music");
    FakeSession* ended = sessions->sessions[ends];
    FakeSession* rest = sessions->sessions[1 - ends];
    ended->AddRef();  // the test's own, to see the driver let go of it
    ASSERT_TRUE(Create());
    Watch(2);
    ASSERT_EQ(ProgramLines(), 1u);
    const EndpointLine line = ProgramLine(*driver, 2, 0);

    // The service no longer answers for it.
    ended->volumeFails = true;
    ended->state = AudioSessionStateExpired;
    std::uint32_t value = 0;
    ASSERT_EQ(driver->ReadVolume(line, 1, &value), EndpointAnswer::Done);
    EXPECT_EQ(value, 65535u);
    const std::uint32_t half = 32768;
    ASSERT_EQ(driver->WriteVolume(line, 1, &half), EndpointAnswer::Done);
    EXPECT_NEAR(rest->master, 0.5f, 1e-4);

    // Told of its end, the list is read again: the session is let go of, the line stays.
    ended->EventFromAnotherThread([](auto& e) { e.OnStateChanged(AudioSessionStateExpired); });
    ASSERT_TRUE(PumpUntil([&] { return ended->SinkCount() == 0; })) << "the session is kept";
    EXPECT_EQ(ProgramLines(), 1u);
    ASSERT_EQ(driver->WriteMute(line, true), EndpointAnswer::Done);
    EXPECT_EQ(rest->muted, TRUE);
    sessions->Clear();
    EXPECT_EQ(ended->Release(), 0u) << "the driver still holds the session that ended";
  }
}

// Nothing tells of a program's end but its process: it leaves its device's lines at once.
TEST_F(CoreAudioSessions, AProgramWhoseProcessEndsLeavesAtOnce) {
  RunningProgram player(SystemFile(L"notepad.exe"));
  RunningProgram gone(SystemFile(L"cmd.exe"));
  ASSERT_TRUE(player.Started() && gone.Started());
  sessions->Add(player.Id(), L"Player");
  FakeSession* unlisted = sessions->Add(gone.Id(), L"Console");
  ASSERT_TRUE(Create());
  ASSERT_EQ(ProgramLines(), 2u);
  // A program no longer listed is no longer watched.
  std::erase(sessions->sessions, unlisted);
  unlisted->Release();
  EXPECT_TRUE(driver->Refresh());
  ASSERT_EQ(ProgramLines(), 1u);
  gone.End();
  EXPECT_EQ(ReadingsAfterSettling(0), 0) << "the end of a program no longer listed was told";

  news.told.clear();
  player.End();
  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); })) << "the end was not seen";
  EXPECT_EQ(ProgramLines(), 0u);
}

// A process id that an ended program had may name another process later: that is another
// program, looked up anew.
TEST_F(CoreAudioSessions, AReusedProcessIdIsANewProgram) {
  StandInProcesses processes;
  RunningProgram player(SystemFile(L"notepad.exe"));
  RunningProgram console(SystemFile(L"cmd.exe"));
  ASSERT_TRUE(player.Started() && console.Started());
  constexpr DWORD Reused = 0x4441;  // no real process has an odd id
  processes.standsFor[Reused] = player.Id();
  sessions->Add(Reused, L"");
  ASSERT_TRUE(Create());
  EXPECT_EQ(List(), (std::vector<SessionListing>{{player.ProgramId(), "notepad"}}));

  player.End();
  ASSERT_TRUE(PumpUntil([&] { return DevicesChangedTold(); }));
  EXPECT_TRUE(List().empty()) << "a session of the ended process still lists it";
  sessions->Clear();  // the session expires with its process
  EXPECT_TRUE(List().empty());

  processes.standsFor[Reused] = console.Id();
  sessions->Add(Reused, L"");
  news.told.clear();
  EXPECT_TRUE(driver->Refresh());
  EXPECT_EQ(List(), (std::vector<SessionListing>{{console.ProgramId(), "cmd"}}));
  EXPECT_EQ(processes.Openings(Reused), 2);
}

// An elevated or protected program's process refuses to be opened: its line is named by its
// session, or by its process id, and controls its volume all the same.
TEST_F(CoreAudioSessions, AProcessThatCannotBeOpenedKeepsANamedLine) {
  StandInProcesses processes;
  constexpr DWORD Elevated = 0x5551;
  processes.refused.insert(Elevated);
  ASSERT_TRUE(Create());
  struct Case {
    std::wstring displayName;
    std::string name;
  };
  for (const Case& c : {Case{L"Admin Tool", "Admin Tool"}, Case{L"", "Process 21841"}}) {
    SCOPED_TRACE(c.name);
    sessions->Clear();
    FakeSession* session = sessions->Add(Elevated, c.displayName);
    EXPECT_EQ(List(), (std::vector<SessionListing>{{"process 21841", c.name}}));
    const auto volume = Speakers().OpenSession({"process 21841", c.name});
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->SetMasterLevel(0.5f));
    EXPECT_EQ(session->master, 0.5f);
  }
  // Asked with limited rights, then with the right to query alone.
  ASSERT_GE(processes.openings.size(), 2u);
  using Opening = StandInProcesses::Opening;
  EXPECT_EQ(processes.openings[0],
            (Opening{PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, Elevated}));
  EXPECT_EQ(processes.openings[1], (Opening{PROCESS_QUERY_LIMITED_INFORMATION, Elevated}));

  // Once its id names no process, it has ended.
  processes.refused.clear();
  EXPECT_TRUE(List().empty());
}

TEST_F(CoreAudioSessions, EachProcessIsOpenedAndLookedUpOnceWhileItPlays) {
  StandInProcesses processes;
  RunningProgram player(SystemFile(L"notepad.exe"));
  ASSERT_TRUE(player.Started());
  sessions->Add(selfId, L"Test Music");
  sessions->Add(selfId, L"Test Effects");
  sessions->Add(player.Id());
  ASSERT_TRUE(Create());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(driver->Refresh());
    EXPECT_EQ(List().size(), 2u);
  }
  EXPECT_EQ(processes.Openings(selfId), 1);
  EXPECT_EQ(processes.Openings(player.Id()), 1);
  EXPECT_EQ(processes.openings.front().rights, PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE);
}

TEST_F(CoreAudioSessions, SessionNotificationsHaveAMultithreadedApartmentToArriveIn) {
  // Another test of this process may have left one behind.
  const bool before = NewThreadsFindAMultithreadedApartment();
  ASSERT_TRUE(Create());
  EXPECT_TRUE(NewThreadsFindAMultithreadedApartment());
  driver.reset();
  if (!before) {
    EXPECT_FALSE(NewThreadsFindAMultithreadedApartment()) << "kept after the driver";
  }
}

TEST(CoreAudioApartment, EitherWayTheApartmentIsKeptWhileTheObjectLives) {
  for (const auto way :
       {win32::MultithreadedApartment::Way::Best, win32::MultithreadedApartment::Way::Thread}) {
    const bool before = NewThreadsFindAMultithreadedApartment();
    {
      const win32::MultithreadedApartment apartment(way);
      EXPECT_TRUE(NewThreadsFindAMultithreadedApartment()) << static_cast<int>(way);
    }
    if (!before) {
      EXPECT_FALSE(NewThreadsFindAMultithreadedApartment()) << static_cast<int>(way);
    }
  }
}

// What the system's own Core Audio does with the programs' sessions; under Wine only.
class SystemSessions : public UnderWineWithCom {};

// A stream of this process through winmm, as a player would play, while it lives.
class WinmmPlayer {
 public:
  WinmmPlayer() {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    if (waveOutOpen(&wave_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return;
    header_.lpData = silence_.data();
    header_.dwBufferLength = static_cast<DWORD>(silence_.size());
    waveOutPrepareHeader(wave_, &header_, sizeof header_);
    waveOutWrite(wave_, &header_, sizeof header_);
    // Until the stream plays: its position moves.
    const ULONGLONG end = GetTickCount64() + WaitMs;
    while (GetTickCount64() < end) {
      MMTIME played = {};
      played.wType = TIME_BYTES;
      if (waveOutGetPosition(wave_, &played, sizeof played) == MMSYSERR_NOERROR &&
          played.wType == TIME_BYTES && played.u.cb > 0)
        break;
      Sleep(10);
    }
  }
  ~WinmmPlayer() {
    if (!wave_) return;
    waveOutReset(wave_);
    waveOutUnprepareHeader(wave_, &header_, sizeof header_);
    waveOutClose(wave_);
  }
  WinmmPlayer(const WinmmPlayer&) = delete;
  WinmmPlayer& operator=(const WinmmPlayer&) = delete;

  bool Playing() const { return wave_ != nullptr; }

 private:
  HWAVEOUT wave_ = nullptr;
  std::vector<char> silence_ = std::vector<char>(44100 * 4);
  WAVEHDR header_ = {};
};

// A client's news of sessions that counts what it is told.
class CountedCreations final : public win32::ComCallback<IAudioSessionNotification> {
 public:
  HRESULT STDMETHODCALLTYPE OnSessionCreated(IAudioSessionControl*) override {
    ++told;
    return S_OK;
  }
  std::atomic<int> told{0};
};

TEST_F(SystemSessions, WineGivesASessionManagerButNeitherTheListNorNewsOfSessions) {
  IMMDeviceEnumerator* enumerator = nullptr;
  ASSERT_EQ(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                             __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)),
            S_OK);
  IMMDevice* device = nullptr;
  ASSERT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device), S_OK);
  IAudioSessionManager2* manager = nullptr;
  EXPECT_EQ(device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
                             reinterpret_cast<void**>(&manager)),
            S_OK);
  device->Release();
  enumerator->Release();
  ASSERT_NE(manager, nullptr);

  auto* creations = new CountedCreations;
  EXPECT_EQ(manager->RegisterSessionNotification(creations), E_NOTIMPL);
  IAudioSessionEnumerator* sessions = nullptr;
  EXPECT_EQ(manager->GetSessionEnumerator(&sessions), E_NOTIMPL);
  {
    WinmmPlayer player;
    ASSERT_TRUE(player.Playing());
    EXPECT_EQ(manager->GetSessionEnumerator(&sessions), E_NOTIMPL);

    // The process's own session is there, but only for itself to reach, and without a volume
    // behind its control.
    IAudioSessionControl* own = nullptr;
    ASSERT_EQ(manager->GetAudioSessionControl(nullptr, 0, &own), S_OK);
    IAudioSessionControl2* own2 = nullptr;
    ASSERT_EQ(own->QueryInterface(__uuidof(IAudioSessionControl2), reinterpret_cast<void**>(&own2)),
              S_OK);
    DWORD process = 0;
    EXPECT_EQ(own2->GetProcessId(&process), S_OK);
    EXPECT_EQ(process, GetCurrentProcessId());
    EXPECT_EQ(own2->IsSystemSoundsSession(), S_FALSE);
    AudioSessionState state = AudioSessionStateExpired;
    EXPECT_EQ(own2->GetState(&state), S_OK);
    EXPECT_EQ(state, AudioSessionStateExpired) << "even while the winmm stream plays";
    own2->Release();
    IUnknown* volume = nullptr;
    EXPECT_EQ(own->QueryInterface(__uuidof(ISimpleAudioVolume), reinterpret_cast<void**>(&volume)),
              E_NOINTERFACE);
    EXPECT_EQ(own->QueryInterface(__uuidof(IChannelAudioVolume), reinterpret_cast<void**>(&volume)),
              E_NOINTERFACE);
    own->Release();
  }
  EXPECT_EQ(creations->told.load(), 0);
  creations->Release();
  manager->Release();
}

// The way the driver keeps the multithreaded apartment on Windows 8 and later is Wine's too.
TEST_F(SystemSessions, WineKeepsTheMultithreadedApartmentByAUsageCount) {
  const HMODULE ole = GetModuleHandleW(L"ole32.dll");
  ASSERT_NE(ole, nullptr);
  EXPECT_NE(GetProcAddress(ole, "CoIncrementMTAUsage"), nullptr);
  EXPECT_NE(GetProcAddress(ole, "CoDecrementMTAUsage"), nullptr);
}

// The audio service restarts (the troubleshooter, a driver install): its sessions are told that
// the server shuts down, and every object taken from it, the callbacks registered with it too,
// is dead. Everything is taken afresh, asked again while the service does not answer yet; once
// the new service serves, another program's change reaches the line under control with no call
// from the program.
TEST_F(CoreAudioSessions, AServerShutdownTakesEverythingAfreshOnceTheNewServiceAnswers) {
  FakeSession* session = sessions->Add(selfId, L"Test Music");
  FakeDevice* speakersDevice = static_cast<FakeDevice*>(enumerator->render.at(0));
  bool running = false;
  FakeEnumerator* second = new FakeEnumerator;
  int made = 0;
  driver =
      win32::CoreAudioEndpoints::Create(enumerator, [&](IMMDeviceEnumerator** result) -> HRESULT {
        ++made;
        if (!running) return AUDCLNT_E_SERVICE_NOT_RUNNING;
        second->AddRef();
        *result = second;
        return S_OK;
      });
  ASSERT_NE(driver, nullptr);
  auto* fresh = new FakeVolume(2);
  auto* again = new FakeDevice(speakersDevice->id, speakersDevice->name, fresh);
  auto* microphoneAgain = new FakeDevice(microphone->id, microphone->name, new FakeVolume(2));
  {
    mixer::EndpointLines lines(*driver, nullptr);
    TLineModel model(lines);
    model.Control(NumberedLine(2, 0, -1, "Speakers", "Playback", "Master Volume"));
    fakes::LineRecorder recorder;
    model.Subscribe(recorder);
    ASSERT_EQ(model.Volume(), 50);
    ASSERT_NE(speakers->callback, nullptr);

    enumerator->gone = RPC_E_DISCONNECTED;
    speakers->invalidated = true;
    speakersDevice->invalidated = true;
    microphone->invalidated = true;
    session->EventFromAnotherThread(
        [](auto& e) { e.OnSessionDisconnected(DisconnectReasonServerShutdown); });
    // No service yet: asked again later.
    ASSERT_TRUE(PumpUntil([&] { return driver->RenewalWaiting(); }));
    EXPECT_GE(made, 1);
    EXPECT_EQ(fresh->callback, nullptr);

    // The new service runs: the next renewal takes its endpoints and watches them.
    second->render = {again};
    second->capture = {microphoneAgain};
    running = true;
    ASSERT_TRUE(PumpUntil([&] { return fresh->callback != nullptr; }));
    EXPECT_EQ(driver->Enumerator().Renewals(), 1);
    EXPECT_FALSE(driver->RenewalWaiting());
    ASSERT_NE(second->client, nullptr) << "the device news comes from the new service";

    recorder.told.clear();
    fresh->master = 0.25f;
    fresh->levels = {0.25f, 0.25f};
    fresh->ReportFromAnotherThread();
    ASSERT_TRUE(PumpUntil([&] { return model.Volume() == 25; }));
    ASSERT_FALSE(recorder.told.empty());
    EXPECT_EQ(recorder.told.back().Source, LineSource::Report);
    model.Unsubscribe(recorder);
  }
  driver.reset();
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(again->Release(), 0u);
  EXPECT_EQ(microphoneAgain->Release(), 0u);
}

}  // namespace
