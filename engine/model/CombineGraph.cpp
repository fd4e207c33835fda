#include "engine/model/CombineGraph.h"

#include "core/base/Memory.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"

#include <vector>

MD_MODULE("Engine");

namespace {

void CombineGraphLoaded(CDataType *, void *pObject) {
  if (pObject != nullptr) static_cast<CCombineGraph *>(static_cast<CObject *>(pObject))->AfterLoad();
}

// How deep the combined graphs under a graph nest (1 for a graph that combines two plain graphs), counted
// no further than past the limit, so that neither a deep chain nor a cycle from a file runs away.
INDEX NestingOf(const CGraph *pgr, INDEX iDepth) {
  const CCombineGraph *pcg = dynamic_cast<const CCombineGraph *>(pgr);
  if (pcg == nullptr || iDepth > COMBINE_MAX_NESTING) return iDepth;
  const INDEX iFirst = NestingOf(pcg->cg_pgrFirst, iDepth + 1);
  if (iFirst > COMBINE_MAX_NESTING) return iFirst;
  const INDEX iSecond = NestingOf(pcg->cg_pgrSecond, iDepth + 1);
  return iFirst > iSecond ? iFirst : iSecond;
}

} // namespace

MD_BEGIN_ENUM(GraphCombineOperation)
  MD_VALUE(GCO_MIN, "Min")
  MD_VALUE(GCO_MAX, "Max")
  MD_VALUE(GCO_MULTIPLY, "*")
  MD_VALUE(GCO_ADD, "+")
  MD_VALUE(GCO_SUB, "-")
MD_END_ENUM();

MD_BEGIN_CLASS(CCombineGraph, CGraph, 3, MDO_CREATABLE)
  MD_MEMBER(cg_gcoOperation, "1").Label("Operation")
  MD_MEMBER(cg_pgrFirst, "2").Label("First graph").Flags(SMF_NEW | SMF_OWNED)
  MD_MEMBER(cg_pgrSecond, "3").Label("Second graph").Flags(SMF_NEW | SMF_OWNED)
  MD_OPERATION(DTFN_POSTLOAD, &CombineGraphLoaded)
  MD_DISPLAY_NAME("Combine graphs")
MD_END_CLASS();

CCombineGraph::CCombineGraph() {
  cg_pgrFirst = memNew<CValueGraph>(0.0f);
  cg_pgrSecond = memNew<CValueGraph>(0.0f);
}

CCombineGraph::~CCombineGraph() {
  // Operands that combine graphs themselves give theirs up before they go, so that a long chain is deleted
  // in this loop instead of by destructors nested as deep as the chain.
  std::vector<CGraph *> apgr = {cg_pgrFirst, cg_pgrSecond};
  cg_pgrFirst = nullptr;
  cg_pgrSecond = nullptr;
  while (!apgr.empty()) {
    CGraph *pgr = apgr.back();
    apgr.pop_back();
    if (pgr == nullptr) continue;
    CCombineGraph *pcg = dynamic_cast<CCombineGraph *>(pgr);
    if (pcg != nullptr) {
      apgr.push_back(pcg->cg_pgrFirst);
      apgr.push_back(pcg->cg_pgrSecond);
      pcg->cg_pgrFirst = nullptr;
      pcg->cg_pgrSecond = nullptr;
    }
    memDeleteObject(pgr);
  }
}

FLOAT CCombineGraph::GetValue(FLOAT fX) {
  const FLOAT fA = cg_pgrFirst != nullptr ? cg_pgrFirst->GetValue(fX) : 0.0f;
  const FLOAT fB = cg_pgrSecond != nullptr ? cg_pgrSecond->GetValue(fX) : 0.0f;
  switch (cg_gcoOperation) {
  case GCO_MIN: return fA <= fB ? fA : fB;
  case GCO_MAX: return fA > fB ? fA : fB;
  case GCO_MULTIPLY: return fA * fB;
  case GCO_ADD: return fA + fB;
  case GCO_SUB: return fA - fB;
  }
  return 0.0f;
}

CString CCombineGraph::GetDisplayName() {
  const CString strA = cg_pgrFirst != nullptr ? cg_pgrFirst->GetDisplayName() : CString();
  const CString strB = cg_pgrSecond != nullptr ? cg_pgrSecond->GetDisplayName() : CString();
  switch (cg_gcoOperation) {
  case GCO_MIN: return "Min(" + strA + ", " + strB + ")";
  case GCO_MAX: return "Max(" + strA + ", " + strB + ")";
  case GCO_MULTIPLY: return strA + "*" + strB;
  case GCO_ADD: return strA + "+" + strB;
  case GCO_SUB: return strA + "-" + strB;
  }
  return CString();
}

void CCombineGraph::CopyFrom(const CGraph &gr) {
  const CCombineGraph *pcg = dynamic_cast<const CCombineGraph *>(&gr);
  if (pcg == nullptr || pcg == this) return;
  CopyGraphFields(*pcg);
  cg_gcoOperation = pcg->cg_gcoOperation;
  // Clones are made before the old operands go: the source may be one of them.
  CGraph *pgrFirst = pcg->cg_pgrFirst != nullptr ? pcg->cg_pgrFirst->Clone() : memNew<CValueGraph>(0.0f);
  CGraph *pgrSecond = pcg->cg_pgrSecond != nullptr ? pcg->cg_pgrSecond->Clone() : memNew<CValueGraph>(0.0f);
  SetOperand(0, pgrFirst);
  SetOperand(1, pgrSecond);
}

CGraph *CCombineGraph::Clone() {
  CCombineGraph *pcg = memNew<CCombineGraph>();
  pcg->CopyFrom(*this);
  return pcg;
}

void CCombineGraph::SetOperand(INDEX iOperand, CGraph *pgr) {
  if (pgr == nullptr || (iOperand != 0 && iOperand != 1)) return;
  CGraph *&pgrPlace = iOperand == 0 ? cg_pgrFirst : cg_pgrSecond;
  if (pgrPlace == pgr) return;
  memDeleteObject(pgrPlace);
  pgrPlace = pgr;
}

void CCombineGraph::AfterLoad() {
  CGraph::AfterLoad();
  if (cg_pgrFirst == nullptr) cg_pgrFirst = memNew<CValueGraph>(0.0f);
  if (cg_pgrSecond == nullptr) cg_pgrSecond = memNew<CValueGraph>(0.0f);
  if (NestingOf(this, 0) > COMBINE_MAX_NESTING) {
    mdReadErrorF("Combined graphs are nested more than %1 deep.", COMBINE_MAX_NESTING);
  }
}
