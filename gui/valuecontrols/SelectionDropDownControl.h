#pragma once
// The selection drop-down ("Control.SelectionDropDown", and "Control.SelectionDropDown_MS" for multiple
// selection): one line that says which objects of a selection list are selected ("(none)", the one object's
// name, or "%1 object(s)"). A left click opens a menu with the owner's commands and a check entry per object,
// sorted by name; a right click opens the owner's action commands alone. The list is the owner's: the
// control reads and changes it and follows it in the idle pass, its caption and the open menu's marks too.
//
//   CSelectionDropDownControl *psdd = ...;   // made through the control type
//   psdd->SetSource(&mySelection);           // not owned
//   psdd->AddActionCommand("Delete", IDENT("Editor.DeleteSelected"), nullptr);

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandArguments.h"

class ISDDSelectionSource;
class IMenuPanel;

enum SelectionDDControlFlags : ULONG {
  SDDCF_MULTISELECT = 1,
};
MD_DECLARE_ENUM(SelectionDDControlFlags);

struct CSDDCustomCommands {
  MD_DECLARE_STRUCT(CSDDCustomCommands)
public:
  CSDDCustomCommands() = default;
  CSDDCustomCommands(const CSDDCustomCommands &cc);
  CSDDCustomCommands &operator=(const CSDDCustomCommands &cc);
  ~CSDDCustomCommands();

  CString cc_strCaption;
  IDENT cc_idCommand;
  CCmdArgList *cc_pcalArgList = nullptr; // owned
};

class CSelectionDropDownControl : public CBaseControl {
  MD_DECLARE_CLASS(CSelectionDropDownControl)
public:
  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnIdle() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.SelectionDropDown"); }
  void ApplyStyle(IDENT idStyle) override;

  // The list to show (not owned); null clears it. The caption follows on the next idle pass.
  void SetSource(ISDDSelectionSource *psl);
  // The arguments are copied (null for none).
  void AddMenuCommand(const CString &strCaption, IDENT idCommand, const CCmdArgList *pcal);
  void AddActionCommand(const CString &strCaption, IDENT idCommand, const CCmdArgList *pcal);
  void UpdateCaption();
  void FillDefaultMenu(IMenuPanel *pimp);
  void FillActionsMenu(IMenuPanel *pimp);
  // Closes the control's open menu, when it has one.
  void CloseMenu();

  SLONG sdd_slSeenSecondCounter = -1;
  SLONG sdd_slSeenFirstCounter = -1;
  ULONG sdd_ulFlags = 0;
  ISDDSelectionSource *sdd_psl = nullptr;
  CStaticStackArray<CSDDCustomCommands> sdd_accMenuCommands;
  CStaticStackArray<CSDDCustomCommands> sdd_accActionCommands;
};

void guiRegisterSelectionDropDownKinds();
