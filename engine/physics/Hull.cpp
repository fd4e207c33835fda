#include "engine/physics/Hull.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/Body.h"
#include "engine/physics/ChainCount.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CHull, CAspect, 7, MDO_ABSTRACT)
  MD_MEMBER(hu_pboBody, "1")
MD_END_CLASS();

namespace {
thread_local INDEX phy_ctHullDepth = 0;
} // namespace

BOOL phyIsHull(const CAspect *pas) {
  if (pas == nullptr || CHull::mdGetStaticType() == nullptr) return FALSE;
  return mdtIsDerivedFrom(pas->mdGetDataType(), CHull::mdGetStaticType());
}

INDEX phyCountChildren(const CAspect *pas) {
  if (pas == nullptr) return 0;
  bool bLoops = false;
  const INDEX ct = phyCountChain(
      pas->as_pasFirstChild, [](const CAspect *pasChild) { return pasChild->as_pasNextSibling; }, bLoops);
  if (bLoops) DBG_CODEGUARD_ONCE();
  return ct;
}

void CHull::SetBody(CBody *pbo) {
  // Hulls below hulls come from files: a tree deeper than the walks allow stops with a report.
  phy_ctHullDepth++;
  if (phy_ctHullDepth <= ASP_MAX_TREE_DEPTH) {
    const INDEX ctChildren = phyCountChildren(this);
    CAspect *pasChild = as_pasFirstChild;
    for (INDEX i = 0; i < ctChildren && pasChild != nullptr; i++) {
      CAspect *pasNext = pasChild->as_pasNextSibling;
      if (phyIsHull(pasChild)) static_cast<CHull *>(pasChild)->SetBody(pbo);
      pasChild = pasNext;
    }
  } else {
    DBG_CODEGUARD_ONCE();
  }
  phy_ctHullDepth--;
  hu_pboBody = pbo;
}
