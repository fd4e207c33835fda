#include "engine/physics/Hull.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/Body.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CHull, CAspect, 7, MDO_ABSTRACT)
  MD_MEMBER(hu_pboBody, "1")
MD_END_CLASS();

namespace {
thread_local INDEX phy_ctHullDepth = 0;
} // namespace

INDEX phyCountChildren(const CAspect *pas) {
  if (pas == nullptr || pas->as_pasFirstChild == nullptr) return 0;
  // Brent's cycle search: the hare runs ahead, the tortoise jumps to it at each power of two.
  const CAspect *pasTortoise = pas->as_pasFirstChild;
  const CAspect *pasHare = pasTortoise->as_pasNextSibling;
  INDEX ctPower = 1;
  INDEX ctLength = 1;
  while (pasHare != nullptr && pasHare != pasTortoise) {
    if (ctPower == ctLength) {
      pasTortoise = pasHare;
      ctPower *= 2;
      ctLength = 0;
    }
    pasHare = pasHare->as_pasNextSibling;
    ctLength++;
  }
  if (pasHare == nullptr) {
    INDEX ct = 0;
    for (const CAspect *pasChild = pas->as_pasFirstChild; pasChild != nullptr; pasChild = pasChild->as_pasNextSibling)
      ct++;
    return ct;
  }
  DBG_CODEGUARD_ONCE();
  const CAspect *pasLead = pas->as_pasFirstChild;
  for (INDEX i = 0; i < ctLength; i++) pasLead = pasLead->as_pasNextSibling;
  const CAspect *pasTrail = pas->as_pasFirstChild;
  INDEX ctBefore = 0;
  while (pasTrail != pasLead) {
    pasTrail = pasTrail->as_pasNextSibling;
    pasLead = pasLead->as_pasNextSibling;
    ctBefore++;
  }
  return ctBefore + ctLength;
}

BOOL phyIsHull(const CAspect *pas) {
  if (pas == nullptr || CHull::mdGetStaticType() == nullptr) return FALSE;
  return mdtIsDerivedFrom(pas->mdGetDataType(), CHull::mdGetStaticType());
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
