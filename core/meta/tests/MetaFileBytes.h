#pragma once
// Metadata files in memory for tests: an object written as the bytes of a file (binary or text), and bytes read
// back as the object they hold, with the reader's refusal as a message instead of an exception.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"

#include <string>
#include <vector>

inline std::vector<UBYTE> mdtestWrite(CDataType *pdt, void *pObject, BOOL bText = FALSE) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  try {
    mdWriteMetaFile(strm, pdt, pObject);
  } catch (...) {
    md_bSaveAsText = FALSE;
    throw;
  }
  md_bSaveAsText = FALSE;
  std::vector<UBYTE> aub(size_t(strm.GetSize()));
  strm.SetPos(0);
  if (!aub.empty()) strm.Read(aub.data(), SLONG(aub.size()));
  return aub;
}

// The object read, or the empty pair with the error's message.
inline CMetaPointer mdtestRead(const std::vector<UBYTE> &aub, std::string &strError) {
  CStream strm;
  strm.OpenMemory();
  if (!aub.empty()) strm.Write(aub.data(), SLONG(aub.size()));
  strm.SetPos(0);
  try {
    return mdReadMetaStream(strm);
  } catch (const CException &ex) {
    strError = ex.GetMessage();
    return CMetaPointer();
  }
}

// Written and read back at once: the object read, or the empty pair with the error's message.
inline CMetaPointer mdtestReadBack(CDataType *pdt, void *pObject, std::string &strError, BOOL bText = FALSE) {
  return mdtestRead(mdtestWrite(pdt, pObject, bText), strError);
}
