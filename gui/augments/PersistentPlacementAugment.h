#pragma once
// The persistent placement augment ("Augment.PersistentPlacement") brings a window-like node back where the
// user left it. The node's box is kept, under its persistent identifier (guiResolveNodeIdent), in one record
// "PersistantData.NodePlacement" of the preserved custom data, which the GUI preferences save with the
// current profile; a later node of the same identifier takes that box on restore.
//
//   pdlg->Create(rc, "Find", IDENT("Dialog.Find"), DCF_TITLEBAR | DCF_PERSISTENTPLACEMENT, ...);
//     // the dialog host restores at once; the title bar stores after a drag, the border after a resize
//
// A node without a persistent identifier (the installer's message boxes) neither stores nor restores.
// The record comes from the profile's preference file, so a restore takes only entries it can trust: one
// entry for the identifier, and four fixed coordinates that make a box.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Profiles.h"

class CNodePlacementPData {
  MD_DECLARE_STRUCT(CNodePlacementPData)
public:
  IDENT nppd_idIdentifer;     // the node's persistent identifier
  CGNodeRect nppd_rcPlacement; // four fixed coordinates of the node's box
};

class CPlacementPData : public CCustomData {
  MD_DECLARE_CLASS(CPlacementPData)
public:
  // At most one per identifier, in the order of their first store.
  CStaticStackArray<CNodePlacementPData> ppd_anppdPlacements;
  CPlacementPData() { ppd_anppdPlacements.ssa_ctGrowStep = 16; }
};

class CPersistentPlacementAugment : public CGNAugment {
  MD_DECLARE_CLASS(CPersistentPlacementAugment)
public:
  CPersistentPlacementAugment();
  void StorePlacement();
  BOOL RestorePlacement();
};

class IPersistentPlacementAugment : public IGNAugment {
  MD_DECLARE_CLASS(IPersistentPlacementAugment)
public:
  // A null or foreign interface is reported once per call site and does nothing (0).
  void StorePlacement();
  // 1 when a stored box was applied to the node.
  BOOL RestorePlacement();
};

IPersistentPlacementAugment *guiFindPersistentPlacementAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IPersistentPlacementAugment *guiAttachPersistentPlacementAugment(CGuiNode *pgn);
void guiRegisterPersistentPlacementAugmentKind();

// 0 for a node without the augment.
BOOL guiRestoreNodePlacement(CGuiNode *pgn);
// The holder's placement record under the identifier; made (empty) when missing and asked to, else null.
CPlacementPData *guiObtainPlacementPData(CCustomDataHolder *pcdh, IDENT idIdentifier, BOOL bCreate);
