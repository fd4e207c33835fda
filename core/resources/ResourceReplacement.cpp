#include "core/resources/ResourceReplacement.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"

#include <mutex>
#include <new>

namespace {

struct CReplacementCreator {
  IDENT rc_idClass;
  FReplacementCreator rc_pfCreate = nullptr;
};

// The loader thread asks for replacements while the main thread's services register creators.
struct CCreatorTable {
  std::mutex ct_mx;
  CStaticStackArray<CReplacementCreator> ct_arc;
};

CCreatorTable &Table() {
  alignas(CCreatorTable) static unsigned char s_aubStorage[sizeof(CCreatorTable)];
  static CCreatorTable *s_pct = new (s_aubStorage) CCreatorTable();
  return *s_pct;
}

FReplacementCreator FindCreator(IDENT idClass) {
  CCreatorTable &ct = Table();
  std::lock_guard<std::mutex> lock(ct.ct_mx);
  for (const CReplacementCreator &rc : ct.ct_arc) {
    if (rc.rc_idClass == idClass) return rc.rc_pfCreate;
  }
  return nullptr;
}

// The class's own creator, else that of the nearest base that has one.
FReplacementCreator FindNearestCreator(IDENT idClass) {
  FReplacementCreator pfCreate = FindCreator(idClass);
  if (pfCreate != nullptr) return pfCreate;
  CDataType *pdt = mdtFindType(idClass);
  // Bounded: a chain of broken declarations may loop.
  for (INDEX iStep = 0; pdt != nullptr && pdt->IsStruct() && iStep < 1000; iStep++) {
    pfCreate = FindCreator(pdt->GetName());
    if (pfCreate != nullptr) return pfCreate;
    const CDataType_Struct *pdts = pdt->AsStruct();
    pdt = pdts->dst_tpBase.IsEmpty() ? nullptr : pdts->dst_tpBase.GetType();
  }
  return nullptr;
}

} // namespace

void resRegisterReplacementCreator(IDENT idClass, FReplacementCreator pfCreate) {
  CCreatorTable &ct = Table();
  std::lock_guard<std::mutex> lock(ct.ct_mx);
  ct.ct_arc.Push(CReplacementCreator{idClass, pfCreate});
}

void resUnregisterReplacementCreator(IDENT idClass, FReplacementCreator pfCreate) {
  CCreatorTable &ct = Table();
  std::lock_guard<std::mutex> lock(ct.ct_mx);
  for (INDEX i = 0; i < ct.ct_arc.Count(); i++) {
    if (ct.ct_arc[i].rc_idClass != idClass || ct.ct_arc[i].rc_pfCreate != pfCreate) continue;
    ct.ct_arc.Delete(i);
    return;
  }
}

CResource *resCreateReplacement(IDENT idClass) {
  const FReplacementCreator pfCreate = FindNearestCreator(idClass);
  if (pfCreate == nullptr) return nullptr;
  try {
    return pfCreate();
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
    return nullptr;
  }
}
