#include "core/meta/CoreFileOperations.h"

#include "core/base/ByteOrder.h"
#include "core/base/CodeGuard.h"
#include "core/io/LocaleTables.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/MetaReader.h"
#include "core/meta/MetaWriter.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/TypePtr.h"
#include "core/meta/ValueOperations.h"

namespace {

constexpr const char *TRANSSTRING_CHUNK = "DTRS";
constexpr const char *TRANSSTRING_BLOCK = "CTransString";
constexpr const char *TRANSSTRING_HEADER = "ts_strHeader";
constexpr const char *TRANSSTRING_VALUE = "ts_strValue";
constexpr const char *TYPEPTR_FIELD = "CTypePtr";

// The scalar that a value of 32 bits is described as: a typedef of one (INDEX, BOOL, COLOR) takes the
// scalar's operations, and the field carries the scalar's name, as the plain-data form names it.
CDataType *LongType(const CMetaFrame &mf) {
  CDataType *pdt = mdtStripTypedefs(mf.mf_pdtDescribed);
  return pdt != nullptr ? pdt : mf.mf_pdtDescribed;
}

ULONG ReadLong(const CMetaFrame &mf) {
  CDataType *pdt = LongType(mf);
  if (pdt == nullptr) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  UBYTE aub[4];
  mdReadRaw(pdt->GetNameText(), aub, 4);
  return bytReadULONG(aub);
}

void ReadTransString(CString &strHeader, CString &strValue) {
  mdReadBeginBlock(TRANSSTRING_BLOCK, TRANSSTRING_CHUNK);
  mdReadString(TRANSSTRING_HEADER, strHeader);
  mdReadString(TRANSSTRING_VALUE, strValue);
  mdReadEndBlock();
}

} // namespace

void mdReadLongValue(CMetaFrame &mf) {
  const ULONG ulValue = ReadLong(mf);
  // Only a place of the same width takes the value (an INDEX, a BOOL, an enumeration of 32 bits).
  CDataType *pdtPlace = mdtStripTypedefs(mf.mf_pdtDeclared);
  if (mf.mf_pData == nullptr || pdtPlace == nullptr || pdtPlace->dt_slSize != 4) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  *static_cast<ULONG *>(mf.mf_pData) = ulValue;
}

void mdSkipLongValue(CMetaFrame &mf) { (void)ReadLong(mf); }

void mdWriteLongValue(CMetaFrame &mf) {
  const ULONG ulValue = *static_cast<const ULONG *>(mf.mf_pData);
  const UBYTE aub[4] = {UBYTE(ulValue), UBYTE(ulValue >> 8), UBYTE(ulValue >> 16), UBYTE(ulValue >> 24)};
  CDataType *pdt = LongType(mf);
  mdWriteRaw(pdt != nullptr ? pdt->GetNameText() : "", aub, 4);
}

void mdReadTransStringValue(CMetaFrame &mf) {
  CString strHeader, strValue;
  ReadTransString(strHeader, strValue);
  if (mf.mf_pData == nullptr) return;
  CTransString &ts = *static_cast<CTransString *>(mf.mf_pData);
  ts.ts_strHeader = strHeader;
  ts.ts_strValue = strValue;
}

void mdSkipTransStringValue(CMetaFrame &) {
  CString strHeader, strValue;
  ReadTransString(strHeader, strValue);
}

void mdWriteTransStringValue(CMetaFrame &mf) {
  const CTransString &ts = *static_cast<const CTransString *>(mf.mf_pData);
  mdWriteBeginBlock(TRANSSTRING_BLOCK, TRANSSTRING_CHUNK);
  mdWriteString(TRANSSTRING_HEADER, ts.ts_strHeader);
  mdWriteString(TRANSSTRING_VALUE, ts.ts_strValue);
  mdWriteEndBlock();
}

void mdReadTypePtrValue(CMetaFrame &mf) {
  CDataType *pdt = nullptr;
  mdReadTypeRef(TYPEPTR_FIELD, pdt);
  // A type the file describes lives only while the file is read: the value takes the registered type it
  // was linked to, or none.
  if (pdt != nullptr && (pdt->dt_ulFlags & DTF_FROMFILE) != 0) {
    pdt = pdt->dt_pdtCounterpart != pdt ? pdt->dt_pdtCounterpart : nullptr;
  }
  if (mf.mf_pData != nullptr) *static_cast<CTypePtr *>(mf.mf_pData) = CTypePtr(pdt);
}

void mdSkipTypePtrValue(CMetaFrame &) { mdSkipReference(TYPEPTR_FIELD); }

void mdWriteTypePtrValue(CMetaFrame &mf) {
  const CTypePtr &tp = *static_cast<const CTypePtr *>(mf.mf_pData);
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr) {
    mdWriteInteger(TYPEPTR_FIELD, -1);
    return;
  }
  mdWriteTypeRef(TYPEPTR_FIELD, pdt);
}

void mdCollectTypePtrValue(CMetaFrame &mf) {
  const CTypePtr &tp = *static_cast<const CTypePtr *>(mf.mf_pData);
  CDataType *pdt = tp.GetType();
  if (pdt != nullptr) mdCollectType(pdt);
}
