/*
 * Counts blocks per named state on a node and tells the node when a state's count leaves zero or
 * comes back to it. guiBlockNode and guiUnblockNode look up the node's interface, whose methods
 * resolve it to the CBlockerAugment behind it, where the counts are kept. Questions from the
 * decorators arrive through the IsNodeBlocked hook and take the same path to IsBlocked. Starting
 * the service registers the kind and installs that hook; stopping it takes back only the hook.
 */
#include "gui/augments/BlockerAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CBlockedState, void, 1, MDO_CREATABLE)
  MD_MEMBER(bs_idState, "1")
  MD_MEMBER(bs_ctBlockCount, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CBlockerAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ba_absStates, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IBlockerAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The identifier is built on the first call, so it is ready for constructors and the service start
// whatever the order of static initialisation.
const IDENT &BlockerKind() {
  static const IDENT s_id("Augment.Blocker");
  return s_id;
}

// The class test guards the cast: an interface over an object of another class gives null, which
// the interface methods report as misuse.
CBlockerAugment *BlockerOf(IBlockerAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CBlockerAugment::mdGetStaticType()) ? static_cast<CBlockerAugment *>(pgo) : nullptr;
}

// The record of the state, or -1.
INDEX FindState(const CBlockerAugment &ba, IDENT idState) {
  for (INDEX i = 0; i < ba.ba_absStates.Count(); i++) {
    if (ba.ba_absStates[i].bs_idState == idState) return i;
  }
  return -1;
}

void SendStateMessage(CGuiNode *pgn, const char *strMessage, IDENT idState) {
  if (pgn == nullptr) return;
  // The push and pop keep this message's argument apart from arguments the caller may still be
  // working with.
  guiPushCmdArgs();
  guiAddCmdArgString(idState.ConstData());
  guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
}

// What the decorators ask: never creates an augment.
BOOL IsNodeBlocked(CGuiNode *pgn, IDENT idState) {
  IBlockerAugment *pi = guiFindBlockerAugment(pgn);
  return pi != nullptr && pi->IsBlocked(idState);
}

CGuiObject *CreateBlockerAugment() { return memNew<CBlockerAugment>(); }
IGuiObject *CreateBlockerInterface() { return memNew<IBlockerAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartBlockerAugment() {
  guiRegisterBlockerAugmentKind();
  guiGetDecoratorHooks().dh_pfIsNodeBlocked = &IsNodeBlocked;
}

void StopBlockerAugment() {
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  // The hook is cleared only while it still holds this function, so a reader installed by someone
  // else stays in place.
  if (dh.dh_pfIsNodeBlocked == &IsNodeBlocked) dh.dh_pfIsNodeBlocked = nullptr;
}

} // namespace

SVC_DECLARE_SERVICE(BlockerAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartBlockerAugment, StopBlockerAugment);

CBlockerAugment::CBlockerAugment() {
  goa_idIdentifier = BlockerKind();
  ba_absStates.ssa_ctGrowStep = 1;
}

void CBlockerAugment::Block(IDENT idState) {
  if (idState.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  INDEX i = FindState(*this, idState);
  if (i < 0) {
    CBlockedState bs;
    bs.bs_idState = idState;
    ba_absStates.Push(bs);
    i = ba_absStates.Count() - 1;
  }
  // Two blocks take a new record from 0 to 1 and then 2, and only the first sends. The count is
  // raised before the message, so a handler that asks IsBlocked already gets TRUE.
  if (++ba_absStates[i].bs_ctBlockCount == 1) SendStateMessage(gna_pgnNode, "Message.StateBlocked", idState);
}

void CBlockerAugment::Unblock(IDENT idState) {
  const INDEX i = idState.IsEmpty() ? -1 : FindState(*this, idState);
  // A freed state keeps its record at 0, so finding one is not enough. Without the count test an
  // extra unblock would leave -1, and the next block would only reach 0, neither blocking the
  // state nor telling the node.
  if (i < 0 || ba_absStates[i].bs_ctBlockCount <= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (--ba_absStates[i].bs_ctBlockCount == 0) SendStateMessage(gna_pgnNode, "Message.StateUnblocked", idState);
}

BOOL CBlockerAugment::IsBlocked(IDENT idState) {
  if (idState.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const INDEX i = FindState(*this, idState);
  return i >= 0 && ba_absStates[i].bs_ctBlockCount > 0;
}

void IBlockerAugment::Block(IDENT idState) {
  CBlockerAugment *pba = BlockerOf(this);
  if (pba == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pba->Block(idState);
}

void IBlockerAugment::Unblock(IDENT idState) {
  CBlockerAugment *pba = BlockerOf(this);
  if (pba == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pba->Unblock(idState);
}

BOOL IBlockerAugment::IsBlocked(IDENT idState) {
  CBlockerAugment *pba = BlockerOf(this);
  if (pba == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pba->IsBlocked(idState);
}

IBlockerAugment *guiFindBlockerAugment(CGuiNode *pgn) {
  return static_cast<IBlockerAugment *>(guiFindAugmentOfKind(pgn, BlockerKind(), IBlockerAugment::mdGetStaticType()));
}

IBlockerAugment *guiAttachBlockerAugment(CGuiNode *pgn) {
  IBlockerAugment *pi = static_cast<IBlockerAugment *>(
      guiCreateAugmentOfKind(pgn, BlockerKind(), IBlockerAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterBlockerAugmentKind() {
  if (guiFindObjectKind(BlockerKind()) != nullptr) return;
  guiRegisterObjectKind(BlockerKind(), IDENT("Augment.Base"), &CreateBlockerAugment, &CreateBlockerInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

void guiBlockNode(CGuiNode *pgn, IDENT idState) {
  IBlockerAugment *pi = guiFindBlockerAugment(pgn);
  if (pi == nullptr) pi = guiAttachBlockerAugment(pgn);
  // Still null when the attach was refused, for instance for a null node; the block is then
  // dropped.
  if (pi != nullptr) pi->Block(idState);
}

void guiUnblockNode(CGuiNode *pgn, IDENT idState) {
  IBlockerAugment *pi = guiFindBlockerAugment(pgn);
  if (pi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pi->Unblock(idState);
}
