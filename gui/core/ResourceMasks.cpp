#include "gui/core/ResourceMasks.h"

#include "core/base/CodeGuard.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceTypes.h"

#include <string>

namespace {

ResourceMask MaskOf(const CResourceTypeInfo &rti) {
  return ResourceMask{rti.rti_strGroup, rti.rti_strMask, rti.rti_strClasses, CString()};
}

void Join(CString &strAll, const CString &str) {
  if (str.Length() == 0) return;
  if (strAll.Length() > 0) strAll += ";";
  strAll += str.ConstData();
}

// The pieces of a ";" list, trimmed of spaces; the walk ends at the text's end or where nothing follows the
// last ";".
void SplitList(const CString &strList, CStaticStackArray<CString> &astr) {
  const std::string str = strList.ConstData();
  size_t iStart = 0;
  while (iStart < str.size()) {
    size_t iEnd = str.find(';', iStart);
    if (iEnd == std::string::npos) iEnd = str.size();
    std::string strPiece = str.substr(iStart, iEnd - iStart);
    const size_t iFirst = strPiece.find_first_not_of(' ');
    strPiece = iFirst == std::string::npos ? std::string() : strPiece.substr(iFirst, strPiece.find_last_not_of(' ') - iFirst + 1);
    astr.Push(CString(strPiece.c_str()));
    iStart = iEnd + 1;
  }
}

} // namespace

void ResourceMask::GetFilePatterns(CStaticStackArray<CString> &astrPatterns) const {
  SplitList(rm_strFileMask, astrPatterns);
}

void ResourceMask::GetTypeNames(CStaticStackArray<CString> &astrTypes) const { SplitList(rm_strClasses, astrTypes); }

BOOL guiIsNameExcludedByMasks(const CString &strName, const CStaticStackArray<CString> &astrPatterns) {
  if (astrPatterns.Count() == 0) return FALSE;
  std::string str = strName.ConstData();
  const size_t iSlash = str.find_last_of('/');
  const size_t iDot = str.find_last_of('.');
  if (iDot == std::string::npos || (iSlash != std::string::npos && iDot < iSlash)) str += ".";
  for (INDEX i = 0; i < astrPatterns.Count(); i++) {
    if (strMatchesWildcard(str.c_str(), astrPatterns[i].ConstData())) return FALSE;
  }
  return TRUE;
}

BOOL guiIsTypeExcludedByMasks(const CString &strType, const CStaticStackArray<CString> &astrTypes) {
  if (astrTypes.Count() == 0) return TRUE;
  CDataType *pdtType = mdtFindTypeByName(strType.ConstData());
  for (INDEX i = 0; i < astrTypes.Count(); i++) {
    if (astrTypes[i] == CString("*")) return FALSE;
    CDataType *pdtEntry = mdtFindTypeByName(astrTypes[i].ConstData());
    if (pdtType != nullptr && pdtEntry != nullptr && mdtIsDerivedFrom(pdtType, pdtEntry)) return FALSE;
  }
  return TRUE;
}

void guiFillMasksFromFilter(const ResourceFilter &rf, CStaticStackArray<CString> &astrPatterns) {
  rf.GetFilePatterns(astrPatterns);
}

BOOL guiFailsMaskFilter(const CString &strName, const CStaticStackArray<CString> &astrPatterns) {
  return guiIsNameExcludedByMasks(strName, astrPatterns);
}

BOOL guiFailsClassFilter(const CString &strType, const CStaticStackArray<CString> &astrTypes) {
  return guiIsTypeExcludedByMasks(strType, astrTypes);
}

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
