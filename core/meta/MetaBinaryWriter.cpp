// The binary form of metadata files: chunk IDs and 32-bit little-endian integers; names are not stored.

#include "core/meta/MetaWriter.h"

#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileFormat.h"
#include "core/platform/ProgramInfo.h"

#include <cstring>

// Gathers chunk IDs, integers and raw bytes in a heap buffer that the writer owns, and hands them
// to the stream in call order when the next piece does not fit or when Flush is called. Names are
// ignored and ends of blocks and lists leave no bytes, so a reader must know the layout
// beforehand. The destructor frees the buffer without flushing it, so Flush has to come after the
// last write.
CMetaBinaryWriter::CMetaBinaryWriter(CStream &strm)
    : CMetaWriter(strm), mbw_pubBuffer(static_cast<UBYTE *>(memHeapAllocate(size_t(BUFFER_SIZE)))) {}

CMetaBinaryWriter::~CMetaBinaryWriter() { memHeapFree(mbw_pubBuffer); }

void CMetaBinaryWriter::Flush() {
  if (mbw_slUsed == 0) return;
  const SLONG slUsed = mbw_slUsed;
  // Emptied first: a stream that refuses the bytes is not offered them again.
  mbw_slUsed = 0;
  mw_pstrm->Write(mbw_pubBuffer, slUsed);
}

void CMetaBinaryWriter::PutBytes(const void *pvData, SLONG slSize) {
  if (slSize <= 0) return;
  // Comparing with the remaining room avoids a sum that could overflow. A piece that fills the
  // buffer exactly stays in it until the next call.
  if (slSize > BUFFER_SIZE - mbw_slUsed) {
    Flush();
    // A run larger than the buffer goes out as it is.
    if (slSize >= BUFFER_SIZE) {
      // The flush above keeps the order: earlier bytes are already out.
      mw_pstrm->Write(pvData, slSize);
      return;
    }
  }
  std::memcpy(mbw_pubBuffer + mbw_slUsed, pvData, size_t(slSize));
  mbw_slUsed += slSize;
}

// The length goes first and no terminator follows; an empty string is just a zero length.
void CMetaBinaryWriter::PutString(const CString &strText) {
  const SLONG slLength = strText.Length();
  PutLong(slLength);
  PutBytes(strText.ConstData(), slLength);
}

void CMetaBinaryWriter::PutID(const char *strID) {
  const CChunkID cid(strID);
  PutBytes(cid.cid_achID, 4);
}

void CMetaBinaryWriter::WriteHeader() {
  PutID(MDF_ID_MAGIC1);
  PutID(MDF_ID_MAGIC2);
  PutLong(SLONG(MDF_ENDIANNESS_COOKIE));
  PutLong(MDF_VERSION_CURRENT);
  PutString(CString(sysGetCoreVersion()));
}

void CMetaBinaryWriter::WriteEnd() {
  EndBlock();
  PutID(MDF_ID_END1);
  PutID(MDF_ID_END2);
}

void CMetaBinaryWriter::WriteInteger(const char *, INDEX iValue) { PutLong(iValue); }

void CMetaBinaryWriter::WriteRaw(const char *, const void *pData, INDEX ctBytes) { PutBytes(pData, ctBytes); }

void CMetaBinaryWriter::WriteTypeKind(const char *, INDEX iKind) { PutLong(iKind); }

void CMetaBinaryWriter::WriteString(const char *, const CString &strText) { PutString(strText); }

// A null or empty ID writes nothing at all.
void CMetaBinaryWriter::BeginBlock(const char *, const char *strID) {
  if (strID != nullptr && strID[0] != 0) PutID(strID);
}

void CMetaBinaryWriter::EndBlock() {}

void CMetaBinaryWriter::BeginList(const char *, const char *strID, INDEX ctCount) {
  if (strID != nullptr && strID[0] != 0) PutID(strID);
  PutLong(ctCount);
}

void CMetaBinaryWriter::EndList() {}
