/*
 * Lists objects by handle and offers each as a pair of type and address. Add and Empty alter the
 * list before they call MarkChanged, which moves the base class's change state before any control
 * reloads, so a control that reads back finds the new contents.
 */
#include "gui/controls/ObjectListDataSource.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Object.h"
#include "gui/controls/BaseControl.h"

void CObjectListDataSource::MarkChanged() {
  CDataSource::MarkChanged();
  // A control that reloads may rebind or leave the source meanwhile: walk a copy and skip the ones gone.
  CStaticStackArray<CBaseControl *> apbc;
  for (INDEX i = 0; i < ds_apbcControls.Count(); i++) apbc.Push(ds_apbcControls[i]);
  for (INDEX i = 0; i < apbc.Count(); i++) {
    CBaseControl *pbc = apbc[i];
    BOOL bBound = FALSE;
    // The copied pointer is only compared here, and is followed once it is found in the live list
    // again.
    for (INDEX j = 0; j < ds_apbcControls.Count() && !bBound; j++) bBound = ds_apbcControls[j] == pbc;
    if (!bBound) continue;
    pbc->LoadFromData();
    pbc->Invalidate();
  }
}

CMetaPointer CObjectListDataSource::GetObject(INDEX i) {
  if (i < 0 || i >= ols_ahObjects.Count()) return CMetaPointer();
  CObject *po = ols_ahObjects[i].Get();
  if (po == nullptr) return CMetaPointer();
  return CMetaPointer(po->mdGetDataType(), po);
}

void CObjectListDataSource::Add(CObject *po) {
  if (po == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ols_ahObjects.Push(Handle<CObject>(po));
  MarkChanged();
}

void CObjectListDataSource::Empty() {
  const BOOL bHeldAny = ols_ahObjects.Count() > 0;
  ols_ahObjects.Clear();
  if (bHeldAny) MarkChanged();
}
