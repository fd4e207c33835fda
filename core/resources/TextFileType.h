#pragma once
// The file-type handler of plain text: asked after every other handler, it reads any file whose first bytes
// look like text into a CText, the file's one resource.

#include "core/resources/ResourceFileType.h"
#include "core/resources/Text.h"

class CTextFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CTextFileType)
public:
  // -2147483647 in both lists: after every other handler.
  INDEX GetLoadPriority() override;
  INDEX GetSavePriority() override;
  // When the file's default resource is a text; saving it does nothing.
  BOOL CanSave(CResourceFile *prf) override;
  void Save(CResourceFile *prf) override;
  // Every name.
  BOOL MatchesFileName(const CString &strFileName) override;
  // Looks at the first 256 bytes at most: a UTF-16 or UTF-8 byte-order mark is text; otherwise every byte
  // must be a text character other than NUL, a tab, a carriage return, 31, or part of a well-formed UTF-8
  // sequence (one cut off by the end of the look counts). An empty stream is text.
  BOOL RecognizeStream(CStream &strm) override;
  // Reads the whole file as UTF-8 text (through its byte-order mark's encoding) into a new text, which takes
  // back the markers registered for the stream's name. The stock gives the file that name.
  CResourceFile *LoadFile(CStream &strm) override;
};

// The engine's start-up: creates the handler once; it lives until the program ends, or until
// resDeleteTextFileType (for tests, which must leave the stock's handlers as they found them).
CTextFileType *resCreateTextFileType();
void resDeleteTextFileType();
