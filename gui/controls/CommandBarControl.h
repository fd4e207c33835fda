#pragma once
// CCommandBarControl ("Control.CommandBar"): several toolbars that share one place. A drop-down in a strip
// along the top edge names them; choosing one hides the control of the toolbar shown so far and shows the
// chosen one's. The members are data of the bar, filled by whoever lays it out.
//
// A member holds its toolbar's control by a weak handle: a toolbar control destroyed while the bar lives
// reads as none, so switching never touches a dead node.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/resources/Handle.h"
#include "gui/controls/BaseControl.h"

struct CommandBarMember {
  MD_DECLARE_STRUCT(CommandBarMember)
public:
  IDENT tbm_idRegisteredToolbar; // also the drop-down item's key
  CString tbm_strMemberName;
  Handle<CBaseControl> tbm_hbcToolbarControl; // not owned
};

class CCommandBarControl : public CBaseControl {
  MD_DECLARE_CLASS(CCommandBarControl)
public:
  IDENT GetControlIdent() override { return IDENT("Control.CommandBar"); }
  void ApplyStyle(IDENT idStyle) override;

  void SetActiveToolbar(IDENT idToolbar);
  // The drop-down in the top strip, or null.
  CBaseControl *GetDropDown();

  IDENT cbc_idBackColor;
  IDENT cbc_idActiveToolbar;
  CStaticStackArray<CommandBarMember> cbc_atbmMembers;
  INDEX cbc_iCounter = 0;
  BOOL cbc_bStyled = FALSE;

private:
  INDEX FindMember(IDENT idToolbar) const;
};

class ICommandBarControl : public IBaseControl {
  MD_DECLARE_CLASS(ICommandBarControl)
};

CCommandBarControl *guiGetCommandBarControl(IGuiObject *pgoi);
void guiRegisterCommandBarKind();
