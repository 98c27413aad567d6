// Host benchmarks of the program's hot paths, over the simulated sound cards and the fakes the
// host tests use. Figures are printed by bench/run.sh, never checked: timings on a shared
// machine are for reading, not for asserting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "mainwindow/mainwindow.h"
#include "mixer/endpointlines.h"
#include "mixer/endpoints.h"
#include "mixer/mixerlines.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "support/processfakes.h"
#include "support/simmixer.h"
#include "ui/application.h"

namespace {

// A device of one stereo destination ("Master Volume") over `lines` stereo source lines, each
// with its own volume and mute, so that a tree of it has lines + 1 line nodes.
sim::Device WideDevice(int index, int lines) {
  sim::Device device = sim::SimpleDevice("Sim Wide " + std::to_string(index));
  sim::Destination& master = device.Destinations.front();
  for (int s = 0; s < lines; ++s) {
    const auto id = static_cast<std::uint32_t>(3 + 2 * s);
    sim::Line line = sim::MakeLine(static_cast<std::uint32_t>(s), "Source " + std::to_string(s), 2,
                                   {sim::Volume(id, 2, 30000), sim::Mute(id + 1, false)});
    line.Info.dwDestination = 0;
    line.Info.dwSource = static_cast<std::uint32_t>(s);
    master.Sources.push_back(std::move(line));
  }
  master.Info.cConnections = static_cast<std::uint32_t>(lines);
  return device;
}

// One process of the program as start-up makes it, headless: the window over the simulator,
// fakes for every service, a program folder of its own.
class Program : public ProcessFakes {
 public:
  // Over the simulator, or over the lines given.
  explicit Program(std::vector<sim::Device> devices, sound::Lines* given = nullptr) {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    Settings.LaunchAtStartup = false;
    SetProgramFolder(folder.Path());
    driver.Devices = std::move(devices);
    services_ = WireFakes();
    if (!given) {
      lines = std::make_unique<mixer::MixerLines>(*services_.Mixer, services_.DefaultEndpoints);
      given = lines.get();
    }
    form = std::make_unique<TMainWindow>(services_, *given);
    ui::App().CreateForm(*form);
  }
  ~Program() {
    form.reset();
    ui::App().Reset();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The simulator keeps a log of every call for the tests; a benchmark's millions of calls
  // must not grow it without end.
  void ForgetDriverLog() {
    driver.Opens.clear();
    driver.Closes.clear();
    driver.Sets.clear();
  }

  std::unique_ptr<mixer::MixerLines> lines;
  std::unique_ptr<TMainWindow> form;

 private:
  platform::Services services_;
};

// The whole tree rebuilt, as a refresh does: every device opened and every line and control
// asked for. N (for the complexity fit) is the number of source lines in all devices.
void BM_BuildMixerTree(benchmark::State& state) {
  const auto devices = static_cast<int>(state.range(0));
  const auto lines = static_cast<int>(state.range(1));
  std::vector<sim::Device> cards;
  for (int d = 0; d < devices; ++d) cards.push_back(WideDevice(d, lines));
  Program program(std::move(cards));
  program.ForgetDriverLog();
  std::size_t opens = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    program.form->BuildMixerTree();
    opens += program.driver.Opens.size();
    program.ForgetDriverLog();
  }
  program.form->TreeView.ForEach([&](ui::TreeNode&) { ++nodes; });
  const double n = static_cast<double>(devices) * lines;
  state.SetComplexityN(static_cast<benchmark::IterationCount>(n));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["opens"] =
      benchmark::Counter(static_cast<double>(opens), benchmark::Counter::kAvgIterations);
  // Time per source line: flat when the cost grows linearly with the lines.
  state.counters["per_line"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildMixerTree)
    ->ArgsProduct({{1, 4, 16}, {8, 32, 64}})
    ->ArgNames({"devices", "lines"})
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// One tick of a running ramp and its round trip: the timer sets the line model's volume, which
// writes the line and moves the panel's slider, the simulator queues its change notifications,
// the pump delivers them (as the message loop would), each is read back by the model and shown
// by the panel, title, hint and tray picture.
// The ramp turns at either end so that every tick moves the volume. Arg 0: the classic codec;
// arg 1: sixteen devices of 64 lines, the first one's master line under control.
void BM_RampTick(benchmark::State& state) {
  std::vector<sim::Device> cards;
  if (state.range(0) == 0) {
    cards.push_back(sim::ClassicCodec());
  } else {
    for (int d = 0; d < 16; ++d) cards.push_back(WideDevice(d, 64));
  }
  Program program(std::move(cards));
  TMainWindow& form = *program.form;
  form.VolumeSlider.SetValue(50);
  program.driver.Pump();
  program.ForgetDriverLog();
  const int requestsBefore = program.driver.ValueRequests;
  bool up = true;
  std::size_t writes = 0;
  std::size_t notifications = 0;
  form.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  for (auto _ : state) {
    if (form.Tray.MouseStep == 0) {
      up = !up;
      form.Tray.AdjustIconMouseDown(up ? ui::MouseButton::Left : ui::MouseButton::Right);
    }
    form.Tray.Timer.Tick();
    notifications += static_cast<std::size_t>(program.driver.Pump());
    writes += program.driver.Sets.size();
    program.ForgetDriverLog();
  }
  benchmark::DoNotOptimize(form.Tray.OptionsIcon.GetIcon());
  state.counters["writes"] =
      benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
  state.counters["notifications"] =
      benchmark::Counter(static_cast<double>(notifications), benchmark::Counter::kAvgIterations);
  state.counters["value_reads"] =
      benchmark::Counter(static_cast<double>(program.driver.ValueRequests - requestsBefore),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RampTick)->Arg(0)->Arg(1)->ArgName("wide");

// A timer tick with no ramp running: what every idle period costs inside the program.
void BM_IdleTick(benchmark::State& state) {
  Program program({sim::ClassicCodec()});
  for (auto _ : state) program.form->Tray.Timer.Tick();
}
BENCHMARK(BM_IdleTick);

// A language file of about 1 MiB: every entry many times over, with comment lines between,
// CR LF line ends as on Windows.
std::string BigLanguageFile() {
  std::string text;
  int round = 0;
  while (text.size() < (std::size_t{1} << 20)) {
    text += "; round " + std::to_string(round) + " of the benchmark's language file\r\n";
    for (int entry = 1; entry <= 74; ++entry) {
      char number[8];
      std::snprintf(number, sizeof number, "#%03d", entry);
      text += number;
      text += " Text number " + std::to_string(entry) + " of round " + std::to_string(round) +
              ", as long as a menu caption or a message\r\n";
    }
    ++round;
  }
  return text;
}

// A stream buffer over text in memory, so that each iteration reads the same bytes without
// copying them first.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string& text) {
    setg(text.data(), text.data(), text.data() + text.size());
  }
};

void BM_ReadLanguageMemory(benchmark::State& state) {
  std::string text = BigLanguageFile();
  for (auto _ : state) {
    TextBuffer buffer(text);
    std::istream in(&buffer);
    ReadLanguage(in);
  }
  SetDefaultStrings();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadLanguageMemory)->Unit(benchmark::kMillisecond);

// The same file from disk (in the page cache after the first round), as the program opens it.
void BM_ReadLanguageFile(benchmark::State& state) {
  fakes::TempFolder folder;
  const std::filesystem::path path = folder.Path() / "Big.lng";
  const std::string text = BigLanguageFile();
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    ReadLanguage(in);
  }
  SetDefaultStrings();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadLanguageFile)->Unit(benchmark::kMillisecond);

// The settings record read from the program folder, as at start-up.
void BM_LoadSettings(benchmark::State& state) {
  fakes::TempFolder folder;
  SetProgramFolder(folder.Path());
  SetDefaultSettings();
  WriteSettingsFile(Settings);
  TSettingsBuffer buffer;
  for (auto _ : state) {
    const bool whole = LoadSettings(buffer);
    benchmark::DoNotOptimize(whole);
  }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

// The record written as it stands: a temporary file, then a rename over the old one.
void BM_WriteSettingsFile(benchmark::State& state) {
  fakes::TempFolder folder;
  SetProgramFolder(folder.Path());
  SetDefaultSettings();
  for (auto _ : state) WriteSettingsFile(Settings);
}
BENCHMARK(BM_WriteSettingsFile)->Unit(benchmark::kMicrosecond);

// Saving with the window open, as closing the program does: the live values copied in first.
void BM_SaveSettings(benchmark::State& state) {
  Program program({sim::ClassicCodec()});
  for (auto _ : state) program.form->SaveSettings();
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

}  // namespace

// A stereo endpoint that answers everything, and a system list the benchmark changes.
class BenchEndpoint : public mixer::AudioEndpoint {
 public:
  bool GetChannelCount(std::uint32_t& count) override {
    count = 2;
    return true;
  }
  bool GetMasterLevel(float& level) override {
    level = master_;
    return true;
  }
  bool SetMasterLevel(float level) override {
    master_ = level;
    return true;
  }
  bool GetChannelLevel(std::uint32_t, float& level) override {
    level = master_;
    return true;
  }
  bool SetChannelLevel(std::uint32_t, float level) override {
    master_ = level;
    return true;
  }
  bool GetMute(bool& muted) override {
    muted = false;
    return true;
  }
  bool SetMute(bool) override { return true; }
  bool StartWatching() override { return true; }
  void StopWatching() override {}

 private:
  float master_ = 0.5f;
};

// A render endpoint with programs playing through it.
class BenchPlayingEndpoint : public BenchEndpoint {
 public:
  explicit BenchPlayingEndpoint(int programs) : programs_(programs) {}
  bool ListSessions(std::vector<mixer::SessionListing>& sessions) override {
    sessions.clear();
    for (int i = 0; i < programs_; ++i) {
      sessions.push_back(
          {"c:\\programs\\program" + std::to_string(i) + ".exe", "Program " + std::to_string(i)});
    }
    return true;
  }
  std::unique_ptr<mixer::AudioVolume> OpenSession(const mixer::SessionListing&) override {
    return std::make_unique<BenchEndpoint>();
  }

 private:
  int programs_;
};

class BenchSource : public mixer::EndpointSource {
 public:
  std::vector<mixer::EndpointListing> Endpoints;
  std::string Default;
  bool List(std::vector<mixer::EndpointListing>& endpoints) override {
    endpoints = Endpoints;
    return true;
  }
  std::string DefaultId(mixer::EndpointFlow flow) override {
    return flow == mixer::EndpointFlow::Render ? Default : std::string();
  }
  int Programs = 0;
  std::unique_ptr<mixer::AudioEndpoint> Open(const mixer::EndpointListing& endpoint) override {
    if (endpoint.Flow == mixer::EndpointFlow::Render && Programs > 0)
      return std::make_unique<BenchPlayingEndpoint>(Programs);
    return std::make_unique<BenchEndpoint>();
  }
};

// One device change as the program meets it: the system's list read again after a device came
// or went, the tree rebuilt over every device and the chosen line found and read. Half the
// endpoints are render, half capture; one leaves and comes back in turn. The second argument is
// the number of programs playing through each render endpoint (source lines of its device).
void BM_DeviceChange(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  auto owned = std::make_unique<BenchSource>();
  BenchSource& source = *owned;
  source.Programs = static_cast<int>(state.range(1));
  for (int i = 0; i < count; ++i) {
    const bool render = i % 2 == 0;
    source.Endpoints.push_back(
        {std::string(render ? "{0.0.0}.{" : "{0.0.1}.{") + std::to_string(100 + i) + "}",
         render ? mixer::EndpointFlow::Render : mixer::EndpointFlow::Capture,
         "Endpoint " + std::to_string(i)});
  }
  source.Default = source.Endpoints.front().Id;
  mixer::Endpoints driver(std::move(owned));
  mixer::EndpointLines lines(driver, nullptr);
  Program program({}, &lines);
  const mixer::EndpointListing leaving = source.Endpoints.back();
  std::size_t rebuilds = 0;
  for (auto _ : state) {
    if (source.Endpoints.back().Id == leaving.Id) {
      source.Endpoints.pop_back();
    } else {
      source.Endpoints.push_back(leaving);
    }
    rebuilds += driver.Refresh() ? 1 : 0;
  }
  std::size_t nodes = 0;
  program.form->TreeView.ForEach([&](ui::TreeNode&) { ++nodes; });
  state.counters["devices"] = static_cast<double>(driver.DeviceCount());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["rebuilds"] =
      benchmark::Counter(static_cast<double>(rebuilds), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeviceChange)
    ->Args({16, 0})
    ->Args({16, 32})
    ->ArgNames({"endpoints", "programs"})
    ->Unit(benchmark::kMicrosecond);

// The endpoints' lines, counting the reads of a line (each asks the volume and the mute) and the
// news of values told.
class CountingLines : public mixer::EndpointLines, private sound::LinesObserver {
 public:
  explicit CountingLines(mixer::Endpoints& endpoints) : EndpointLines(endpoints, nullptr) {
    SubscribeValues(*this);
  }
  ~CountingLines() override { Unsubscribe(*this); }
  bool Read(const sound::LineId& line, sound::LineState& state) override {
    ++Reads;
    return EndpointLines::Read(line, state);
  }

  std::size_t Reads = 0;
  std::size_t Notifications = 0;

 private:
  void LinesChanged(const sound::News&) override { ++Notifications; }
};

// A stereo endpoint that counts the calls that change it, each of which the system reports.
class CountingEndpoint : public BenchEndpoint {
 public:
  explicit CountingEndpoint(std::size_t& changes) : changes_(changes) {}
  bool SetMasterLevel(float level) override {
    ++changes_;
    return BenchEndpoint::SetMasterLevel(level);
  }
  bool SetChannelLevel(std::uint32_t channel, float level) override {
    ++changes_;
    return BenchEndpoint::SetChannelLevel(channel, level);
  }
  bool SetMute(bool muted) override {
    ++changes_;
    return BenchEndpoint::SetMute(muted);
  }

 private:
  std::size_t& changes_;
};

class CountingSource : public BenchSource {
 public:
  std::size_t Changes = 0;
  std::unique_ptr<mixer::AudioEndpoint> Open(const mixer::EndpointListing&) override {
    return std::make_unique<CountingEndpoint>(Changes);
  }
};

// One tick of a running ramp on the default output under Core Audio: the endpoint's writes
// (calls the system reports back), the reports delivered (the audio service's reports of one
// endpoint merge into one while the first waits), and the line reads of the window.
void BM_RampTickEndpoint(benchmark::State& state) {
  auto owned = std::make_unique<CountingSource>();
  CountingSource& source = *owned;
  source.Endpoints = {{"{0.0.0}.{1}", mixer::EndpointFlow::Render, "Speakers"}};
  source.Default = source.Endpoints.front().Id;
  mixer::Endpoints endpoints(std::move(owned));
  CountingLines driver(endpoints);
  Program program({}, &driver);
  TMainWindow& form = *program.form;
  bool up = true;
  std::size_t writes = 0;
  const std::size_t notificationsBefore = driver.Notifications;
  const std::size_t readsBefore = driver.Reads;
  form.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  for (auto _ : state) {
    if (form.Tray.MouseStep == 0) {
      up = !up;
      form.Tray.AdjustIconMouseDown(up ? ui::MouseButton::Left : ui::MouseButton::Right);
    }
    source.Changes = 0;
    form.Tray.Timer.Tick();
    writes += source.Changes;
    // The system reports each change; merged, they arrive as one.
    if (source.Changes > 0) endpoints.EndpointChanged(0);
  }
  state.counters["writes"] =
      benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
  state.counters["notifications"] =
      benchmark::Counter(static_cast<double>(driver.Notifications - notificationsBefore),
                         benchmark::Counter::kAvgIterations);
  state.counters["line_reads"] = benchmark::Counter(static_cast<double>(driver.Reads - readsBefore),
                                                    benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RampTickEndpoint);

BENCHMARK_MAIN();
