#pragma once
// The identifier augment ("Augment.Identifier") gives its node a substitute identifier under which the
// node's persistent data (placement, splitter ratio, docking, the column bar's widths) is stored, so that
// nodes which share a name keep their data apart, or nodes of different names share it. Every store and
// restore of such data names the node by guiResolveNodeIdent.
//
// The kind has no attach operation and no setter: it is created by kind, attached with guiAttachAugment
// and its identifier set through the metadata (the member is declared).

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CIdentifierAugment : public CGNAugment {
  MD_DECLARE_CLASS(CIdentifierAugment)
public:
  IDENT ia_idIdentifier;              // the substitute identifier; empty counts too
  BOOL ia_bLeafCombiner = TRUE;       // kept with the data; nothing here reads it
  BOOL ia_bRecursiveCombine = FALSE;  // kept with the data; nothing here reads it

  CIdentifierAugment();
};

class IIdentifierAugment : public IGNAugment {
  MD_DECLARE_CLASS(IIdentifierAugment)
public:
  // The empty identifier, reported once per call site, on a null or foreign interface.
  IDENT GetIdentifier();
};

// Creates nothing.
IIdentifierAugment *guiFindIdentifierAugment(CGuiNode *pgn);
void guiRegisterIdentifierAugmentKind();

// The identifier of the node's identifier augment when it has one, even an empty one; else the node's own
// identifier (empty for a null node).
IDENT guiResolveNodeIdent(CGuiNode *pgn);
// The same, under the name the persistent-data callers use.
IDENT guiGetPersistentIdent(CGuiNode *pgn);
