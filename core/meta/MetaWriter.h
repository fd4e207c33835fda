#pragma once
// The writers of the two metadata file forms. Both write the same fields in the same order; the binary form
// keeps chunk IDs and drops names, the text form keeps names and drops chunk IDs (core/meta/MetaFileFormat.h
// lays out both). Names and chunk IDs are C strings; an empty chunk ID means the block or list has none.

#include "core/base/String.h"
#include "core/base/Types.h"

class CStream;
class CMetaBinaryWriter;

class CMetaWriter {
public:
  explicit CMetaWriter(CStream &strm) : mw_pstrm(&strm) {}
  CMetaWriter(const CMetaWriter &) = delete;
  CMetaWriter &operator=(const CMetaWriter &) = delete;
  virtual ~CMetaWriter();

  virtual void WriteHeader() = 0;
  virtual void WriteEnd() = 0;
  virtual void WriteInteger(const char *strName, INDEX iValue) = 0;
  virtual void WriteRaw(const char *strName, const void *pData, INDEX ctBytes) = 0;
  virtual void WriteTypeKind(const char *strName, INDEX iKind) = 0;
  virtual void WriteString(const char *strName, const CString &strText) = 0;
  virtual void BeginBlock(const char *strName, const char *strID) = 0;
  virtual void EndBlock() = 0;
  virtual void BeginList(const char *strName, const char *strID, INDEX ctCount) = 0;
  virtual void EndList() = 0;
  // Whether static arrays of plain-data elements go out as one raw run (the binary form only).
  virtual BOOL WritesRawRuns() const = 0;
  // Puts into the stream what the writer still holds back; the file writer calls it at the end of a write
  // and, when a write fails, before the writer goes.
  virtual void Flush() {}
  // The binary writer itself, for the value writer's fast path; null for the text form.
  virtual CMetaBinaryWriter *AsBinary() { return nullptr; }

  CStream &GetStream() { return *mw_pstrm; }

protected:
  CStream *mw_pstrm;
};

// The binary form: chunk IDs, 32-bit little-endian integers, strings as a 32-bit byte count and the bytes.
// A file is many thousand small fields: they are gathered in a buffer of the writer's own, which goes to the
// stream whenever it is full and at Flush.
class CMetaBinaryWriter final : public CMetaWriter {
public:
  explicit CMetaBinaryWriter(CStream &strm);
  ~CMetaBinaryWriter() override;

  void WriteHeader() override;
  void WriteEnd() override;
  void WriteInteger(const char *strName, INDEX iValue) override;
  void WriteRaw(const char *strName, const void *pData, INDEX ctBytes) override;
  void WriteTypeKind(const char *strName, INDEX iKind) override;
  void WriteString(const char *strName, const CString &strText) override;
  void BeginBlock(const char *strName, const char *strID) override;
  void EndBlock() override;
  void BeginList(const char *strName, const char *strID, INDEX ctCount) override;
  void EndList() override;
  BOOL WritesRawRuns() const override { return TRUE; }
  void Flush() override;
  CMetaBinaryWriter *AsBinary() override { return this; }

  // The fields themselves, without names and without a virtual call.
  void PutLong(SLONG sl) {
    if (mbw_slUsed > BUFFER_SIZE - 4) Flush();
    const ULONG ul = ULONG(sl);
    UBYTE *pub = mbw_pubBuffer + mbw_slUsed;
    pub[0] = UBYTE(ul);
    pub[1] = UBYTE(ul >> 8);
    pub[2] = UBYTE(ul >> 16);
    pub[3] = UBYTE(ul >> 24);
    mbw_slUsed += 4;
  }
  void PutBytes(const void *pvData, SLONG slSize);
  void PutString(const CString &strText);
  void PutID(const char *strID);

private:
  static constexpr SLONG BUFFER_SIZE = 65536;
  UBYTE *mbw_pubBuffer;
  SLONG mbw_slUsed = 0;
};

// The text form: one named field, block or list opening per line, indented two spaces per open block (at
// most 40), written through the stream's text codec with each line feed as CR LF.
class CMetaTextWriter : public CMetaWriter {
public:
  using CMetaWriter::CMetaWriter;

  void WriteHeader() override;
  void WriteEnd() override;
  void WriteInteger(const char *strName, INDEX iValue) override;
  void WriteRaw(const char *strName, const void *pData, INDEX ctBytes) override;
  void WriteTypeKind(const char *strName, INDEX iKind) override;
  void WriteString(const char *strName, const CString &strText) override;
  void BeginBlock(const char *strName, const char *strID) override;
  void EndBlock() override;
  void BeginList(const char *strName, const char *strID, INDEX ctCount) override;
  void EndList() override;
  BOOL WritesRawRuns() const override { return FALSE; }

private:
  // The one printer: a level decrease applies before the piece, an increase after it; a piece written at
  // the start of a line is indented first.
  void Print(const CString &strPiece, INDEX iLevelChange);
  void PutText(const char *strText);

  INDEX mtw_iLevel = 0;
  BOOL mtw_bStartOfLine = TRUE;
};

// Operations for the own writers of classes: each passes through to the writer of the file being written,
// and is a broken expectation (code guard, nothing written) outside a write.
void mdWriteInteger(const char *strName, INDEX iValue);
void mdWriteRaw(const char *strName, const void *pData, INDEX ctBytes);
void mdWriteString(const char *strName, const CString &strText);
void mdWriteBeginBlock(const char *strName, const char *strID);
void mdWriteEndBlock();
void mdWriteBeginList(const char *strName, const char *strID, INDEX ctCount);
void mdWriteEndList();

// The writer of the file being written, null outside a write. The file writer sets it.
CMetaWriter *mdGetCurrentWriter();
void mdSetCurrentWriter(CMetaWriter *pmw);
