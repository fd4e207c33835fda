#pragma once
// The tab control ("Control.Tab"): several pages in one area and a strip of tabs along the bottom edge (or
// along the right edge with the captions running down, when rotated) to choose which page shows. The pages
// are nodes of a kind the caller names ("Control.Holder" usually), made and owned by the control; the strip
// is a tab bar in a 20-pixel holder decorator.
//
//   ITabControl *pitc = guiCreateTabControl(pgnPanel, gnrFull(), IDENT("Tabs"), FALSE);
//   IGuiNode *pignGeneral = pitc->InsertTab("General", IDENT("Control.Holder"), IDENT(), -1, TRUE, nullptr, 1);
//
// Inserting never activates the new tab by itself (bEnsureActive activates the first visible tab when none
// is active). The active tab follows the bar: on each change the old page is hidden and
// "Event.ActiveTabChanged" sent with no active tab, then the new page shown and the event sent again.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

class ITabBarControl;
class ITabControl;
class ITabItemControl;

class CTabItem {
  MD_DECLARE_STRUCT(CTabItem)
public:
  IDENT ti_idIdentifier;           // unique among the tabs of one control
  IGuiNode *ti_pgniPage = nullptr; // the page the tab shows, owned by the control
};

class CTabControl : public CBaseControl {
  MD_DECLARE_CLASS(CTabControl)
public:
  BOOL tc_bRotated = FALSE; // read once, when the node is initialised
  CTabItem *tc_ptiActive = nullptr;
  CDynamicContainer<CTabItem> tc_ctmMembers; // display order

  ~CTabControl() override;

  void OnInitialize() override;
  void OnPreTerminate() override;

  // The bar in its holder; null (reported) without the holder, null without a report without the bar.
  ITabBarControl *GetTabBar();
  void SetActiveTab(CTabItem *pti);
  CTabItem *FindTabOfPage(IGuiNode *pgniPage);
  CTabItem *FindTab(IDENT idTab);
  void RemoveTab(CTabItem *pti);
  static INDEX OnActiveTabItemChanged(void *pContext, CGuiObject *pgoSender);
};

class ITabControl : public IBaseControl {
  MD_DECLARE_CLASS(ITabControl)
public:
  // guiCreateTabControl under the name the editors use.
  static ITabControl *CreateTab(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier, BOOL bRotated);

  // The width is accepted and not used: every tab is as wide as its caption. A neighbour that is no page of
  // this control (or null) appends; iWhere 1 inserts after it, any other value before it.
  IGuiNode *InsertTab(const CString &strCaption, IDENT idPageKind, IDENT idTab, SLONG slWidth, BOOL bEnsureActive,
                      IGuiNode *pgniNeighbour, INDEX iWhere);
  void RemoveTab(IGuiNode *pgniPage, BOOL bEnsureActive);
  void ShowTab(IGuiNode *pgniPage, BOOL bEnsureActive);
  void HideTab(IGuiNode *pgniPage, BOOL bEnsureActive);
  void SetActiveTab(IGuiNode *pgniPage);
  void EnsureActiveTab();
  void SetTabCaption(const CString &strCaption, IGuiNode *pgniPage);
  IGuiNode *GetActivePage();
  IDENT GetActiveTab();
  IDENT GetActiveTabIdent() { return GetActiveTab(); }
  ITabItemControl *GetTabItem(IGuiNode *pgniPage);
  IGuiNode *GetPageOfTabItem(ITabItemControl *piti);
  void HideTabBar();
  // Only before the node is initialised (guiCreateTabControl sets it so).
  void SetRotated(BOOL bRotated);
};

ITabControl *guiCreateTabControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier, BOOL bRotated);

// The kind "Control.Tab"; the service start calls it.
void guiRegisterTabControl();
