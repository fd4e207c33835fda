/*
 * Carries binary stream access from the caller to whichever storage object the stream holds, and
 * manages that object's life and the text codec's. Typed values and chunk IDs are built on the
 * byte-wise Read, Peek and Write, which refuse negative counts and then forward. Opening, closing
 * and changing the encoding all come down to swapping one of the two owned pointers, with a dummy
 * object standing in whenever nothing is open. The read counters and the read-error hook are
 * shared by the whole process.
 */
#include "core/io/Stream.h"

#include "core/base/ByteOrder.h"
#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Translate.h"
#include "core/io/MemoryStream.h"
#include "core/io/TextCodec.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <exception>

namespace {

// Unsigned, so the difference between two readings stays right across one wrap: from 0xFFFFFFFE to
// 3 is 5 bytes.
std::atomic<ULONG> g_ulDiskBytesRead{0};
std::atomic<ULONG> g_ulEffectiveBytesRead{0};

void DefaultReadErrorHook(const CString &strFileName) {
  conError("Error reading from file %1.\n", fmtSpec(strFileName, "q"));
}

// Returns a reference so that the setter can assign through it. The pointer is not atomic, so it
// must be set before other threads can report errors.
FStreamReadErrorHook &ReadErrorHook() {
  static FStreamReadErrorHook s_pfHook = DefaultReadErrorHook;
  return s_pfHook;
}

} // namespace

// ---- the read-error hook --------------------------------------------------------------------------------

FStreamReadErrorHook strmSetReadErrorHook(FStreamReadErrorHook pfHook) {
  FStreamReadErrorHook pfOld = ReadErrorHook();
  // Null brings back the default, so the hook can be called without a test.
  ReadErrorHook() = pfHook != nullptr ? pfHook : DefaultReadErrorHook;
  return pfOld;
}

void strmReportReadError(const CString &strFileName) {
  ReadErrorHook()(strFileName);
}

SLONG strmWholeReadSize(CStream &strm, SQUAD sqBytes) {
  if (sqBytes <= 0) return 0;
  // One buffer holds at most 2 GiB; a larger file is read in pieces by its caller.
  if (sqBytes > 0x7FFFFFFF) strm.Throw("The file is too large to read at once (%1 bytes).", sqBytes);
  // The cast cannot lose anything: only 1 to 0x7FFFFFFF gets this far.
  return SLONG(sqBytes);
}

// ---- read statistics ------------------------------------------------------------------------------------

ULONG strmGetDiskBytesRead() {
  return g_ulDiskBytesRead.load();
}
ULONG strmGetEffectiveBytesRead() {
  return g_ulEffectiveBytesRead.load();
}
void strmCountDiskBytesRead(ULONG ulBytes) {
  g_ulDiskBytesRead += ulBytes;
}

// ---- implementations ------------------------------------------------------------------------------------

void *CStreamImp::operator new(size_t size) {
  return memHeapAllocate(size);
}
void CStreamImp::operator delete(void *p) {
  memHeapFree(p);
}
CStreamImp::~CStreamImp() = default;

// Every stream not open holds one: the usual name is made only when asked for.
CDummyStream::CDummyStream() = default;
CDummyStream::CDummyStream(const CString &strName) : ds_strName(strName), ds_bNamed(TRUE) {}
CDummyStream::~CDummyStream() = default;

void CDummyStream::Peek(void *, SLONG) {
  throw CSimpleException("Cannot peek into dummy stream!");
}
void CDummyStream::Read(void *, SLONG) {
  throw CSimpleException("Cannot read from dummy stream!");
}
void CDummyStream::WriteStream(CStream &) {
  throw CSimpleException("Cannot write to dummy stream!");
}
void CDummyStream::Write(const void *, SLONG) {
  throw CSimpleException("Cannot write to dummy stream!");
}
void CDummyStream::SetPos(SQUAD) {
  throw CSimpleException("Cannot seek in dummy stream!");
}
void CDummyStream::SeekFromEnd(SQUAD) {
  throw CSimpleException("Cannot seek in dummy stream!");
}
void CDummyStream::SeekRelative(SQUAD) {
  throw CSimpleException("Cannot seek in dummy stream!");
}
void CDummyStream::SetSize(SQUAD) {
  throw CSimpleException("Cannot set size to dummy stream!");
}
// Only a hint, so it is ignored here instead of refused.
void CDummyStream::Prefetch(SLONG) {}
SQUAD CDummyStream::GetSize() {
  return 0;
}
SQUAD CDummyStream::GetPos() {
  return 0;
}
// True from the start, so a loop that reads until the end stops at once on a closed stream.
BOOL CDummyStream::IsAtEOF() {
  return TRUE;
}
CString CDummyStream::GetName() {
  // The flag decides, not the text: a stream given an empty name shows that empty name.
  return ds_bNamed ? ds_strName : CString("<dummy stream>");
}

// ---- chunk IDs ------------------------------------------------------------------------------------------

CChunkID::CChunkID() {
  // Five bytes: the four spaces and the literal's NUL.
  std::memcpy(cid_achID, "    ", 5);
}

// Starts from four spaces, so "AB" becomes "AB" and two spaces. Characters after the fourth are
// ignored, and the NUL in the fifth byte is never overwritten. Null is treated as an empty text.
CChunkID::CChunkID(const char *strID) : CChunkID() {
  if (strID == nullptr) strID = "";
  for (INDEX i = 0; i < 4; i++) {
    if (strID[i] == 0) {
      // A short ID is a caller's mistake; reading past its end would compare or write garbage.
      DBG_CODEGUARD_ONCE();
      break;
    }
    cid_achID[i] = strID[i];
  }
}

bool CChunkID::operator==(const CChunkID &cid) const {
  return std::memcmp(cid_achID, cid.cid_achID, 4) == 0;
}

// ---- the stream: life -----------------------------------------------------------------------------------

CStream::CStream() : strm_pimp(new CDummyStream()), strm_ptc(strmNewDefaultCodec(*this)) {}

CStream::~CStream() {
  delete strm_ptc;
  delete strm_pimp;
}

void CStream::Close() {
  // The stream ends up closed whatever happens; a failed write-out is thrown afterwards.
  std::exception_ptr pFailure;
  try {
    // Flushed here because the implementation's destructor must not throw and could only log a
    // failure.
    strm_pimp->Flush();
  } catch (CException &) {
    pFailure = std::current_exception();
    // The caller learns of the failure from the exception: one failure, one report.
    strm_pimp->DiscardUnwritten();
  }
  ReplaceCodec(strmNewDefaultCodec(*this));
  SetImplementation(new CDummyStream());
  // Thrown last, when the dummy implementation and default codec are already in place, so the
  // caller can reopen the stream after catching it.
  if (pFailure) std::rethrow_exception(pFailure);
}

// Dropping the held-back bytes first leaves the Flush inside Close nothing to write.
void CStream::CloseDiscarding() {
  strm_pimp->DiscardUnwritten();
  Close();
}

void CStream::OpenMemory() {
  SetImplementation(new CMemoryStream());
}

// The old implementation is deleted without a Flush, so a failed late write cannot reach the
// caller; call Close first when that matters. The new one must not be the one already held, which
// would be deleted while in use.
void CStream::SetImplementation(CStreamImp *pimpNew) {
  if (pimpNew == nullptr) {
    DBG_CODEGUARD_ONCE();
    pimpNew = new CDummyStream();
  }
  CStreamImp *pimpOld = strm_pimp;
  // Switched before the delete, so the member never points to a destroyed object.
  strm_pimp = pimpNew;
  delete pimpOld;
}

// Takes ownership. There is no null check, so callers must pass a new codec bound to this stream.
void CStream::ReplaceCodec(CTextCodec *ptcNew) {
  CTextCodec *ptcOld = strm_ptc;
  strm_ptc = ptcNew;
  delete ptcOld;
}

void CStream::UseDefaultEncoding() {
  // The default codec keeps nothing of its own: the one in place serves as well as a new one.
  if (strmIsDefaultCodec(*strm_ptc)) return;
  ReplaceCodec(strmNewDefaultCodec(*this));
}
void CStream::UseUTF8Encoding() {
  ReplaceCodec(strmNewUTF8Codec(*this));
}
void CStream::UseUTF16LEEncoding() {
  ReplaceCodec(strmNewUTF16LECodec(*this));
}
void CStream::UseUTF16BEEncoding() {
  ReplaceCodec(strmNewUTF16BECodec(*this));
}

// ---- binary access --------------------------------------------------------------------------------------

void CStream::Read(void *pvBuffer, SLONG slSize) {
  if (slSize < 0) Throw("Cannot read %1 bytes.", slSize);
  // A zero read never reaches the implementation, so it succeeds even at the end or on a closed
  // stream.
  if (slSize == 0) return;
  strm_pimp->Read(pvBuffer, slSize);
  // Counted once delivered: a read that throws delivers nothing.
  g_ulEffectiveBytesRead += ULONG(slSize);
}

void CStream::Peek(void *pvBuffer, SLONG slSize) {
  if (slSize < 0) Throw("Cannot read %1 bytes.", slSize);
  // Unlike Read, a zero count is passed on, so a closed stream throws even then. Peeked bytes are
  // not counted as effective.
  strm_pimp->Peek(pvBuffer, slSize);
}

void CStream::Write(const void *pvBuffer, SLONG slSize) {
  if (slSize < 0) Throw("Cannot write %1 bytes.", slSize);
  strm_pimp->Write(pvBuffer, slSize);
}

void CStream::WriteStream(CStream &strmSource) {
  strm_pimp->WriteStream(strmSource);
}
// Range checks are left to the implementation; the memory stream, for one, throws for a position
// below 0 or past its size.
void CStream::SetPos(SQUAD sqPosition) {
  strm_pimp->SetPos(sqPosition);
}
void CStream::SeekFromEnd(SQUAD sqOffset) {
  strm_pimp->SeekFromEnd(sqOffset);
}
void CStream::SeekRelative(SQUAD sqOffset) {
  strm_pimp->SeekRelative(sqOffset);
}
void CStream::SetSize(SQUAD sqSize) {
  strm_pimp->SetSize(sqSize);
}
void CStream::Flush() {
  strm_pimp->Flush();
}
void CStream::Prefetch(SLONG slSize) {
  strm_pimp->Prefetch(slSize);
}
SQUAD CStream::GetSize() {
  return strm_pimp->GetSize();
}
SQUAD CStream::GetPos() {
  return strm_pimp->GetPos();
}
BOOL CStream::IsAtEOF() {
  return strm_pimp->IsAtEOF();
}
CString CStream::GetName() {
  return strm_pimp->GetName();
}

ULONG CStream::ReadULONG() {
  UBYTE aub[4];
  Read(aub, 4);
  return bytReadULONG(aub);
}

SLONG CStream::ReadSLONG() {
  // Same 32 bits taken as signed: FF FF FF FF reads as -1.
  return SLONG(ReadULONG());
}

UWORD CStream::ReadUWORD() {
  UBYTE aub[2];
  Read(aub, 2);
  return bytReadUWORD(aub);
}

FLOAT CStream::ReadFLOAT() {
  // Reinterprets the bits without converting the number: 0x3F800000 gives 1.0.
  return std::bit_cast<FLOAT>(ReadULONG());
}

void CStream::WriteULONG(ULONG ul) {
  // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
  const UBYTE aub[4] = {UBYTE(ul), UBYTE(ul >> 8), UBYTE(ul >> 16), UBYTE(ul >> 24)};
  Write(aub, 4);
}

void CStream::WriteSLONG(SLONG sl) {
  WriteULONG(ULONG(sl));
}

void CStream::WriteUWORD(UWORD uw) {
  const UBYTE aub[2] = {UBYTE(uw), UBYTE(uw >> 8)};
  Write(aub, 2);
}

void CStream::WriteFLOAT(FLOAT f) {
  WriteULONG(std::bit_cast<ULONG>(f));
}

// ---- chunk IDs ------------------------------------------------------------------------------------------

void CStream::ReadID(CChunkID &cid) {
  // Reset first, so a read that fails leaves no part of an earlier ID. If a memory stream has only
  // "AB" left, the ID holds "AB" and two spaces when the exception arrives.
  cid = CChunkID();
  Read(cid.cid_achID, 4);
  cid.cid_achID[4] = 0;
}

void CStream::PeekID(CChunkID &cid) {
  cid = CChunkID();
  Peek(cid.cid_achID, 4);
  cid.cid_achID[4] = 0;
}

void CStream::ReadID(char (&achID)[5]) {
  CChunkID cid;
  ReadID(cid);
  // Copied only after the read succeeded, so the caller's array is unchanged when it throws.
  std::memcpy(achID, cid.cid_achID, 5);
}

void CStream::PeekID(char (&achID)[5]) {
  CChunkID cid;
  PeekID(cid);
  std::memcpy(achID, cid.cid_achID, 5);
}

void CStream::ExpectID(const char *strID) {
  const CChunkID cidExpected(strID);
  CChunkID cidFound;
  // The four bytes are consumed even when they do not match; use PeekID to test without moving.
  ReadID(cidFound);
  if (cidFound == cidExpected) return;
  errThrowF(
      strTranslate("VODOStream.ChunckIDFailed=Chunk ID validation failed.\nExpected ID %1 but found %2\n"),
      fmtSpec(cidExpected.cid_achID, "q"), fmtSpec(cidFound.cid_achID, "q"));
}

void CStream::WriteID(const char *strID) {
  // Going through CChunkID pads a short text, so exactly four bytes are written.
  const CChunkID cid(strID);
  Write(cid.cid_achID, 4);
}

void CStream::ReadAll(CStaticArray<UBYTE> &aubBytes, SLONG slMaxBytes) {
  SQUAD sqCount = GetSize();
  // A 10000-byte stream with a limit of 4096 gives 4096. A negative limit other than -1 ends up as
  // a count of 0.
  if (slMaxBytes != -1 && slMaxBytes < sqCount) sqCount = slMaxBytes;
  // Checked before the array is emptied, so a stream that is too large leaves the caller's data
  // alone.
  const SLONG slCount = strmWholeReadSize(*this, sqCount);
  aubBytes.Clear();
  aubBytes.New(slCount);
  // Runs for a count of 0 too, so a closed stream throws here instead of giving an empty array.
  SetPos(0);
  Read(aubBytes.sa_pElements, slCount);
}

void CStream::WriteBytes(const CStaticArray<UBYTE> &aubBytes) {
  // Writes no length, so a reader has to learn the count some other way.
  Write(aubBytes.sa_pElements, aubBytes.sa_ctCount);
}

void CStream::ThrowV(const char *strFormat, const CFormatArgs &args) {
  CString strMessage;
  strMessage.VPrintF(strFormat, args);
  throw CFileException(strMessage, GetName());
}
