#include "core/resources/ResourceReplacement.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"

#include <memory>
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
  // Placement into static storage means the table's destructor never runs, so creators can still
  // be unregistered while other statics are being destroyed.
  alignas(CCreatorTable) static unsigned char s_aubStorage[sizeof(CCreatorTable)];
  static CCreatorTable *s_pct = new (s_aubStorage) CCreatorTable();
  return *s_pct;
}

// The latest creator registered for exactly this class.
FReplacementCreator FindCreator(IDENT idClass) {
  CCreatorTable &ct = Table();
  std::lock_guard<std::mutex> lock(ct.ct_mx);
  // Push appends, so the walk from the end meets the newest entry first: with A and then B
  // registered for one class, B serves, and A serves again once B is removed.
  for (INDEX i = ct.ct_arc.Count() - 1; i >= 0; i--) {
    if (ct.ct_arc[i].rc_idClass == idClass) return ct.ct_arc[i].rc_pfCreate;
  }
  return nullptr;
}

CResource *Marked(CResource *prs) {
  prs->rs_ulReserved |= RSF_REPLACEMENT;
  return prs;
}

// A creator's object, marked; a creator that gives nothing is a broken expectation.
CResource *FromCreator(FReplacementCreator pfCreate) {
  CResource *prs = nullptr;
  try {
    prs = pfCreate();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return nullptr;
  }
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return Marked(prs);
}

using CDerivedTypes = std::unique_ptr<CStaticStackArray<CDataType *>, void (*)(CStaticStackArray<CDataType *> *)>;

// The type lists come from the type table as owned pointers and go back through memDelete, not the
// default delete of unique_ptr.
void DeleteList(CStaticStackArray<CDataType *> *pList) { memDelete(pList); }

// An abstract class: the first derived class that has a creator of its own serves it.
FReplacementCreator FindDerivedCreator(CDataType *pdtClass) {
  const CDerivedTypes pList(mdtGetDerivedTypes(pdtClass), &DeleteList);
  if (pList == nullptr) return nullptr;
  for (CDataType *pdt : *pList) {
    const FReplacementCreator pfCreate = FindCreator(pdt->GetName());
    if (pfCreate != nullptr) return pfCreate;
  }
  return nullptr;
}

// The class whose default object stands in: an abstract class's first concrete derived class.
CDataType *DefaultClass(CDataType *pdtClass) {
  if (!mdtIsAbstract(pdtClass)) return pdtClass;
  const CDerivedTypes pList(mdtGetCreatableDerivedTypes(pdtClass), &DeleteList);
  if (pList == nullptr || pList->Count() == 0) return nullptr;
  return (*pList)[0];
}

CResource *DefaultObject(CDataType *pdtClass) {
  CDataType *pdt = DefaultClass(pdtClass);
  if (pdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CMetaPointer mp;
  try {
    mp = mdtCreateValue(pdt);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return nullptr;
  }
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CResource::md_pdtClassType)) {
    DBG_CODEGUARD_ONCE();
    // The new object is still owned here, so one that is not a resource is deleted through its own
    // type before null is returned.
    if (mp.IsValid()) mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    return nullptr;
  }
  return Marked(static_cast<CResource *>(static_cast<CObject *>(mp.mp_pObject)));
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
  for (INDEX i = ct.ct_arc.Count() - 1; i >= 0; i--) {
    // Class and function must both match, and one call removes one entry: a pair registered twice
    // needs two calls.
    if (ct.ct_arc[i].rc_idClass != idClass || ct.ct_arc[i].rc_pfCreate != pfCreate) continue;
    ct.ct_arc.Delete(i);
    return;
  }
}

CResource *resCreateReplacement(IDENT idClass) {
  CDataType *pdtClass = mdtFindType(idClass);
  if (pdtClass == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  FReplacementCreator pfCreate = FindCreator(idClass);
  // Derived creators are tried only for an abstract class; a concrete class without its own
  // creator goes straight to its default object.
  if (pfCreate == nullptr && mdtIsAbstract(pdtClass)) pfCreate = FindDerivedCreator(pdtClass);
  // Once a creator is chosen its result is final: if it fails, the caller gets null and no default
  // object is tried.
  if (pfCreate != nullptr) return FromCreator(pfCreate);
  return DefaultObject(pdtClass);
}
