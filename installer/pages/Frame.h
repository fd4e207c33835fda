#pragma once
// The two looks of the wizard's pages. CInsDlgCommon: a white header strip across the top with the page's
// title, its explanation and the small logo at the right, above the page's own controls and the button strip.
// CInsDlgLogo (welcome, final and question pages): a tall logo down the left side and, to its right on the
// page's background colour, a large title and an explanation.
//
// Page keys: "Title" and "Explanation" (variables expanded); "SmallLogo" or "LargeLogo" (page or global,
// "<file>,<width>x<height>"); "BackgroundColor" of a logo page (a colour identifier, empty for white, "NONE"
// for no background).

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

  IBaseControl *dlg_pibcTitle = nullptr;
  IBaseControl *dlg_pibcExplanation = nullptr;
  IBaseControl *dlg_pibcHolder = nullptr; // the area right of the logo
};

// A control of the kind under the parent (the toolkit's creation order); null, reported, when the kind is
// missing or makes no control.
IBaseControl *insCreateControl(CGuiNode *pgnParent, IDENT idKind, const CGNodeRect &rc);
// A label with the text, the font (empty: the label's own) and, with bMultiLine, lines broken at "\n" and
// wrapped to its width, laid out from its top-left corner.
IBaseControl *insCreateLabel(CGuiNode *pgnParent, const CGNodeRect &rc, const CString &strText, IDENT idFont,
                             BOOL bMultiLine);
