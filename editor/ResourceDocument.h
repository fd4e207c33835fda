#pragma once
// The resource document: a document panel whose document is one resource of the resource system. It offers
// its own file and every changed file of the resources it depends on for saving, each file once; makes a
// flagged file savable by asking for a new name; and saves each file with a backup around the save. A file
// takes a new name only once it was saved under it, and a save that fails leaves the file on disk, the
// document's name and its unsaved changes as they were.
//
// Also the two records kept with resources: the custom data CResourceOBIData and the load record
// CLoadedResource. GUI main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"
#include "editor/DocumentPanel.h"
#include "editor/DocumentSaving.h"
#include "gui/core/Profiles.h"

class CResourceFile;
class CResourceListDataSource;

class CResourceDocument : public CDocumentPanel {
  MD_DECLARE_CLASS(CResourceDocument)
public:
  CCustomDataHolder *GetDocumentCustomData() override;
  void GetFileName(CString &strFileName) override;
  // The file of the resource gets a new placeholder name.
  BOOL InitializeNew() override;

  void CollectSavingCandidates(DocumentCollectMethod dcm, CDynamicContainer<CSavingCandidate> &cscOut) override;
  // TRUE only when every candidate given was saved.
  BOOL SaveCandidates(const CStaticStackArray<CSavingCandidate *> &apsc) override;
  void ResolveCandidate(CSavingCandidate *psc) override;

  // The number of files saved; each failure is logged and the others go on.
  INDEX SaveCandidateFiles(const CStaticStackArray<CSavingCandidate *> &apsc);
  // A new candidate for the file, or null (reported) for a null file.
  static CSavingCandidate *CreateSavingCandidate(CResourceFile *prf);
  // SCF_READONLY as the disk has it, for a named candidate.
  static void UpdateReadOnly(CSavingCandidate *psc);
};

class IResourceDocument : public IDocumentPanel {
  MD_DECLARE_CLASS(IResourceDocument)
};

// Custom data attached to a resource: a list of resources, held by counted references.
class CResourceOBIData : public CCustomData {
  MD_DECLARE_CLASS(CResourceOBIData)
public:
  CResourceListDataSource *robi_pdsResources; // owned

  CResourceOBIData();
  ~CResourceOBIData() override;
  CResourceOBIData(const CResourceOBIData &) = delete;
  CResourceOBIData &operator=(const CResourceOBIData &) = delete;
};

// A record of one resource being loaded by name.
class CLoadedResource {
  MD_DECLARE_STRUCT(CLoadedResource)
public:
  BOOL lr_bAborted = FALSE;
  BOOL lr_bLoading = FALSE;
  Ptr<CResource> lr_prs;
  CString lr_strRootFN;
  CString lr_strCurrentFN;
};

// The kind "Document.Resource" (the "ResourceDocument" service does this).
void guiRegisterResourceDocumentKind();
