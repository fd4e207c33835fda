#pragma once
// The file-type handler of resource files stored as metadata files (binary or text) whose root object is a
// CResourceFile: ".rsc" files and, through the recognition of their first bytes, every metadata file that no
// other handler claims. Its priorities are the lowest there are, so every other handler is asked first.

#include "core/resources/ResourceFileType.h"

class CMetaFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CMetaFileType)
public:
  INDEX GetLoadPriority() override;
  INDEX GetSavePriority() override;
  // Every file and every name.
  BOOL CanSave(CResourceFile *prf) override;
  BOOL MatchesFileName(const CString &strFileName) override;
  // Writes the file at its path in the form md_bSaveAsText chooses. The file is made in memory first, so a
  // save that fails leaves the file on disk as it was.
  void Save(CResourceFile *prf) override;
  // The first eight bytes, left in the stream: "KRKVMETA" or the start of the text form's header.
  BOOL RecognizeStream(CStream &strm) override;
  // Reads the file; a metadata file whose root is not a resource file is refused and leaves nothing behind.
  CResourceFile *LoadFile(CStream &strm) override;
  // Writes an independent copy of the file for the platform: each of its resources finalised for it, edit
  // data stripped (except for a ".wld" file for PLA_PC), names of referenced files as the platform has them.
  void ExportFile(CResourceFile *prf, EPlatform ePlatform, const CString &strTargetPath) override;
};

// Creates and registers the handler, once (the core's start-up does it before the application's main runs);
// later calls do nothing.
void resRegisterResourceFileType();
