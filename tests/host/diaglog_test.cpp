// The diagnostic log: off costs nothing and makes no file; on, it keeps what the program found
// and what failed, beside the settings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/diaglog.h"
#include "mixer/loggedmixerdriver.h"
#include "support/fakes.h"
#include "support/fullsim.h"
#include "support/simmixer.h"
#include "support/windowfixture.h"

namespace {

// Binary mode keeps the carriage returns that the tests search for. A file that cannot be opened
// reads as an empty string.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log's state belongs to the whole process, not to an object. It is reset on both sides of
// each test so that neither the switch nor waiting lines carry over.
class DiagLog : public ::testing::Test {
 protected:
  void SetUp() override { diag::Reset(); }
  void TearDown() override { diag::Reset(); }

  fakes::TempFolder folder;
  std::filesystem::path file = folder.Path() / diag::LogFileName;
};

TEST_F(DiagLog, OffFormatsNothingAndMakesNoFile) {
  bool formatted = false;
  // Log takes a function instead of a text, so the cost of building the line arises only when the
  // log is on.
  diag::Log([&] {
    formatted = true;
    return std::string("never");
  });
  EXPECT_FALSE(formatted);
  // Opening is refused while the log is off, so no empty file is left behind.
  EXPECT_FALSE(diag::OpenFile(file));
  diag::Write("not this either");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DiagLog, LinesBeforeTheFileWaitAndKeepTheirOrder) {
  diag::Enable();
  diag::Log([] { return std::string("first"); });
  diag::Log([] { return std::string("second"); });
  // The two lines above were logged without a file. They are held until now and have to come out
  // before the third.
  ASSERT_TRUE(diag::OpenFile(file));
  diag::Log([] { return std::string("third"); });
  // Read while the log is still open, so each line must have reached the file by the time the call
  // returns.
  const std::string text = Read(file);
  const auto first = text.find(" first\r\n");
  const auto second = text.find(" second\r\n");
  const auto third = text.find(" third\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
  // Each line starts with the date and time: "YYYY-MM-DD hh:mm:ss.mmm ".
  ASSERT_GE(text.size(), 24u);
  // The stamp takes 23 characters, 0 to 22, and the space at 23 ends it. That space is also the
  // one the searches above begin with.
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[19], '.');
  EXPECT_EQ(text[23], ' ');
}

TEST_F(DiagLog, AppendsToASmallLogAndStartsALargeOneAnew) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large);
    // Ends the previous pass, so that OpenFile judges the size of the newly written file.
    diag::Reset();
    {
      std::ofstream old(file, std::ios::binary | std::ios::trunc);
      old << "old line\r\n";
      // Together with the first line's 10 bytes this is over the limit, so the old text must go.
      // The small file stays and is added to.
      if (large) old << std::string(diag::MaxLogBytes, 'x');
    }
    diag::Enable();
    ASSERT_TRUE(diag::OpenFile(file));
    diag::Write("new line");
    const std::string text = Read(file);
    EXPECT_EQ(text.find("old line") != std::string::npos, !large);
    EXPECT_NE(text.find("new line"), std::string::npos);
    EXPECT_LT(text.size(), diag::MaxLogBytes);
  }
}

TEST_F(DiagLog, TheSwitchOnTheCommandLine) {
  // The switch counts only as a whole word, after a slash or a hyphen, in either case, with spaces
  // or tabs around it. A path that merely contains it does not count.
  const struct {
    const char* line;
    bool asks;
  } cases[] = {{"", false},        {"/log", true},     {"-LOG", true},
               {"x /Log y", true}, {"\t/log\t", true}, {"/logs", false},
               {"/lo g", false},   {"log", false},     {"C:\\dir\\/log.exe", false}};
  for (const auto& c : cases) EXPECT_EQ(diag::AsksForLog(c.line), c.asks) << c.line;
}

TEST_F(DiagLog, FailedMixerCallsAreLoggedAndNotificationsPassThrough) {
  diag::Enable();
  ASSERT_TRUE(diag::OpenFile(file));
  auto sim = std::make_unique<sim::SimMixerDriver>();
  sim->Devices = {sim::ClassicCodec()};
  // Taken before the move. The wrapper owns the driver from then on, so this reference is good as
  // long as the wrapper lives.
  sim::SimMixerDriver& inner = *sim;
  mixer::LoggedMixerDriver driver(std::move(sim));
  int notices = 0;
  driver.SetNotifySink([&](std::uint32_t, mixer::MixerHandle, std::uint32_t) { ++notices; });

  mixer::MixerHandle handle = 0;
  ASSERT_EQ(driver.Open(0, true, handle), mixer::MMSYSERR_NOERROR);
  mixer::MixerHandle none = 0;
  // There is only device 0, so 7 fails. The code is kept because both the caller and the log line
  // must show the same number.
  const mixer::MMResult refused = driver.Open(7, false, none);
  EXPECT_NE(refused, mixer::MMSYSERR_NOERROR);  // passed on as the driver gave it
  inner.ChangeFromOutside(0, 1, {5, 5});
  inner.Pump();
  EXPECT_GT(notices, 0);

  const std::string text = Read(file);
  EXPECT_NE(text.find("mixer: Open(7) failed with " + std::to_string(refused)), std::string::npos);
  EXPECT_EQ(text.find("Open(0)"), std::string::npos);  // what worked is not logged
}

// A change of the device list is logged with the devices there are then, and passed on like
// every notification with who made the change; a resume is logged before it is passed on.
TEST_F(DiagLog, DeviceChangesAndResumesAreLoggedAndOriginsPassThrough) {
  diag::Enable();
  ASSERT_TRUE(diag::OpenFile(file));
  auto sim = std::make_unique<sim::FullSimDriver>();
  sim->Devices = {sim::ClassicCodec(), sim::SimpleDevice("Headset")};
  sim::FullSimDriver& inner = *sim;
  mixer::LoggedMixerDriver driver(std::move(sim));
  std::vector<mixer::ChangeOrigin> origins;
  driver.SetNotifySink([&](std::uint32_t, mixer::MixerHandle, std::uint32_t) {
    // Asked inside the callback and through the wrapper, which has to report the origin of the
    // notification being delivered.
    origins.push_back(driver.NotifiedOrigin());
  });

  inner.Tell(mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 1, mixer::ChangeOrigin::ThisProgram);
  // The log line counts the devices present at this moment: the codec and the headset, hence 2.
  inner.Tell(mixer::MixerDevicesChanged, 0, 0, mixer::ChangeOrigin::Unknown);
  driver.SystemResumed();

  EXPECT_EQ(origins, (std::vector<mixer::ChangeOrigin>{mixer::ChangeOrigin::ThisProgram,
                                                       mixer::ChangeOrigin::Unknown}));
  EXPECT_EQ(inner.Resumes, 1);
  const std::string text = Read(file);
  EXPECT_NE(text.find("mixer: devices changed, 2"), std::string::npos) << text;
  EXPECT_NE(text.find("mixer: the system resumed"), std::string::npos) << text;
}

class DiagLogWindow : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    diag::Reset();
  }
};

TEST_F(DiagLogWindow, TheDevicesAndLinesFoundAreLogged) {
  diag::Reset();
  // Switched on and opened before the window, because the devices and lines are logged while it
  // opens.
  diag::Enable();
  const auto file = folder.Path() / diag::LogFileName;
  ASSERT_TRUE(diag::OpenFile(file));
  Open();
  const std::string text = Read(file);
  EXPECT_NE(text.find("device 0: \"Sim Codec 97\""), std::string::npos) << text;
  EXPECT_NE(text.find("destination 0: \"Volume Control\": \"Master Volume\""), std::string::npos)
      << text;
}

}  // namespace
