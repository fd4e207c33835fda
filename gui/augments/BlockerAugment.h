#pragma once
// The blocker augment ("Augment.Blocker") keeps, for its node, named states and how many parties block each
// of them. A state is blocked while its count is above zero; blocks nest, and the node hears only the first
// block and the last unblock ("Message.StateBlocked", "Message.StateUnblocked", with the state's text as the
// one string argument). The states mean nothing to the augment itself: the parties that block them and the
// parties that test them agree on their names ("NodeState.Movable" stops the title bar's drag,
// "NodeState.Resizable" the border's resize, and so on).
//
//   guiBlockNode(pgnWindow, IDENT("NodeState.Movable"));
//   ...
//   guiUnblockNode(pgnWindow, IDENT("NodeState.Movable"));
//
// The decorators read the states through guiIsNodeBlocked, which this unit serves; a node without a blocker
// augment has no state blocked and asking creates none.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

struct CBlockedState {
  MD_DECLARE_STRUCT(CBlockedState)
public:
  IDENT bs_idState;
  INDEX bs_ctBlockCount = 0; // blocks now in force; never negative
};

class CBlockerAugment : public CGNAugment {
  MD_DECLARE_CLASS(CBlockerAugment)
public:
  // One record per state ever blocked, in the order of their first block; a record stays with count 0 once
  // its state is free again.
  CStaticStackArray<CBlockedState> ba_absStates;

  CBlockerAugment();
  // The empty state, and an unblock of a state that is not blocked, are reported and change nothing.
  void Block(IDENT idState);
  void Unblock(IDENT idState);
  BOOL IsBlocked(IDENT idState);
};

class IBlockerAugment : public IGNAugment {
  MD_DECLARE_CLASS(IBlockerAugment)
public:
  // A null or foreign interface is reported once per call site; the operation does nothing (FALSE).
  void Block(IDENT idState);
  void Unblock(IDENT idState);
  BOOL IsBlocked(IDENT idState);
};

// Find creates nothing; attach refuses (reported, null) a null node and one that has the kind already.
IBlockerAugment *guiFindBlockerAugment(CGuiNode *pgn);
IBlockerAugment *guiAttachBlockerAugment(CGuiNode *pgn);
void guiRegisterBlockerAugmentKind();

// Blocks the state on the node's augment, attaching one when the node has none.
void guiBlockNode(CGuiNode *pgn, IDENT idState);
// A node without a blocker augment is reported and nothing else happens.
void guiUnblockNode(CGuiNode *pgn, IDENT idState);
