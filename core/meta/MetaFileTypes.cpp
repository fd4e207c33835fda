#include "core/meta/MetaFileTypes.h"

#include "core/base/CodeGuard.h"
#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaLoadTables.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"

#include <unordered_map>
#include <unordered_set>

BOOL md_bLoadMiscasedTypes = FALSE;

MD_MODULE("Core");
MD_VARIABLE_AS(md_bLoadMiscasedTypes, "BOOL", 2);

namespace {

// Descriptions nest (struct in struct, array of arrays) no deeper than this; a deeper chain is taken as
// a broken file, since every step of matching and reading recurses.
constexpr INDEX MAX_TYPE_NESTING = 256;

bool IsRaw(const CDataType *pdt) { return pdt != nullptr && (pdt->dt_ulFlags & DTF_RAWDATA) != 0; }
bool IsFromFile(const CDataType *pdt) { return pdt != nullptr && (pdt->dt_ulFlags & DTF_FROMFILE) != 0; }

bool IsPointerKind(const CDataType *pdt) {
  return pdt->dt_eKind == DTT_POINTER || pdt->dt_eKind == DTT_SMARTPOINTER || pdt->dt_eKind == DTT_HANDLE;
}

bool IsElementKind(DataTypeKind eKind) {
  return eKind == DTT_DYNAMICCONTAINER || eKind == DTT_ARRAY || eKind == DTT_STATICARRAY ||
         eKind == DTT_STATICSTACKARRAY;
}

// The registered type a file type is linked to, or null.
CDataType *RegisteredOf(CDataType *pdtFile) {
  CDataType *pdt = pdtFile->dt_pdtCounterpart;
  return pdt != nullptr && pdt != pdtFile ? pdt : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Building descriptions.

CLoadTypeEntry &TypeEntryToFill(INDEX iType) {
  CMetaLoadTables &lt = mdLoadTables();
  if (iType < 0 || iType >= INDEX(lt.lt_aTypes.size())) mdReadErrorF("Invalid type index %1.", iType);
  CLoadTypeEntry &lte = lt.lt_aTypes[size_t(iType)];
  if (lte.lte_bFilled) mdReadErrorF("Type index %1 is used twice.", iType);
  return lte;
}

CDataType *NewStructDescription(const char *strName, INDEX iFormat, CLoadTypeEntry &lte) {
  INDEX iBase = -1;
  mdReadInteger("Base", iBase);
  lte.lte_iReference = iBase;
  INDEX ctMembers = 0;
  mdReadBeginList(MDF_NAME_STRUCTMEMBERS, MDF_ID_STRUCTMEMBERS, ctMembers);
  if (ctMembers < 0 || ctMembers > MDF_MAX_MEMBERS) mdReadError("Invalid number of members");
  // Each member holds at least a name's length and a type index.
  mdReadCheckCount(ctMembers, 8, "members");

  CDataType_StructMember *pMembers = ctMembers > 0 ? ctrAllocateBlock<CDataType_StructMember>(ctMembers) : nullptr;
  CDataType_Struct *pdts = memNew<CDataType_Struct>(strName, iFormat, nullptr, CTypePtr(), ctMembers, pMembers, 0,
                                                    nullptr, 0UL, DTF_FROMFILE, -1, 0, nullptr);
  // Owned by the load from here, so that an error below frees it.
  lte.lte_pdt = pdts;
  lte.lte_aiMemberTypes.assign(size_t(ctMembers), -1);
  const bool bNumericIDs = mdReadGetVersion() < MDF_VERSION_MEMBERNAMES;
  for (INDEX i = 0; i < ctMembers; i++) {
    mdReadBeginBlock(MDF_NAME_MEMBER, "");
    CString strKey;
    if (bNumericIDs) {
      INDEX iID = 0;
      mdReadInteger("ID", iID);
      CString strIgnored;
      mdReadString("Name", strIgnored);
      strKey = strPrintF("%1", iID);
    } else {
      mdReadString("Name", strKey);
    }
    mdReadInteger("Type", lte.lte_aiMemberTypes[size_t(i)]);
    mdReadEndBlock();
    CDataType_StructMember &sm = pMembers[i];
    sm.sm_idName = IDENT(strKey.ConstData());
    sm.sm_slOffset = -1;
    sm.sm_ulFlags = 0;
  }
  mdReadEndList();
  return pdts;
}

CDataType *NewArrayDescription(const char *strName, INDEX iFormat, CLoadTypeEntry &lte) {
  mdReadInteger("Of", lte.lte_iReference);
  INDEX ctDimensions = 0;
  mdReadBeginList(MDF_NAME_DIMENSIONS, MDF_ID_DIMENSIONS, ctDimensions);
  if (ctDimensions != 1) mdReadError("Multi-dimensional arrays are not currently supported");
  INDEX ctElements = 0;
  mdReadInteger("", ctElements);
  mdReadEndList();
  if (ctElements < 0) mdReadErrorF("Invalid array dimension %1 of type '%2'.", ctElements, strName);
  return memNew<CDataType_Array>(strName, iFormat, CTypePtr(), 1, &ctElements, DTF_FROMFILE, -1);
}

CDataType *NewSizedDescription(DataTypeKind eKind, const char *strName, INDEX iFormat) {
  INDEX ctBytes = 0;
  mdReadInteger("Bytes", ctBytes);
  if (eKind == DTT_VALUEFIELD) {
    // Stored enumeration values are plain integers of up to eight bytes; the data reader widens or narrows.
    if (ctBytes < 1 || ctBytes > 8) mdReadErrorF("Invalid size %1 of type '%2'.", ctBytes, strName);
    return memNew<CDataType_ValueField>(strName, 0, nullptr, FALSE, ctBytes, 0, nullptr, DTF_FROMFILE);
  }
  INDEX iLBE = 0;
  mdReadInteger("LBE", iLBE);
  if (ctBytes < 0) mdReadErrorF("Invalid size %1 of type '%2'.", ctBytes, strName);
  return memNew<CDataType_Simple>(strName, iFormat, nullptr, ctBytes, iLBE, DTF_FROMFILE);
}

// A description of a kind that refers to one other type, whose index is read now and resolved later.
CDataType *NewReferringDescription(DataTypeKind eKind, const char *strName, INDEX iFormat, CLoadTypeEntry &lte) {
  const char *strField = eKind == DTT_TYPEDEF ? "For" : (IsElementKind(eKind) ? "Of" : "To");
  mdReadInteger(strField, lte.lte_iReference);
  switch (eKind) {
  case DTT_POINTER: return memNew<CDataType_Pointer>(strName, iFormat, CTypePtr(), DTF_FROMFILE);
  case DTT_SMARTPOINTER: return memNew<CDataType_SmartPointer>(strName, iFormat, CTypePtr(), DTF_FROMFILE);
  case DTT_HANDLE: return memNew<CDataType_Handle>(strName, iFormat, CTypePtr(), DTF_FROMFILE);
  case DTT_STATICARRAY: return memNew<CDataType_CStaticArray>(strName, iFormat, CTypePtr(), 0UL, DTF_FROMFILE);
  case DTT_STATICSTACKARRAY:
    return memNew<CDataType_CStaticStackArray>(strName, iFormat, CTypePtr(), 0UL, DTF_FROMFILE);
  case DTT_DYNAMICCONTAINER:
    return memNew<CDataType_CDynamicContainer>(strName, iFormat, CTypePtr(), 0UL, DTF_FROMFILE);
  case DTT_TYPEDEF: return memNew<CDataType_Typedef>(strName, iFormat, CTypePtr(), DTF_FROMFILE, 0);
  default: break;
  }
  DBG_CODEGUARD_ONCE();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Linking.

CDataType *FindMiscased(const char *strName) {
  CScopedLock sl(mdtGetTypeTableLock());
  CStaticStackArray<CDataType *> &apdt = mdtGetTypeTable();
  // The latest registration of a name is the one that counts, as in the lookup by name.
  for (INDEX i = apdt.Count() - 1; i >= 0; i--) {
    if (strCompareNoCase(apdt[i]->GetNameText(), strName) == 0) return apdt[i];
  }
  return nullptr;
}

CDataType *FindRegistered(const char *strName) {
  if (strName == nullptr || strName[0] == 0) return nullptr;
  CDataType *pdt = mdtFindTypeByName(strName);
  if (pdt == nullptr) pdt = mdtFindTypeByAliasName(strName);
  if (pdt == nullptr && md_bLoadMiscasedTypes) pdt = FindMiscased(strName);
  return pdt;
}

// The reference a stored index stands for: the type at the index, or a reference by the name the file
// gives it when the program does not know the type (it resolves to nothing, and data that need it fail).
CTypePtr ReferenceTo(INDEX iType, bool bNoneAllowed) {
  if (iType == -1 && bNoneAllowed) return CTypePtr();
  CMetaLoadTables &lt = mdLoadTables();
  if (iType < 0 || iType >= INDEX(lt.lt_aTypes.size()) || !lt.lt_aTypes[size_t(iType)].lte_bFilled) {
    mdReadErrorF("Invalid type index %1.", iType);
  }
  const CLoadTypeEntry &lte = lt.lt_aTypes[size_t(iType)];
  if (lte.lte_pdt != nullptr) return CTypePtr(lte.lte_pdt);
  return CTypePtr(lte.lte_strName.IsEmpty() ? "?" : lte.lte_strName.ConstData());
}

void ResolveReferences(CLoadTypeEntry &lte) {
  CDataType *pdt = lte.lte_pdt;
  if (pdt->dt_eKind == DTT_STRUCT) {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
    pdts->dst_tpBase = ReferenceTo(lte.lte_iReference, true);
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      pdts->dst_pMembers[i].sm_tpType = ReferenceTo(lte.lte_aiMemberTypes[size_t(i)], false);
    }
    return;
  }
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  if (ptp != nullptr) *ptp = ReferenceTo(lte.lte_iReference, false);
}

void SeedRawFlag(CDataType *pdt) {
  CDataType *pdtRegistered = RegisteredOf(pdt);
  if (md_bAllowRawLoading == 0 || pdtRegistered == nullptr || !IsRaw(pdtRegistered)) return;
  // An enumeration stored with another size than it has now is no longer its memory image.
  if (pdt->dt_eKind == DTT_VALUEFIELD && pdt->dt_slSize != pdtRegistered->dt_slSize) return;
  pdt->dt_ulFlags |= DTF_RAWDATA;
}

// No description may contain itself (a typedef of itself, a struct that is its own base or member, a fixed
// array of itself), and nesting is limited: every walk over descriptions recurses.
class CDescriptionCheck {
public:
  void Visit(CDataType *pdt, INDEX iDepth) {
    if (!IsFromFile(pdt)) return;
    int &iState = dc_mapStates[pdt];
    if (iState == 2) return;
    if (iState == 1) mdReadErrorF("Type '%1' contains itself.", pdt->dt_idName);
    if (iDepth > MAX_TYPE_NESTING) mdReadErrorF("Type '%1' is nested too deeply.", pdt->dt_idName);
    iState = 1;
    VisitContents(pdt, iDepth + 1);
    dc_mapStates[pdt] = 2;
  }

private:
  void VisitContents(CDataType *pdt, INDEX iDepth) {
    switch (pdt->dt_eKind) {
    case DTT_STRUCT: {
      CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
      if (!pdts->dst_tpBase.IsEmpty()) {
        CDataType *pdtBase = pdts->dst_tpBase.GetType();
        if (pdtBase != nullptr && !pdtBase->IsStruct()) mdReadErrorF("Invalid base type of '%1'.", pdt->dt_idName);
        Visit(pdtBase, iDepth);
      }
      for (INDEX i = 0; i < pdts->dst_ctMembers; i++) Visit(pdts->dst_pMembers[i].sm_tpType.GetType(), iDepth);
      return;
    }
    case DTT_TYPEDEF:
    case DTT_ARRAY: Visit(mdtGetTargetType(pdt), iDepth); return;
    case DTT_STATICARRAY:
    case DTT_STATICSTACKARRAY: VisitHeldElements(mdtGetTargetType(pdt), iDepth); return;
    default: return;
    }
  }

  // The elements of these arrays live in a block of their own, so a type may hold an array of itself (a
  // tree of parts stored by value): meeting it again on the path through such an array is no containment.
  void VisitHeldElements(CDataType *pdt, INDEX iDepth) {
    if (pdt != nullptr && IsFromFile(pdt)) {
      const auto it = dc_mapStates.find(pdt);
      if (it != dc_mapStates.end() && it->second == 1) return;
    }
    Visit(pdt, iDepth);
  }

  std::unordered_map<CDataType *, int> dc_mapStates;
};

// ---------------------------------------------------------------------------------------------------------
// Matching.

// The bytes of a plain-data value in the file (its fields one after the other), or -1 when the type has
// no such image.
SLONG StoredImageBytes(CDataType *pdt, INDEX iDepth = 0) {
  if (pdt == nullptr || !IsRaw(pdt) || iDepth > MAX_TYPE_NESTING) return -1;
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: return pdt->dt_slSize;
  case DTT_TYPEDEF: return StoredImageBytes(mdtGetTargetType(pdt), iDepth + 1);
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdt);
    const SLONG slElement = StoredImageBytes(mdtGetTargetType(pdt), iDepth + 1);
    if (slElement < 0 || pdta->da_ctDimensions < 1) return -1;
    const SQUAD sqBytes = SQUAD(slElement) * SQUAD(pdta->da_piDimensions[0]);
    return sqBytes <= 0x7FFFFFFF ? SLONG(sqBytes) : -1;
  }
  case DTT_STRUCT: return pdt->dt_slSize;
  default: return -1;
  }
}

// A struct stays plain data only when its stored image is the registered memory image: the same base,
// every member at the offset that the stored members before it add up to, in the registered width, and
// nothing left over. A reordered or resized member would otherwise be read into the wrong bytes.
bool HasRegisteredLayout(CDataType_Struct *pdtsFile, CDataType_Struct *pdtsRegistered) {
  SLONG slOffset = 0;
  CDataType *pdtFileBase = pdtsFile->dst_tpBase.IsEmpty() ? nullptr : pdtsFile->dst_tpBase.GetType();
  CDataType *pdtBase = pdtsRegistered->GetBase();
  if ((pdtFileBase == nullptr) != (pdtBase == nullptr)) return false;
  if (pdtFileBase != nullptr) {
    if (pdtFileBase->dt_pdtCounterpart != pdtBase || !IsRaw(pdtFileBase)) return false;
    if (pdtFileBase->dt_slSize != pdtBase->dt_slSize) return false;
    slOffset = pdtBase->dt_slSize;
  }
  for (INDEX i = 0; i < pdtsFile->dst_ctMembers; i++) {
    const CDataType_StructMember &smFile = pdtsFile->dst_pMembers[i];
    const CDataType_StructMember *psm = smFile.sm_psmMatch;
    if (psm == nullptr || psm->sm_slOffset != slOffset) return false;
    const SLONG slBytes = StoredImageBytes(smFile.sm_tpType.GetType());
    CDataType *pdtMember = psm->sm_tpType.GetType();
    if (slBytes < 0 || pdtMember == nullptr || slBytes != pdtMember->dt_slSize) return false;
    slOffset += slBytes;
  }
  return slOffset == pdtsRegistered->dt_slSize;
}

INDEX CountRegisteredMembers(const CDataType_Struct *pdts) {
  const bool bEditStripped = mdLoadTables().lt_iEditDataStripped != 0;
  INDEX ct = 0;
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const ULONG ulFlags = pdts->dst_pMembers[i].sm_ulFlags;
    if (ulFlags & SMF_TEMPORARY) continue;
    if ((ulFlags & SMF_EDIT) && bEditStripped) continue;
    ct++;
  }
  return ct;
}

bool MatchesKey(const CDataType_StructMember &sm, IDENT idKey) {
  return sm.sm_idName == idKey || (!sm.sm_idID.IsEmpty() && sm.sm_idID == idKey);
}

// The registered member that a stored one is read into, or null; bEdit tells that the search ended at an
// editor-only member, whose data this system drops without a format check.
CDataType_StructMember *FindCounterpart(CDataType_Struct *pdtsRegistered, CDataType_StructMember &smFile,
                                        bool &bEdit) {
  const bool bEditDropped = !md_bEditorData || mdLoadTables().lt_iEditDataStripped != 0;
  CDataType *pdtStored = smFile.sm_tpType.GetType();
  CDataType_StructMember *psmFound = nullptr;
  bEdit = false;
  for (INDEX i = 0; i < pdtsRegistered->dst_ctMembers; i++) {
    CDataType_StructMember &sm = pdtsRegistered->dst_pMembers[i];
    if (!MatchesKey(sm, smFile.sm_idName)) continue;
    if ((sm.sm_ulFlags & SMF_EDIT) && bEditDropped) {
      bEdit = true;
      return nullptr;
    }
    if (sm.sm_ulFlags & SMF_TEMPORARY) continue;
    if (mdIsFileTypeCompatible(sm.sm_tpType.GetType(), pdtStored)) psmFound = &sm;
  }
  return psmFound;
}

void MatchStructType(CDataType_Struct *pdtsFile) {
  CDataType *pdtRegistered = RegisteredOf(pdtsFile);
  if (pdtRegistered == nullptr || !pdtRegistered->IsStruct()) {
    // Nothing to read into: every member's data is skipped.
    pdtsFile->dt_ulFlags &= ~DTF_RAWDATA;
    return;
  }
  CDataType_Struct *pdtsRegistered = static_cast<CDataType_Struct *>(pdtRegistered);
  // A different member count is a different layout, whichever side has more: a file of an older format is
  // converted, one of an equal or a newer format is refused.
  if (CountRegisteredMembers(pdtsRegistered) != pdtsFile->dst_ctMembers) {
    mdCheckChangedFormat(pdtsFile, pdtsRegistered);
  }
  CDataType *pdtBase = pdtsFile->dst_tpBase.IsEmpty() ? nullptr : pdtsFile->dst_tpBase.GetType();
  if (pdtBase != nullptr) {
    mdMatchFileType(pdtBase);
    if (!IsRaw(pdtBase)) pdtsFile->dt_ulFlags &= ~DTF_RAWDATA;
  }
  // Each registered member takes the data of one stored member at most: read twice, the second read would
  // empty what the first filled (an array, an owned container or pointer), under references to it.
  std::unordered_set<const CDataType_StructMember *> setMatched;
  for (INDEX i = 0; i < pdtsFile->dst_ctMembers; i++) {
    CDataType_StructMember &smFile = pdtsFile->dst_pMembers[i];
    bool bEdit = false;
    CDataType_StructMember *psm = FindCounterpart(pdtsRegistered, smFile, bEdit);
    if (psm == nullptr) {
      if (!bEdit) mdCheckChangedFormat(pdtsFile, pdtsRegistered);
      pdtsFile->dt_ulFlags &= ~DTF_RAWDATA;
      continue;
    }
    if (!setMatched.insert(psm).second) {
      mdReadErrorF("Type '%1' is damaged: two of its stored members are read into member '%2'.",
                   pdtsFile->dt_idName, psm->GetName());
    }
    smFile.sm_psmMatch = psm;
    psm->sm_psmMatch = &smFile;
    CDataType *pdtMember = smFile.sm_tpType.GetType();
    mdMatchFileType(pdtMember);
    if (!IsRaw(pdtMember)) pdtsFile->dt_ulFlags &= ~DTF_RAWDATA;
  }
  if (IsRaw(pdtsFile) && !HasRegisteredLayout(pdtsFile, pdtsRegistered)) pdtsFile->dt_ulFlags &= ~DTF_RAWDATA;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void mdReadFileType() {
  mdReadBeginBlock(MDF_NAME_DATATYPE, MDF_ID_DATATYPE);
  INDEX iType = -1;
  mdReadInteger("DataType", iType);
  CLoadTypeEntry &lte = TypeEntryToFill(iType);
  CString strName;
  mdReadString("Name", strName);
  INDEX iFormat = 0;
  mdReadInteger("Format", iFormat);
  INDEX iKind = -1;
  mdReadTypeKind("Type", iKind);
  lte.lte_strName = strName;
  lte.lte_bInternal = true;

  const char *strText = strName.ConstData();
  CDataType *pdt = nullptr;
  switch (iKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: pdt = NewSizedDescription(DataTypeKind(iKind), strText, iFormat); break;
  case DTT_POINTER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
  case DTT_TYPEDEF: pdt = NewReferringDescription(DataTypeKind(iKind), strText, iFormat, lte); break;
  case DTT_STRUCT: pdt = NewStructDescription(strText, iFormat, lte); break;
  case DTT_ARRAY: pdt = NewArrayDescription(strText, iFormat, lte); break;
  case DTT_REFERENCE:
  case DTT_FUNCTION:
  case DTT_VOID:
    // No data is ever stored by these kinds; the index stays without a description.
    break;
  default: mdReadErrorF("Invalid kind %1 of type '%2'.", iKind, strName);
  }
  lte.lte_bFilled = true;
  lte.lte_pdt = pdt;
  if (pdt != nullptr) {
    pdt->dt_iLoadIndex = iType;
    mdLinkFileType(pdt);
  }
  mdReadEndBlock();
}

void mdLinkFileType(CDataType *pdtFile) {
  CDataType *pdt = FindRegistered(pdtFile->GetNameText());
  // A type that changed its kind is another type now: its data are skipped, not poured into a place of a
  // different shape.
  if (pdt == nullptr || pdt->dt_eKind != pdtFile->dt_eKind) return;
  CDataType *pdtOperations = pdt;
  if (pdt->dt_eKind == DTT_TYPEDEF && pdt->dt_pdtfFunctions == nullptr && mdtGetTargetType(pdt) != nullptr) {
    pdtOperations = mdtGetTargetType(pdt);
  }
  // A type that reads itself decides what it occupies, except plain data (SLONG, ULONG), which reads exactly
  // its bytes.
  const bool bSizeFixed = pdt->GetOperation(DTFN_READ) == nullptr || IsRaw(pdt);
  if (pdtFile->dt_eKind == DTT_SIMPLE && bSizeFixed && pdtFile->dt_slSize != pdt->dt_slSize) {
    mdReadErrorF("Type '%1' is stored with %2 bytes, but has %3.", pdt->dt_idName, pdtFile->dt_slSize,
                 pdt->dt_slSize);
  }
  pdtFile->dt_idName = pdt->dt_idName;
  pdtFile->dt_pdtCounterpart = pdt;
  pdt->dt_pdtCounterpart = pdtFile;
  pdtFile->dt_pdtfFunctions = pdtOperations->dt_pdtfFunctions;
  // A stored enumeration keeps its stored size: that is what its data occupy.
  if (pdtFile->dt_eKind != DTT_VALUEFIELD) pdtFile->dt_slSize = pdtOperations->dt_slSize;
}

void mdLinkFileTypes() {
  CMetaLoadTables &lt = mdLoadTables();
  for (CLoadTypeEntry &lte : lt.lt_aTypes) {
    if (!lte.lte_bInternal || lte.lte_pdt == nullptr) continue;
    ResolveReferences(lte);
    SeedRawFlag(lte.lte_pdt);
  }
  CDescriptionCheck dc;
  for (CLoadTypeEntry &lte : lt.lt_aTypes) {
    if (lte.lte_bInternal) dc.Visit(lte.lte_pdt, 0);
  }
}

void mdMatchFileType(CDataType *pdtFile) {
  if (!IsFromFile(pdtFile) || (pdtFile->dt_ulFlags & DTF_UPDATED)) return;
  pdtFile->dt_ulFlags |= DTF_UPDATED;
  switch (pdtFile->dt_eKind) {
  case DTT_ARRAY: {
    CDataType *pdtElement = mdtGetTargetType(pdtFile);
    mdMatchFileType(pdtElement);
    if (IsRaw(pdtElement) && mdReadGetVersion() >= MDF_VERSION_ARRAYBLOCK) pdtFile->dt_ulFlags |= DTF_RAWDATA;
    return;
  }
  case DTT_STRUCT: MatchStructType(static_cast<CDataType_Struct *>(pdtFile)); return;
  case DTT_TYPEDEF: {
    CDataType *pdtAliased = mdtGetTargetType(pdtFile);
    mdMatchFileType(pdtAliased);
    CDataType *pdtRegistered = RegisteredOf(pdtFile);
    const bool bRaw = IsRaw(pdtAliased) && (pdtRegistered == nullptr || IsRaw(pdtRegistered));
    if (bRaw) {
      pdtFile->dt_ulFlags |= DTF_RAWDATA;
    } else {
      pdtFile->dt_ulFlags &= ~DTF_RAWDATA;
    }
    return;
  }
  default: return;
  }
}

void mdCheckChangedFormat(CDataType *pdtFile, CDataType *pdtRegistered) {
  pdtFile->dt_ulFlags &= ~DTF_RAWDATA;
  mdLoadTables().lt_bChangedTypes = TRUE;
  if (pdtFile->dt_iFormat > pdtRegistered->dt_iFormat) {
    errThrowF(strTranslate("VODOMetaRead.FileFormatError=File '%1', type '%2', format %3:\nCurrent format is %4, "
                           "the file was saved by a newer version of the application."),
              mdGetReadStreamName(), pdtFile->dt_idName, pdtFile->dt_iFormat, pdtRegistered->dt_iFormat);
  }
  if (pdtFile->dt_iFormat == pdtRegistered->dt_iFormat) {
    errThrowF(strTranslate("VODOMetaRead.FormatNumberingError=File '%1', type '%2', format %3:\nFormat numbering "
                           "inconsistency, format must be incremented for changed types."),
              mdGetReadStreamName(), pdtFile->dt_idName, pdtFile->dt_iFormat);
  }
}

BOOL mdIsFileTypeCompatible(CDataType *pdtRegistered, CDataType *pdtFile) {
  CDataType *pdtC = pdtRegistered;
  CDataType *pdtF = pdtFile;
  for (INDEX ctSteps = 0; ctSteps <= MAX_TYPE_NESTING; ctSteps++) {
    // A stored type the program does not know (an external name it lacks, or what a stored pointer leads
    // to): the file's data cannot be read into anything.
    if (pdtF == nullptr) return FALSE;
    if (pdtC == nullptr) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    if (pdtF == pdtC || pdtF->dt_pdtCounterpart == pdtC) return TRUE;
    if (pdtF->dt_eKind == DTT_VALUEFIELD && pdtC->dt_eKind == DTT_VALUEFIELD) return TRUE;
    CDataType *pdtBool = mdtFindTypeByName("BOOL");
    const bool bStoredBool = pdtBool != nullptr && (pdtF == pdtBool || pdtF->dt_pdtCounterpart == pdtBool);
    if (bStoredBool && pdtC->dt_eKind == DTT_VALUEFIELD && pdtC->dt_slSize == pdtBool->dt_slSize) return TRUE;
    if ((IsPointerKind(pdtF) && IsPointerKind(pdtC)) ||
        (pdtF->dt_eKind == pdtC->dt_eKind && IsElementKind(pdtF->dt_eKind))) {
      pdtF = mdtGetTargetType(pdtF);
      pdtC = mdtGetTargetType(pdtC);
      continue;
    }
    if (pdtF->dt_eKind == DTT_TYPEDEF) {
      pdtF = mdtGetTargetType(pdtF);
      continue;
    }
    if (pdtC->dt_eKind == DTT_TYPEDEF) {
      pdtC = mdtGetTargetType(pdtC);
      continue;
    }
    return pdtC->dt_idName == IDENT("CTransString") && pdtF->dt_pdtCounterpart->dt_idName == IDENT("CString") &&
           pdtF->dt_pdtCounterpart != pdtF;
  }
  // Only a file that slipped past the description check could get here.
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

SLONG mdGetMinStoredBytes(CDataType *pdtFile) {
  if (pdtFile == nullptr) return 0;
  // A plain-data scalar that reads itself (SLONG, ULONG) still reads exactly its bytes, so that arrays of it
  // keep their count check and their raw run.
  const bool bPlainScalar = pdtFile->dt_eKind == DTT_SIMPLE && IsRaw(pdtFile);
  const bool bOwnReader = pdtFile->GetOperation(DTFN_READ) != nullptr || pdtFile->GetOperation(DTFN_SKIP) != nullptr;
  if (bOwnReader && !bPlainScalar) return 0;
  std::unordered_map<const CDataType *, SLONG> &map = mdLoadTables().lt_mapMinBytes;
  auto it = map.find(pdtFile);
  if (it != map.end()) return it->second;
  map[pdtFile] = 0; // a description met again on its own path adds nothing
  SQUAD sqBytes = 0;
  switch (pdtFile->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: sqBytes = pdtFile->dt_slSize; break;
  case DTT_POINTER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER: sqBytes = 4; break;
  case DTT_TYPEDEF: sqBytes = mdGetMinStoredBytes(mdtGetTargetType(pdtFile)); break;
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdtFile);
    if (pdta->da_ctDimensions > 0) {
      sqBytes = SQUAD(pdta->da_piDimensions[0]) * mdGetMinStoredBytes(mdtGetTargetType(pdtFile));
    }
    break;
  }
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdtFile);
    if (!pdts->dst_tpBase.IsEmpty()) sqBytes += mdGetMinStoredBytes(pdts->dst_tpBase.GetType());
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      sqBytes += mdGetMinStoredBytes(pdts->dst_pMembers[i].sm_tpType.GetType());
      if (sqBytes > 0x7FFFFFFF) break;
    }
    break;
  }
  default: break;
  }
  const SLONG slBytes = sqBytes > 0x7FFFFFFF ? 0x7FFFFFFF : SLONG(sqBytes);
  map[pdtFile] = slBytes;
  return slBytes;
}

void mdDeleteFileTypes() {
  CMetaLoadTables &lt = mdLoadTables();
  for (CLoadTypeEntry &lte : lt.lt_aTypes) {
    CDataType *pdt = lte.lte_pdt;
    lte.lte_pdt = nullptr;
    if (pdt == nullptr) continue;
    if (!lte.lte_bInternal) {
      pdt->dt_iLoadIndex = -1;
      continue;
    }
    // The registered members must not keep pointing into a description that is about to go.
    CDataType_Struct *pdts = pdt->AsStruct();
    for (INDEX i = 0; pdts != nullptr && i < pdts->dst_ctMembers; i++) {
      CDataType_StructMember *psm = pdts->dst_pMembers[i].sm_psmMatch;
      if (psm != nullptr && psm->sm_psmMatch == &pdts->dst_pMembers[i]) psm->sm_psmMatch = nullptr;
    }
    mdtDeleteType(pdt);
  }
  lt.lt_mapMinBytes.clear();
}
