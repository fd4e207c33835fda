/*
 * Links a node to a master node that need not be its parent, and answers whether one node lies
 * under another through masters and parents together. The interface methods first resolve to the
 * CMasterAugment behind them, which holds the link as a handle. SetMaster asks guiIsNodeMasteredBy
 * before it stores a link, and that walk reads the links back through guiGetNodeMaster. The kind
 * has to be registered before an augment can be made; the service start and the attach function
 * both see to it.
 */
#include "gui/augments/MasterAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <unordered_set>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMasterAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ma_hgnMaster, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IMasterAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &MasterKind() {
  static const IDENT s_id("Augment.Master");
  return s_id;
}

// Gives null for a null interface as well as for one whose object is of another class, so callers
// need a single null test.
CMasterAugment *MasterOf(IMasterAugment *pima) {
  CGuiObject *pgo = pima == nullptr ? nullptr : pima->goi_pgo;
  return guiIsOfClass(pgo, CMasterAugment::mdGetStaticType()) ? static_cast<CMasterAugment *>(pgo) : nullptr;
}

CGuiObject *CreateMasterAugment() { return memNew<CMasterAugment>(); }
IGuiObject *CreateMasterInterface() { return memNew<IMasterAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartMasterAugment() { guiRegisterMasterAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(MasterAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartMasterAugment, nullptr);

CMasterAugment::CMasterAugment() { goa_idIdentifier = MasterKind(); }

void IMasterAugment::SetMaster(IMasterAugment *pima, CGuiNode *pgnMaster) {
  CMasterAugment *pma = MasterOf(pima);
  if (pma == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A loop of links would make every "lies under" question answer for nodes that do not contain each other.
  CGuiNode *pgnOwn = pma->gna_pgnNode;
  // Asks whether the new master already reaches this node. With B set as the master of A, making A
  // the master of B is refused, since the walk from A finds B at once. An augment without a node
  // skips the test.
  if (pgnMaster != nullptr && pgnOwn != nullptr &&
      (pgnMaster == pgnOwn || guiIsNodeMasteredBy(pgnMaster, pgnOwn, TRUE))) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pma->ma_hgnMaster = pgnMaster;
}

CGuiNode *IMasterAugment::GetMaster(IMasterAugment *pima) {
  CMasterAugment *pma = MasterOf(pima);
  if (pma == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pma->ma_hgnMaster.Get();
}

IMasterAugment *guiFindMasterAugment(CGuiNode *pgn) {
  return static_cast<IMasterAugment *>(guiFindAugmentOfKind(pgn, MasterKind(), IMasterAugment::mdGetStaticType()));
}

IMasterAugment *guiAttachMasterAugment(CGuiNode *pgn) {
  guiRegisterMasterAugmentKind();
  IMasterAugment *pi =
      static_cast<IMasterAugment *>(guiCreateAugmentOfKind(pgn, MasterKind(), IMasterAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterMasterAugmentKind() {
  // Both the service start and each attach come here, so a repeated registration has to do
  // nothing.
  if (guiFindObjectKind(MasterKind()) != nullptr) return;
  guiRegisterObjectKind(MasterKind(), IDENT("Augment.Base"), &CreateMasterAugment, &CreateMasterInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

CGuiNode *guiGetNodeMaster(CGuiNode *pgn) {
  if (pgn == nullptr) return nullptr;
  CGNAugment *pgna = guiFindAugment(pgn, MasterKind());
  if (!guiIsOfClass(pgna, CMasterAugment::mdGetStaticType())) return nullptr;
  return static_cast<CMasterAugment *>(pgna)->ma_hgnMaster.Get();
}

// Depth first, the master's chain before the parent's, on an explicit stack: a long chain cannot exhaust the
// call stack, and the visited set walks a looping chain once.
BOOL guiIsNodeMasteredBy(CGuiNode *pgn, CGuiNode *pgnCandidate, BOOL bRecursive) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Has to come before the walk: a node without a master or parent would otherwise match a null
  // candidate and answer TRUE.
  if (pgnCandidate == nullptr) return FALSE;
  std::vector<CGuiNode *> apgnToVisit{pgn};
  std::unordered_set<CGuiNode *> setVisited{pgn};
  while (!apgnToVisit.empty()) {
    CGuiNode *pgnAt = apgnToVisit.back();
    apgnToVisit.pop_back();
    CGuiNode *pgnMaster = guiGetNodeMaster(pgnAt);
    CGuiNode *pgnParent = guiGetParent(pgnAt);
    if (pgnMaster == pgnCandidate || pgnParent == pgnCandidate) return TRUE;
    // A question that is not recursive ends after the first node, so just its own master and
    // parent count.
    if (!bRecursive) return FALSE;
    // The parent is pushed first so that the master, on top of the stack, is popped next. The
    // insertion into the visited set tells whether a node is new, so none is queued twice.
    if (pgnParent != nullptr && setVisited.insert(pgnParent).second) apgnToVisit.push_back(pgnParent);
    if (pgnMaster != nullptr && setVisited.insert(pgnMaster).second) apgnToVisit.push_back(pgnMaster);
  }
  return FALSE;
}

BOOL guiIsNodeUnder(CGuiNode *pgn, CGuiNode *pgnOther, BOOL bRecursive) {
  return guiIsNodeMasteredBy(pgn, pgnOther, bRecursive);
}

BOOL guiIsNodeInHierarchy(CGuiNode *pgn, CGuiNode *pgnAncestor, BOOL bRecursive) {
  return guiIsNodeMasteredBy(pgn, pgnAncestor, bRecursive);
}
