#pragma once
// The dock target augment ("Augment.DockTarget") lets other nodes dock along the four sides of its node. A
// docked node moves into a dock panel ("Panel.Dock"), a child of the target that cuts a strip of its size
// off the target's client area; the augment keeps, per side, the docked nodes in docking order with what it
// needs to put each one back (its former parent and rectangle), and the strip's optional resize border.
//
//   guiDockNode(pgnFrame, pgnTools, GNS_LEFT, nullptr, TRUE); // docks and stores the frame's layout
//   guiUndockNode(pgnTools);                                   // back under its parent, as wide as the strip
//
// Only a node that carries a dock source augment (DockSourceAugment.h) docks: the dock source names the
// target a node is docked on. The layout of a target (which nodes, on which side, in which order, how large)
// is kept in the preserved data under the target's persistent identifier, and restored node by node. The
// stored records come from the profile's preference file, so a restore takes only records it can trust.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Profiles.h"

class CGuiNode;
class IDockPanel;
class IExtenderNode;

// One docked node. Copies share the panel and the border: only an undock destroys the panel, once.
class CDockedNode {
  MD_DECLARE_STRUCT(CDockedNode)
public:
  IDockPanel *dn_pdpiDockPanel = nullptr; // the strip that holds the node
  Handle<CGuiNode> dn_hgnNode;            // the docked node
  Handle<CGuiNode> dn_hgnParent;          // its parent before docking; may be none
  CGNodeRect dn_rcOldPlacement;           // its relative rectangle before docking
  IExtenderNode *dn_peniExtender = nullptr; // the strip's resize border, null without one
};

class CDockNodeList {
  MD_DECLARE_STRUCT(CDockNodeList)
public:
  CStaticStackArray<CDockedNode> dnl_adnNodes; // in docking order
};

class CDockTargetAugment : public CGNAugment {
  MD_DECLARE_CLASS(CDockTargetAugment)
public:
  CDockNodeList gndta_Lists[4]; // indexed by GNodeSide

  CDockTargetAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  void StoreDockedNode(CGuiNode *pgn);
  BOOL RestoreDockedNode(CGuiNode *pgn);
  // The side and index of the node's record; FALSE when it is in no list.
  BOOL FindDockedNode(CGuiNode *pgn, INDEX &iSide, INDEX &iRecord) const;
  // Undocks every node: left, top, right, bottom, each side from its last record to its first.
  void UndockAll();
};

class IDockTargetAugment : public IGNAugment {
  MD_DECLARE_CLASS(IDockTargetAugment)
public:
  // A null or foreign interface is reported once per call site and does nothing (FALSE).
  // The stored record of the node is replaced when the node is docked here and dropped when it is not.
  void StoreDockedNode(CGuiNode *pgn);
  // Docks the node as the stored layout says; FALSE when nothing usable is stored for it.
  BOOL RestoreDockedNode(CGuiNode *pgn);
};

// One stored docked node.
class CNodeDockSourcePData {
  MD_DECLARE_STRUCT(CNodeDockSourcePData)
public:
  IDENT ndspd_idIdentifier;       // persistent identifier of the docked node
  SLONG ndspd_slSize = 0;         // thickness of its strip in pixels
  GNodeSide ndspd_gnsSide = GNS_LEFT;
};

// The stored layout of one target, under the target's persistent identifier; records in the order of the
// strips among the target's children.
class CDockTargetPData : public CCustomData {
  MD_DECLARE_CLASS(CDockTargetPData)
public:
  CStaticStackArray<CNodeDockSourcePData> dtpd_andspdSources;
  CDockTargetPData() { dtpd_andspdSources.ssa_ctGrowStep = 16; }
};

IDockTargetAugment *guiFindDockTargetAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IDockTargetAugment *guiAttachDockTargetAugment(CGuiNode *pgn);
void guiRegisterDockTargetAugmentKind();

// Docks the node on a side of the target, its strip placed before the strip of pgnBefore when given. The
// node needs a dock source, the target a dock target augment, and the target must not lie in the node's own
// subtree; otherwise it is reported and nothing changes. A node docked elsewhere is undocked there first.
void guiDockNode(CGuiNode *pgnTarget, CGuiNode *pgn, GNodeSide gns, CGuiNode *pgnBefore, BOOL bStore);
// Undocks the node from the target its dock source names; reported when it is not docked there.
void guiUndockNode(CGuiNode *pgn);
// The strip that holds the node, or null; its side, or -1. A node without a dock source, or docked on a
// node without a dock target augment, is reported; a node in no list is not.
IDockPanel *guiGetNodeDockPanel(CGuiNode *pgn);
INDEX guiGetNodeDockSide(CGuiNode *pgn);
// The target's stored layout; made (empty) when missing and asked to, else null.
CDockTargetPData *guiObtainDockTargetPData(IDENT idTarget, BOOL bCreate);
