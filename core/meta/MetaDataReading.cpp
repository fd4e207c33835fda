#include "core/meta/MetaDataReading.h"

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/io/LocaleTables.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileTypes.h"
#include "core/meta/MetaLoadTables.h"
#include "core/meta/MetaReader.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"

#include <algorithm>
#include <cstring>

namespace {

// The room that a list read from a file gets at first (it doubles from there as its elements come).
constexpr INDEX CONTAINER_FIRST_ROOM = 4096;

// Values nest no deeper than the descriptions allow (their nesting is checked when they are linked);
// this bounds what classes' own readers might add.
constexpr INDEX MAX_DATA_NESTING = 1024;
INDEX g_ctNesting = 0;

class CNesting {
public:
  CNesting() {
    if (g_ctNesting >= MAX_DATA_NESTING) mdReadError("Data are nested too deeply.");
    g_ctNesting++;
  }
  ~CNesting() { g_ctNesting--; }
  CNesting(const CNesting &) = delete;
  CNesting &operator=(const CNesting &) = delete;
};

CDataType *Resolved(const CTypePtr &tp) {
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr) mdReadErrorF("Cannot resolve type '%1'", tp.IsEmpty() ? IDENT("NULL") : tp.GetName());
  return pdt;
}

CDataType *ResolvedTarget(CDataType *pdt) {
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  if (ptp == nullptr) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  return Resolved(*ptp);
}

bool IsRaw(const CDataType *pdt) { return pdt != nullptr && (pdt->dt_ulFlags & DTF_RAWDATA) != 0; }

bool IsPointerKind(const CDataType *pdt) {
  return pdt != nullptr &&
         (pdt->dt_eKind == DTT_POINTER || pdt->dt_eKind == DTT_SMARTPOINTER || pdt->dt_eKind == DTT_HANDLE);
}

INDEX FirstDimension(const CDataType *pdt) {
  const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdt);
  return pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
}

void Skip(CDataType *pdt, ULONG ulFlags = 0) {
  CMetaFrame mf(pdt, nullptr, ulFlags);
  mdSkipData(mf);
}

void SkipBytes(SLONG slBytes) {
  mdReadCheckCount(slBytes, 1, "bytes");
  UBYTE aubPiece[MDF_SKIP_PIECE];
  while (slBytes > 0) {
    const SLONG slPiece = slBytes < MDF_SKIP_PIECE ? slBytes : MDF_SKIP_PIECE;
    mdReadRaw("", aubPiece, slPiece);
    slBytes -= slPiece;
  }
}

// ---------------------------------------------------------------------------------------------------------
// By kind.

// A simple value or an enumeration: its stored bytes. An enumeration stored with another size than the
// place has is widened (with its sign) or narrowed to the place, never written past it.
void ReadNumber(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  const SLONG slStored = pdtFile->dt_slSize;
  const SLONG slPlace = pdtPlace != nullptr ? pdtPlace->dt_slSize : slStored;
  const char *strName = pdtFile->GetNameText();
  if (slStored == slPlace) {
    mdReadRaw(strName, mf.mf_pData, slStored);
    return;
  }
  if (pdtFile->dt_eKind != DTT_VALUEFIELD || slStored > 8 || slPlace < 1 || slPlace > 8) {
    mdReadErrorF("Type '%1' is stored with %2 bytes, but has %3.", pdtFile->dt_idName, slStored, slPlace);
  }
  UBYTE aubStored[8] = {};
  mdReadRaw(strName, aubStored, slStored);
  const bool bNegative = (aubStored[slStored - 1] & 0x80) != 0;
  UBYTE aubValue[8];
  std::memset(aubValue, bNegative ? 0xFF : 0x00, sizeof(aubValue));
  std::memcpy(aubValue, aubStored, size_t(slStored));
  // Little-endian: the low bytes come first.
  std::memcpy(mf.mf_pData, aubValue, size_t(slPlace));
}

void DeleteHeldObject(CDataType *pdtPlace, void *pPlace) {
  const CMetaPointer mpOld = mdtGetPointerTarget(pdtPlace, pPlace);
  if (mpOld.mp_pObject == nullptr) return;
  mdtSetPointerTarget(pdtPlace, pPlace, nullptr, nullptr);
  const CMetaPointer mp = mdtGetMostDerived(mpOld.mp_pdtDataType, mpOld.mp_pObject);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

void ReadReference(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  const bool bPlace = IsPointerKind(pdtPlace);
  const bool bOwned = bPlace && (mf.mf_ulMemberFlags & SMF_OWNED) != 0 && pdtPlace->dt_eKind != DTT_SMARTPOINTER;
  // The object that the constructor put into an owned place gives way to the stored one.
  if (bOwned && pdtFile->dt_eKind != DTT_SMARTPOINTER) DeleteHeldObject(pdtPlace, mf.mf_pData);

  INDEX iObject = -1;
  mdReadInteger(pdtFile->dt_eKind == DTT_SMARTPOINTER ? MDF_NAME_SMARTPTR : MDF_NAME_PTR, iObject);
  if (!bPlace) return;
  LoadObjectUse eUse = bOwned ? LOU_OWNED : LOU_PLAIN;
  if (pdtPlace->dt_eKind == DTT_SMARTPOINTER) eUse = LOU_COUNTED;
  if (pdtPlace->dt_eKind == DTT_HANDLE && !bOwned) eUse = LOU_KEEPING;
  const CMetaPointer mp = mdLoadTakeObject(iObject, eUse, ResolvedTarget(pdtPlace));
  mdtSetPointerTarget(pdtPlace, mf.mf_pData, mp.mp_pdtDataType, mp.mp_pObject);
}

void SkipStructMembers(CDataType_Struct *pdts) {
  mdReadBeginBlock(MDF_NAME_STRUCT, "");
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    // As for an unmatched member: the text form names the block by a member name that the description
    // does not carry.
    mdReadBeginBlock(nullptr, "");
    Skip(Resolved(sm.sm_tpType), sm.sm_ulFlags);
    mdReadEndBlock();
  }
  mdReadEndBlock();
}

CDataType *BaseOf(CDataType_Struct *pdts) { return pdts->dst_tpBase.IsEmpty() ? nullptr : Resolved(pdts->dst_tpBase); }

// The stored base part of an object whose class may have moved in its hierarchy since the file was saved.
void ReadBasePart(CDataType *pdtFileBase, CDataType_Struct *pdtsRegistered, CMetaFrame &mf) {
  CDataType *pdtBase = pdtsRegistered->GetBase();
  CDataType *pdtFileBaseNow = pdtFileBase->dt_pdtCounterpart;
  if (pdtBase != nullptr && (pdtBase == pdtFileBaseNow || mdtIsDerivedFrom(pdtBase, pdtFileBaseNow))) {
    CMetaFrame mfBase(pdtFileBase, mf.mf_pData, mf.mf_ulMemberFlags);
    mdReadData(mfBase);
    return;
  }
  if (pdtBase == nullptr) {
    Skip(pdtFileBase, mf.mf_ulMemberFlags);
    return;
  }
  // Classes were taken out between: the nearest stored ancestor that the class still derives from is read,
  // the stored parts of the classes below it are skipped.
  CDataType *pdtKept = nullptr;
  INDEX ctSteps = 0;
  for (CDataType *pdt = pdtFileBase; pdt != nullptr && pdt->IsStruct(); pdt = BaseOf(static_cast<CDataType_Struct *>(pdt))) {
    if (++ctSteps > MD_MAX_BASE_CHAIN) mdReadError("Base classes are nested too deeply.");
    if (mdtIsDerivedFrom(pdtBase, pdt)) {
      pdtKept = pdt;
      break;
    }
  }
  if (pdtKept == nullptr) {
    Skip(pdtFileBase, mf.mf_ulMemberFlags);
    return;
  }
  CMetaFrame mfKept(pdtKept, mf.mf_pData, mf.mf_ulMemberFlags);
  mdReadData(mfKept);
  CMetaFrame mfSkipped(pdtFileBase, nullptr, mf.mf_ulMemberFlags);
  mdSkipStructChain(mfSkipped, pdtKept);
}

void ReadStruct(CMetaFrame &mf) {
  CDataType_Struct *pdtsFile = static_cast<CDataType_Struct *>(mf.mf_pdtDescribed);
  CDataType *pdtRegistered = pdtsFile->dt_pdtCounterpart;
  if (pdtRegistered == pdtsFile || pdtRegistered == nullptr || !pdtRegistered->IsStruct()) {
    mdSkipData(mf);
    return;
  }
  CDataType_Struct *pdtsRegistered = static_cast<CDataType_Struct *>(pdtRegistered);
  CDataType *pdtFileBase = BaseOf(pdtsFile);
  if (pdtFileBase != nullptr) ReadBasePart(pdtFileBase, pdtsRegistered, mf);

  UBYTE *pubObject = static_cast<UBYTE *>(mf.mf_pData);
  mdReadBeginBlock(MDF_NAME_STRUCT, "");
  for (INDEX i = 0; i < pdtsFile->dst_ctMembers; i++) {
    const CDataType_StructMember &smFile = pdtsFile->dst_pMembers[i];
    CDataType *pdtStored = Resolved(smFile.sm_tpType);
    const CDataType_StructMember *psm = smFile.sm_psmMatch;
    if (psm == nullptr) {
      // The text form names the block by the writer's member name, which the description does not carry
      // (it stores the persistent ID): any block name is taken for data that is only passed over.
      mdReadBeginBlock(nullptr, "");
      Skip(pdtStored);
      mdReadEndBlock();
      continue;
    }
    mdReadBeginBlock(psm->GetName(), "");
    CMetaFrame mfMember(pdtStored, pubObject + psm->sm_slOffset, psm->sm_ulFlags);
    mfMember.mf_pdtDeclared = Resolved(psm->sm_tpType);
    mdReadData(mfMember);
    mdReadEndBlock();
  }
  mdReadEndBlock();
}

void ReadContainer(CMetaFrame &mf) {
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  if (pdtPlace == nullptr || pdtPlace->dt_eKind != DTT_DYNAMICCONTAINER) {
    mdSkipData(mf);
    return;
  }
  CStaticStackArray<void *> *pc = static_cast<CStaticStackArray<void *> *>(mf.mf_pData);
  const bool bOwned = (mf.mf_ulMemberFlags & SMF_OWNED) != 0;
  if (bOwned && pc->Count() > 0) mdtContainerDeleteAll(pdtPlace, pc);
  CDataType *pdtElement = ResolvedTarget(pdtPlace);

  const LoadObjectUse eUse = bOwned ? LOU_OWNED : (mdLoadListHoldsElements(pc) ? LOU_LISTED : LOU_PLAIN);

  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_CONTAINER, MDF_ID_CONTAINER, ct);
  mdReadCheckCount(ct, 4, "elements");
  for (INDEX i = 0; i < ct; i++) {
    INDEX iObject = -1;
    mdReadInteger(MDF_NAME_PTR, iObject);
    const CMetaPointer mp = mdLoadTakeObject(iObject, eUse, pdtElement);
    if (mp.mp_pObject == nullptr && !(mf.mf_ulMemberFlags & SMF_NONE)) continue;
    // A list of many thousand objects grown by the container's step would be copied over every few elements:
    // its room doubles, up to the count. The count is only as true as the stream's size (an archive entry
    // may claim more than it holds), so the room never runs more than the elements read ahead of them.
    if (pc->Count() == pc->ssa_ctAllocated) {
      pc->Resize(pc->Count() + std::min(ct - i, std::max(pc->Count(), CONTAINER_FIRST_ROOM)));
    }
    pc->Push(mp.mp_pObject);
  }
  mdReadEndList();
}

// An array member declared owned owns the objects that its elements point to.
ULONG ElementFlags(const CMetaFrame &mf) { return mf.mf_ulMemberFlags & SMF_OWNED; }

UBYTE *PrepareArray(CDataType *pdtPlace, void *pArray, INDEX ct) {
  if (pdtPlace->dt_eKind == DTT_STATICARRAY) {
    mdtStaticArrayClear(pdtPlace, pArray);
    mdtStaticArrayNew(pdtPlace, pArray, ct);
    return static_cast<CStaticArray<UBYTE> *>(pArray)->sa_pElements;
  }
  mdtStackArrayClear(pdtPlace, pArray);
  mdtStackArrayGrow(pdtPlace, pArray, ct);
  return static_cast<CStaticStackArray<UBYTE> *>(pArray)->ssa_pElements;
}

void ReadArray(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  if (pdtPlace == nullptr || pdtPlace->dt_eKind != pdtFile->dt_eKind) {
    mdSkipData(mf);
    return;
  }
  const bool bStack = pdtFile->dt_eKind == DTT_STATICSTACKARRAY;
  CDataType *pdtStoredElement = ResolvedTarget(pdtFile);
  CDataType *pdtElement = ResolvedTarget(pdtPlace);
  INDEX ct = 0;
  mdReadBeginList(bStack ? MDF_NAME_STATICSTACKARRAY : MDF_NAME_STATICARRAY,
                  bStack ? MDF_ID_STATICSTACKARRAY : MDF_ID_STATICARRAY, ct);
  const SLONG slStored = mdGetMinStoredBytes(pdtStoredElement);
  mdReadCheckCount(ct, slStored, "elements");
  const SLONG slElement = pdtElement->dt_slSize > 0 ? pdtElement->dt_slSize : 0;
  if (SQUAD(ct) * SQUAD(slElement) > 0x7FFFFFFF) mdReadErrorF("Invalid number of %1 (%2).", "elements", ct);

  UBYTE *pubElements = PrepareArray(pdtPlace, mf.mf_pData, ct);
  const bool bRawRun = IsRaw(pdtStoredElement) && IsRaw(mdtStripTypedefs(pdtElement)) && slStored == slElement &&
                       mdReadIsBinary();
  if (ct > 0 && bRawRun) {
    mdReadRaw("", pubElements, ct * slElement);
  } else {
    for (INDEX i = 0; i < ct; i++) {
      CMetaFrame mfElement(pdtStoredElement, pubElements + size_t(i) * size_t(slElement), ElementFlags(mf));
      mfElement.mf_pdtDeclared = pdtElement;
      mdReadData(mfElement);
    }
  }
  mdReadEndList();
}

// Fixed arrays: the block (a list before the block form) of as many elements as the stored dimension.
void BeginFixedArray() {
  if (mdReadGetVersion() >= MDF_VERSION_ARRAYBLOCK) {
    mdReadBeginBlock(MDF_NAME_ARRAY, "");
    return;
  }
  INDEX ctIgnored = 0;
  mdReadBeginList(MDF_NAME_ARRAY, MDF_ID_OLDARRAY, ctIgnored);
}

void EndFixedArray() {
  if (mdReadGetVersion() >= MDF_VERSION_ARRAYBLOCK) {
    mdReadEndBlock();
    return;
  }
  mdReadEndList();
}

void ReadFixedArray(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  CDataType *pdtStoredElement = ResolvedTarget(pdtFile);
  const INDEX ctStored = FirstDimension(pdtFile);
  BeginFixedArray();
  mdReadCheckCount(ctStored, mdGetMinStoredBytes(pdtStoredElement), "array elements");
  INDEX ctRead = 0;
  CDataType *pdtElement = nullptr;
  if (pdtPlace != nullptr && pdtPlace->dt_eKind == DTT_ARRAY) {
    pdtElement = ResolvedTarget(pdtPlace);
    const INDEX ctPlace = FirstDimension(pdtPlace);
    ctRead = ctStored < ctPlace ? ctStored : ctPlace;
  }
  UBYTE *pubElements = static_cast<UBYTE *>(mf.mf_pData);
  for (INDEX i = 0; i < ctRead; i++) {
    CMetaFrame mfElement(pdtStoredElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize), ElementFlags(mf));
    mfElement.mf_pdtDeclared = pdtElement;
    mdReadData(mfElement);
  }
  for (INDEX i = ctRead; i < ctStored; i++) Skip(pdtStoredElement);
  EndFixedArray();
}

void ReadTypedef(CMetaFrame &mf) {
  CMetaFrame mfAliased(ResolvedTarget(mf.mf_pdtDescribed), mf.mf_pData, mf.mf_ulMemberFlags);
  mfAliased.mf_pdtDeclared = mdtStripTypedefs(mf.mf_pdtDeclared);
  mdReadData(mfAliased);
}

// ---------------------------------------------------------------------------------------------------------
// Skipping by description.

void SkipReferences(const char *strName, const char *strChunkID) {
  INDEX ct = 0;
  mdReadBeginList(strName, strChunkID, ct);
  mdReadCheckCount(ct, 4, "elements");
  for (INDEX i = 0; i < ct; i++) mdSkipReference(MDF_NAME_PTR);
  mdReadEndList();
}

void SkipElements(CDataType *pdtFile) {
  const bool bStack = pdtFile->dt_eKind == DTT_STATICSTACKARRAY;
  CDataType *pdtElement = ResolvedTarget(pdtFile);
  INDEX ct = 0;
  mdReadBeginList(bStack ? MDF_NAME_STATICSTACKARRAY : MDF_NAME_STATICARRAY,
                  bStack ? MDF_ID_STATICSTACKARRAY : MDF_ID_STATICARRAY, ct);
  mdReadCheckCount(ct, mdGetMinStoredBytes(pdtElement), "elements");
  // Never as one raw run: a description whose element changed is read element by element too.
  for (INDEX i = 0; i < ct; i++) Skip(pdtElement);
  mdReadEndList();
}

void SkipByDescription(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  switch (pdtFile->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: SkipBytes(pdtFile->dt_slSize); return;
  case DTT_POINTER:
  case DTT_HANDLE:
  case DTT_SMARTPOINTER:
    mdSkipReference(pdtFile->dt_eKind == DTT_SMARTPOINTER ? MDF_NAME_SMARTPTR : MDF_NAME_PTR);
    return;
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdtFile);
    CDataType *pdtBase = BaseOf(pdts);
    if (pdtBase != nullptr) Skip(pdtBase, mf.mf_ulMemberFlags);
    SkipStructMembers(pdts);
    return;
  }
  case DTT_DYNAMICCONTAINER: SkipReferences(MDF_NAME_CONTAINER, MDF_ID_CONTAINER); return;
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY: SkipElements(pdtFile); return;
  case DTT_ARRAY: {
    CDataType *pdtElement = ResolvedTarget(pdtFile);
    const INDEX ct = FirstDimension(pdtFile);
    BeginFixedArray();
    mdReadCheckCount(ct, mdGetMinStoredBytes(pdtElement), "array elements");
    for (INDEX i = 0; i < ct; i++) Skip(pdtElement);
    EndFixedArray();
    return;
  }
  case DTT_TYPEDEF: Skip(ResolvedTarget(pdtFile), mf.mf_ulMemberFlags); return;
  default: return;
  }
}

// A string stored where the program now keeps a translatable string: the text becomes the pair's value
// (read as a string, it would land on the pair's header).
bool IsStringIntoTransString(const CMetaFrame &mf) {
  // Asked for every value read: the names are looked up once.
  static const IDENT s_idTransString("CTransString");
  static const IDENT s_idString("CString");
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  CDataType *pdtStored = mf.mf_pdtDescribed->dt_pdtCounterpart;
  return pdtPlace != nullptr && pdtPlace->dt_idName == s_idTransString && pdtStored != mf.mf_pdtDescribed &&
         pdtStored->dt_idName == s_idString;
}

void ReadStringIntoTransString(CMetaFrame &mf) {
  CString strText;
  CMetaFrame mfText(mf.mf_pdtDescribed, &strText, mf.mf_ulMemberFlags);
  mfText.mf_pdtDeclared = mf.mf_pdtDescribed->dt_pdtCounterpart;
  mdReadData(mfText);
  static_cast<CTransString *>(mf.mf_pData)->ts_strValue = strText;
}

void RequireDescription(CDataType *pdt) {
  if ((pdt->dt_ulFlags & DTF_FROMFILE) == 0) mdReadErrorF("Type '%1' has no description in the file.", pdt->dt_idName);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void mdReadData(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  if (pdtFile == nullptr) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  if (mf.mf_pData == nullptr) {
    mdSkipData(mf);
    return;
  }
  CNesting nesting;
  if (IsStringIntoTransString(mf)) {
    ReadStringIntoTransString(mf);
    return;
  }
  const FTypeFrame pfRead = reinterpret_cast<FTypeFrame>(pdtFile->GetOperation(DTFN_READ));
  if (pfRead != nullptr) {
    pfRead(mf);
    return;
  }
  RequireDescription(pdtFile);
  switch (pdtFile->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: ReadNumber(mf); return;
  case DTT_POINTER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE: ReadReference(mf); return;
  case DTT_STRUCT: ReadStruct(mf); return;
  case DTT_DYNAMICCONTAINER: ReadContainer(mf); return;
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY: ReadArray(mf); return;
  case DTT_ARRAY: ReadFixedArray(mf); return;
  case DTT_TYPEDEF: ReadTypedef(mf); return;
  default: return;
  }
}

void mdSkipData(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  if (pdtFile == nullptr) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  CNesting nesting;
  const FTypeFrame pfSkip = reinterpret_cast<FTypeFrame>(pdtFile->GetOperation(DTFN_SKIP));
  if (pfSkip != nullptr) {
    CMetaFrame mfSkip(pdtFile, nullptr, mf.mf_ulMemberFlags);
    pfSkip(mfSkip);
    return;
  }
  // A type that reads itself but cannot skip itself consumes nothing here.
  if (pdtFile->GetOperation(DTFN_READ) != nullptr) return;
  RequireDescription(pdtFile);
  SkipByDescription(mf);
}

void mdSkipStructChain(CMetaFrame &mf, CDataType *pdtStop) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  if (pdtFile == nullptr || !pdtFile->IsStruct()) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  CNesting nesting;
  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdtFile);
  CDataType *pdtBase = BaseOf(pdts);
  if (pdtBase != nullptr && pdtBase != pdtStop) {
    CMetaFrame mfBase(pdtBase, mf.mf_pData, mf.mf_ulMemberFlags);
    mdSkipStructChain(mfBase, pdtStop);
  }
  SkipStructMembers(pdts);
}

void mdReadStoredBase(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  if (pdtFile == nullptr || !pdtFile->IsStruct()) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  CDataType_Struct *pdtsFile = static_cast<CDataType_Struct *>(pdtFile);
  CDataType *pdtFileBase = BaseOf(pdtsFile);
  if (pdtFileBase == nullptr) return;
  CDataType *pdtRegistered = pdtsFile->dt_pdtCounterpart;
  if (mf.mf_pData == nullptr || pdtRegistered == pdtsFile || pdtRegistered == nullptr || !pdtRegistered->IsStruct()) {
    Skip(pdtFileBase, mf.mf_ulMemberFlags);
    return;
  }
  CNesting nesting;
  ReadBasePart(pdtFileBase, static_cast<CDataType_Struct *>(pdtRegistered), mf);
}
