#include "engine/world/PlacementNode.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"

#include <unordered_set>
#include <vector>

MD_MODULE("Engine");

namespace {

// The depth of the recursive tree walks running on this thread.
thread_local INDEX asp_ctWalkDepth = 0;

class CWalkDepth {
public:
  CWalkDepth() { asp_ctWalkDepth++; }
  ~CWalkDepth() { asp_ctWalkDepth--; }
  CWalkDepth(const CWalkDepth &) = delete;
  CWalkDepth &operator=(const CWalkDepth &) = delete;
  // Reports (once per site) and answers true when the walk has gone too deep to go on.
  bool TooDeep() const {
    if (asp_ctWalkDepth <= ASP_MAX_TREE_DEPTH) return false;
    DBG_CODEGUARD_ONCE();
    return true;
  }
};

// The number of distinct aspects on a chain of links (the first included), and whether the chain loops.
// Brent's cycle search: constant memory, each link followed a few times at most.
template <class Next> INDEX CountChain(const CAspect *pasFirst, Next next, bool &bLoops) {
  bLoops = false;
  if (pasFirst == nullptr) return 0;
  const CAspect *pasTortoise = pasFirst;
  const CAspect *pasHare = next(pasFirst);
  INDEX ctPower = 1;
  INDEX ctLength = 1;
  while (pasHare != nullptr && pasHare != pasTortoise) {
    if (ctPower == ctLength) {
      pasTortoise = pasHare;
      ctPower *= 2;
      ctLength = 0;
    }
    pasHare = next(pasHare);
    ctLength++;
  }
  if (pasHare == nullptr) {
    INDEX ct = 0;
    for (const CAspect *pas = pasFirst; pas != nullptr; pas = next(pas)) ct++;
    return ct;
  }
  // A loop of ctLength links; the aspects before it are found by two walkers ctLength apart.
  bLoops = true;
  const CAspect *pasLead = pasFirst;
  for (INDEX i = 0; i < ctLength; i++) pasLead = next(pasLead);
  const CAspect *pasTrail = pasFirst;
  INDEX ctBefore = 0;
  while (pasTrail != pasLead) {
    pasTrail = next(pasTrail);
    pasLead = next(pasLead);
    ctBefore++;
  }
  return ctBefore + ctLength;
}

const CAspect *ParentOf(const CAspect *pas) { return pas->as_pasParent; }
const CAspect *NextSiblingOf(const CAspect *pas) { return pas->as_pasNextSibling; }

// Calls fn on each child from the first, reading the next sibling before the call, so that a child may leave
// the list during it. A looping sibling list is walked once round and reported.
template <class Fn> void ForEachChild(CAspect *pasParent, Fn fn) {
  bool bLoops = false;
  const INDEX ctChildren = CountChain(pasParent->as_pasFirstChild, NextSiblingOf, bLoops);
  if (bLoops) DBG_CODEGUARD_ONCE();
  CAspect *pasChild = pasParent->as_pasFirstChild;
  for (INDEX i = 0; i < ctChildren && pasChild != nullptr; i++) {
    CAspect *pasNext = pasChild->as_pasNextSibling;
    fn(pasChild);
    pasChild = pasNext;
  }
}

void AspectAfterRead(CDataType *pdt, void *pObject) {
  static_cast<CAspect *>(pObject)->UpdatePlacement(pdt, pObject);
}

void AspectAfterClone(CDataType *pdt, void *pObject) {
  CAspect *pas = static_cast<CAspect *>(pObject);
  // A copy made without its parent (the parent lies outside the copied objects) stands as a root where the
  // original stood.
  if (pas->as_pasParent == nullptr && (pas->as_ulFlags & ASF_INITIALIZED)) {
    pas->as_qvRelPlacement = pas->as_qvAbsPlacement;
  }
  pas->Activate(pdt, pObject);
}

// Unlinks an aspect from its parent's child list. An aspect missing from the list (a broken tree) is only
// cut loose.
void UnlinkFromParent(CAspect *pas) {
  CAspect *pasParent = pas->as_pasParent;
  if (pasParent->as_pasFirstChild == pas) {
    pasParent->as_pasFirstChild = pas->as_pasNextSibling;
  } else {
    bool bLoops = false;
    const INDEX ctChildren = CountChain(pasParent->as_pasFirstChild, NextSiblingOf, bLoops);
    CAspect *pasPrev = pasParent->as_pasFirstChild;
    for (INDEX i = 0; i < ctChildren && pasPrev != nullptr; i++) {
      if (pasPrev->as_pasNextSibling == pas) {
        pasPrev->as_pasNextSibling = pas->as_pasNextSibling;
        break;
      }
      pasPrev = pasPrev->as_pasNextSibling;
    }
  }
  pas->as_pasParent = nullptr;
  pas->as_pasNextSibling = nullptr;
}

} // namespace

MD_BEGIN_FLAGS(AspectFlags)
  MD_VALUE(ASF_INITIALIZED)
  MD_VALUE(ASF_ACTIVE)
  MD_VALUE(ASF_ADDEDTODOMAIN)
MD_END_ENUM();

// The parent and the owner are stored as owned links, but they are followed as references: deleting or
// copying an aspect must never delete or copy the aspect above it or its entity. The children and the
// siblings are owned.
MD_BEGIN_CLASS(CAspect, void, 1, MDO_ABSTRACT)
  MD_MEMBER(as_pasParent, "1")
  MD_MEMBER(as_pasFirstChild, "2").Flags(SMF_OWNED)
  MD_MEMBER(as_pasNextSibling, "3").Flags(SMF_OWNED)
  MD_MEMBER(as_qvRelPlacement, "4")
  MD_MEMBER(as_qvAbsPlacement, "7")
  ; md_mcb.Member(CTypePtr(mdtNewCompositeType(DTT_POINTER, "CEntity*", CTypePtr("CEntity"), SLONG(sizeof(CEntity *)),
                                             0, CElementStats<CEntity *>::Get())),
                  "as_penOwner", offsetof(md_Class, as_penOwner), "5")
  MD_MEMBER(as_ulFlags, "6").Type("AspectFlags")
  MD_OPERATION(DTFN_POSTLOAD, &AspectAfterRead)
  MD_OPERATION(DTFN_POSTCLONE, &AspectAfterClone)
MD_END_CLASS();

CAspect::~CAspect() {
  CAspect::SetParent(nullptr);
  ForEachChild(this, [this](CAspect *pasChild) {
    pasChild->as_qvRelPlacement = as_qvAbsPlacement * pasChild->as_qvRelPlacement;
    pasChild->as_pasParent = nullptr;
    pasChild->as_pasNextSibling = nullptr;
  });
  as_pasFirstChild = nullptr;
}

void CAspect::Activate(CDataType *, void *) {
  as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
  Initialize();
}

void CAspect::UpdatePlacement(CDataType *, void *) { as_qvAbsPlacement = GetAbsolutePlacementFromChain(); }

void CAspect::Initialize() {
  as_ulFlags |= ASF_INITIALIZED;
  as_qvAbsPlacement = GetAbsolutePlacementFromChain();
}

void CAspect::OnParentChange(CAspect *, CAspect *) {}

QuatVect CAspect::GetAbsolutePlacementFromChain() const {
  bool bLoops = false;
  const INDEX ctChain = CountChain(this, ParentOf, bLoops);
  if (bLoops) DBG_CODEGUARD_ONCE();
  // Composition is associative: fold the ancestors' relative placements in from below.
  QuatVect qvResult = as_qvRelPlacement;
  const CAspect *pas = as_pasParent;
  for (INDEX i = 1; i < ctChain; i++) {
    qvResult = pas->as_qvRelPlacement * qvResult;
    pas = pas->as_pasParent;
  }
  return qvResult;
}

BOOL CAspect::IsDescendantOf(const CAspect *pasAncestor) const {
  if (pasAncestor == nullptr) return FALSE;
  bool bLoops = false;
  const INDEX ctChain = CountChain(this, ParentOf, bLoops);
  const CAspect *pas = this;
  for (INDEX i = 0; i < ctChain; i++) {
    if (pas == pasAncestor) return TRUE;
    pas = pas->as_pasParent;
  }
  return FALSE;
}

void CAspect::SetParent(CAspect *pasNewParent) {
  if (pasNewParent != nullptr && pasNewParent->IsDescendantOf(this)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  OnParentChange(as_pasParent, pasNewParent);
  if (as_pasParent != nullptr) {
    as_qvRelPlacement = as_qvAbsPlacement;
    UnlinkFromParent(this);
  }
  if (pasNewParent != nullptr) {
    as_pasNextSibling = pasNewParent->as_pasFirstChild;
    pasNewParent->as_pasFirstChild = this;
    as_pasParent = pasNewParent;
    as_qvRelPlacement = mthInvertPlacement(pasNewParent->as_qvAbsPlacement) * as_qvRelPlacement;
    if (pasNewParent->as_ulFlags & ASF_ACTIVE) WakeUp();
  }
}

void CAspect::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  CWalkDepth wd;
  if (wd.TooDeep()) return;
  ForEachChild(this, [&](CAspect *pasChild) {
    pasChild->as_qvAbsPlacement = *pqvNew * pasChild->as_qvRelPlacement;
    if (pasChild->as_ulFlags & ASF_INITIALIZED) {
      const QuatVect qvOld = *pqvOld * pasChild->as_qvRelPlacement;
      const QuatVect qvNew = pasChild->as_qvAbsPlacement;
      pasChild->OnPlacementChanged(&qvOld, &qvNew);
    }
  });
}

void CAspect::OnPlacementSet(const QuatVect *pqvFrom, const QuatVect *pqvTo, FLOAT *pfFraction, void **ppHit) {
  CWalkDepth wd;
  if (wd.TooDeep()) return;
  ForEachChild(this, [&](CAspect *pasChild) {
    if (!(pasChild->as_ulFlags & ASF_INITIALIZED)) return;
    const QuatVect qvFrom = *pqvFrom * pasChild->as_qvRelPlacement;
    const QuatVect qvTo = *pqvTo * pasChild->as_qvRelPlacement;
    pasChild->OnPlacementSet(&qvFrom, &qvTo, pfFraction, ppHit);
  });
}

Vector3f *CAspect::GetVelocity(Vector3f *pvOut) {
  CWalkDepth wd;
  if (as_pasParent == nullptr || wd.TooDeep()) {
    *pvOut = Vector3f{};
    return pvOut;
  }
  return as_pasParent->GetVelocity(pvOut);
}

Vector3f *CAspect::GetAngularVelocity(Vector3f *pvOut) {
  CWalkDepth wd;
  if (as_pasParent == nullptr || wd.TooDeep()) {
    *pvOut = Vector3f{};
    return pvOut;
  }
  return as_pasParent->GetAngularVelocity(pvOut);
}

void CAspect::WakeUp() {
  CWalkDepth wd;
  if (wd.TooDeep()) return;
  ForEachChild(this, [](CAspect *pasChild) { pasChild->WakeUp(); });
}

void CAspect::Deactivate() {
  CWalkDepth wd;
  if (wd.TooDeep()) return;
  ForEachChild(this, [](CAspect *pasChild) { pasChild->Deactivate(); });
}

void CAspect::WakeUpNeighbours() {
  CWalkDepth wd;
  if (wd.TooDeep()) return;
  ForEachChild(this, [](CAspect *pasChild) { pasChild->WakeUpNeighbours(); });
}

void memDeleteObject(CAspect *pas) {
  if (pas == nullptr) return;
  void *pBlock = dynamic_cast<void *>(pas);
  memReportFree(pBlock, mdtGetStats(pas->mdGetDataType()));
  pas->~CAspect();
  memFree(pBlock);
}

void aspDeleteAspectTree(CAspect *pas) {
  if (pas == nullptr) return;
  // The aspects to delete in pre-order (each parent before its children), collected without recursion; an
  // aspect met twice (a broken tree) is deleted once.
  std::vector<CAspect *> apasDoomed;
  std::vector<CAspect *> apasSurvivors;
  std::unordered_set<CAspect *> setSeen;
  std::vector<CAspect *> apasStack{pas};
  setSeen.insert(pas);
  while (!apasStack.empty()) {
    CAspect *pasNow = apasStack.back();
    apasStack.pop_back();
    apasDoomed.push_back(pasNow);
    std::vector<CAspect *> apasOwned;
    ForEachChild(pasNow, [&](CAspect *pasChild) {
      if (!setSeen.insert(pasChild).second) {
        DBG_CODEGUARD_ONCE();
        return;
      }
      // In a broken tree the list an aspect is in counts as its parent, so that it leaves that list.
      if (pasChild->as_pasParent != pasNow) {
        DBG_CODEGUARD_ONCE();
        pasChild->as_pasParent = pasNow;
      }
      if (pasChild->as_penOwner == pasNow->as_penOwner) {
        apasOwned.push_back(pasChild);
      } else {
        apasSurvivors.push_back(pasChild);
      }
    });
    // Pushed last to first so that the first child is taken first.
    for (auto it = apasOwned.rbegin(); it != apasOwned.rend(); ++it) apasStack.push_back(*it);
  }
  for (CAspect *pasSurvivor : apasSurvivors) pasSurvivor->SetParent(nullptr);
  // Children before their parents: each leaves a parent that still exists.
  for (auto it = apasDoomed.rbegin(); it != apasDoomed.rend(); ++it) memDeleteObject(*it);
}
