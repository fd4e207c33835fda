/*
 * Splits the ";" lists of masks into pieces, tests names and types against them, and builds the
 * masks offered for a resource class. SplitList feeds both getters of ResourceMask, and the lists
 * they append to are what the two exclusion tests take. An empty list means the opposite to each
 * test: it lets every name pass but excludes every type. A ResourceFilter is itself the ordered
 * array that its methods edit, so those that may be handed their own contents copy them first.
 */
#include "gui/core/ResourceMasks.h"

#include "core/base/CodeGuard.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceTypes.h"

#include <string>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(VirtualResource, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(ResourceMask, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(ResourceFilter, void, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The group of the registration becomes the caption. The shown text stays empty, so the wildcards
// themselves are displayed.
ResourceMask MaskOf(const CResourceTypeInfo &rti) {
  return ResourceMask{rti.rti_strGroup, rti.rti_strMask, rti.rti_strClasses, CString()};
}

void Join(CString &strAll, const CString &str) {
  // Skipping empty texts keeps stray separators out: joining "*.tex", "" and "*.tga" gives
  // "*.tex;*.tga", with no empty piece between.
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
    // A piece of nothing but spaces has no first character to cut from, and substr would throw on
    // npos, so it becomes an empty string. It is still pushed: "a; ;b" gives three entries, the
    // middle one empty.
    strPiece = iFirst == std::string::npos ? std::string() : strPiece.substr(iFirst, strPiece.find_last_not_of(' ') - iFirst + 1);
    astr.Push(CString(strPiece.c_str()));
    // For the last piece iEnd is the text's size, so this steps past the end and the loop stops.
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
  // A dot before the last slash belongs to a directory, not to an extension. In "a.b/readme" the
  // last dot is at 1 and the slash at 3, so the name tried is "a.b/readme.".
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
    // Tested before any lookup of the entry, so "*" admits even a type name that the type table
    // does not know.
    if (astrTypes[i] == CString("*")) return FALSE;
    CDataType *pdtEntry = mdtFindTypeByName(astrTypes[i].ConstData());
    // An unknown type can pass by "*" alone, and an unknown entry is skipped without spoiling the
    // rest of the list.
    if (pdtType != nullptr && pdtEntry != nullptr && mdtIsDerivedFrom(pdtType, pdtEntry)) return FALSE;
  }
  return TRUE;
}

void guiFillMasksFromFilter(const ResourceFilter &rf, CStaticStackArray<CString> &astrPatterns) {
  // GetFilePatterns appends, so the patterns of all masks gather in one list behind whatever the
  // caller already had there.
  for (const ResourceMask &rm : rf) rm.GetFilePatterns(astrPatterns);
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
  // With a single mask the combined entry would only repeat it.
  if (arm.Count() > 1) {
    ResourceMask rmAll{CString("All known types"), CString(), CString(), CString("<...>")};
    // The combined mask stays outside the array until the loop is done, so it never joins itself.
    // Texts are joined as they are: wildcards shared by two types appear twice.
    for (const ResourceMask &rm : arm) {
      Join(rmAll.rm_strFileMask, rm.rm_strFileMask);
      Join(rmAll.rm_strClasses, rm.rm_strClasses);
    }
    arm.Insert(0, rmAll);
  }
  return arm;
}

// ---------------------------------------------------------------------------------------------------------
// Filters.

namespace {

// Each text is compared as a whole, so "*.tex;*.tga" and "*.tga;*.tex" count as different masks.
BOOL SameMask(const ResourceMask &rm1, const ResourceMask &rm2) {
  return rm1.rm_strCaption.EqualsNoCase(rm2.rm_strCaption.ConstData()) &&
         rm1.rm_strFileMask.EqualsNoCase(rm2.rm_strFileMask.ConstData()) &&
         rm1.rm_strClasses.EqualsNoCase(rm2.rm_strClasses.ConstData());
}

template <class Array> void CopyMasks(ResourceFilter &rf, const Array &arm) {
  // The source may be this filter's own storage seen as another array type.
  ResourceFilter rfCopy;
  for (const ResourceMask &rm : arm) rfCopy.Push(rm);
  // The filter is overwritten only after the source has been read to its end.
  rf = rfCopy;
}

} // namespace

ResourceFilter::ResourceFilter(const ResourceMask &rm) { AddMask(rm); }

ResourceFilter::ResourceFilter(const CString &strCaption, const CString &strFileMask, const CString &strClasses) {
  AddMask(strCaption, strFileMask, strClasses);
}

ResourceFilter &ResourceFilter::operator=(const CStaticStackArray<ResourceMask> &arm) {
  if (static_cast<const void *>(&arm) != static_cast<const void *>(this)) CopyMasks(*this, arm);
  return *this;
}

ResourceFilter &ResourceFilter::operator=(const CStaticArray<ResourceMask> &arm) {
  CopyMasks(*this, arm);
  return *this;
}

void ResourceFilter::AddMask(const CString &strCaption, const CString &strFileMask, const CString &strClasses) {
  Push(ResourceMask(strCaption, strFileMask, strClasses));
}

void ResourceFilter::AddMask(const ResourceMask &rm) { Push(rm); }

ResourceMask &ResourceFilter::InsertMask(INDEX iMask) {
  if (iMask < 0 || iMask >= Count()) {
    // Any index outside the masks, -1 as well as Count(), means append. The reference returned
    // points into the array, so use it before the next insertion, which may move the storage.
    Push(ResourceMask());
    return (*this)[Count() - 1];
  }
  // The last mask is copied into a new slot first, then each one from the end down to the index moves up.
  Push(ResourceMask((*this)[Count() - 1]));
  // With masks A B C and index 1, the push gives A B C C and this loop A B B C; the caller then
  // overwrites the first B. Going from the end down keeps each mask from being overwritten before
  // it is copied.
  for (INDEX i = Count() - 2; i > iMask; i--) (*this)[i] = (*this)[i - 1];
  return (*this)[iMask];
}

void ResourceFilter::AddMaskFirst(const ResourceMask &rm) {
  const ResourceMask rmCopy(rm); // the mask may be one of ours, which the insertion moves
  InsertMask(0) = rmCopy;
}

void ResourceFilter::AddFilter(const ResourceFilter &rfOther) {
  const ResourceFilter rfCopy(rfOther); // the other filter may be this one
  for (const ResourceMask &rm : rfCopy) {
    if (rm.rm_strCaption.Length() == 0) continue;
    if (rm.rm_strFileMask.Length() == 0 && rm.rm_strClasses.Length() == 0) continue;
    // Passing the three texts instead of the mask drops the shown text, so a combined mask added
    // this way displays its wildcards and not "<...>".
    AddMask(rm.rm_strCaption, rm.rm_strFileMask, rm.rm_strClasses);
  }
}

void ResourceFilter::RemoveMask(INDEX iMask) { Delete(iMask); }

void ResourceFilter::RemoveDuplicates() {
  for (INDEX i = 0; i < Count(); i++) {
    // Walking down from the end means that a deletion shifts only masks already compared with this
    // one. For A B A A the first A removes the entries at 3 and then 2, leaving A B; the earliest
    // copy keeps its place.
    for (INDEX j = Count() - 1; j > i; j--) {
      if (SameMask((*this)[i], (*this)[j])) Delete(j);
    }
  }
}

void ResourceFilter::SetAllocation(INDEX ct) { Resize(ct); }

VirtualResource guiMakeVirtualResource(const CString &strFileName, const CString &strResourceName) {
  return VirtualResource(strFileName, strResourceName);
}
