#pragma once
// A fake for every service one headless process of the program uses, over a program folder of
// its own, for the tests and benchmarks that run the program or its main window.

#include "i18n/languagefiles.h"
#include "platform/services.h"
#include "skins/skinfolders.h"
#include "support/fakes.h"
#include "support/fakeservices.h"
#include "support/simmixer.h"
#include "support/wiring.h"

struct ProcessFakes {
  // Every service but the single-instance marker, which only a whole process holds.
  platform::Services WireFakes() {
    return WireServices(location, driver, registry, shell, sound, keys, skins, hotKeys, languages,
                        foreground);
  }

  fakes::TempFolder folder;
  fakes::FakeBackend backend;
  fakes::FakeLocation location{folder.Path() / "lorvanquil.exe"};
  sim::SimMixerDriver driver;
  fakes::FakeRegistry registry;
  fakes::FakeShell shell;
  fakes::FakeSound sound;
  fakes::FakeKeys keys;
  FileSkinFolders skins{folder.Path()};
  FileLanguageFiles languages{folder.Path()};
  fakes::FakeHotKeys hotKeys;
  fakes::FakeForeground foreground;
};
