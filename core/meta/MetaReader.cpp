/*
 * Parses the binary form of metadata files and holds the process-wide stream and reader through
 * which a load is read. The load first sets the stream, then mdCreateMetaReader probes it for the
 * binary form and next for the text form, makes the matching reader current and reads its header.
 * From then on the free reading functions forward to that reader, so a class's own read code does
 * not depend on the form. Format errors are thrown as exceptions that carry the stream's name, and
 * counts can be checked against the bytes left before memory is taken for them.
 */
#include "core/meta/MetaReader.h"

#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/Translate.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaLoadTables.h"
#include "core/meta/TypeTable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The one read in progress at a time (nested reads set the outer one aside and restore it).
CMetaReader *g_pmrCurrent = nullptr;
CStream *g_pstrmCurrent = nullptr;
// Constant-initialised to null, so a maker installed by another file's static initialiser is kept
// whichever file is initialised first.
std::atomic<FCreateTextMetaReader> g_pfCreateTextReader{nullptr};

CMetaReader &CurrentReader() {
  if (g_pmrCurrent == nullptr) errThrowF("No metadata file is being read.");
  return *g_pmrCurrent;
}

// A chunk ID as four printable characters: what the message shows of the bytes found.
CString PrintableID(const char *strID) {
  char achText[5];
  for (INDEX i = 0; i < 4; i++) {
    const UBYTE ub = UBYTE(strID[i]);
    // A zero byte is kept and therefore ends the shown text early: the bytes 'A', 'B', 0, 'C' show
    // as "AB". Bytes outside the accepted set, such as 0x80, become 0x1F.
    const bool bPrintable = (ub >= 0x20 && ub <= 0x7E) || ub == 0x00 || ub == 0x0A;
    achText[i] = bPrintable ? char(ub) : char(0x1F);
  }
  achText[4] = 0;
  return CString(achText);
}

// Readers are made with new (the text form's maker too) and deleted through the virtual destructor.
void DeleteReader(CMetaReader *pmr) { delete pmr; }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The binary reader.

CMetaReader::~CMetaReader() {}

CMetaBinaryReader::CMetaBinaryReader(CStream &strm) : mbr_strm(strm), mbr_iVersion(0) {}

// Consumes the four bytes even when they do not match, so a caller that must try something else
// has to peek, as Recognise does.
void CMetaBinaryReader::ExpectChunk(const char *strChunkID) {
  char achFound[5];
  mbr_strm.ReadID(achFound);
  if (std::memcmp(achFound, strChunkID, 4) == 0) return;
  Error(strPrintF("Expected %1 but found %2.", PrintableID(strChunkID), PrintableID(achFound)).ConstData());
}

void CMetaBinaryReader::ReadHeader() {
  ExpectChunk(MDF_ID_MAGIC1);
  ExpectChunk(MDF_ID_MAGIC2);
  const ULONG ulCookie = mbr_strm.ReadULONG();
  // The cookie comes before the first number that matters, the version; with the wrong byte order
  // every later integer would be misread.
  if (ulCookie == MDF_SWAPPED_COOKIE) Error("Unsupported endianness");
  if (ulCookie != MDF_ENDIANNESS_COOKIE) {
    char achHex[16];
    std::snprintf(achHex, sizeof(achHex), "%x", unsigned(ulCookie));
    Error(strPrintF("Wrong endianness cookie %1.", achHex).ConstData());
  }
  mbr_iVersion = mbr_strm.ReadSLONG();
  // Files of earlier versions have no version text here; reading one regardless would swallow the
  // start of the next chunk.
  if (mbr_iVersion >= MDF_VERSION_VERSIONTEXT) {
    CString strVersionText;
    strVersionText.Read(mbr_strm);
  }
}

void CMetaBinaryReader::ReadEnd() {
  EndBlock();
  // Before this version nothing was stored after the last block, so looking for the trailer would
  // fail on a complete file.
  if (mbr_iVersion < MDF_VERSION_TRAILER) return;
  ExpectChunk(MDF_ID_END1);
  ExpectChunk(MDF_ID_END2);
}

void CMetaBinaryReader::ReadInteger(const char *, INDEX &iValue) { iValue = mbr_strm.ReadSLONG(); }

void CMetaBinaryReader::ReadString(const char *, CString &strValue) { strValue.Read(mbr_strm); }

void CMetaBinaryReader::ReadTypeKind(const char *, INDEX &iKind) { iKind = mbr_strm.ReadSLONG(); }

void CMetaBinaryReader::ReadRaw(const char *, void *pBuffer, SLONG slBytes) {
  // Checked here because the size may itself come from file data. A size of zero returns below
  // without touching the buffer, which may then be null.
  if (slBytes < 0) Error(strPrintF("Invalid number of bytes (%1).", slBytes).ConstData());
  if (slBytes == 0) return;
  mbr_strm.Read(pBuffer, slBytes);
}

void CMetaBinaryReader::BeginBlock(const char *, const char *strChunkID) {
  if (strChunkID != nullptr && strChunkID[0] != 0) ExpectChunk(strChunkID);
}

void CMetaBinaryReader::EndBlock() {}

void CMetaBinaryReader::BeginList(const char *, const char *strChunkID, INDEX &ctCount) {
  if (strChunkID != nullptr && strChunkID[0] != 0) ExpectChunk(strChunkID);
  ctCount = mbr_strm.ReadSLONG();
}

void CMetaBinaryReader::EndList() {}

BOOL CMetaBinaryReader::Recognise() {
  char achFound[5];
  try {
    mbr_strm.PeekID(achFound);
  } catch (const CException &) {
    // Fewer than four bytes: not this form, and the caller reports that.
    return FALSE;
  }
  // Only the first signature chunk decides; a wrong second one is reported later by ReadHeader.
  return std::memcmp(achFound, MDF_ID_MAGIC1, 4) == 0;
}

void CMetaBinaryReader::Error(const char *strMessage) {
  throw CSimpleException(strPrintF("%1: %2", mbr_strm.GetName(), strMessage).ConstData());
}

// ---------------------------------------------------------------------------------------------------------
// The current read.

FCreateTextMetaReader mdSetTextReaderMaker(FCreateTextMetaReader pfMaker) {
  return g_pfCreateTextReader.exchange(pfMaker);
}

CMetaReader *mdGetCurrentReader() { return g_pmrCurrent; }

CStream *mdGetReadStream() { return g_pstrmCurrent; }

void mdSetReadStream(CStream *pstrm) {
  CScopedLock sl(mdtGetTypeTableLock());
  g_pstrmCurrent = pstrm;
}

// Replaces the pointer without deleting the reader it held, which is what lets a nested read set
// the outer reader aside and put it back.
void mdSetCurrentReader(CMetaReader *pmr) { g_pmrCurrent = pmr; }

void mdDeleteCurrentReader() {
  // The global is cleared before the deletion, so it never points to a reader being destroyed.
  // With no current reader this does nothing.
  CMetaReader *pmr = g_pmrCurrent;
  g_pmrCurrent = nullptr;
  DeleteReader(pmr);
}

CString mdGetReadStreamName() {
  CScopedLock sl(mdtGetTypeTableLock());
  if (g_pstrmCurrent == nullptr) return CString();
  return g_pstrmCurrent->GetName();
}

SLONG mdGetReadStreamPos() {
  CScopedLock sl(mdtGetTypeTableLock());
  if (g_pstrmCurrent == nullptr) return 0;
  return g_pstrmCurrent->GetPos();
}

// A nested read must first take the outer reader out of the global with mdSetCurrentReader, or the
// deletion here destroys it.
void mdCreateMetaReader() {
  mdDeleteCurrentReader();
  CStream *pstrm = g_pstrmCurrent;
  if (pstrm == nullptr) errThrowF("No metadata file is being read.");

  CMetaReader *pmr = new CMetaBinaryReader(*pstrm);
  if (!pmr->Recognise()) {
    DeleteReader(pmr);
    pmr = nullptr;
    // Loaded once, so the null test and the call use the same maker even if another is installed
    // in between.
    const FCreateTextMetaReader pfCreateText = g_pfCreateTextReader.load();
    if (pfCreateText != nullptr) pmr = pfCreateText(*pstrm);
    if (pmr != nullptr && !pmr->Recognise()) {
      DeleteReader(pmr);
      pmr = nullptr;
    }
  }
  if (pmr == nullptr) {
    throw CFileException(strTranslate("VODOMetaRead.NotMetaDataFile=This is not a metadata file."),
                         pstrm->GetName());
  }
  // Made current before the header is read: if ReadHeader throws, the global still owns the reader
  // and mdDeleteCurrentReader can free it.
  g_pmrCurrent = pmr;
  pmr->ReadHeader();
}

// ---------------------------------------------------------------------------------------------------------
// Reading functions.

void mdReadInteger(const char *strName, INDEX &iValue) { CurrentReader().ReadInteger(strName, iValue); }
void mdReadString(const char *strName, CString &strValue) { CurrentReader().ReadString(strName, strValue); }
void mdReadTypeKind(const char *strName, INDEX &iKind) { CurrentReader().ReadTypeKind(strName, iKind); }
void mdReadRaw(const char *strName, void *pBuffer, SLONG slBytes) {
  CurrentReader().ReadRaw(strName, pBuffer, slBytes);
}
void mdReadBeginBlock(const char *strName, const char *strChunkID) {
  CurrentReader().BeginBlock(strName, strChunkID);
}
void mdReadEndBlock() { CurrentReader().EndBlock(); }
void mdReadBeginList(const char *strName, const char *strChunkID, INDEX &ctCount) {
  CurrentReader().BeginList(strName, strChunkID, ctCount);
}
void mdReadEndList() { CurrentReader().EndList(); }
INDEX mdReadGetVersion() { return CurrentReader().GetVersion(); }
void mdSkipReference(const char *strName) {
  INDEX iIgnored = -1;
  CurrentReader().ReadInteger(strName, iIgnored);
}
void mdReadError(const char *strMessage) {
  CurrentReader().Error(strMessage);
  // A reader whose Error returned after all.
  errThrowF("%1", strMessage);
}

BOOL mdReadIsBinary() { return dynamic_cast<CMetaBinaryReader *>(&CurrentReader()) != nullptr; }

SLONG mdReadBytesLeft() {
  if (g_pstrmCurrent == nullptr) return 0;
  const SQUAD sqLeft = g_pstrmCurrent->GetSize() - g_pstrmCurrent->GetPos();
  // A position past the end counts as 0, and 3,000,000,000 remaining bytes are reported as
  // 2,147,483,647 instead of wrapping to a negative number.
  return SLONG(std::clamp<SQUAD>(sqLeft, 0, 0x7FFFFFFF));
}

void mdReadCheckCount(INDEX ct, SLONG slMinBytes, const char *strWhat) {
  // Multiplied in 64 bits: 0x40000000 entries of 4 bytes need 4,294,967,296 bytes, which would
  // wrap to 0 in 32 bits and pass. The minimum of one byte keeps entries of size 0 bounded too.
  const SQUAD sqNeeded = SQUAD(ct) * SQUAD(slMinBytes > 1 ? slMinBytes : 1);
  // The sign needs its own test, since a negative count gives a negative product that would pass
  // the comparison.
  if (ct >= 0 && sqNeeded <= SQUAD(mdReadBytesLeft())) return;
  mdReadErrorF("Invalid number of %1 (%2).", strWhat, ct);
}

// ---------------------------------------------------------------------------------------------------------
// The core's value types.

void mdReadStringValue(CMetaFrame &mf) {
  CString strValue;
  mdReadString(MDF_NAME_STRINGVALUE, strValue);
  // With no destination the field has still been consumed, so the stream stays in step. Reading
  // into a local first leaves the destination unchanged when the read throws.
  if (mf.mf_pData != nullptr) *static_cast<CString *>(mf.mf_pData) = static_cast<CString &&>(strValue);
}

void mdSkipStringValue(CMetaFrame &) {
  CString strValue;
  mdReadString(MDF_NAME_STRINGVALUE, strValue);
}

void mdReadIdentValue(CMetaFrame &mf) {
  IDENT idValue;
  mdReadIdent(MDF_NAME_IDENTVALUE, idValue);
  if (mf.mf_pData != nullptr) *static_cast<IDENT *>(mf.mf_pData) = idValue;
}

// Consumes the same single integer as a read would, but does not look the index up, so a bad one
// goes unreported here.
void mdSkipIdentValue(CMetaFrame &) { mdSkipReference(MDF_NAME_IDENTVALUE); }
