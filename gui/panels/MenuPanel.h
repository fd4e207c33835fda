#pragma once
// Menus: popup panels ("Panel.Menu") in OS windows of their own, holding a column of entries (MenuEntries.h)
// and placed beside an anchor box: the entry, button or mouse position that opened them. Menus nest; the
// open menus form one chain whose root is the top menu, and while it is open three regulators keep mouse,
// keys and commands inside the menus (and, when allowed, the top menu's master). A click outside every menu,
// a chosen item or Escape in the top menu closes them.
//
//   IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &filler, pgnButton,
//                                   guiGetNodeScreenBox(pgnButton), GNS_BOTTOM, FALSE);
//
// The interface operations report a null or foreign interface once per call site and do nothing (null).

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/EventRegulator.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeRect.h"
#include "gui/dialogs/Panel.h"

class CCmdArgList;
class CMenuFiller;
class IMenuCheck;
class IMenuItem;
class IMenuSection;
class IMenuSeparator;
class IMenuSpawner;

class IMenuPanel : public IBasePanel {
  MD_DECLARE_CLASS(IMenuPanel)
public:
  // Makes the panel the top menu or part of the open chain, lays its entries out, places it beside the anchor
  // box (top-level window coordinates) on the side given, or on the other side when it does not fit there,
  // and activates it.
  void Spawn(const Box2l &boxAnchor, GNodeSide gnsDirection);
  // The same with the placement mode of callers that name only below (GNS_BOTTOM) or else above.
  void Popup(const Box2l &boxAnchor, INDEX iPlacement);

  IMenuItem *AddItem(const CString &strCaption, IDENT idCommand, const CCmdArgList *pcalArgs, IDENT idIcon);
  IMenuItem *AddMessageItem(const CString &strCaption, CGuiObject *pgoTarget, IDENT idMessage,
                            const CCmdArgList *pcalArgs, IDENT idIcon);
  IMenuCheck *AddCheck(const CString &strCaption);
  // The spawner keeps a clone of the filler.
  IMenuSpawner *AddSubMenu(const CString &strCaption, const CMenuFiller *pmf);
  IMenuSection *AddSection(const CString &strCaption);
  IMenuSeparator *AddSeparator();

  // Highlights the entry (null only removes the highlight).
  void SelectItem(CGuiNode *pgnEntry);
  // With nothing highlighted, the first entry that can be; else the next, wrapping.
  void GotoNextItem();
  // Lets input reach the top menu's master and what lies under it while this is the top menu.
  void AllowMasterAccess(BOOL bAllow);
  // The entries in display order.
  void GetEntries(CStaticStackArray<CGuiNode *> &apgn);
  CGuiNode *GetSelectedEntry();
  // The sub-menu this panel opened, or null.
  IMenuPanel *GetSubMenu();
};

class CMenuPanel2 : public CPanel {
  MD_DECLARE_CLASS(CMenuPanel2)
public:
  BOOL mp_bAllowMasterAccess = FALSE;
  Handle<IMenuPanel> mp_hmpiSubMenu;  // the sub-menu this panel opened
  Handle<CGuiNode> mp_hgnSelected;    // highlighted in "SelectionGroup.Default"
  Handle<CGuiNode> mp_hgnOpened;      // its sub-menu is open ("SelectionGroup.OpenedMenuItem")
  CStaticStackArray<Handle<CGuiNode>> mp_ahgnEntries; // display order; every one a child of the panel

  CMenuPanel2();
  void OnPreTerminate() override;
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  // 150000, or the master's priority plus 10 when that is more: a menu lies above what it belongs to.
  INDEX GetPriority() override;
  // Becoming active closes the open sub-menu (nothing is activated instead).
  BOOL OnActivate() override;

  // The entry must be a child of the panel and not listed yet (reported otherwise).
  void RegisterEntry(CGuiNode *pgnEntry);
  void SelectEntry(CGuiNode *pgnEntry);
  void Spawn(const Box2l &boxAnchor, GNodeSide gnsDirection);
  void OpenSubMenu(CMenuFiller *pmf, const Box2l &boxAnchor, GNodeSide gnsDirection, BOOL bSelectFirst);
  void CloseSubMenu(BOOL bReactivate);
  // Navigation among the entries that can be highlighted (those with a selection augment).
  void GotoFirst();
  void GotoLast();
  void GotoNext();
  void GotoPrev();
  // Escape: a parent menu closes this one; the top menu closes itself.
  void Cancel();
  // Arrow Left: TRUE when a parent menu closed this one.
  BOOL Colapse();
  // An item or a check was chosen: the whole chain closes and the earlier activation returns.
  void GoalAchieved();
  void ColapseHierarchyFromSubMenu();

  CGuiNode *GetMaster();
};

class CMenuMouseRegulator : public CMouseRegulator {
  MD_DECLARE_CLASS(CMenuMouseRegulator)
public:
  BOOL mmr_bMBDReceived = FALSE; // a button went down and was not post-processed yet

  INDEX PreMouse(MouseEventType met) override;
  INDEX PostMouse(MouseEventType met) override;
  BOOL AllowsNode(CGuiNode *pgn, MouseEventType met) override;
};

class CMenuKeyboardRegulator : public CKeyboardRegulator {
  MD_DECLARE_CLASS(CMenuKeyboardRegulator)
public:
  BOOL AllowsNode(CGuiNode *pgn) override;
};

class CMenuCommandRegulator : public CCommandRegulator {
  MD_DECLARE_CLASS(CMenuCommandRegulator)
public:
  BOOL AllowsCommands(CCommandRouter *pcr) override;
  BOOL AllowsKeys(CCommandRouter *pcr) override;
};

// A new menu panel under the parent with that rectangle, master and identifier; null (reported) when the kind
// gives no menu panel.
IMenuPanel *guiCreateMenuPanel(IGuiNode *pinParent, const CGNodeRect &rc, CGuiNode *pgnMaster, IDENT idIdentifier);
// A menu under the parent, filled by the filler (when given), spawned at the anchor box and, with the flag,
// with its first entry highlighted.
IMenuPanel *guiSpawnMenu(IGuiNode *pinParent, CMenuFiller *pmf, CGuiNode *pgnMaster, const Box2l &boxAnchor,
                         GNodeSide gnsDirection, BOOL bSelectFirst);
// guiSpawnMenu under the name and placement mode other callers use (GNS_BOTTOM below, else above).
IMenuPanel *guiSpawnMenuPanel(IGuiNode *pinParent, CMenuFiller *pmf, CGuiNode *pgnMaster, const Box2l &boxAnchor,
                              INDEX iPlacement, BOOL bSelectFirst);
// The top menu of the open chain, or null.
IMenuPanel *guiGetTopMenu();
// The menu panel behind a node, or null.
CMenuPanel2 *guiGetMenuPanel(CGuiNode *pgn);
void guiRegisterMenuPanelKind();
