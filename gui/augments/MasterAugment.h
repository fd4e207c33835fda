#pragma once
// The master augment ("Augment.Master") names another node as the master of its node. A popup opened from a
// control (a menu) is a child of the root, not of the control; its master link lets modal runs, activation
// and the menus treat it as lying inside the node that opened it:
//
//   IMasterAugment *pima = guiAttachMasterAugment(pgnPopup);
//   IMasterAugment::SetMaster(pima, pgnButton);
//   guiIsNodeMasteredBy(pgnPopup, pgnDialog, TRUE);  // TRUE when the button lies in the dialog
//
// The master is held weakly: once it is freed the node counts as having none.

#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/NodeAugment.h"

class CMasterAugment : public CGNAugment {
  MD_DECLARE_CLASS(CMasterAugment)
public:
  Handle<CGuiNode> ma_hgnMaster; // weak; null when none was set

  CMasterAugment();
};

class IMasterAugment : public IGNAugment {
  MD_DECLARE_CLASS(IMasterAugment)
public:
  // Refuses (reported, unchanged) the augment's own node and any node whose chain of masters and parents
  // reaches it, so that the links never form a loop. Null clears the master. A null or foreign interface is
  // reported once per call site and nothing happens.
  static void SetMaster(IMasterAugment *pima, CGuiNode *pgnMaster);
  // The master, or null when none was set, it has been freed, or the interface is bad.
  static CGuiNode *GetMaster(IMasterAugment *pima);
};

IMasterAugment *guiFindMasterAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has a master augment already.
IMasterAugment *guiAttachMasterAugment(CGuiNode *pgn);
void guiRegisterMasterAugmentKind();

// The node's master (null when it has no master augment or none is set).
CGuiNode *guiGetNodeMaster(CGuiNode *pgn);
// Whether the candidate is the node's master or parent, or, recursive, is reached from the node through
// masters and parents (masters first). The node itself does not count. Links that loop (a parent chain
// re-formed after a master was set) are walked once: a candidate not reached answers FALSE. A null node is
// reported and answers FALSE.
BOOL guiIsNodeMasteredBy(CGuiNode *pgn, CGuiNode *pgnCandidate, BOOL bRecursive);
// The names other callers use for the same question.
BOOL guiIsNodeUnder(CGuiNode *pgn, CGuiNode *pgnOther, BOOL bRecursive);
BOOL guiIsNodeInHierarchy(CGuiNode *pgn, CGuiNode *pgnAncestor, BOOL bRecursive);
