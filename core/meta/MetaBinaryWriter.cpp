// The binary form of metadata files: chunk IDs and 32-bit little-endian integers; names are not stored.

#include "core/meta/MetaWriter.h"

#include "core/io/Stream.h"
#include "core/meta/MetaFileFormat.h"
#include "core/platform/ProgramInfo.h"

void CMetaBinaryWriter::WriteHeader() {
  mw_pstrm->WriteID(MDF_ID_MAGIC1);
  mw_pstrm->WriteID(MDF_ID_MAGIC2);
  WriteInteger("", INDEX(MDF_ENDIANNESS_COOKIE));
  WriteInteger("", MDF_VERSION_CURRENT);
  WriteString("", CString(sysGetCoreVersion()));
}

void CMetaBinaryWriter::WriteEnd() {
  EndBlock();
  mw_pstrm->WriteID(MDF_ID_END1);
  mw_pstrm->WriteID(MDF_ID_END2);
}

void CMetaBinaryWriter::WriteInteger(const char *, INDEX iValue) { mw_pstrm->WriteSLONG(iValue); }

void CMetaBinaryWriter::WriteRaw(const char *, const void *pData, INDEX ctBytes) {
  if (ctBytes <= 0) return;
  mw_pstrm->Write(pData, ctBytes);
}

void CMetaBinaryWriter::WriteTypeKind(const char *, INDEX iKind) { mw_pstrm->WriteSLONG(iKind); }

void CMetaBinaryWriter::WriteString(const char *, const CString &strText) { strText.Write(*mw_pstrm); }

void CMetaBinaryWriter::BeginBlock(const char *, const char *strID) {
  if (strID != nullptr && strID[0] != 0) mw_pstrm->WriteID(strID);
}

void CMetaBinaryWriter::EndBlock() {}

void CMetaBinaryWriter::BeginList(const char *, const char *strID, INDEX ctCount) {
  if (strID != nullptr && strID[0] != 0) mw_pstrm->WriteID(strID);
  mw_pstrm->WriteSLONG(ctCount);
}

void CMetaBinaryWriter::EndList() {}
