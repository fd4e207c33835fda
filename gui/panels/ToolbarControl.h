#pragma once
// The toolbar control ("Control.Toolbar"): a row of item nodes through which the keyboard moves a highlight
// (Home, End, Arrow Left and Right, wrapping), executes the highlighted item (Enter) and leaves the toolbar
// (Escape), while the toolbar is active in "ActivationGroup.ActiveToolbar". An item takes part in the
// navigation only when it has a selection augment; the highlight is the item selected in
// "SelectionGroup.Default", and the item whose sub-menu is open is selected in
// "SelectionGroup.OpenedToolbarItem". The toolbar owns at most one open sub-menu.
//
//   IToolbarControl *pitc = guiCreateToolbarControl(pgnFrame, rcBar, IDENT("Toolbar.Main"));
//   pitc->AddItem(pgnOpenButton);                   // listens to the item's selection from now on
//   pitc->OpenSubMenu(pgnRecentButton, &filler);    // a menu below the item
//
// The interface operations report a null or foreign interface once per call site and do nothing (null).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/NodeRect.h"

class CMenuFiller;
class IMenuPanel;

class IToolbarControl : public IBaseControl {
  MD_DECLARE_CLASS(IToolbarControl)
public:
  // Appends the item to the navigation order; a null item or one listed already is reported.
  void AddItem(CGuiNode *pgnItem);
  // Closes an open sub-menu, marks the item as opened and opens a menu filled by the filler (may be null)
  // below it; null (reported) for an item that is not listed.
  IMenuPanel *OpenSubMenu(CGuiNode *pgnItem, CMenuFiller *pmf);
  void CloseSubMenu();
  // Moves the highlight; with bKeepHovered, removing it from the item under the mouse does nothing.
  void SetSelectedItem(CGuiNode *pgnItem, BOOL bKeepHovered);
  CGuiNode *GetSelectedItem();
  CGuiNode *GetOpenedItem();
  IMenuPanel *GetSubMenu();
  void GetItems(CStaticStackArray<CGuiNode *> &apgn);
};

class CToolbarControl2 : public CBaseControl {
  MD_DECLARE_CLASS(CToolbarControl2)
public:
  Handle<IMenuPanel> tc_hmpiSubMenu;
  Handle<CGuiNode> tc_hgnSelected; // highlighted: selected in "SelectionGroup.Default"
  Handle<CGuiNode> tc_hgnOpened;   // its sub-menu is open: selected in "SelectionGroup.OpenedToolbarItem"
  CStaticStackArray<Handle<CGuiNode>> tc_ahgnItems; // display order

  CToolbarControl2();
  IDENT GetControlIdent() override { return IDENT("Control.Toolbar"); }
  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;

  void AddItem(CGuiNode *pgnItem);
  IMenuPanel *OpenSubMenu(CGuiNode *pgnItem, CMenuFiller *pmf);
  void CloseSubMenu();
  // After the sub-menu went: the opened item gets the highlight back while the toolbar is active, and is no
  // longer marked as opened.
  void ReturnFromSubMenu();
  void SetSelectedItem(CGuiNode *pgnItem, BOOL bKeepHovered);
  void GotoFirst();
  void GotoLast();
  void GotoNext();
  void GotoPrev();
  void ExecuteSelected();
  void Cancel();
  BOOL IsActive();
};

// The toolbar active in "ActivationGroup.ActiveToolbar", or null.
IToolbarControl *guiGetActiveToolbar();
// The application's main toolbar node (where documents place their action bars); null when none is set or it
// is gone.
void guiSetMainToolbar(CGuiNode *pgnToolbar);
CGuiNode *guiGetMainToolbar();
// Null (reported) when the kind gives no toolbar.
IToolbarControl *guiCreateToolbarControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
void guiRegisterToolbarControlKind();
