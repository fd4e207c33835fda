#pragma once
// The shared holder ("AuxNode.SharedHolder"): a node that gathers item nodes, each shown through a holder
// control of its own, and keeps its own visibility in step with theirs. An item's holder control is shown
// only while the item is visible and its state "BlockState.InaccessibleItem" is not blocked. When no holder
// control is visible any more the shared holder hides itself (auto-hide) or blocks its own
// "BlockState.InaccessibleItem", so that a shared holder that is the item of another one disappears from that
// one in turn; when its last item is gone it destroys itself. Both decisions wait for the next scheduled-action
// pass, so that an item hidden and shown again within one event changes nothing.
//
//   ISharedHolder *pish = ...made by kind under pgnPanel...;
//   ISharedHolder::AddItem(pish, pgnPage);   // pgnPage now lives in a holder control filling the shared holder
//
// It joins the activation group "ActivationGroup.ActiveSharedHolder", carries the caption "SharedHolder" and
// a close and a no-close augment.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

struct CSharedHolderItem {
  MD_DECLARE_STRUCT(CSharedHolderItem)
public:
  Handle<CGuiNode> chi_hgnNode;
  Handle<IHolderControl> chi_hgniHolder; // the holder control that shows the item
};

class CSharedHolder : public CGuiNode {
  MD_DECLARE_CLASS(CSharedHolder)
public:
  BOOL sh_bBlocked = FALSE;  // its own "BlockState.InaccessibleItem" is blocked by it
  BOOL sh_bAutoHide = FALSE; // hide instead of blocking when no item is visible
  CStaticStackArray<CSharedHolderItem> sh_ashiItems;

  CSharedHolder();
  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;

  // The index of the item whose node is pgn, -1 when none.
  INDEX FindItem(CGuiNode *pgn);
  IHolderControl *AddItem(CGuiNode *pgn);
  void UpdateItem(CGuiNode *pgn);
  void RemoveItem(CGuiNode *pgn);
};

// Each operation reports a null or foreign interface once per call site and then does nothing (or answers
// null).
class ISharedHolder : public IGuiNode {
  MD_DECLARE_CLASS(ISharedHolder)
public:
  // Makes a holder control filling the shared holder, puts the node in it, records both and listens to the
  // node; shows or hides the holder control as the node is. The holder control, or null (reported) for a
  // null node or one that is an item already.
  static IHolderControl *AddItem(ISharedHolder *pish, CGuiNode *pgnItem);
  static void SetAutoHide(ISharedHolder *pish, BOOL bAutoHide);
  static INDEX GetItemCount(ISharedHolder *pish);
};

// Registers the kind "AuxNode.SharedHolder" (the "SharedHolder" service does this at start).
void guiRegisterSharedHolderKind();
