// The rules for devices through the real Core Audio layer over stand-in endpoints (Wine gives no
// endpoint volume): a level another program sets above a cap is written back as soon as the
// service reports it, and a device that is plugged in gets its level once it is listed.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "coreaudiostandins.h"
#include "mixer/endpointlines.h"
#include "rules/ruledlines.h"
#include "wine/messageloop.h"

namespace {

using namespace standin;

class DeviceRulesCoreAudio : public CoreAudio {
 protected:
  void TearDown() override {
    ruled.reset();
    lines.reset();
    CoreAudio::TearDown();
  }

  bool Start() {
    if (!Create()) return false;
    lines = std::make_unique<mixer::EndpointLines>(*driver, nullptr);
    ruled = std::make_unique<rules::RuledLines>(
        *lines, [this]() -> const std::vector<TDeviceRule>& { return rules; });
    return true;
  }

  static bool Near(float a, float b) { return a > b - 0.005f && a < b + 0.005f; }

  std::vector<TDeviceRule> rules;
  std::unique_ptr<mixer::EndpointLines> lines;
  std::unique_ptr<rules::RuledLines> ruled;
};

TEST_F(DeviceRulesCoreAudio, ALevelReportedAboveTheCapIsWrittenBackAtOnce) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  enumerator->defaultRender = LastDevice()->id;
  rules = {{"{0.0.0.00000000}.{0001}", "Speakers", 60, std::nullopt, std::nullopt}};
  ASSERT_TRUE(Start());
  // The line under control is the default output: its device is the speakers.
  sound::LineId defaultOutput;
  defaultOutput.Device = mixer::Endpoints::DefaultOutputIdentity;
  ruled->Watch(defaultOutput);
  ASSERT_NE(speakers->callback, nullptr);

  // The keyboard's volume keys, say: Windows sets the level and reports it.
  speakers->levels = {0.9f, 0.9f};
  speakers->master = 0.9f;
  speakers->ReportFromAnotherThread();
  ASSERT_TRUE(PumpUntil([&] { return Near(speakers->master, 0.6f); }));
  // Written as the program's own change, which its report then says.
  ASSERT_FALSE(speakers->contexts.empty());
  EXPECT_EQ(speakers->contexts.back(), win32::CoreAudioEndpoints::EventContext());

  // Below the cap nothing is written.
  const std::size_t writes = speakers->contexts.size();
  speakers->levels = {0.3f, 0.3f};
  speakers->master = 0.3f;
  speakers->ReportFromAnotherThread();
  Pump();
  EXPECT_EQ(speakers->contexts.size(), writes);
}

TEST_F(DeviceRulesCoreAudio, ADevicePluggedInGetsItsLevelAndMuteOnceListed) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  enumerator->defaultRender = LastDevice()->id;
  rules = {{"{0.0.0.00000000}.{0002}", "Headphones", 50, 20, true}};
  ASSERT_TRUE(Start());

  FakeVolume* headphones = AddDevice(L"Headphones", eRender);
  headphones->levels = {1.0f, 1.0f};
  headphones->master = 1.0f;
  const std::wstring id = LastDevice()->id;
  enumerator->NotifyFromAnotherThread(
      [&](IMMNotificationClient& client) { client.OnDeviceAdded(id.c_str()); });
  ASSERT_TRUE(PumpUntil([&] { return headphones->muted == TRUE; }));
  EXPECT_TRUE(Near(headphones->master, 0.2f));
  // The other device is left as it was.
  EXPECT_TRUE(speakers->contexts.empty());
}

}  // namespace
