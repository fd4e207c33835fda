#pragma once
// The tab bar ("Control.TabBar"): the strip of tabs of a tab control. It keeps its members in display order,
// gives each a tab item control, lays the visible items side by side from the left (or one below the other
// from the top when rotated), each as wide as its size or its caption plus 10, and keeps which member is
// active. It knows nothing of pages: every change of the active member, to another one or to none, is sent
// to its listeners as "Event.ActiveTabItemChanged". Items that do not fit run past the far edge.
//
// Activation always takes one road: the item is asked ("Event.RequestTabItemActivation", the same message a
// click sends), and the bar's subscription on the item deactivates the old member and activates the new one,
// so a switch sends the event twice (first with no active member).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

class ITabBarControl;
class ITabItemControl;

class TabBarMember {
  MD_DECLARE_STRUCT(TabBarMember)
public:
  BOOL tbm_bHidden = FALSE;
  IDENT tbm_idMember;
  SLONG tbm_slSize = -1; // pixels along the bar; -1: the caption's width plus 10
  CBaseControl *tbm_pbcMember = nullptr; // kept for stored data; the bar never uses it
  ITabItemControl *tbi_pticiItem = nullptr; // owned by the bar
};

class CTabBarControl : public CBaseControl {
  MD_DECLARE_CLASS(CTabBarControl)
public:
  BOOL tbc_bRotated = FALSE;
  IDENT tbc_idBackColor;    // empty: the bar is not filled
  IDENT tbc_idActiveMember; // empty when none is active
  CStaticStackArray<TabBarMember> tbc_atbmMembers;

  CTabBarControl();
  ~CTabBarControl() override;

  void OnPreTerminate() override;
  BOOL OnPaint(CDrawPort *pdp) override;

  INDEX FindMember(IDENT idMember) const;
  void UpdateLayout();
  // The item's request: the active member is deactivated, then the item's member activated.
  static INDEX OnRequestActivation(void *pContext, CGuiObject *pgoSender);
  // Destroys the member's item, removes the record and lays the bar out.
  void RemoveMemberAt(INDEX iMember);
  // No member active any more, and "Event.ActiveTabItemChanged" says so.
  void ClearActive(BOOL bDeactivateItem);
};

class ITabBarControl : public IBaseControl {
  MD_DECLARE_CLASS(ITabBarControl)
public:
  void AddMember(IDENT idMember, const CString &strCaption, SLONG slSize, IDENT idNeighbour, INDEX iWhere);
  void RemoveMember(IDENT idMember);
  void ShowMember(IDENT idMember);
  void HideMember(IDENT idMember);
  void SetActiveMember(IDENT idMember);
  void EnsureActiveMember();
  void SetMemberCaption(IDENT idMember, const CString &strCaption);
  IDENT GetActiveMember();
  ITabItemControl *GetMemberItem(IDENT idMember);
  IDENT GetMemberIdent(ITabItemControl *piti);
  void SetRotated(BOOL bRotated);
};

ITabBarControl *guiCreateTabBarControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
// The node's direct shown child of that identifier when it is a tab bar, else null.
ITabBarControl *guiFindTabBarControl(CGuiNode *pgn, IDENT idIdentifier);

// The kind "Control.TabBar" and its colour; the service start calls it.
void guiRegisterTabBarControl();
