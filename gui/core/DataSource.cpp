#include "gui/core/DataSource.h"

#include "core/resources/Resource.h"

namespace {
FDataSourceUnbind &UnbindHook() {
  static FDataSourceUnbind s_pfUnbind = nullptr;
  return s_pfUnbind;
}
} // namespace

FDataSourceUnbind guiSetDataSourceUnbindHook(FDataSourceUnbind pfUnbind) {
  const FDataSourceUnbind pfPrevious = UnbindHook();
  UnbindHook() = pfUnbind;
  return pfPrevious;
}

CDataSource::CDataSource() : ds_slChangeCount(0), ds_ulStamp(0) { ds_apbcControls.ssa_ctGrowStep = 16; }

CDataSource::~CDataSource() {
  // From the end: an unbinding removes the control's entries, each by moving the last entry into its place, so
  // an entry not yet visited only ever moves to a lower index, which the walk still reaches.
  const FDataSourceUnbind pfUnbind = UnbindHook();
  for (INDEX i = ds_apbcControls.Count() - 1; i >= 0; i--) {
    if (i >= ds_apbcControls.Count()) continue;
    CBaseControl *pbc = ds_apbcControls[i];
    if (pfUnbind != nullptr) pfUnbind(pbc, this);
    // A hook that did not call back must not leave the entry behind.
    if (i < ds_apbcControls.Count() && ds_apbcControls[i] == pbc) RemoveControl(pbc);
  }
  ds_apbcControls.Clear();
}

void CDataSource::MarkChanged() {
  ds_slChangeCount++;
  ds_ulStamp++;
}

ULONG CDataSource::GetObjectTag(INDEX) { return 0; }

CResourceFile *CDataSource::GetResourceFile(INDEX i) {
  CResource *prs = GetResource(i);
  return prs != nullptr ? prs->GetOwnerFile() : nullptr;
}

CResource *CDataSource::GetResource(INDEX) { return nullptr; }
ULONG CDataSource::GetStamp() { return ds_ulStamp; }
SLONG CDataSource::GetChangeCount() { return ds_slChangeCount; }

void CDataSource::AddControl(CBaseControl *pbc) { ds_apbcControls.Push(pbc); }

void CDataSource::RemoveControl(CBaseControl *pbc) {
  const INDEX ct = ds_apbcControls.Count();
  for (INDEX i = 0; i < ct; i++) {
    if (ds_apbcControls[i] != pbc) continue;
    if (i != ct - 1) ds_apbcControls[i] = ds_apbcControls[ct - 1];
    ds_apbcControls.ssa_ctUsed--;
    return;
  }
}
