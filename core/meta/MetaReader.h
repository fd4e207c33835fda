#pragma once
// Reading metadata files, the low level: the reader abstraction that the binary and the text form share,
// the binary reader, the process-wide current read stream and reader, and the reading functions that a
// class's own read and skip operations (DTFN_READ, DTFN_SKIP) call. Each reading function acts on the
// current reader; outside a read they throw.
//
// Names passed to the operations are the keywords of the text form; chunk IDs are the four-character IDs
// of the binary form (an empty ID: the binary form stores none there). The constants of both forms are in
// core/meta/MetaFileFormat.h.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CStream;

// The reader of one form. Operations in slot order; Error never returns.
class CMetaReader {
public:
  virtual ~CMetaReader();
  // The signature and the version (and what else the form puts before the INFO block).
  virtual void ReadHeader() = 0;
  // The end of the file (the trailer).
  virtual void ReadEnd() = 0;
  virtual void ReadInteger(const char *strName, INDEX &iValue) = 0;
  virtual void ReadString(const char *strName, CString &strValue) = 0;
  virtual void ReadTypeKind(const char *strName, INDEX &iKind) = 0;
  virtual void ReadRaw(const char *strName, void *pBuffer, SLONG slBytes) = 0;
  virtual void BeginBlock(const char *strName, const char *strChunkID) = 0;
  virtual void EndBlock() = 0;
  // The count as stored; the caller checks it (mdReadCheckCount).
  virtual void BeginList(const char *strName, const char *strChunkID, INDEX &ctCount) = 0;
  virtual void EndList() = 0;
  virtual INDEX GetVersion() = 0;
  // Whether the stream at its position is of this reader's form; consumes nothing.
  virtual BOOL Recognise() = 0;
  // Throws a CSimpleException that names the stream (and, where the form has one, the line).
  [[noreturn]] virtual void Error(const char *strMessage) = 0;
};

// The binary form: every field a little-endian 32-bit integer, a string, or raw bytes; blocks and lists
// carry their chunk ID when they have one.
class CMetaBinaryReader : public CMetaReader {
public:
  explicit CMetaBinaryReader(CStream &strm);
  void ReadHeader() override;
  void ReadEnd() override;
  void ReadInteger(const char *strName, INDEX &iValue) override;
  void ReadString(const char *strName, CString &strValue) override;
  void ReadTypeKind(const char *strName, INDEX &iKind) override;
  void ReadRaw(const char *strName, void *pBuffer, SLONG slBytes) override;
  void BeginBlock(const char *strName, const char *strChunkID) override;
  void EndBlock() override;
  void BeginList(const char *strName, const char *strChunkID, INDEX &ctCount) override;
  void EndList() override;
  INDEX GetVersion() override { return mbr_iVersion; }
  BOOL Recognise() override;
  [[noreturn]] void Error(const char *strMessage) override;

private:
  void ExpectChunk(const char *strChunkID);

  CStream &mbr_strm;
  INDEX mbr_iVersion;
};

// The text form's reader is made by the text format's code (with new; it is deleted with delete) and
// installed here. Without one, only binary files are recognised. Returns the previous maker.
using FCreateTextMetaReader = CMetaReader *(*)(CStream &strm);
FCreateTextMetaReader mdSetTextReaderMaker(FCreateTextMetaReader pfMaker);

// The current read. The stream is set and cleared under the type-table lock, so that any thread may ask
// for its name and position.
CMetaReader *mdGetCurrentReader();
CStream *mdGetReadStream();
// The name of the stream being read, "" when none; its position, 0 when none.
CString mdGetReadStreamName();
SLONG mdGetReadStreamPos();

// Deletes any current reader, makes the reader of the current stream's form and reads the header. A stream
// of neither form throws CFileException "This is not a metadata file." with the stream's name.
void mdCreateMetaReader();

// The reading functions for classes' own read and skip operations.
void mdReadInteger(const char *strName, INDEX &iValue);
void mdReadString(const char *strName, CString &strValue);
void mdReadTypeKind(const char *strName, INDEX &iKind);
void mdReadRaw(const char *strName, void *pBuffer, SLONG slBytes);
void mdReadBeginBlock(const char *strName, const char *strChunkID);
void mdReadEndBlock();
void mdReadBeginList(const char *strName, const char *strChunkID, INDEX &ctCount);
void mdReadEndList();
INDEX mdReadGetVersion();
// Reads one reference (an object, type or ident index) and drops it, for the skip operations of values
// stored as a reference.
void mdSkipReference(const char *strName);
[[noreturn]] void mdReadError(const char *strMessage);
// Formats the message first.
template <class... Args> [[noreturn]] void mdReadErrorF(const char *strFormat, const Args &...args) {
  mdReadError(strPrintF(strFormat, args...).ConstData());
}

// Whether the current reader reads the binary form, in which runs of plain-data elements are one raw block
// (the text form has one line per element).
BOOL mdReadIsBinary();

// The bytes that remain in the current stream after its position (0 outside a read). Counts read from a
// file are checked against it before anything is allocated for them.
SLONG mdReadBytesLeft();
// Checks that ct entries of at least slMinBytes each (taken as 1 when smaller) can still follow in the
// stream; otherwise reports "Invalid number of %1 (%2)." through the reader.
void mdReadCheckCount(INDEX ct, SLONG slMinBytes, const char *strWhat);

// The read and skip operations of the core's value types, for their registrations: a CString is a string
// field named "CString", an IDENT an integer field named "IDENT" holding the index in the file's ident
// table.
void mdReadStringValue(CMetaFrame &mf);
void mdSkipStringValue(CMetaFrame &mf);
void mdReadIdentValue(CMetaFrame &mf);
void mdSkipIdentValue(CMetaFrame &mf);
