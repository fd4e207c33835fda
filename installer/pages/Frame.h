#pragma once
// The two looks of the wizard's pages. CInsDlgCommon: a white header strip across the top with the page's
// title, its explanation and the small logo at the right, above the page's own controls and the button strip.
// CInsDlgLogo (welcome, final and question pages): a tall logo down the left side and, to its right on the
// page's background colour, a large title and an explanation.
//
// Page keys: "Title" and "Explanation" (variables expanded); "SmallLogo" or "LargeLogo" (page or global,
// "<file>,<width>x<height>"); "BackgroundColor" of a logo page (a colour identifier, empty for white, "NONE"
// for no background).

#include "core/base/StaticStackArray.h"
#include "installer/pages/Wizard.h"

class CInsDlgCommon : public CInsDlgWizard {
  MD_DECLARE_CLASS(CInsDlgCommon)
public:
  BOOL BuildControls() override;

  IBaseControl *dlg_pibcTitle = nullptr;       // the controls belong to the host
  IBaseControl *dlg_pibcExplanation = nullptr;
};

class CInsDlgLogo : public CInsDlgWizard {
  MD_DECLARE_CLASS(CInsDlgLogo)
public:
  BOOL BuildControls() override;
  // A check box changed: its "Value%1" key follows.
  INDEX OnStateChanged(CGuiObject *pgoSender);

  IBaseControl *dlg_pibcTitle = nullptr;
  IBaseControl *dlg_pibcExplanation = nullptr;
  IBaseControl *dlg_pibcHolder = nullptr; // the area right of the logo
  CStaticStackArray<IBaseControl *> dlg_apibcCheckBoxes;
};

// The check boxes of the keys "Choice%1" and "Value%1" (0, 1, ... up to the first empty one of either, at
// most 10) under the parent, one every 20 rows from slTop, slMargin from both sides, checked for the value "1";
// each box's "State changed event" runs the page's handler.
void insCreateCheckBoxes(CInstallerDialog &id, CGuiNode *pgnParent, SLONG slTop, SLONG slMargin,
                         CStaticStackArray<IBaseControl *> &apibc, FDialogMethod pfOnStateChanged);
// The handlers' part: the key "Value%1" of the changed box follows its state.
void insStoreCheckBoxState(CInstallerDialog &id, const CStaticStackArray<IBaseControl *> &apibc, CGuiObject *pgoSender);

// A common page with a label and a column of check boxes ("Label", "Choice%1", "Value%1").
class CInsDlgCheckBoxes : public CInsDlgCommon {
  MD_DECLARE_CLASS(CInsDlgCheckBoxes)
public:
  BOOL BuildControls() override;
  INDEX OnStateChanged(CGuiObject *pgoSender);

  CStaticStackArray<IBaseControl *> dlg_apibcCheckBoxes;
};

// A logo page with a column of radio buttons at the bottom of the area right of the logo: one for each of the
// keys "Choice0" to "Choice9" up to the first empty one (captions not expanded), standing for the values 0,
// 1, ...; the page key "SelectedChoice" names the one chosen (0 when empty or not a number; a number that
// names no button chooses none, and Next stays disabled until the user chooses) and follows the user's choice.
class CInsDlgRadioChoice : public CInsDlgLogo {
  MD_DECLARE_CLASS(CInsDlgRadioChoice)
public:
  BOOL BuildControls() override;
  // The radio control's "Message.SelectionChanged": the chosen button's number into "SelectedChoice".
  INDEX OnSelectionChanged(CGuiObject *pgoSender);

  IBaseControl *dlg_pibcRadio = nullptr;
};

// A control of the kind under the parent (the toolkit's creation order); null, reported, when the kind is
// missing or makes no control.
IBaseControl *insCreateControl(CGuiNode *pgnParent, IDENT idKind, const CGNodeRect &rc);
// A label with the text, the font (empty: the label's own) and, with bMultiLine, lines broken at "\n" and
// wrapped to its width, laid out from its top-left corner.
IBaseControl *insCreateLabel(CGuiNode *pgnParent, const CGNodeRect &rc, const CString &strText, IDENT idFont,
                             BOOL bMultiLine);
