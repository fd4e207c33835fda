/*
 * Deletes and clones view settings through base pointers, using each object's own metadata type to
 * pick the right class. Two templates do the work for both families, and the public functions only
 * choose the family.
 */
#include "editor/ViewSettings.h"

#include "core/base/Memory.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CViewSettings, void, 1, MDO_CREATABLE)
  MD_MEMBER(vs_idBackColor, "1").Label("Back color")
MD_END_CLASS();

MD_BEGIN_CLASS(CBaseEditorViewSettings, void, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The polymorphic roots have no CObject part: the block leaves the statistics of the object's own class.
template <class T> void DeleteUnderActualClass(T *p) {
  if (p == nullptr) return;
  // Casting to void* gives the start of the complete object, which may differ from p. This and the
  // type query need the live virtual table, so both come before the destructor.
  void *pBlock = dynamic_cast<void *>(p);
  CAllocationStats *pStats = mdtGetStats(p->mdGetDataType());
  p->~T();
  memReportFree(pBlock, pStats);
  memFree(pBlock);
}

template <class T> T *CloneUnderActualClass(const T *p) {
  if (p == nullptr) return nullptr;
  CDataType *pdt = p->mdGetDataType();
  if (pdt == nullptr) return nullptr;
  CMetaPointer mpTarget;
  // The type comes from the object itself, so a derived settings object is cloned whole, not cut
  // down to T.
  const CMetaPointer mp = objCloneObject(mpTarget, pdt, const_cast<T *>(p));
  return static_cast<T *>(mp.mp_pObject);
}

} // namespace

CViewSettings::CViewSettings() : vs_idBackColor("View.BackColor") {}

CViewSettings::~CViewSettings() = default;

void CViewSettings::CopyFrom(const CViewSettings &vsOther) { vs_idBackColor = vsOther.vs_idBackColor; }

CBaseEditorViewSettings::~CBaseEditorViewSettings() = default;

void CBaseEditorViewSettings::CopyFrom(const CBaseEditorViewSettings &) {}

void guiDeleteViewSettings(CViewSettings *pvs) { DeleteUnderActualClass(pvs); }

void guiDeleteEditorViewSettings(CBaseEditorViewSettings *pbevs) { DeleteUnderActualClass(pbevs); }

CViewSettings *guiCloneViewSettings(const CViewSettings *pvs) { return CloneUnderActualClass(pvs); }

CBaseEditorViewSettings *guiCloneEditorViewSettings(const CBaseEditorViewSettings *pbevs) {
  return CloneUnderActualClass(pbevs);
}
