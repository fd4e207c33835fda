#pragma once
// File-type handlers: the objects that recognise, load, save and export one kind of resource file. Each
// handler is one object, built once; its constructor enters it in the two handler lists and its destructor
// takes it out. The load list is ordered by GetLoadPriority and the save list by GetSavePriority, highest
// first; handlers of equal priority keep no particular order.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"

class CStream;

class CResourceFileType : public CResource {
  MD_DECLARE_CLASS(CResourceFileType)
public:
  // Enters the handler in both lists.
  CResourceFileType();
  CResourceFileType(const CResourceFileType &) = delete;
  CResourceFileType &operator=(const CResourceFileType &) = delete;
  // Takes the handler out of both lists.
  ~CResourceFileType() override;

  virtual INDEX GetLoadPriority();
  virtual INDEX GetSavePriority();
  // Whether this handler saves the file.
  virtual BOOL CanSave(CResourceFile *prf) = 0;
  virtual void Save(CResourceFile *prf) = 0;
  // Whether a file of this name may be this handler's, and whether the stream's contents are; the stream's
  // position is left where it was.
  virtual BOOL MatchesFileName(const CString &strFileName) = 0;
  virtual BOOL RecognizeStream(CStream &strm) = 0;
  // Builds the resource file from the stream; failures are thrown and leave no file behind.
  virtual CResourceFile *LoadFile(CStream &strm) = 0;
  // Writes the file as it is to be shipped for a platform; here the file's bytes are copied as they are.
  virtual void ExportFile(CResourceFile *prf, EPlatform ePlatform, const CString &strTargetPath);
  // Whether files of this handler may only be loaded on the main thread (the loader then runs their loads on
  // the main thread that asks for them instead of on its worker).
  virtual BOOL LoadsOnMainThreadOnly() { return FALSE; }
};

// Called by the constructor: appends the handler to both lists and sorts them.
void resRegisterFileType(CResourceFileType *prft);
// The first handler of the load list whose name test and then stream test accept the stream; null when none.
// A handler that throws while it looks is logged as a warning and passed over.
CResourceFileType *resFindLoadHandler(CStream &strm);
// Whether a handler that loads only on the main thread takes files of this name.
BOOL resLoadsOnMainThreadOnly(const CString &strFileName);
// The first handler of the save list that saves the file; null when none.
CResourceFileType *resFindSaveHandler(CResourceFile *prf);
