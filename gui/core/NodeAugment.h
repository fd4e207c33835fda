#pragma once
// Node augments: the behaviours a node carries (a window, a caption, activation, a cursor...) kept as GUI
// objects in the node's augment list. A node augment lives on nodes only; it learns its node in OnAttachNode,
// where a kind subscribes to the node's events (messages sent to a node do not pass through its augments),
// and forgets it in OnDetachNode. The owner's termination detaches and destroys augments last to first.
//
// Every kind repeats one pattern: Find (never creates) and Attach (refuses a node that already has the kind).
// guiFindAugmentOfKind and guiCreateAugmentOfKind do the shared steps; the kind applies its initial
// settings between guiCreateAugmentOfKind and guiCompleteObject.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/ObjectAugment.h"

class CDataType;
class CGuiNode;

class CGNAugment : public CGuiObjectAugment {
  MD_DECLARE_CLASS(CGNAugment)
public:
  CGuiNode *gna_pgnNode; // null until attached and after detaching

  CGNAugment() : gna_pgnNode(nullptr) {}

  // The owner must be a node (reported and ignored otherwise): stores it, then OnAttachNode.
  void AttachTo(CGuiObject *pgoOwner) override;
  // The owner must be a node: OnDetachNode, then forgets it.
  void DetachFrom(CGuiObject *pgoOwner) override;
  BOOL AcceptsOwner(CGuiObject *pgoOwner) override;
  virtual void OnAttachNode(CGuiNode *pgn);
  virtual void OnDetachNode(CGuiNode *pgn);

  // The augment's node; null (reported) for a null augment.
  static CGuiNode *GetNode(CGNAugment *pgna);
};

class IGuiObjectAugment : public IGuiObject {
  MD_DECLARE_CLASS(IGuiObjectAugment)
public:
  // The kind identifier of the augment behind the interface; empty (reported) when it is no augment.
  static IDENT GetIdentifier(IGuiObject *pgoi);
};

class IGNAugment : public IGuiObjectAugment {
  MD_DECLARE_CLASS(IGNAugment)
public:
  // The node augment behind the interface, or null when it is none.
  static CGNAugment *GetAugment(IGuiObject *pgoi);
  // Its node, or null.
  static CGuiNode *GetNode(IGuiObject *pgoi);
};

// The first augment of the object with that identifier when it is a node augment, else null. A null object
// is reported and gives null.
CGNAugment *guiFindAugment(CGuiObject *pgo, IDENT idKind);
// Appends the object's node augments in attachment order.
void guiGetNodeAugments(CGuiObject *pgo, CStaticStackArray<CGNAugment *> &apgna);

// A kind's Find: the interface of the node's augment of that kind when the interface derives from
// pdtInterface, else null. Creates nothing.
IGuiObject *guiFindAugmentOfKind(CGuiNode *pgn, IDENT idKind, const CDataType *pdtInterface);
// A kind's Attach up to its initial settings: refuses (reported, null) a null node, a node that already has
// the kind, and a creation that fails or gives an interface not derived from pdtInterface or an object that
// is no node augment (what was created is destroyed again); otherwise creates and initialises the object by
// kind and attaches it. The caller applies its settings, then runs guiCompleteObject.
IGuiObject *guiCreateAugmentOfKind(CGuiNode *pgn, IDENT idKind, const CDataType *pdtInterface);
