#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/updatescope.h"

namespace {

// What the native side would build: the captions and check marks of the top items, each time
// it is told of a change.
class BuildingPeer : public ui::Peer {
 public:
  BuildingPeer(ui::Menu& menu, std::vector<std::string>& builds) : menu_(menu), builds_(builds) {}
  void Changed() override {
    std::string bar;
    for (const ui::MenuItem* item : menu_.Items()) {
      bar += item->Caption() + (item->Checked() ? "*" : "") + "[" +
             std::to_string(item->Items().size()) + "] ";
    }
    builds_.push_back(bar);
  }

 private:
  ui::Menu& menu_;
  std::vector<std::string>& builds_;
};

class MenuBatch : public ::testing::Test {
 protected:
  void SetUp() override { menu.SetPeer(std::make_unique<BuildingPeer>(menu, builds)); }
  ui::MainMenu menu{nullptr, "Menu"};
  ui::MenuItem file{menu, nullptr, "File", "File"};
  std::vector<std::string> builds;
};

TEST_F(MenuBatch, OutsideABatchEveryChangeReachesTheNativeSide) {
  file.SetChecked(true);
  file.Add("Open", "Open");
  EXPECT_EQ(builds, (std::vector<std::string>{"File*[0] ", "File*[1] "}));
}

TEST_F(MenuBatch, ChangesInABatchAreBuiltOnceWithAllOfThemAtItsEnd) {
  {
    const ui::UpdateScope batch(menu);
    file.Add("Open", "Open");
    file.Add("Close", "Close");
    file.SetCaption("Skins");
    file.SetChecked(true);
    menu.Add("Help", "Help");
    EXPECT_TRUE(builds.empty()) << "built before the batch ended";
  }
  EXPECT_EQ(builds, (std::vector<std::string>{"Skins*[2] Help[0] "}));
}

TEST_F(MenuBatch, NestedBatchesBuildOnceWhenTheOutermostEnds) {
  {
    const ui::UpdateScope outer(menu);
    file.Add("Open", "Open");
    {
      const ui::UpdateScope inner(menu);
      file.Clear();
    }
    EXPECT_TRUE(builds.empty()) << "the inner batch's end built the menu";
    file.SetChecked(true);
  }
  EXPECT_EQ(builds, (std::vector<std::string>{"File*[0] "}));
  // After the batch, changes reach the native side at once again.
  file.SetChecked(false);
  EXPECT_EQ(builds.size(), 2u);
}

TEST_F(MenuBatch, ABatchWithoutAChangeBuildsNothing) {
  {
    const ui::UpdateScope batch(menu);
    file.SetChecked(false);  // as it was
    file.SetCaption("File");
  }
  EXPECT_TRUE(builds.empty());
}

TEST_F(MenuBatch, AnExtraEndChangesNothing) {
  menu.EndUpdate();
  file.SetChecked(true);
  EXPECT_EQ(builds.size(), 1u) << "an unmatched end left the menu in a batch";
}

// A toolkit whose forms' menu bars record their builds.
class MenuBackend : public fakes::FakeBackend {
 public:
  explicit MenuBackend(std::vector<std::string>& builds) : builds_(builds) {}
  void CreateNativeForm(ui::Form& form) override {
    fakes::FakeBackend::CreateNativeForm(form);
    for (ui::Component* component : form.Components()) {
      if (auto* menu = dynamic_cast<ui::MainMenu*>(component)) {
        // As the native peer does: built at once unless a batch is open.
        menu->SetPeer(std::make_unique<BuildingPeer>(*menu, builds_));
        if (menu->Updating()) {
          menu->ItemsChanged();
        } else {
          menu->GetPeer()->Changed();
        }
      }
    }
  }

 private:
  std::vector<std::string>& builds_;
};

struct MenuForm : ui::Form {
  MenuForm() : ui::Form("MenuForm") {}
  ui::MainMenu menu{this, "Menu"};
  ui::MenuItem file{menu, nullptr, "File", "File"};
};

// What a form's creation puts in its menus (its OnCreate included) is built once, at the end.
TEST(FormMenus, AFormsCreationBuildsItsMenuBarOnce) {
  std::vector<std::string> builds;
  MenuBackend backend(builds);
  ui::App().Reset();
  ui::App().SetBackend(&backend);
  {
    MenuForm form;
    form.OnCreate = [&] {
      form.file.Add("Open", "Open");
      form.file.SetChecked(true);
      form.menu.Add("Help", "Help");
    };
    ui::App().CreateForm(form);
    EXPECT_EQ(builds, (std::vector<std::string>{"File*[1] Help[0] "}));
    // Afterwards each change is built at once again.
    form.file.SetChecked(false);
    EXPECT_EQ(builds.size(), 2u);
  }
  ui::App().Reset();
}

}  // namespace
