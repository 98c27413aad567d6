/*
 * Runs line reads and writes of TAudioMixer against a simulated driver and compares the returned
 * LineVolume, or the values and sets the driver recorded. A line is named by destination and
 * connection, where connection -1 is the destination's own line and 0 upwards are its sources. A
 * level or mute of -1 means "not there" when read and "leave alone" when written. Cases shape the
 * simulated codec first and then go through Mixer(), which opens the device on first use; a later
 * change to the control lists takes mixer.reset() before it is seen.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mixer/audiomixer.h"
#include "support/simmixer.h"

namespace {

using namespace mixer;

// The classic codec: destination 0 playback (sources 0 wave .. 4 microphone), destination 1
// recording with a multiplexer (control 13) over CD, line-in, microphone, stereo mix.
class LineVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { driver.Devices = {sim::ClassicCodec()}; }
  // Made on first use, so that a case can still reshape the codec beforehand. After a reset the
  // next call opens the device again with the lists as they are then.
  TAudioMixer& Mixer() {
    if (!mixer) mixer = std::make_unique<TAudioMixer>(nullptr, "AudioMixer", driver);
    return *mixer;
  }
  // Returns what was read even when the line is missing, as a mismatch with expectFound fails the
  // case without ending it.
  LineVolume Read(int destination, int connection, bool expectFound = true) {
    LineVolume v;
    EXPECT_EQ(Mixer().ReadLineVolume(destination, connection, v), expectFound);
    return v;
  }
  sim::Device& Codec() { return driver.Devices[0]; }

  // Stands before the mixer so that it is destroyed after it: the mixer works on this driver by
  // reference.
  sim::SimMixerDriver driver;
  std::unique_ptr<TAudioMixer> mixer;
};

TEST_F(LineVolumeTest, StereoDestinationWithMute) {
  driver.ChangeFromOutside(0, 1, {1000, 2000});
  const LineVolume v = Read(0, -1);
  EXPECT_EQ(v.LeftLevel, 1000);
  EXPECT_EQ(v.RightLevel, 2000);
  EXPECT_EQ(v.MuteValue, 0);
  EXPECT_TRUE(v.Stereo);
  EXPECT_FALSE(v.VolumeDisabled);
  EXPECT_FALSE(v.MuteDisabled);
  EXPECT_FALSE(v.IsSelect);

  // Control 1 is the volume and control 2 the mute of this destination, and one call writes both.
  ASSERT_TRUE(Mixer().WriteLineVolume(0, -1, 300, 400, 1));
  EXPECT_EQ(driver.ValuesOf(0, 1), (std::vector<std::uint32_t>{300, 400}));
  EXPECT_EQ(driver.ValuesOf(0, 2), std::vector<std::uint32_t>{1});
  EXPECT_EQ(Read(0, -1).MuteValue, 1);
}

// A driver may answer any non-zero number for "on"; 7 has to come back as 1.
TEST_F(LineVolumeTest, MuteReadsAsZeroOrOne) {
  driver.ChangeFromOutside(0, 2, {7});
  EXPECT_EQ(Read(0, -1).MuteValue, 1);
}

TEST_F(LineVolumeTest, MonoAndUniformVolumeUseOneChannel) {
  // Microphone source: a mono line.
  LineVolume v = Read(0, 4);
  EXPECT_EQ(v.LeftLevel, 5000);
  EXPECT_EQ(v.RightLevel, 5000);
  EXPECT_FALSE(v.Stereo);

  // A uniform volume on a stereo line.
  Codec().Destinations[0].Controls[0] = sim::Volume(1, 2, 1234, MIXERCONTROL_CONTROLF_UNIFORM);
  mixer.reset();  // the control lists are taken when the device is opened
  v = Read(0, -1);
  EXPECT_EQ(v.LeftLevel, 1234);
  EXPECT_EQ(v.RightLevel, 1234);
  EXPECT_FALSE(v.Stereo);
  // One channel is sent, holding the left 900, and the right 100 is dropped. Mute is -1, so this
  // is the single set recorded.
  Mixer().WriteLineVolume(0, -1, 900, 100, -1);
  ASSERT_EQ(driver.Sets.size(), 1u);
  EXPECT_EQ(driver.Sets[0].Channels, 1u);
  EXPECT_EQ(driver.Sets[0].Values, std::vector<std::uint32_t>{900});
}

TEST_F(LineVolumeTest, RightLevelMinusOneWritesLeftToBoth) {
  Mixer().WriteLineVolume(0, 0, 777, -1, -1);
  EXPECT_EQ(driver.ValuesOf(0, 3), (std::vector<std::uint32_t>{777, 777}));
  EXPECT_EQ(driver.ValuesOf(0, 4), std::vector<std::uint32_t>{0});  // mute untouched
}

// For a source without its own mute the list stands in, and MuteValue then means "selected", the
// opposite sense of mute. IsSelect tells the two apart.
TEST_F(LineVolumeTest, RecordingSourceUsesTheMultiplexerAsSelector) {
  // Microphone (source 2) is the selected item; CD (source 0) is not.
  LineVolume mic = Read(1, 2);
  EXPECT_TRUE(mic.IsSelect);
  EXPECT_NE(mic.MuteValue, 0);
  EXPECT_FALSE(mic.MuteDisabled);
  EXPECT_EQ(mic.LeftLevel, 30000);
  LineVolume cd = Read(1, 0);
  EXPECT_TRUE(cd.IsSelect);
  EXPECT_EQ(cd.MuteValue, 0);

  // In a multiplexer one item is on at a time: choosing CD turns {0, 0, 1, 0} into {1, 0, 0, 0}
  // and so drops the microphone.
  Mixer().WriteLineVolume(1, 0, -1, -1, 1);
  EXPECT_EQ(driver.ValuesOf(0, 13), (std::vector<std::uint32_t>{1, 0, 0, 0}));
  EXPECT_NE(Read(1, 0).MuteValue, 0);
  EXPECT_EQ(Read(1, 2).MuteValue, 0);

  // Writing 0 clears the source's own item and puts no other in its place, which leaves nothing
  // selected.
  Mixer().WriteLineVolume(1, 0, -1, -1, 0);
  EXPECT_EQ(driver.ValuesOf(0, 13), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

// Unlike a multiplexer, a mixer list can have several items on, so the other items must be sent
// back with the values they had.
TEST_F(LineVolumeTest, MixerListChangesOnlyThisSourcesItem) {
  Codec().Destinations[1].Controls[0] =
      sim::List(13, MIXERCONTROL_CONTROLTYPE_MIXER,
                {0x00010000, 0x00010001, 0x00010002, 0x00010003}, {0, 1, 1, 0});
  Mixer().WriteLineVolume(1, 3, -1, -1, 1);
  EXPECT_EQ(driver.ValuesOf(0, 13), (std::vector<std::uint32_t>{0, 1, 1, 1}));
  Mixer().WriteLineVolume(1, 1, -1, -1, 0);
  EXPECT_EQ(driver.ValuesOf(0, 13), (std::vector<std::uint32_t>{0, 0, 1, 1}));
}

// Items are matched to sources by line id. Without 0x00010003 in the list, source 3 has neither
// mute nor selection, and a mute write is dropped while its volume is still read.
TEST_F(LineVolumeTest, SourceTheSelectorDoesNotListHasNoMute) {
  Codec().Destinations[1].Controls[0] =
      sim::List(13, MIXERCONTROL_CONTROLTYPE_MUX, {0x00010000, 0x00010001, 0x00010002}, {0, 0, 1});
  const LineVolume mix = Read(1, 3);  // stereo mix is not among the items
  EXPECT_EQ(mix.MuteValue, -1);
  EXPECT_TRUE(mix.MuteDisabled);
  EXPECT_FALSE(mix.IsSelect);
  EXPECT_EQ(mix.LeftLevel, 30000);
  Mixer().WriteLineVolume(1, 3, -1, -1, 1);
  EXPECT_TRUE(driver.Sets.empty());
}

// The selector belongs to the sources. The destination's own line must not take it for a mute, or
// muting would change the recording source.
TEST_F(LineVolumeTest, DestinationLineNeverFallsBackToTheSelector) {
  const LineVolume v = Read(1, -1);
  EXPECT_EQ(v.MuteValue, -1);
  EXPECT_TRUE(v.MuteDisabled);
  EXPECT_FALSE(v.IsSelect);
  EXPECT_EQ(v.LeftLevel, 45000);
  Mixer().WriteLineVolume(1, -1, -1, -1, 1);
  EXPECT_TRUE(driver.Sets.empty());
}

TEST_F(LineVolumeTest, ControlsWithMultipleItemsAreIgnored) {
  auto& wave = Codec().Destinations[0].Sources[0];
  wave.Controls[0].Info.fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
  wave.Controls[1].Info.fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
  const LineVolume v = Read(0, 0);
  EXPECT_EQ(v.LeftLevel, -1);
  EXPECT_EQ(v.MuteValue, -1);
  EXPECT_TRUE(v.VolumeDisabled);
  Mixer().WriteLineVolume(0, 0, 100, 100, 1);
  EXPECT_TRUE(driver.Sets.empty());
}

// The disabled flag is reported beside the value and does not suppress it: the level still reads
// 40000.
TEST_F(LineVolumeTest, DisabledControlsAreStillRead) {
  auto& wave = Codec().Destinations[0].Sources[0];
  wave.Controls[0].Info.fdwControl |= MIXERCONTROL_CONTROLF_DISABLED;
  LineVolume v = Read(0, 0);
  EXPECT_EQ(v.LeftLevel, 40000);
  EXPECT_TRUE(v.VolumeDisabled);
  EXPECT_FALSE(v.MuteDisabled);

  Codec().Destinations[1].Controls[0].Info.fdwControl |= MIXERCONTROL_CONTROLF_DISABLED;
  mixer.reset();
  v = Read(1, 2);
  EXPECT_TRUE(v.IsSelect);
  EXPECT_TRUE(v.MuteDisabled);
  EXPECT_NE(v.MuteValue, 0);
}

// The first volume fails its request, the next answers 40000, and the one after that (222) must
// not overwrite a level already found.
TEST_F(LineVolumeTest, AFailedRequestLetsALaterControlOfTheSameTypeServe) {
  auto& wave = Codec().Destinations[0].Sources[0];
  wave.Controls.insert(wave.Controls.begin(), sim::Volume(30, 2, 111));
  wave.Controls[0].FailValues = true;
  wave.Controls.push_back(sim::Volume(31, 2, 222));  // a second volume after the read one
  wave.Info.cControls = static_cast<std::uint32_t>(wave.Controls.size());
  const LineVolume v = Read(0, 0);
  EXPECT_EQ(v.LeftLevel, 40000);
}

TEST_F(LineVolumeTest, MissingLinesAndNoDevice) {
  struct Case {
    int destination;
    int connection;
  };
  // The codec has destinations 0 to 2, with sources 0 to 4 on the first and none on the last, so
  // these miss by destination or by source.
  for (const Case c : {Case{3, -1}, Case{0, 5}, Case{2, 0}, Case{100, 100}}) {
    SCOPED_TRACE(testing::Message() << c.destination << "," << c.connection);
    LineVolume v;
    // Stale contents on purpose: a failed read must still put the structure back to its initial
    // values.
    v.LeftLevel = 5;
    v.Stereo = true;
    EXPECT_FALSE(Mixer().ReadLineVolume(c.destination, c.connection, v));
    EXPECT_EQ(v.LeftLevel, -1);
    EXPECT_FALSE(v.Stereo);
    EXPECT_TRUE(v.VolumeDisabled);
    EXPECT_FALSE(Mixer().WriteLineVolume(c.destination, c.connection, 1, 1, 1));
  }
  EXPECT_TRUE(driver.Sets.empty());

  driver.Devices.clear();
  mixer.reset();
  LineVolume v;
  EXPECT_FALSE(Mixer().ReadLineVolume(0, -1, v));
  EXPECT_FALSE(Mixer().WriteLineVolume(0, -1, 1, 1, 1));
}

TEST_F(LineVolumeTest, WritingNothingMakesNoMixerCall) {
  // Opens the device before the count is taken, so that requests made while opening do not enter
  // the comparison.
  Mixer();
  const int requests = driver.ValueRequests;
  EXPECT_TRUE(Mixer().WriteLineVolume(1, 0, -1, -1, -1));
  EXPECT_TRUE(driver.Sets.empty());
  EXPECT_EQ(driver.ValueRequests, requests);
}

// True from the write says that the line exists, not that anything was written.
TEST_F(LineVolumeTest, LineWithoutControlsReadsInitialValuesAndStillExists) {
  Codec().Destinations[0].Sources[1].FailControls = true;
  const LineVolume v = Read(0, 1);
  EXPECT_EQ(v.LeftLevel, -1);
  EXPECT_EQ(v.MuteValue, -1);
  EXPECT_TRUE(Mixer().WriteLineVolume(0, 1, 10, 10, 1));
  EXPECT_TRUE(driver.Sets.empty());
}

TEST_F(LineVolumeTest, ControlsNeedingMoreThan101ValuesArePassedOver) {
  std::vector<std::uint32_t> ids(102);
  // Filler ids that match no source, so the CD can be found in its one item alone.
  for (std::uint32_t i = 0; i < ids.size(); ++i) ids[i] = 0x00020000 + i;
  ids[101] = 0x00010000;  // the CD source sits in the 102nd item
  Codec().Destinations[1].Controls[0] = sim::List(13, MIXERCONTROL_CONTROLTYPE_MUX, ids, {});
  const LineVolume cd = Read(1, 0);
  EXPECT_EQ(cd.MuteValue, -1);
  EXPECT_FALSE(cd.IsSelect);
  Mixer().WriteLineVolume(1, 0, -1, -1, 1);
  EXPECT_TRUE(driver.Sets.empty());

  // 101 items fit.
  ids.resize(101);
  // Index 100 is the 101st and last item, the largest list still taken; the write must reach that
  // very index.
  ids[100] = 0x00010000;
  Codec().Destinations[1].Controls[0] = sim::List(13, MIXERCONTROL_CONTROLTYPE_MUX, ids, {});
  mixer.reset();
  Mixer().WriteLineVolume(1, 0, -1, -1, 1);
  ASSERT_EQ(driver.Sets.size(), 1u);
  EXPECT_EQ(driver.Sets[0].Values[100], 1u);
}

TEST_F(LineVolumeTest, ChannelsPastTheSecondFollowTheLouderSide) {
  auto& master = Codec().Destinations[0];
  master.Info.cChannels = 6;
  master.Controls[0] = sim::Volume(1, 6, 0);
  // The louder of 1000 and 3000 goes to channels three to six.
  Mixer().WriteLineVolume(0, -1, 1000, 3000, -1);
  EXPECT_EQ(driver.ValuesOf(0, 1),
            (std::vector<std::uint32_t>{1000, 3000, 3000, 3000, 3000, 3000}));
  const LineVolume v = Read(0, -1);
  EXPECT_EQ(v.LeftLevel, 1000);
  EXPECT_EQ(v.RightLevel, 3000);
  EXPECT_TRUE(v.Stereo);
}

TEST_F(LineVolumeTest, SelectorWriteNeedsBothValuesAndTexts) {
  // One of the two requests fails in turn. Either way the list must keep the microphone selected,
  // since a write with half the knowledge could hit the wrong item.
  for (bool failValues : {true, false}) {
    SCOPED_TRACE(failValues);
    driver.Devices = {sim::ClassicCodec()};
    driver.Sets.clear();
    mixer.reset();
    auto& mux = Codec().Destinations[1].Controls[0];
    mux.FailValues = failValues;
    mux.FailTexts = !failValues;
    Mixer().WriteLineVolume(1, 0, -1, -1, 1);
    EXPECT_TRUE(driver.Sets.empty());
    EXPECT_EQ(driver.ValuesOf(0, 13), (std::vector<std::uint32_t>{0, 0, 1, 0}));
  }
}

TEST_F(LineVolumeTest, OnlyTheFirstMuxOrMixerIsTriedForTheWrite) {
  // A multiplexer that does not list the source, then one that does: nothing is written.
  auto& rec = Codec().Destinations[1];
  rec.Controls.insert(rec.Controls.begin(),
                      sim::List(40, MIXERCONTROL_CONTROLTYPE_MUX, {0x00099999}, {1}));
  rec.Info.cControls = static_cast<std::uint32_t>(rec.Controls.size());
  Mixer().WriteLineVolume(1, 0, -1, -1, 1);
  EXPECT_TRUE(driver.Sets.empty());
  // The read searches on and finds the source in the second list.
  EXPECT_TRUE(Read(1, 0).IsSelect);
}

}  // namespace

namespace {

// Any list control reports the selection; only a multiplexer or a mixer list is ever written.
TEST(LineVolumeSelector, SingleSelectListIsReadButNeverWritten) {
  sim::SimMixerDriver driver;
  driver.Devices = {sim::ClassicCodec()};
  driver.Devices[0].Destinations[1].Controls[0] =
      sim::List(13, MIXERCONTROL_CONTROLTYPE_SINGLESELECT,
                {0x00010000, 0x00010001, 0x00010002, 0x00010003}, {0, 1, 0, 0});
  TAudioMixer mixer(nullptr, "AudioMixer", driver);
  LineVolume lineIn;
  ASSERT_TRUE(mixer.ReadLineVolume(1, 1, lineIn));
  EXPECT_TRUE(lineIn.IsSelect);
  EXPECT_EQ(lineIn.MuteValue, 1);
  // Asks for CD while line-in is selected; the list must stay at {0, 1, 0, 0}.
  mixer.WriteLineVolume(1, 0, -1, -1, 1);
  EXPECT_TRUE(driver.Sets.empty());
  EXPECT_EQ(driver.ValuesOf(0, 13), (std::vector<std::uint32_t>{0, 1, 0, 0}));
}

}  // namespace
