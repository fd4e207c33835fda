#pragma once
// What the resource tests share: resource classes of their own (registered under the module
// "ResourcesTest"), a file-type handler for a small text format, a journal that the test modules (linked and
// shared) write their events into, and the reading of the log files that dumps write.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/io/tests/FileSystemFixture.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"
#include "core/testing/TempDir.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// A resource that counts its destructions and the calls of OnAddedToFile, and answers CanBeReferenced as
// told.
class CRtResource : public CResource {
  MD_DECLARE_CLASS(CRtResource)
public:
  INDEX *rr_pctDestroyed = nullptr;
  INDEX rr_ctAddedToFile = 0;
  BOOL rr_bCanBeReferenced = TRUE;

  CRtResource() = default;
  explicit CRtResource(INDEX *pctDestroyed) : rr_pctDestroyed(pctDestroyed) {}
  ~CRtResource() override;
  void OnAddedToFile() override { rr_ctAddedToFile++; }
  BOOL CanBeReferenced() override { return rr_bCanBeReferenced; }
};

// A small class tree for the type registry: CRtTexture <- CRtStaticTexture, and CRtSound beside it.
class CRtTexture : public CResource {
  MD_DECLARE_CLASS(CRtTexture)
};
class CRtStaticTexture : public CRtTexture {
  MD_DECLARE_CLASS(CRtStaticTexture)
};
class CRtSound : public CResource {
  MD_DECLARE_CLASS(CRtSound)
};

// Runs the registrations of the core and of the test classes (once per process).
void rtRegisterTestClasses();

// A handler of "*.rtx" files: the first four bytes are the signature it recognises, then each line
// "<id> <name>" makes a CRtResource added with that ID (-1 for the next free one) and name. It counts its
// loads and saves; a save writes the signature and one line per shared resource.
class CRtFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CRtFileType)
public:
  CString ft_strSignature = "RTX1";
  INDEX ft_iLoadPriority = 0;
  INDEX ft_iSavePriority = 0;
  BOOL ft_bThrowOnRecognize = FALSE;
  BOOL ft_bThrowOnSave = FALSE;
  BOOL ft_bCanSave = TRUE;
  INDEX ft_ctLoads = 0;
  INDEX ft_ctSaves = 0;

  CRtFileType() = default;
  CRtFileType(const char *strSignature, INDEX iLoadPriority, INDEX iSavePriority)
      : ft_strSignature(strSignature), ft_iLoadPriority(iLoadPriority), ft_iSavePriority(iSavePriority) {}

  INDEX GetLoadPriority() override { return ft_iLoadPriority; }
  INDEX GetSavePriority() override { return ft_iSavePriority; }
  BOOL CanSave(CResourceFile *) override { return ft_bCanSave; }
  void Save(CResourceFile *prf) override;
  BOOL MatchesFileName(const CString &strFileName) override;
  BOOL RecognizeStream(CStream &strm) override;
  CResourceFile *LoadFile(CStream &strm) override;
};

// The journal of module events: services starting and stopping, start and clean-up functions.
std::vector<std::string> &rtJournal();

// The lines of a log file: its UTF-8 mark checked and taken off, CR LF line ends split.
std::vector<std::string> rtLogLines(const std::string &strFile);

// The test file system (core/io/tests/FileSystemFixture.h) seen by engine paths, which lie in
// "<folder>/Game/": "Bin/Name.module" is "<folder>/Game/Bin/Name.so". Everything is put back when it goes.
class CRtFileSystem {
public:
  // The host path of an engine path relative to the root.
  std::string Host(const std::string &strEnginePath) const { return Folder().File("Game/" + strEnginePath); }
  void Write(const std::string &strEnginePath, const std::string &strBytes) const {
    Folder().Write("Game/" + strEnginePath, strBytes);
  }
  std::string Read(const std::string &strEnginePath) const { return Folder().Read("Game/" + strEnginePath); }

private:
  const CTempDir &Folder() const { return fs_fs.Folder(); }

  CTestFileSystem fs_fs;
};
