// Writing values by their types, and the descriptions of the types, on the current writer.

#include "core/meta/MetaFileWriter.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileWriterInternal.h"
#include "core/meta/MetaCollection.h"
#include "core/meta/ValueOperations.h"
#include "core/meta/MetaWriter.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"

#include <cstring>
#include <vector>

namespace {

// The width in which files store one pointer-sized word: the format was laid down on a 32-bit build.
constexpr SLONG STORED_POINTER_WIDTH = 4;

CMetaWriter &Writer() {
  CMetaWriter *pmw = mdGetCurrentWriter();
  if (pmw == nullptr) errThrowF("No metadata file is being written.");
  return *pmw;
}

CDataType *Target(CDataType *pdt) {
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  return ptp != nullptr ? ptp->Resolve() : nullptr;
}

// Editor-only members go into the file only while edit data is kept, as the file's INFO says.
bool IsStoredWith(ULONG ulFlags, bool bKeepEdit) {
  if (ulFlags & SMF_TEMPORARY) return false;
  return !(ulFlags & SMF_EDIT) || bKeepEdit;
}

BOOL IsStoredFlags(ULONG ulFlags) { return IsStoredWith(ulFlags, mdKeepsEditData() != FALSE); }

BOOL IsStored(const CDataType_StructMember &sm) { return IsStoredFlags(sm.sm_ulFlags); }

// The index of the object that a reference names; -1 for null and for an object that was not collected.
// The collection keeps an object under its most derived address, a proxy under its own.
INDEX ObjectIndex(CDataType *pdt, void *pObject) {
  if (pObject == nullptr || pdt == nullptr) return -1;
  const INDEX iObject = mdFindCollectedObject(pdt, pObject);
  if (iObject >= 0) return iObject;
  const CMetaPointer mp = mdtGetMostDerived(pdt, pObject);
  return mdFindCollectedObject(mp.mp_pdtDataType, mp.mp_pObject);
}

// The index of what a pointer, handle or smart pointer value refers to.
INDEX ReferenceIndex(CDataType *pdt, void *pValue) {
  const CMetaPointer mp = mdtGetPointerTarget(pdt, pValue);
  return ObjectIndex(mp.mp_pdtDataType, mp.mp_pObject);
}

INDEX TypeIndex(CDataType *pdt) {
  if (pdt == nullptr) return -1;
  const INDEX iType = mdGetTypeSaveIndex(pdt);
  // Every type a description names was collected with it.
  if (iType < 0) DBG_CODEGUARD_ONCE();
  return iType;
}

// ---- plain data -----------------------------------------------------------------------------------------

// The bytes of a plain-data value as files store it: each scalar in its width, one after the other.
SLONG PlainSize(CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: return pdt->dt_slSize;
  case DTT_TYPEDEF: return PlainSize(Target(pdt));
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
    return ct * PlainSize(Target(pdt));
  }
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
    SLONG slSize = pdts->dst_tpBase.IsEmpty() ? 0 : PlainSize(pdts->dst_tpBase.Resolve());
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (IsStored(pdts->dst_pMembers[i])) slSize += PlainSize(pdts->dst_pMembers[i].sm_tpType.Resolve());
    }
    return slSize;
  }
  default: DBG_CODEGUARD_ONCE(); return 0;
  }
}

void AppendPlain(std::vector<UBYTE> &aub, CDataType *pdt, const UBYTE *pub) {
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: aub.insert(aub.end(), pub, pub + pdt->dt_slSize); return;
  case DTT_TYPEDEF: AppendPlain(aub, Target(pdt), pub); return;
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    CDataType *pdtElement = Target(pdt);
    const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
    for (INDEX i = 0; i < ct; i++) AppendPlain(aub, pdtElement, pub + size_t(i) * size_t(pdtElement->dt_slSize));
    return;
  }
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
    if (!pdts->dst_tpBase.IsEmpty()) AppendPlain(aub, pdts->dst_tpBase.Resolve(), pub);
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      if (IsStored(sm)) AppendPlain(aub, sm.sm_tpType.Resolve(), pub + sm.sm_slOffset);
    }
    return;
  }
  default: DBG_CODEGUARD_ONCE(); return;
  }
}

// ---- values ---------------------------------------------------------------------------------------------

// Writes values on the current writer, for one call of mdWriteValue. The binary form's fields go straight
// into the binary writer's buffer; the text form takes every field, block and list through the writer's
// interface, names and all. Both get the same fields in the same order.
class CValueWriter {
public:
  CValueWriter() : vw_mw(Writer()), vw_pmbw(vw_mw.AsBinary()), vw_bKeepEdit(mdKeepsEditData() != FALSE) {}

  void Value(CDataType *pdt, void *pData, ULONG ulFlags);

private:
  bool IsStoredFlags(ULONG ulFlags) const { return IsStoredWith(ulFlags, vw_bKeepEdit); }
  void Integer(const char *strName, INDEX iValue) {
    if (vw_pmbw != nullptr) vw_pmbw->PutLong(iValue);
    else vw_mw.WriteInteger(strName, iValue);
  }
  void Raw(const char *strName, const void *pData, INDEX ctBytes) {
    if (vw_pmbw != nullptr) vw_pmbw->PutBytes(pData, ctBytes);
    else vw_mw.WriteRaw(strName, pData, ctBytes);
  }
  // The blocks of values have no chunk ID: the binary form has nothing of them.
  void BeginBlock(const char *strName) {
    if (vw_pmbw == nullptr) vw_mw.BeginBlock(strName, "");
  }
  void EndBlock() {
    if (vw_pmbw == nullptr) vw_mw.EndBlock();
  }
  void BeginList(const char *strName, const char *strID, INDEX ctCount) {
    if (vw_pmbw != nullptr) vw_pmbw->BeginList(strName, strID, ctCount);
    else vw_mw.BeginList(strName, strID, ctCount);
  }
  void EndList() {
    if (vw_pmbw == nullptr) vw_mw.EndList();
  }

  void Elements(CDataType *pdtElement, void *pElements, INDEX ctElements);
  void PlainRun(CDataType *pdtElement, const UBYTE *pubElements, INDEX ctElements);
  void Struct(CDataType_Struct *pdts, UBYTE *pubObject);
  void Simple(CDataType *pdt, void *pData);

  CMetaWriter &vw_mw;
  CMetaBinaryWriter *vw_pmbw; // the binary form's fast path; null for the text form
  bool vw_bKeepEdit;
};

// A run of plain-data elements as one raw field. The memory image serves when it has no padding (which
// the update pass guarantees for the types it marks plain); otherwise the fields are gathered.
void CValueWriter::PlainRun(CDataType *pdtElement, const UBYTE *pubElements, INDEX ctElements) {
  if (ctElements <= 0) return;
  const SLONG slStored = PlainSize(pdtElement);
  if (slStored == pdtElement->dt_slSize) {
    Raw("", pubElements, ctElements * slStored);
    return;
  }
  std::vector<UBYTE> aub;
  aub.reserve(size_t(ctElements) * size_t(slStored));
  for (INDEX i = 0; i < ctElements; i++) {
    AppendPlain(aub, pdtElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize));
  }
  Raw("", aub.data(), INDEX(aub.size()));
}

void CValueWriter::Elements(CDataType *pdtElement, void *pElements, INDEX ctElements) {
  if (pdtElement == nullptr) return;
  const UBYTE *pub = static_cast<const UBYTE *>(pElements);
  if (vw_mw.WritesRawRuns() && (pdtElement->dt_ulFlags & DTF_RAWDATA)) {
    PlainRun(pdtElement, pub, ctElements);
    return;
  }
  for (INDEX i = 0; i < ctElements; i++) {
    Value(pdtElement, const_cast<UBYTE *>(pub) + size_t(i) * size_t(pdtElement->dt_slSize), 0);
  }
}

void CValueWriter::Struct(CDataType_Struct *pdts, UBYTE *pubObject) {
  if (!pdts->dst_tpBase.IsEmpty()) Value(pdts->dst_tpBase.Resolve(), pubObject, 0);
  BeginBlock(MDF_NAME_STRUCT);
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    // Members that are never stored have no block either: the description lists only the stored ones.
    if (!IsStoredFlags(sm.sm_ulFlags)) continue;
    if (vw_pmbw == nullptr) BeginBlock(sm.GetName());
    Value(sm.sm_tpType.Resolve(), pubObject + sm.sm_slOffset, sm.sm_ulFlags);
    EndBlock();
  }
  EndBlock();
}

void CValueWriter::Simple(CDataType *pdt, void *pData) {
  // A memory image of anything but plain data would store addresses.
  if (!(pdt->dt_ulFlags & DTF_RAWDATA)) {
    errThrowF("Cannot write a value of type %1: it is not plain data and has no writer of its own.",
              pdt->dt_idName);
  }
  Raw(pdt->GetNameText(), pData, pdt->dt_slSize);
}

void CValueWriter::Value(CDataType *pdt, void *pData, ULONG ulFlags) {
  if (pdt == nullptr || !IsStoredFlags(ulFlags)) return;
  const FTypeFunction pfOwn = pdt->GetOperation(DTFN_WRITE);
  if (pfOwn != nullptr) {
    // The string's own writer, the most common of all, without the way through the current writer.
    if (vw_pmbw != nullptr && pfOwn == reinterpret_cast<FTypeFunction>(&mdWriteStringValue)) {
      vw_pmbw->PutString(*static_cast<const CString *>(pData));
      return;
    }
    CMetaFrame mf(pdt, pData, ulFlags);
    reinterpret_cast<FTypeFrame>(pfOwn)(mf);
    return;
  }
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE: Simple(pdt, pData); return;
  case DTT_VALUEFIELD: Raw(pdt->GetNameText(), pData, pdt->dt_slSize); return;
  case DTT_POINTER:
  case DTT_HANDLE: Integer(MDF_NAME_PTR, ReferenceIndex(pdt, pData)); return;
  case DTT_SMARTPOINTER: Integer(MDF_NAME_SMARTPTR, ReferenceIndex(pdt, pData)); return;
  case DTT_STRUCT: Struct(static_cast<CDataType_Struct *>(pdt), static_cast<UBYTE *>(pData)); return;
  case DTT_DYNAMICCONTAINER: {
    CDataType *pdtElement = Target(pdt);
    const CStaticStackArray<void *> &ssa = *static_cast<CStaticStackArray<void *> *>(pData);
    BeginList(MDF_NAME_CONTAINER, MDF_ID_CONTAINER, ssa.ssa_ctUsed);
    for (INDEX i = 0; i < ssa.ssa_ctUsed; i++) {
      Integer(MDF_NAME_PTR, ObjectIndex(pdtElement, ssa.ssa_pElements[i]));
    }
    EndList();
    return;
  }
  case DTT_STATICARRAY: {
    const CStaticArray<UBYTE> &sa = *static_cast<CStaticArray<UBYTE> *>(pData);
    BeginList(MDF_NAME_STATICARRAY, MDF_ID_STATICARRAY, sa.sa_ctCount);
    Elements(Target(pdt), sa.sa_pElements, sa.sa_ctCount);
    EndList();
    return;
  }
  case DTT_STATICSTACKARRAY: {
    const CStaticStackArray<UBYTE> &ssa = *static_cast<CStaticStackArray<UBYTE> *>(pData);
    BeginList(MDF_NAME_STATICSTACKARRAY, MDF_ID_STATICSTACKARRAY, ssa.ssa_ctUsed);
    Elements(Target(pdt), ssa.ssa_pElements, ssa.ssa_ctUsed);
    EndList();
    return;
  }
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
    BeginBlock(MDF_NAME_ARRAY);
    // A fixed array is a block of values in both forms, never a raw run.
    CDataType *pdtElement = Target(pdt);
    for (INDEX i = 0; i < ct; i++) {
      Value(pdtElement, static_cast<UBYTE *>(pData) + size_t(i) * size_t(pdtElement->dt_slSize), 0);
    }
    EndBlock();
    return;
  }
  case DTT_TYPEDEF: Value(Target(pdt), pData, ulFlags); return;
  default: return;
  }
}

// ---- type descriptions ----------------------------------------------------------------------------------

// What a description stores as a simple type's size: plain data its width; any other simple type is
// written by its own writer, and its memory size is scaled to the 32-bit layout that the format keeps
// (pointer-sized words count 4 bytes), so that every build writes the same description.
SLONG StoredSimpleWidth(const CDataType *pdt, SLONG slWidth) {
  if (pdt->dt_ulFlags & DTF_RAWDATA) return slWidth;
  const SLONG slPointer = SLONG(sizeof(void *));
  if (slWidth <= 0 || slWidth % slPointer != 0) return slWidth;
  return slWidth / slPointer * STORED_POINTER_WIDTH;
}

void WriteStructDescription(CMetaWriter &mw, CDataType_Struct *pdts) {
  mw.WriteInteger("Base", pdts->dst_tpBase.IsEmpty() ? -1 : TypeIndex(pdts->dst_tpBase.Resolve()));
  INDEX ctStored = 0;
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    if (IsStored(pdts->dst_pMembers[i])) ctStored++;
  }
  mw.BeginList(MDF_NAME_STRUCTMEMBERS, MDF_ID_STRUCTMEMBERS, ctStored);
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    if (!IsStored(sm)) continue;
    mw.BeginBlock(MDF_NAME_MEMBER, "");
    mw.WriteString("Name", CString(sm.sm_idID.IsEmpty() ? sm.GetName() : sm.sm_idID.ConstData()));
    mw.WriteInteger("Type", TypeIndex(sm.sm_tpType.Resolve()));
    mw.EndBlock();
  }
  mw.EndList();
}

void WriteKindFields(CMetaWriter &mw, CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
    mw.WriteInteger("Bytes", StoredSimpleWidth(pdt, pdt->dt_slSize));
    mw.WriteInteger("LBE", StoredSimpleWidth(pdt, static_cast<CDataType_Simple *>(pdt)->dsi_slSecondWidth));
    return;
  case DTT_VALUEFIELD: mw.WriteInteger("Bytes", pdt->dt_slSize); return;
  case DTT_POINTER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE: mw.WriteInteger("To", TypeIndex(Target(pdt))); return;
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    mw.WriteInteger("Of", TypeIndex(Target(pdt)));
    mw.BeginList(MDF_NAME_DIMENSIONS, MDF_ID_DIMENSIONS, pdta->da_ctDimensions);
    for (INDEX i = 0; i < pdta->da_ctDimensions; i++) mw.WriteInteger("", pdta->da_piDimensions[i]);
    mw.EndList();
    return;
  }
  case DTT_STRUCT: WriteStructDescription(mw, static_cast<CDataType_Struct *>(pdt)); return;
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER: mw.WriteInteger("Of", TypeIndex(Target(pdt))); return;
  case DTT_TYPEDEF: mw.WriteInteger("For", TypeIndex(Target(pdt))); return;
  default: return;
  }
}

} // namespace

const char *mdGetStoredTypeName(const CDataType *pdt) {
  const CDataType_Struct *pdts = pdt->AsStruct();
  if (pdts != nullptr && !pdts->dst_idAlias.IsEmpty()) return pdts->dst_idAlias.ConstData();
  return pdt->GetNameText();
}

void mdWriteTypeDescription(CDataType *pdt) {
  CMetaWriter &mw = Writer();
  mw.BeginBlock(MDF_NAME_DATATYPE, MDF_ID_DATATYPE);
  mw.WriteInteger("DataType", TypeIndex(pdt));
  mw.WriteString("Name", CString(mdGetStoredTypeName(pdt)));
  mw.WriteInteger("Format", pdt->dt_iFormat);
  mw.WriteTypeKind("Type", pdt->dt_eKind);
  WriteKindFields(mw, pdt);
  mw.EndBlock();
}

void mdWriteValue(const CMetaFrame &mf) {
  if (mf.mf_pdtDescribed == nullptr) return;
  CValueWriter vw;
  vw.Value(mf.mf_pdtDescribed, mf.mf_pData, mf.mf_ulMemberFlags);
}

void mdWriteObjectRef(const char *strName, CDataType *pdt, void *pObject) {
  Writer().WriteInteger(strName, ObjectIndex(pdt, pObject));
}

void mdWriteTypeRef(const char *strName, CDataType *pdt) {
  Writer().WriteInteger(strName, mdGetTypeSaveIndex(pdt));
}

void mdWriteIdent(const char *strName, IDENT id) { Writer().WriteInteger(strName, mdFindCollectedIdent(id)); }

void mdWriteStringValue(CMetaFrame &mf) {
  Writer().WriteString(MDF_NAME_STRINGVALUE, *static_cast<const CString *>(mf.mf_pData));
}

void mdWriteIdentValue(CMetaFrame &mf) { mdWriteIdent(MDF_NAME_IDENTVALUE, *static_cast<const IDENT *>(mf.mf_pData)); }

void mdCollectIdentValue(CMetaFrame &mf) { mdAddCollectedIdent(*static_cast<const IDENT *>(mf.mf_pData)); }
