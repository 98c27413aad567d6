// The rules of the dialog components, headless.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/combobox.h"
#include "ui/edit.h"
#include "ui/filenameedit.h"
#include "ui/form.h"
#include "ui/groupbox.h"
#include "ui/listview.h"
#include "ui/numberedit.h"
#include "ui/pagecontrol.h"
#include "ui/radiobutton.h"

namespace {

// Members are built in declaration order and each control is handed its parent by reference, so a
// parent has to stay above its children: Pages before First, First before GroupA, GroupA before
// A1. Destruction runs the other way, children first. Ok hangs on the form itself, which lets the
// tests tell the form's own controls from those on a page.
class Dialog : public ui::Form {
 public:
  Dialog() : ui::Form("Dialog") {}
  ui::PageControl Pages{*this, "Pages", {8, 8, 300, 200}};
  ui::TabSheet First{Pages, "First"};
  ui::GroupBox GroupA{First, "GroupA", {10, 10, 200, 80}};
  ui::RadioButton A1{GroupA, "A1", {8, 16, 100, 20}};
  ui::RadioButton A2{GroupA, "A2", {8, 40, 100, 20}};
  ui::GroupBox GroupB{First, "GroupB", {10, 100, 200, 80}};
  ui::RadioButton B1{GroupB, "B1", {8, 16, 100, 20}};
  ui::RadioButton B2{GroupB, "B2", {8, 40, 100, 20}};
  ui::TabSheet Second{Pages, "Second"};
  ui::Edit Field{Second, "Field", {5, 6, 100, 21}};
  ui::Button Ok{*this, "Ok", {8, 220, 75, 25}};
};

class DialogComponents : public ::testing::Test {
 protected:
  // Reset comes first so that nothing an earlier test left in the shared application object
  // survives, and the backend is installed after it.
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
  }
  // The application was given a pointer to this fixture's backend, so it is reset here, while that
  // backend still exists.
  void TearDown() override { ui::App().Reset(); }
  fakes::FakeBackend backend;
};

// A control's place on the form is the sum of the offsets along its parent chain. For A2 that is
// left 8 + 4 + 10 + 8 = 30 and top 8 + 24 + 10 + 40 = 82, with the size unchanged.
TEST_F(DialogComponents, BoundsAddUpThroughGroupBoxesAndPages) {
  Dialog d;
  // Headless page area: 4 from the left, 24 from the top of the page control.
  EXPECT_EQ(d.A2.FormBounds(), (ui::Rect{8 + 4 + 10 + 8, 8 + 24 + 10 + 40, 100, 20}));
  // A display area given from outside replaces the headless offsets of 4 and 24, so Field moves to
  // 8 + 2 + 5 = 15 and 8 + 30 + 6 = 44.
  d.Pages.SetDisplayArea({2, 30, 296, 168});
  EXPECT_EQ(d.Field.FormBounds(), (ui::Rect{8 + 2 + 5, 8 + 30 + 6, 100, 21}));
  // Moving the page control shifts its descendants without touching them: left becomes 20 + 2 + 5
  // = 27. The display area set above still applies, because it is relative to the page control.
  d.Pages.SetBounds({20, 8, 300, 200});
  EXPECT_EQ(d.Field.FormBounds().Left, 20 + 2 + 5);
}

TEST_F(DialogComponents, OnlyTheActivePagesControlsShow) {
  Dialog d;
  EXPECT_EQ(d.Pages.ActivePage(), &d.First);  // the first page is active at first
  EXPECT_TRUE(d.A1.Showing());
  // Showing depends on the whole parent chain, Visible on the control's own flag, so Field can be
  // visible and still not show while its page is inactive.
  EXPECT_FALSE(d.Field.Showing());
  EXPECT_TRUE(d.Field.Visible());

  d.Pages.SetActivePageIndex(1);
  EXPECT_FALSE(d.A1.Showing());
  EXPECT_TRUE(d.Field.Showing());

  d.Pages.SetVisible(false);
  EXPECT_FALSE(d.Field.Showing());
  // Ok has the form as its parent, so hiding the page control leaves it showing.
  EXPECT_TRUE(d.Ok.Showing());
}

TEST_F(DialogComponents, OnlyTheUsersPageSwitchFiresOnChangeAndItWraps) {
  Dialog d;
  int changes = 0;
  d.Pages.OnChange = [&] { ++changes; };
  // SetActivePage and SetActivePageIndex are the program's way of switching and stay silent.
  // SelectNextPage and SelectPage stand for the user and fire OnChange when the page really
  // changes.
  d.Pages.SetActivePage(&d.Second);
  d.Pages.SetActivePageIndex(7);   // out of range: ignored
  d.Pages.SetActivePage(nullptr);  // ignored
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(d.Pages.ActivePageIndex(), 1);

  d.Pages.SelectNextPage(true);  // wraps to the first
  EXPECT_EQ(d.Pages.ActivePageIndex(), 0);
  d.Pages.SelectNextPage(false);  // back to the last
  EXPECT_EQ(d.Pages.ActivePageIndex(), 1);
  d.Pages.SelectPage(1);  // the page already shown: no change
  // Two of the three user switches changed the page, 1 to 0 and 0 to 1. The third asked for the
  // page already shown.
  EXPECT_EQ(changes, 2);
}

TEST_F(DialogComponents, RemovingTheActivePageActivatesItsNeighbour) {
  Dialog d;
  {
    // The inner scope ends the sheet's life while it is the active page. Its destruction takes it
    // out of the page control, which then falls back from index 2 to Second at index 1.
    ui::TabSheet third(d.Pages, "Third");
    d.Pages.SetActivePage(&third);
  }
  EXPECT_EQ(d.Pages.ActivePage(), &d.Second);
  EXPECT_EQ(d.Pages.PageCount(), 2);
}

TEST_F(DialogComponents, RadioButtonsAreExclusivePerContainer) {
  Dialog d;
  std::vector<std::string> clicks;
  for (ui::RadioButton* r : {&d.A1, &d.A2, &d.B1, &d.B2}) {
    // The pointer r is captured by value because each handler must keep its own button after the
    // loop variable has moved on. The list is shared by reference, so the order of clicks across
    // both groups is recorded.
    r->OnClick = [&clicks, r] { clicks.push_back(r->Name()); };
  }
  // Checking a button from the program fires OnClick as a user's click does, which is why A1 heads
  // the expected list.
  d.A1.SetChecked(true);
  d.B2.Click();
  EXPECT_TRUE(d.A1.Checked());  // another container: untouched
  d.A2.Click();
  EXPECT_FALSE(d.A1.Checked());
  EXPECT_TRUE(d.A2.Checked());
  EXPECT_TRUE(d.B2.Checked());
  d.A2.Click();            // already checked: no change, no click
  d.A2.SetChecked(false);  // unchecking fires nothing
  EXPECT_FALSE(d.A2.Checked());
  EXPECT_EQ(clicks, (std::vector<std::string>{"A1", "B2", "A2"}));

  d.B1.SetEnabled(false);
  d.B1.Click();
  EXPECT_FALSE(d.B1.Checked());
  // B1 is enabled again after the page is hidden, so the refusal that follows comes from the page
  // alone and not from the disabled state tested just before.
  d.Pages.SetActivePage(&d.Second);  // a hidden page's buttons cannot be clicked
  d.B1.SetEnabled(true);
  d.B1.Click();
  EXPECT_FALSE(d.B1.Checked());
}

TEST_F(DialogComponents, EditFiresOnChangeOnlyOnARealChange) {
  Dialog d;
  std::vector<std::string> seen;
  // The handler reads the text back from the control, which proves that the new text is stored
  // before OnChange fires.
  d.Field.OnChange = [&] { seen.push_back(d.Field.Text()); };
  d.Field.SetText("F5");
  d.Field.SetText("F5");
  d.Field.SetText("");
  d.Field.SetText("");
  EXPECT_EQ(seen, (std::vector<std::string>{"F5", ""}));

  std::vector<int> keys;
  d.Field.OnKeyDown = [&](int key) { keys.push_back(key); };
  d.Field.KeyDown(13);
  d.Field.KeyDown(27);
  EXPECT_EQ(keys, (std::vector<int>{13, 27}));
}

// A number box's value is the last number its text held, in its range; leaving the box shows it.
TEST_F(DialogComponents, NumberEditKeepsTheLastNumberInItsRange) {
  Dialog d;
  ui::NumberEdit number(d.Second, "Number", {5, 40, 56, 21});
  number.SetRange(0, 100);
  // The handler is attached further down, so this starting value is not among the values it
  // records.
  number.SetValue(60);
  struct Case {
    const char* typed;
    int value;
    const char* shownOnLeaving;
  };
  // The rows run in order on one box, and a row without a usable number expects the value left by
  // the row before. After 150 has been cut to 100, the empty text, 4x and -5 all stay at 100. Note
  // that -5 counts as no number and is not raised to 0.
  const Case cases[] = {
      {"42", 42, "42"},
      {" 7 ", 7, "7"},
      {"007", 7, "7"},
      {"150", 100, "100"},                   // above the range: its end
      {"99999999999999999999", 100, "100"},  // past any int
      {"", 100, "100"},                      // no number: the last stays
      {"4x", 100, "100"},
      {"-5", 100, "100"},
      {"0", 0, "0"},
  };
  std::vector<int> seen;
  number.OnChange = [&] { seen.push_back(number.Value()); };
  int exits = 0;
  number.OnExit = [&] { ++exits; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    number.SetText(c.typed);
    EXPECT_EQ(number.Value(), c.value);
    // Reading the last entry needs the handler to have run at least once. The first row guarantees
    // that, since its text 42 replaces 60.
    EXPECT_EQ(seen.back(), c.value);  // the handler hears the value already read
    // Leaving the box rewrites its text from the value, so 007 becomes 7 and 4x becomes 100, and
    // then OnExit is heard once per row.
    number.Exit();
    EXPECT_EQ(number.Text(), c.shownOnLeaving);
  }
  EXPECT_EQ(exits, static_cast<int>(std::size(cases)));

  // The program's values and a new range are brought into the range as well.
  const struct {
    int min, max, set, value;
  } ranges[] = {{0, 100, 250, 100}, {0, 100, -3, 0}, {10, 20, 15, 15}, {30, 40, 15, 30}};
  for (const auto& r : ranges) {
    number.SetRange(r.min, r.max);
    number.SetValue(r.set);
    EXPECT_EQ(number.Value(), r.value) << r.set;
    EXPECT_EQ(number.Text(), std::to_string(r.value)) << r.set;
  }
  // SetRange alone pulls the current value in, with no SetValue after it: the last row left 30,
  // which becomes 5.
  number.SetRange(0, 5);  // 30 is past the new end
  EXPECT_EQ(number.Value(), 5);
}

TEST_F(DialogComponents, ComboBoxItemIndex) {
  Dialog d;
  ui::ComboBox combo(d, "Combo", {0, 0, 100, 21});
  int changes = 0;
  combo.OnChange = [&] { ++changes; };
  combo.SetItems({"Slowly", "Medium", "Fast"});
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "");
  // An index outside the list clears the selection instead of being ignored. With three items, 3
  // and -5 both give -1.
  const struct {
    int Set;
    int Expected;
  } cases[] = {{1, 1}, {3, -1}, {2, 2}, {-5, -1}, {0, 0}};
  for (const auto& c : cases) {
    combo.SetItemIndex(c.Set);
    EXPECT_EQ(combo.ItemIndex(), c.Expected) << c.Set;
  }
  EXPECT_EQ(changes, 0);  // the program's choices fire nothing

  // Select stands for the user's choice. The table ended on index 0, so the first call changes the
  // item and fires, while the repeat and the item out of reach leave both the selection and the
  // count alone.
  combo.Select(2);
  combo.Select(2);  // the same item again
  combo.Select(9);  // no such item
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo.Text(), "Fast");
  combo.SetItems({"One"});
  EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST_F(DialogComponents, ListViewReportsTheRowLeftThenTheRowChosen) {
  Dialog d;
  ui::ListView list(d, "List", {0, 0, 200, 100});
  list.AddColumn("Hot Key", 80);
  list.AddColumn("Status", 40);
  for (const char* name : {"Up", "Down", "Mute"}) list.AddItem(name);
  std::vector<std::string> reports;
  list.OnChange = [&](int item, ui::ListChange change) {
    // A report is written as the row, then s for a state change or t for another change, then the
    // selection as seen from inside the handler. So 0s-1 means row 0 was left while no row was
    // selected yet.
    reports.push_back(std::to_string(item) + (change == ui::ListChange::State ? "s" : "t") +
                      std::to_string(list.Selected()));
  };
  list.SetSelected(0);
  // Moving from row 0 to row 2 gives two reports: 0s-1 for the row left, then 2s2 for the row
  // chosen. Selecting row 2 again gives none.
  list.SetSelected(2);
  list.SetSelected(2);
  list.SetSubItem(1, 1, "Ctrl+Up");
  list.SetSubItem(1, 1, "Ctrl+Up");  // the same text: no report
  list.SetSelected(5);               // out of range: no row
  EXPECT_EQ(reports, (std::vector<std::string>{"0s0", "0s-1", "2s2", "1t2", "2s-1"}));
  // The column number indexes SubItems directly, so writing column 1 first fills slot 0 with an
  // empty text.
  EXPECT_EQ(list.Items()[1].SubItems, (std::vector<std::string>{"", "Ctrl+Up"}));

  list.SetSelected(1);
  list.Clear();
  EXPECT_EQ(list.Selected(), -1);
  // The width is 200 less a border of 2 on each side.
  EXPECT_EQ(list.ClientWidth(), 196);  // headless: inside a 2-pixel border
  list.SetClientWidth(179);
  EXPECT_EQ(list.ClientWidth(), 179);
}

// Blanks and tabs end an item except between quotes, and the quotes themselves are dropped
// wherever they stand, even in the middle of a path. An unclosed quote runs to the end of the
// text, and an empty quoted item is skipped in favour of the next one.
TEST(FirstCommandLineItem, Cases) {
  const struct {
    const char* Text;
    const char* Item;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"notepad.exe", "notepad.exe"},
      {"  notepad.exe /p file.txt", "notepad.exe"},
      {"\"C:\\Program Files\\App\\app.exe\" -x", "C:\\Program Files\\App\\app.exe"},
      {"\"C:\\Program Files\\App\\app.exe", "C:\\Program Files\\App\\app.exe"},  // unclosed
      {"C:\\Program Files\\App\\app.exe", "C:\\Program"},
      {"C:\\\"Program Files\"\\app.exe arg", "C:\\Program Files\\app.exe"},
      {"\"\" sndvol32.exe", "sndvol32.exe"},
      {"a.exe\tb", "a.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::FirstCommandLineItem(c.Text), c.Item) << c.Text;
}

// The text is read as description and pattern in turn, split at the bars. Blanks around the
// patterns go, and a description whose pattern is absent or holds nothing but separators is
// dropped together with it, without disturbing the pairs that follow.
TEST(FilterPairs, VclFilterBecomesPairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ui::FilterPairs("Audio Files (*.wav)|*.wav|All Files (*.*)|*.*"),
            (Pairs{{"Audio Files (*.wav)", "*.wav"}, {"All Files (*.*)", "*.*"}}));
  EXPECT_EQ(ui::FilterPairs("Executable Files|*.exe; *.com; *.bat; *.cmd|All Files (*.*)|*.*"),
            (Pairs{{"Executable Files", "*.exe;*.com;*.bat;*.cmd"}, {"All Files (*.*)", "*.*"}}));
  EXPECT_EQ(ui::FilterPairs(""), Pairs{});
  EXPECT_EQ(ui::FilterPairs("Lonely description"), Pairs{});
  EXPECT_EQ(ui::FilterPairs("A|*.a|B"), (Pairs{{"A", "*.a"}}));
  EXPECT_EQ(ui::FilterPairs("A| ; |B|*.b"), (Pairs{{"B", "*.b"}}));
}

TEST_F(DialogComponents, FileNameIsTheTextForAnExistingFileElseTheFirstItem) {
  Dialog d;
  ui::FileNameEdit edit(d.First, "FileEdit", {0, 0, 200, 21});
  // The second name exists as a file although it looks like a program with an argument, so looking
  // for the whole text has to come before splitting it. The missing sound file is split at its
  // first blank, which leaves C:\My.
  backend.files = {"C:\\My Sounds\\ding dong.wav", "C:\\Tools\\run.exe -q"};
  const struct {
    const char* Text;
    const char* FileName;
  } cases[] = {
      {"C:\\My Sounds\\ding dong.wav", "C:\\My Sounds\\ding dong.wav"},
      {"C:\\My Sounds\\missing.wav", "C:\\My"},
      {"C:\\Tools\\run.exe -q", "C:\\Tools\\run.exe -q"},  // a file whose name looks like arguments
      {"\"C:\\Tools\\run.exe\" -q", "C:\\Tools\\run.exe"},
      {"", ""},
  };
  for (const auto& c : cases) {
    edit.SetText(c.Text);
    EXPECT_EQ(edit.FileName(), c.FileName) << c.Text;
  }
}

TEST_F(DialogComponents, BrowsePutsTheChosenFileIntoTheBox) {
  Dialog d;
  ui::FileNameEdit edit(d.First, "FileEdit", {0, 0, 200, 21});
  edit.SetFilter("Audio Files (*.wav)|*.wav");
  edit.SetText("\"C:\\old.wav\" x");
  int changes = 0;
  edit.OnChange = [&] { ++changes; };

  edit.Browse();  // cancelled: the text stays
  EXPECT_EQ(edit.Text(), "\"C:\\old.wav\" x");
  backend.chosenFile = "C:\\new.wav";
  edit.Browse();
  EXPECT_EQ(edit.Text(), "C:\\new.wav");
  EXPECT_EQ(changes, 1);
  // Each entry is the filter, then the file the dialog starts from. That file is the first item of
  // the text, without its quotes and arguments. The cancelled dialog left the text alone, so both
  // entries are equal.
  EXPECT_EQ(backend.fileDialogs,
            (std::vector<std::string>{"Audio Files (*.wav)|*.wav @ C:\\old.wav",
                                      "Audio Files (*.wav)|*.wav @ C:\\old.wav"}));
  d.Pages.SetActivePage(&d.Second);  // on a hidden page the button cannot be pressed
  backend.chosenFile = "C:\\other.wav";
  edit.Browse();
  EXPECT_EQ(edit.Text(), "C:\\new.wav");
}

TEST_F(DialogComponents, ShowModalReturnsTheResultSetInsideTheDialog) {
  Dialog d;
  d.Ok.OnClick = [&] { d.SetModalResult(1); };
  d.SetDefaultButton(&d.Ok);
  bool visibleInside = false;
  ui::Form* modalInside = nullptr;
  // OnModal runs in place of the modal loop, while ShowModal is still on the stack. Pressing the
  // default button reaches Ok's handler, which sets result 1, and ShowModal returns that once this
  // function ends.
  backend.OnModal = [&](ui::Form& form) {
    visibleInside = form.Visible();
    modalInside = ui::App().ModalForm();
    form.PressDefault();
  };
  EXPECT_EQ(d.ShowModal(), 1);
  EXPECT_TRUE(visibleInside);
  EXPECT_EQ(modalInside, &d);
  EXPECT_FALSE(d.Visible());
  EXPECT_FALSE(d.Modal());
  EXPECT_EQ(ui::App().ModalForm(), nullptr);
  ASSERT_EQ(backend.modalForms.size(), 1u);
}

TEST_F(DialogComponents, ClosingAModalFormGivesTheCancelResult) {
  ui::Form main("Main");
  // A main form is registered so that closing the dialog can be told apart from closing the main
  // form, which is what the Terminated check below relies on.
  ui::App().CreateForm(main);
  Dialog d;
  int closes = 0;
  d.OnClose = [&](ui::CloseAction&) { ++closes; };
  backend.OnModal = [](ui::Form& form) { form.Close(); };
  EXPECT_EQ(d.ShowModal(), 2);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(ui::App().Terminated());  // not the main form's close

  // The second run must not inherit the 2 of the first, so the result is cleared when the dialog
  // is shown. With nobody calling Close, OnClose stays at one call.
  backend.OnModal = nullptr;  // nothing sets a result: the loop ended without one
  EXPECT_EQ(d.ShowModal(), 0);
  EXPECT_EQ(closes, 1);
}

TEST(CentreOver, TruncatesTowardZero) {
  // The position is the owner's corner plus half the difference in size. In the third row (200 -
  // 457) / 2 is -128 and (100 - 355) / 2 is -127, where rounding down would give -129 and -128. In
  // the last row -3 / 2 is -1, so left is -301, and -1 / 2 is 0, so top stays -20.
  const struct {
    int OwnerLeft, OwnerTop, OwnerWidth, OwnerHeight, Width, Height, Left, Top;
  } cases[] = {
      {100, 50, 400, 300, 200, 100, 200, 150},
      {100, 50, 401, 301, 200, 100, 200, 150},  // odd differences: halves truncated
      {0, 0, 200, 100, 457, 355, -128, -127},   // a larger dialog: toward zero, not down
      {-300, -20, 100, 100, 103, 101, -301, -20},
  };
  for (const auto& c : cases) {
    ui::Form owner("Owner");
    owner.SetPosition(c.OwnerLeft, c.OwnerTop);
    owner.SetOuterSize(c.OwnerWidth, c.OwnerHeight);
    ui::Form dialog("Dialog");
    dialog.SetOuterSize(c.Width, c.Height);
    dialog.CentreOver(owner);
    EXPECT_EQ(dialog.Left(), c.Left) << c.OwnerWidth << "/" << c.Width;
    EXPECT_EQ(dialog.Top(), c.Top) << c.OwnerHeight << "/" << c.Height;
  }
}

// Without a window frame the outer size equals the client size, so the centring gives (400 - 456)
// / 2 = -28 and (300 - 328) / 2 = -14.
TEST(CentreOver, HeadlessSizesAreTheClientSizes) {
  ui::Form owner("Owner");
  owner.SetClientSize(400, 300);
  ui::Form dialog("Dialog");
  dialog.SetClientSize(456, 328);
  EXPECT_EQ(dialog.Width(), 456);
  dialog.CentreOver(owner);
  EXPECT_EQ(dialog.Left(), -28);
  EXPECT_EQ(dialog.Top(), -14);
}

}  // namespace
