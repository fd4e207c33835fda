#pragma once
// The reader of the text form of metadata files: one construct per line, names and keywords compared
// without regard to case, spaces at both ends of a line and empty lines ignored. It is installed as the
// text form's reader of core/meta/MetaReader.h when the program starts.

#include "core/base/String.h"
#include "core/meta/MetaReader.h"

class CMetaTextReader : public CMetaReader {
public:
  explicit CMetaTextReader(CStream &strm);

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
  INDEX GetVersion() override { return mtr_iVersion; }
  BOOL Recognise() override;
  // Throws "<stream>(<line>): <message>", the line being the last one read (the first line is 1).
  [[noreturn]] void Error(const char *strMessage) override;

private:
  // The next non-empty line, trimmed, into mtr_strLine.
  void NextLine();
  // The rest of the current line after the name and its ":", or the error message given.
  const char *AfterNameAndColon(const char *strName, const char *strError);

  CStream &mtr_strm;
  CString mtr_strLine;
  INDEX mtr_iLine = 0;
  INDEX mtr_iVersion = -1;
};

// A text reader for the stream, made with new.
CMetaReader *mdNewMetaTextReader(CStream &strm);
