/*
 * Lays out the About box and wires its three clickable controls. The constructor places the
 * controls at fixed positions, fills in their texts and ties each click to a method. The button
 * sets the form's modal result, while the two link labels pass an address to the shell. The form
 * keeps only a reference to that shell, so the shell must outlive it.
 */
#include "about/aboutform.h"

#include <string>

#include "about/aboutinfo.h"

namespace {

const char* const Notice =
    "This program is provided \"AS IS\", without\r\n"
    "warranty of any kind, express or implied.\r\n"
    "The developers accept no liability for any\r\n"
    "damage or loss that comes from its use.";

constexpr int ProgramIcon = 1;  // the icon resource of the executable

}  // namespace

// Members are built in the order the header declares them, whatever the order of this list.
// GroupBox1 must come before the controls that take it as their parent.
TAboutForm::TAboutForm(platform::Shell& shell)
    : ui::Form("AboutForm"),
      GroupBox1(*this, "GroupBox1", {8, 4, 331, 236}),
      Image1(GroupBox1, "Image1", {14, 16, 32, 32}),
      Label1(GroupBox1, "Label1", {58, 14, 260, 38}),
      Bevel1(GroupBox1, "Bevel1", {12, 60, 307, 2}),
      Label2(GroupBox1, "Label2", {14, 70, 303, 13}),
      Label3(GroupBox1, "Label3", {14, 88, 303, 13}),
      Label4(GroupBox1, "Label4", {14, 106, 303, 13}),
      Label5(GroupBox1, "Label5", {14, 128, 44, 13}),
      Label7(GroupBox1, "Label7", {62, 128, 255, 13}),
      Label6(GroupBox1, "Label6", {14, 146, 44, 13}),
      Label8(GroupBox1, "Label8", {62, 146, 255, 13}),
      Bevel2(GroupBox1, "Bevel2", {12, 168, 307, 2}),
      Label9(GroupBox1, "Label9", {14, 176, 303, 54}),
      Button1(*this, "Button1", {8, 248, 75, 25}),
      shell_(shell) {
  SetCaption("About");
  SetBorder(ui::BorderStyle::Dialog);
  SetBorderIcons(false, false);
  SetClientSize(347, 279);
  // One button answers both Enter and Escape.
  SetDefaultButton(&Button1);
  SetCancelButton(&Button1);

  Image1.SetIconResource(ProgramIcon);
  Label1.SetCaption("Lorvanquil 2.0");
  Label1.SetBold(true);
  Label1.SetFontSize(24);
  Label2.SetCaption(AboutCredit);
  Label3.SetCaption("Release date - February 19, 2003");
  Label4.SetCaption(AboutLocation);
  Label5.SetCaption("Web:");
  Label7.SetCaption(AboutWebAddress);
  Label7.SetLink(true);
  Label6.SetCaption("E-Mail:");
  Label8.SetCaption(AboutMailAddress);
  Label8.SetLink(true);
  Label9.SetAutoSize(false);
  Label9.SetCaption(Notice);
  Button1.SetCaption("OK");

  Button1.OnClick = [this] { Button1Click(); };
  Label7.OnClick = [this] { Label7Click(); };
  Label8.OnClick = [this] { Label8Click(); };
}

TAboutForm::~TAboutForm() {
  // Called while the controls still exist, since members are destroyed after this body.
  Destroying();
}

void TAboutForm::Button1Click() {
  SetModalResult(1);
}

// A link that cannot be opened does nothing visible.
void TAboutForm::Label7Click() {
  shell_.Open(AboutWebAddress, "");
}

// The label shows the bare address; the prefix turns it into a link for the mail program.
void TAboutForm::Label8Click() {
  shell_.Open(std::string("mailto:") + AboutMailAddress, "");
}
