#pragma once
// Saving and closing documents. Before a document is saved, saved under a new name or closed, and before all
// documents are saved or closed together, every document panel concerned says which files it would write: each
// is a saving candidate. Candidates that can be written as they stand are saved at once; otherwise, and always
// before a close, the resolve-candidates dialog lists them so that the user chooses which to save and how each
// flagged one is made savable. The panels then resolve and save their candidates.
//
//   if (!guiAllowDocumentClose(pidp)) return;   // the user cancelled, or a chosen file was not saved
//
// A close goes on only when every file the user chose to save was saved: a save that fails keeps the document
// open with its changes. GUI main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"
#include "gui/core/DataSource.h"
#include "gui/core/IdleHandlers.h"

class CResourceFile;
class CTreeGridNode;
class IDocumentPanel;

enum CandidateResolveMethod : INDEX {
  CRM_SAVEAS = 0,
  CRM_OPENFOREDIT = 1,
};
MD_DECLARE_ENUM(CandidateResolveMethod);

// What the candidates are collected for.
enum DocumentCollectMethod : INDEX {
  DCM_SAVE = 0,
  DCM_SAVEAS = 1,
  DCM_CLOSE = 2,
};
MD_DECLARE_ENUM(DocumentCollectMethod);

enum DocumentSaveMethod : INDEX {
  DSM_ASKUSER = 0,
  DSM_FLUSH = 1,
};
MD_DECLARE_ENUM(DocumentSaveMethod);

// sc_ulFlags: the problems of a file. Replacement and incomplete files cannot be saved at all.
enum SavingCandidateFlags : ULONG {
  SCF_UNNAMED = 1,     // no file name yet
  SCF_READONLY = 2,    // read-only on disk
  SCF_EXTCHANGED = 4,  // changed on disk since it was loaded
  SCF_REPLACEMENT = 8, // stands in for a file that failed to load
  SCF_INCOMPLETE = 16, // not completely loaded
};
inline constexpr ULONG SCF_ALL = SCF_UNNAMED | SCF_READONLY | SCF_EXTCHANGED | SCF_REPLACEMENT | SCF_INCOMPLETE;
inline constexpr ULONG SCF_UNSAVABLE = SCF_REPLACEMENT | SCF_INCOMPLETE;

// A data source over one member of each of a list of candidates, the member given as a typed value: the
// dialog's check box and drop-down bind to it.
class CCandidateMemberSource : public CDataSource {
public:
  explicit CCandidateMemberSource(const char *strTypeName) : cms_strTypeName(strTypeName) {}
  INDEX GetObjectCount() override { return cms_apMembers.Count(); }
  // The empty reference outside the list.
  CMetaPointer GetObject(INDEX i) override;

  const char *cms_strTypeName;
  CStaticStackArray<void *> cms_apMembers;
};

class CSavingCandidate {
  MD_DECLARE_STRUCT(CSavingCandidate)
public:
  ULONG sc_ulFlags = 0;
  CString sc_strFileName;      // the file's name as shown
  BOOL sc_bSaveCandidate = TRUE; // the user wants this file saved
  CandidateResolveMethod sc_crmResolveMethod = CRM_OPENFOREDIT;

  // Not in the metadata.
  CCandidateMemberSource sc_dsSaveCandidate{"BOOL"};
  CCandidateMemberSource sc_dsResolveMethod{"CandidateResolveMethod"};
  // Refreshes the candidate's row in the open dialog when sc_bSaveCandidate changed.
  CIdleChangeNotifier<BOOL> sc_icnSaveCandidate;
  CTreeGridNode *sc_ptgnRow = nullptr; // the dialog's row; null until the dialog lists the candidate
  Handle<CResourceFile> sc_hrfFile;    // the resource file it stands for, when a resource document made it
  BOOL sc_bSaved = FALSE;              // set by the panel's SaveCandidates for a file it wrote

  CSavingCandidate();
  ~CSavingCandidate();
  CSavingCandidate(const CSavingCandidate &) = delete;
  CSavingCandidate &operator=(const CSavingCandidate &) = delete;

  BOOL IsFlagged() const { return (sc_ulFlags & SCF_ALL) != 0; }
  BOOL IsUnsavable() const { return (sc_ulFlags & SCF_UNSAVABLE) != 0; }
};

// The flag words in the order the dialog shows them ("Unnamed, Replacement, Incomplete, ReadOnly,
// ExtChanged"), those set, joined by ", ".
CString guiDescribeCandidateFlags(ULONG ulFlags);
// The row text: for a flagged candidate with a name, "name [Unnamed, ReadOnly]"; the name alone otherwise;
// empty for an empty name.
CString guiDescribeSavingCandidate(const CSavingCandidate &sc);

// Asks the panel (null: every document of the MDI panel) for its candidates and resolves and saves them.
// TRUE when the caller may go on; FALSE when the user cancelled, there is no MDI panel, a file chosen for
// saving was not saved (each is logged), or a quiet save met a file that needs a decision.
BOOL guiResolveAndSaveDocuments(IDocumentPanel *pidp, DocumentCollectMethod dcm, const CString &strMessage,
                                BOOL bAsk);
BOOL guiSaveDocument(IDocumentPanel *pidp, BOOL bQuiet);
BOOL guiSaveDocumentAs(IDocumentPanel *pidp);
// The close question of one panel; the document panel's close hook.
BOOL guiAskDocumentClose(IDocumentPanel *pidp);
BOOL guiSaveAllDocuments(BOOL bQuiet);
// The question before every document closes; the MDI panel's hook.
BOOL guiAllowCloseAllDocuments();

// The panel commands "SaveDocument" and "SaveAsDocument": the operation, then the captions and the event
// "Message.DocumentSaved"; the operation's answer.
INDEX guiExecuteSaveDocument(IDocumentPanel *pidp, BOOL bSaveAs);
