#include "editor/DocumentTypes.h"

#include "core/base/CodeGuard.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"
#include "core/resources/ResourceTypes.h"
#include "gui/core/ResourceFileSaving.h"

namespace {

CDocumentTypeInfo *FindType(IDENT idType) {
  return static_cast<CDocumentTypeInfo *>(guiGetDocumentTypeTable().Find(idType));
}

ResourceMask MaskOf(const CResourceTypeInfo &rti) {
  return ResourceMask{rti.rti_strGroup, rti.rti_strMask, rti.rti_strClasses, CString()};
}

// The masks of the record's resource class: the class's own registration (the catch-all when it has none)
// when it is registered or when no class derived from it is, then one per registered derived class.
void AppendResourceClassMasks(const CDocumentTypeInfo &dti, CStaticStackArray<ResourceMask> &arm) {
  const char *strClass = dti.dti_strResourceClass.ConstData();
  // The catch-all as the registry gives it, also when the registry is not running.
  CResourceTypeInfo rti{strClass, "All resources", "*.*", "*", ""};
  const BOOL bRegistered = resGetResourceTypeInfo(strClass, rti, FALSE);
  CStaticStackArray<CResourceTypeInfo> artiDerived;
  resGetDerivedResourceTypes(strClass, artiDerived);
  if (bRegistered || artiDerived.Count() == 0) arm.Push(MaskOf(rti));
  for (const CResourceTypeInfo &rtiDerived : artiDerived) arm.Push(MaskOf(rtiDerived));
}

// Whether the text matches one of the ";" patterns (pieces trimmed of spaces).
BOOL MatchesAnyPattern(const CString &strText, const CStaticStackArray<CString> &astrPatterns) {
  for (const CString &strPattern : astrPatterns) {
    if (strMatchesWildcard(strText, strPattern)) return TRUE;
  }
  return FALSE;
}

enum EMaskPart { MP_FILES, MP_CLASSES };

// The first registered type one of whose masks has a pattern (of the part) that the text matches.
IDENT FindTypeByMasks(const CString &strText, EMaskPart eplPart) {
  CStaticStackArray<IDENT> aidTypes;
  guiGetDocumentTypes(aidTypes);
  for (const IDENT &idType : aidTypes) {
    const CStaticStackArray<ResourceMask> arm = guiGetDocumentTypeMasks(idType);
    for (const ResourceMask &rm : arm) {
      CStaticStackArray<CString> astrPatterns;
      if (eplPart == MP_FILES) {
        rm.GetFilePatterns(astrPatterns);
      } else {
        rm.GetTypeNames(astrPatterns);
      }
      if (MatchesAnyPattern(strText, astrPatterns)) return idType;
    }
  }
  return IDENT();
}

IDENT FindTypeForFile(const CString &strFileName) { return FindTypeByMasks(strFileName, MP_FILES); }

// The registry answers the toolkit's save which files a document type opens, for the recent files.
const bool g_bReaderInstalled = (guiSetDocumentTypeReader(&FindTypeForFile), true);

} // namespace

CDocumentTypeTable::~CDocumentTypeTable() = default;

void *CDocumentTypeTable::Add() {
  dtt_adtiTypes.Push(CDocumentTypeInfo());
  return &dtt_adtiTypes[dtt_adtiTypes.Count() - 1];
}

INDEX CDocumentTypeTable::Count() const { return dtt_adtiTypes.Count(); }

void *CDocumentTypeTable::GetRecord(INDEX i) {
  if (i < 0 || i >= dtt_adtiTypes.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &dtt_adtiTypes[i];
}

BOOL CDocumentTypeTable::Differs(INDEX i, IDENT idKey) {
  if (i < 0 || i >= dtt_adtiTypes.Count()) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  return dtt_adtiTypes[i].dti_idDocumentType != idKey;
}

void CDocumentTypeTable::Clear() { dtt_adtiTypes.Clear(); }

CDocumentTypeTable &guiGetDocumentTypeTable() {
  static CDocumentTypeTable s_dtt;
  return s_dtt;
}

CDocumentTypeInfo *guiAddDocumentType() { return static_cast<CDocumentTypeInfo *>(guiGetDocumentTypeTable().Add()); }

IDENT guiGetDocumentTypePanelKind(IDENT idType) {
  const CDocumentTypeInfo *pdti = FindType(idType);
  if (pdti == nullptr) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return pdti->dti_idPanelKind;
}

IDENT guiGetDocumentTypeIcon(IDENT idType) {
  const CDocumentTypeInfo *pdti = FindType(idType);
  if (pdti == nullptr) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return pdti->dti_idIcon;
}

ULONG guiGetDocumentTypeGroup(IDENT idType) {
  const CDocumentTypeInfo *pdti = FindType(idType);
  if (pdti == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pdti->dti_ulGroup;
}

CString guiGetDocumentTypeBrowserDataID(IDENT idType) {
  const CDocumentTypeInfo *pdti = FindType(idType);
  if (pdti == nullptr) {
    DBG_CODEGUARD_ONCE();
    return CString();
  }
  return pdti->dti_strBrowserDataID;
}

CStaticStackArray<ResourceMask> guiGetDocumentTypeMasks(IDENT idType) {
  CStaticStackArray<ResourceMask> arm;
  const CDocumentTypeInfo *pdti = FindType(idType);
  if (pdti == nullptr) {
    DBG_CODEGUARD_ONCE();
    return arm;
  }
  // The lookups below never add a type, so the record stays where it is.
  if (!pdti->dti_strResourceClass.IsEmpty()) AppendResourceClassMasks(*pdti, arm);
  const ResourceMask rmExtra{pdti->dti_strMaskDescription, pdti->dti_strMaskPattern, pdti->dti_strMaskClass,
                             CString()};
  const BOOL bHasPattern = !rmExtra.rm_strFileMask.IsEmpty() || !rmExtra.rm_strClasses.IsEmpty();
  if (!rmExtra.rm_strCaption.IsEmpty() && bHasPattern) arm.Push(rmExtra);
  return arm;
}

void guiGetDocumentTypes(CStaticStackArray<IDENT> &aidTypes) {
  for (const CDocumentTypeInfo &dti : guiGetDocumentTypeTable().dtt_adtiTypes) aidTypes.Push(dti.dti_idDocumentType);
}

IDENT guiFindDocumentTypeForFile(const CString &strFileName) { return FindTypeForFile(strFileName); }

IDENT guiFindDocumentTypeForFile(const VirtualResource &vr) { return FindTypeForFile(vr.vr_strFileName); }

IDENT guiFindDocumentTypeForResource(CObject *pobj) {
  if (pobj == nullptr) return IDENT();
  const CDataType *pdt = pobj->mdGetDataType();
  if (pdt == nullptr) return IDENT();
  return FindTypeByMasks(CString(pdt->GetNameText()), MP_CLASSES);
}
