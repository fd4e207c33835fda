#pragma once
// CStream: the engine's one stream type. Every file, archive entry and in-memory buffer is read and written
// through it, in binary (bytes, 32-bit words, four-character chunk IDs) or as text through a text codec.
//
// A CStream is used by value. It owns an implementation (CStreamImp: the dummy stream, the memory stream, the
// disk file stream, the archive stream) and a text codec (TextCodec.h), and is never without either: a stream
// that is not open holds a CDummyStream, which refuses every read, write and seek with an exception.
//
// Rules that every stream user relies on:
// - A CStream is opened, used and closed on one thread at a time.
// - Binary values are little-endian and written field by field (ReadULONG/WriteULONG and friends); a
//   string is CString::Write: a 32-bit length followed by the bytes.
// - Every failure is an exception: CSimpleException for refused operations (dummy stream, archive writes, a
//   wrong chunk ID), CFileException carrying the stream's name for end-of-data, seek and I/O errors.

#include "core/base/Exception.h"
#include "core/base/FormatArgs.h"
#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

#include <cstddef>

class CStream;
class CTextCodec;

// ---- implementations ------------------------------------------------------------------------------------

// The operations that a stream's storage provides. Implementations live on the engine heap (the class's
// own operator new) and are deleted through the virtual destructor; a CStream owns the one it holds.
class CStreamImp {
public:
  static void *operator new(size_t size);
  static void operator delete(void *p);

  CStreamImp() = default;
  CStreamImp(const CStreamImp &) = delete;
  CStreamImp &operator=(const CStreamImp &) = delete;
  // Never throws: anything that cannot be finished (a cached write) is logged at the error level.
  virtual ~CStreamImp();

  // Copies the next slSize bytes without moving the position.
  virtual void Peek(void *pvBuffer, SLONG slSize) = 0;
  // Copies the next slSize bytes and moves past them.
  virtual void Read(void *pvBuffer, SLONG slSize) = 0;
  // Appends the whole contents of another stream at the position.
  virtual void WriteStream(CStream &strmSource) = 0;
  // Writes slSize bytes at the position and moves past them.
  virtual void Write(const void *pvBuffer, SLONG slSize) = 0;
  // Bytes from the start. Positions and sizes are 64-bit: game payloads and the archives that carry them
  // exceed 4 GiB. A single read or write stays within one buffer, so its count is 32-bit.
  virtual void SetPos(SQUAD sqPosition) = 0;
  // The position becomes size + sqOffset, so sqOffset is 0 or negative: SeekFromEnd(-4) stands before the
  // last four bytes. Every implementation uses this meaning.
  virtual void SeekFromEnd(SQUAD sqOffset) = 0;
  virtual void SeekRelative(SQUAD sqOffset) = 0;
  // Makes the stream exactly sqSize bytes long (longer or shorter).
  virtual void SetSize(SQUAD sqSize) = 0;
  // Writes out whatever the implementation still holds back (the disk stream's write cache) and throws when
  // that fails; the others have nothing to do.
  virtual void Flush() {}
  // Forgets what Flush could not write out, once its failure has been thrown to the caller that closes the
  // stream: the bytes are not tried again, and not reported lost a second time, as the implementation goes.
  virtual void DiscardUnwritten() {}
  // A hint that slSize bytes from the position will be read soon.
  virtual void Prefetch(SLONG slSize) = 0;
  virtual SQUAD GetSize() = 0;
  virtual SQUAD GetPos() = 0;
  virtual BOOL IsAtEOF() = 0;
  // The name shown in messages.
  virtual CString GetName() = 0;
};

// The implementation of a stream that is not open: every read, write and seek throws a CSimpleException,
// "Cannot read from dummy stream!" and its siblings. Size and position are 0 and the end is reached.
class CDummyStream : public CStreamImp {
public:
  CDummyStream();
  // The name shown in messages, for a stream that stands for something that is not a file (a module).
  explicit CDummyStream(const CString &strName);
  ~CDummyStream() override;

  void Peek(void *pvBuffer, SLONG slSize) override;
  void Read(void *pvBuffer, SLONG slSize) override;
  void WriteStream(CStream &strmSource) override;
  void Write(const void *pvBuffer, SLONG slSize) override;
  void SetPos(SQUAD sqPosition) override;
  void SeekFromEnd(SQUAD sqOffset) override;
  void SeekRelative(SQUAD sqOffset) override;
  void SetSize(SQUAD sqSize) override;
  void Prefetch(SLONG slSize) override;
  SQUAD GetSize() override;
  SQUAD GetPos() override;
  BOOL IsAtEOF() override;
  CString GetName() override;

private:
  CString ds_strName;
  BOOL ds_bNamed = FALSE; // else the name is "<dummy stream>"
};

// ---- chunk IDs ------------------------------------------------------------------------------------------

// Four 8-bit characters, stored in a file exactly in the order written, with no terminator, length or byte
// swapping. In memory an ID is a 5-byte text (four characters and a NUL). IDs compare exactly, with case.
struct CChunkID {
  char cid_achID[5];

  // Four spaces.
  CChunkID();
  // The first four characters of a text; a shorter text is padded with spaces (and reported as a code guard).
  CChunkID(const char *strID);
  operator const char *() const { return cid_achID; }
  bool operator==(const CChunkID &cid) const;
  bool operator!=(const CChunkID &cid) const { return !(*this == cid); }
};

// ---- the stream -----------------------------------------------------------------------------------------

class CStream {
public:
  // A dummy implementation and the default codec.
  CStream();
  // Never throws. A write that is still held back is attempted and, when it fails, logged at the error level;
  // call Close (or Flush) first to have such a failure thrown.
  ~CStream();
  CStream(const CStream &) = delete;
  CStream &operator=(const CStream &) = delete;

  // Life. Close writes out what the implementation holds back, then installs a new dummy implementation and a
  // new default codec; when the write-out fails the stream is still closed and the error is thrown.
  void Close();
  // Closes without writing out what the implementation still holds back: for a file that its writer gives up
  // on after a failed write, which it has reported already and whose bytes it no longer wants.
  void CloseDiscarding();
  // Installs a new, empty memory stream; the codec stays.
  void OpenMemory();
  // Opening by name: mode "r" (read), "w" (write, new contents) or "a" (write, append); throws on failure.
  // Defined by the file system (FileSystem.cpp).
  void Open(const CString &strName, const char *strMode);
  // Reads the whole file into a memory stream positioned at 0 (FileSystem.cpp).
  void OpenToMemory(const CString &strName);
  // An archive stream on the entry of that name (FileSystem.cpp, ZipArchive.cpp).
  BOOL OpenFromZip(const CString &strName);
  // A disk stream on an engine path (mode "r", "w" or "a"). Defined by the file system, which maps the name
  // to its host path and calls OpenFromHostPath.
  BOOL OpenFromDisk(const CString &strName, const char *strMode);
  // A disk stream on a host file (DiskFile.cpp): strName is the engine name that messages show, strMode "r",
  // "w", "a" or "n" (a new file, made by this open: it fails when anything is at the path). A name with the extension ".module" opens nothing: the stream gets a dummy implementation
  // named after the module. Always true; failures throw and leave the stream as it was.
  BOOL OpenFromHostPath(const CString &strName, const CString &strHostPath, const char *strMode);
  // Installs an implementation made elsewhere (an archive stream); the old one is deleted. Takes ownership.
  void SetImplementation(CStreamImp *pimpNew);
  CStreamImp &GetImplementation() { return *strm_pimp; }

  // Text encodings: each installs a new codec of that kind bound to this stream.
  void UseDefaultEncoding();
  void UseUTF8Encoding();
  void UseUTF16LEEncoding();
  void UseUTF16BEEncoding();
  // Chooses the codec from the byte-order mark at the position (FF FE, FE FF, EF BB BF; none: the default
  // codec) and moves past the mark. Used right after opening a text file for reading.
  void DetectTextEncoding();
  CTextCodec &GetCodec() { return *strm_ptc; }

  // Binary access; each forwards to the implementation, nothing is buffered here.
  void Read(void *pvBuffer, SLONG slSize);
  void Peek(void *pvBuffer, SLONG slSize);
  void Write(const void *pvBuffer, SLONG slSize);
  void WriteStream(CStream &strmSource);
  void SetPos(SQUAD sqPosition);
  void SeekFromEnd(SQUAD sqOffset);
  void SeekRelative(SQUAD sqOffset);
  void SetSize(SQUAD sqSize);
  void Flush();
  void Prefetch(SLONG slSize);
  SQUAD GetSize();
  SQUAD GetPos();
  BOOL IsAtEOF();
  CString GetName();

  // 32-bit words and 16-bit halves, little-endian.
  ULONG ReadULONG();
  SLONG ReadSLONG();
  UWORD ReadUWORD();
  FLOAT ReadFLOAT();
  void WriteULONG(ULONG ul);
  void WriteSLONG(SLONG sl);
  void WriteUWORD(UWORD uw);
  void WriteFLOAT(FLOAT f);

  // Chunk IDs. ReadID and PeekID fill the ID (four characters and a NUL). ExpectID reads four bytes and
  // throws a CSimpleException "Chunk ID validation failed.\nExpected ID "..." but found "..."\n" when they
  // differ.
  void ReadID(CChunkID &cid);
  void PeekID(CChunkID &cid);
  void ReadID(char (&achID)[5]);
  void PeekID(char (&achID)[5]);
  void ExpectID(const char *strID);
  void WriteID(const char *strID);

  // The whole stream from its start (at most slMaxBytes when that is not -1) into an array, which is emptied
  // first; the position ends after the bytes read.
  void ReadAll(CStaticArray<UBYTE> &aubBytes, SLONG slMaxBytes = -1);
  void WriteBytes(const CStaticArray<UBYTE> &aubBytes);

  // Throws a CFileException with the formatted message and the stream's name.
  [[noreturn]] void ThrowV(const char *strFormat, const CFormatArgs &args);
  template <class... Args> [[noreturn]] void Throw(const char *strFormat, const Args &...args) {
    ThrowV(strFormat, fmtPack(args...));
  }

  // Text access through the codec. Line ends are unified: CR, LF, CR LF and LF CR each read as one LF.
  // GetChar throws "EOF reached!" at the end. GetLine gives the next line as UTF-8 without its line end; the
  // last line needs no line end; at the end it throws "EOF reached!". PutLine writes a UTF-8 text, character
  // by character through the codec, with each LF written as CR LF, and CR LF after it.
  UWORD GetChar();
  CString GetLine();
  void PutLine(const char *strText);

private:
  // Reads the next character with line ends unified; false at the end.
  bool ReadUnifiedChar(UWORD &wch);
  void ReplaceCodec(CTextCodec *ptcNew);

  CStreamImp *strm_pimp; // never null
  CTextCodec *strm_ptc;  // never null; bound to this stream
};

// Formatted writing with the engine formatter: every byte it produces, taken as a signed 8-bit value, goes
// through the wide clean-up (so bytes from 128 up become 31 whatever the codec), and each LF is written
// as CR LF.
void FPrintFV(CStream &strm, const char *strFormat, const CFormatArgs &args);
template <class... Args> void FPrintF(CStream &strm, const char *strFormat, const Args &...args) {
  FPrintFV(strm, strFormat, fmtPack(args...));
}

// Formatted reading with the engine scanner over the stream's characters: the number of bytes consumed, or -1
// when the scan failed. The scanner's look-ahead character is given back to the stream.
INDEX ScanFV(CStream &strm, const char *strFormat, const CFormatArgs &args);
template <class... Args> INDEX ScanF(CStream &strm, const char *strFormat, const Args &...args) {
  return ScanFV(strm, strFormat, fmtPack(args...));
}

// The byte count of a whole-stream read of sqBytes (from a GetSize), which must fit one buffer: throws a
// CFileException with the stream's name for more than 2 GiB; a negative count gives 0.
SLONG strmWholeReadSize(CStream &strm, SQUAD sqBytes);

// The process-wide read-error hook: called with a file's name by the disk stream before it throws a read
// error. The installed function prints "Error reading from file "<name>".\n" at the error level. Installed
// only at start-up (tests may replace it); returns the previous one.
using FStreamReadErrorHook = void (*)(const CString &strFileName);
FStreamReadErrorHook strmSetReadErrorHook(FStreamReadErrorHook pfHook);
void strmReportReadError(const CString &strFileName);

// The read statistics, two process-wide 32-bit counters that wrap around: the bytes that disk file streams
// read from their files (whole blocks of the block cache, read-ahead included), and the bytes that
// CStream::Read delivered to its callers ("effective"). Any thread.
ULONG strmGetDiskBytesRead();
ULONG strmGetEffectiveBytesRead();
