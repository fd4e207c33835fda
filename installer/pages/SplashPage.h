#pragma once
// CInsDlgSplash: a page without the wizard's button strip: a background picture over the whole page and any
// number of flat text buttons placed on it, each of which runs an action section when pressed and is shown
// disabled while that action's condition is false. A menu of actions over a picture, configured by keys:
//
//   BackgroundImage=<file>,<width>x<height>   the picture (page key, else global)
//   Buttons.Color.Normal / .Grayed / .Hovered  caption colours: an identifier or "0x" and hex digits
//   Buttons.Font=<font file>                   the captions' font
//   Button00.Label=<caption>                   buttons 00, 01, ... up to the first without a label
//   Button00.Box=<left>,<top>,<right>,<bottom> its place (defaults 0, 0, 100, 20 for missing parts)
//   Button00.HAlign=Left|Right, .VAlign=Top|Bottom   where the caption sits (centred otherwise)
//   Button00.Action=<section>                  the action section it runs
//
// Pressing a button never ends the page; closing the window or Escape ends it as cancelled, without a
// question.

#include "installer/InstallerDialog.h"

class CInsDlgSplash : public CInstallerDialog {
  MD_DECLARE_CLASS(CInsDlgSplash)
public:
  BOOL BuildControls() override;

  // The command "Command.SplashButton": its one argument names the button ("<page>.Button07").
  // The action section of the button, empty without an installer instance.
  static CString GetButtonAction();
  // Runs the action, unreported when its section does not exist.
  static INDEX ExecuteButton(void *pContext);
  // 1 when the action's section has no condition or its condition holds, 0 (the button locked) when it
  // does not or there is no installer instance.
  static INDEX IsButtonEnabled(void *pContext);
};
