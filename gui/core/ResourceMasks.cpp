#include "gui/core/ResourceMasks.h"

#include "core/base/CodeGuard.h"
#include "core/meta/DataType.h"
#include "core/resources/ResourceTypes.h"

namespace {

ResourceMask MaskOf(const CResourceTypeInfo &rti) {
  return ResourceMask{rti.rti_strGroup, rti.rti_strMask, rti.rti_strClasses, CString()};
}

void Join(CString &strAll, const CString &str) {
  if (str.Length() == 0) return;
  if (strAll.Length() > 0) strAll += ";";
  strAll += str.ConstData();
}

} // namespace

CStaticStackArray<ResourceMask> guiGetResourceFileMasks(CDataType *pdtClass) {
  CStaticStackArray<ResourceMask> arm;
  if (pdtClass == nullptr) {
    DBG_CODEGUARD_ONCE();
    return arm;
  }
  CResourceTypeInfo rti;
  resGetResourceTypeInfo(pdtClass->GetNameText(), rti, TRUE);
  arm.Push(MaskOf(rti));
  CStaticStackArray<CResourceTypeInfo> artiDerived;
  resGetDerivedResourceTypes(pdtClass->GetNameText(), artiDerived);
  for (const CResourceTypeInfo &rtiDerived : artiDerived) arm.Push(MaskOf(rtiDerived));
  if (arm.Count() > 1) {
    ResourceMask rmAll{CString("All known types"), CString(), CString(), CString("<...>")};
    for (const ResourceMask &rm : arm) {
      Join(rmAll.rm_strFileMask, rm.rm_strFileMask);
      Join(rmAll.rm_strClasses, rm.rm_strClasses);
    }
    arm.Insert(0, rmAll);
  }
  return arm;
}
