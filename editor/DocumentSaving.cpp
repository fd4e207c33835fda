/*
 * Saves open documents and asks the user about files that cannot simply be written. Each document
 * panel is asked for its saving candidates, which are kept in one group per panel. The candidates
 * then pass through an optional dialog, resolution by their own panel, and finally the write. The
 * tick and the flags on each candidate carry the decisions between these stages, so resolution has
 * to come before saving. The same path serves save, save as and close, for one panel or for every
 * document, and static initialisation hooks it into the GUI core's close and save-all operations.
 */
#include "editor/DocumentSaving.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/DocumentPanel.h"
#include "editor/ResolveCandidatesDlg.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/panels/MDIPanel.h"

#include <memory>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(CandidateResolveMethod)
  MD_VALUE(CRM_SAVEAS, "SaveAs")
  MD_VALUE(CRM_OPENFOREDIT, "OpenForEdit")
MD_END_ENUM();

MD_BEGIN_ENUM(DocumentCollectMethod)
  MD_VALUE(DCM_SAVE, "Save")
  MD_VALUE(DCM_SAVEAS, "SaveAs")
  MD_VALUE(DCM_CLOSE, "Close")
MD_END_ENUM();

MD_BEGIN_ENUM(DocumentSaveMethod)
  MD_VALUE(DSM_ASKUSER, "AskUser")
  MD_VALUE(DSM_FLUSH, "Flush")
MD_END_ENUM();

MD_BEGIN_CLASS(CSavingCandidate, void, 1, MDO_CREATABLE)
  MD_MEMBER(sc_ulFlags, "1")
  MD_MEMBER(sc_strFileName, "2")
  MD_MEMBER(sc_bSaveCandidate, "3")
  MD_MEMBER(sc_crmResolveMethod, "4")
MD_END_CLASS();

namespace {

constexpr const char *MESSAGE_RESOLVE = "Following files must be resolved before continuing...";
constexpr const char *MESSAGE_CLOSE = "Save changes to following files?";

// The flag words in the order the dialog shows them.
struct CFlagWord {
  ULONG fw_ulFlag;
  const char *fw_strWord;
};
constexpr CFlagWord g_afwWords[] = {
    {SCF_UNNAMED, "Unnamed"},   {SCF_REPLACEMENT, "Replacement"}, {SCF_INCOMPLETE, "Incomplete"},
    {SCF_READONLY, "ReadOnly"}, {SCF_EXTCHANGED, "ExtChanged"},
};

// Runs as the tick's change callback, with the candidate as its argument. The dialog is looked up
// on each call because a candidate can change while none is open.
void RefreshRowOfCandidate(void *pArgument) {
  CSavingCandidate *psc = static_cast<CSavingCandidate *>(pArgument);
  if (CResolveCandidatesDlg *prcd = guiGetResolveCandidatesDlg()) prcd->RefreshRow(psc);
}

// One document panel's candidates. The panel is held by a handle: it may close while a dialog runs.
struct CCollectionGroup {
  Handle<CGuiNode> cg_hPanel;
  CDynamicContainer<CSavingCandidate> cg_cscCandidates; // owned

  CCollectionGroup() = default;
  CCollectionGroup(const CCollectionGroup &) = delete;
  CCollectionGroup &operator=(const CCollectionGroup &) = delete;
  // The container holds raw pointers, so the group deletes the candidates itself. That is also why
  // copying is disabled: two copies would delete the same candidates.
  ~CCollectionGroup() { cg_cscCandidates.DeleteAll(); }

  // The panel's interface; null, reported, when the panel went away.
  IDocumentPanel *Panel() const {
    IDocumentPanel *pidp = guiGetDocumentPanel(cg_hPanel.Get());
    if (pidp == nullptr) DBG_CODEGUARD_ONCE();
    return pidp;
  }
};
using CGroups = std::vector<std::unique_ptr<CCollectionGroup>>;

void AddGroup(CGroups &agroups, IDocumentPanel *pidp) {
  auto pgroup = std::make_unique<CCollectionGroup>();
  pgroup->cg_hPanel = pidp->GetNode();
  agroups.push_back(std::move(pgroup));
}

// The groups of the operation's documents; FALSE without an MDI panel when every document is meant.
BOOL MakeGroups(IDocumentPanel *pidp, CGroups &agroups) {
  // A null panel means every document of the MDI panel, so callers that mean one document must
  // reject null before they get here.
  if (pidp != nullptr) {
    AddGroup(agroups, pidp);
    return TRUE;
  }
  IMDIPanel *pimdi = guiGetMDIPanel();
  if (pimdi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CStaticStackArray<IDocumentPanel *> apidp;
  pimdi->GetDocuments(apidp);
  for (INDEX i = 0; i < apidp.Count(); i++) AddGroup(agroups, apidp[i]);
  return TRUE;
}

// Clean means every candidate is ticked and unflagged, so a single unticked file is enough to
// bring up the dialog on a plain save.
BOOL AreClean(const CStaticStackArray<CSavingCandidate *> &apsc) {
  for (const CSavingCandidate *psc : apsc) {
    if (!psc->sc_bSaveCandidate || psc->IsFlagged()) return FALSE;
  }
  return TRUE;
}

// After a resolution: the dialog must come (again) while a ticked candidate is still flagged or none is ticked.
BOOL NeedsDecision(const CStaticStackArray<CSavingCandidate *> &apsc) {
  BOOL bAnyTicked = FALSE;
  for (const CSavingCandidate *psc : apsc) {
    // Unticked candidates are skipped even when flagged, since they will not be written. With A
    // ticked and unflagged and B unticked but read-only, the answer is FALSE and saving goes
    // ahead.
    if (!psc->sc_bSaveCandidate) continue;
    if (psc->IsFlagged()) return TRUE;
    bAnyTicked = TRUE;
  }
  return !bAnyTicked;
}

void ResolveTicked(const CGroups &agroups) {
  for (const auto &pgroup : agroups) {
    IDocumentPanel *pidp = nullptr;
    BOOL bLooked = FALSE;
    for (CSavingCandidate *psc : pgroup->cg_cscCandidates) {
      if (!psc->sc_bSaveCandidate || !psc->IsFlagged()) continue;
      // The panel is looked up only once a candidate needs it, and once per group, so a vanished
      // panel is not reported for groups that have nothing to resolve.
      if (!bLooked) {
        pidp = pgroup->Panel();
        bLooked = TRUE;
      }
      if (pidp == nullptr) break;
      try {
        pidp->ResolveCandidate(psc);
      } catch (const CException &ex) {
        // A failed resolution is only logged. If the candidate is still ticked and flagged,
        // NeedsDecision sends the caller back to the dialog.
        conError("%1\n", ex.GetMessage());
      }
    }
  }
}

// A quiet save never decides for the user: a flagged file is left as it is.
BOOL LeaveFlaggedUnsaved(const CStaticStackArray<CSavingCandidate *> &apsc) {
  BOOL bAllSavable = TRUE;
  for (CSavingCandidate *psc : apsc) {
    if (!psc->IsFlagged()) {
      // The tick is overwritten in both directions, so SaveTicked writes exactly the unflagged
      // files, whatever the panel had preset.
      psc->sc_bSaveCandidate = TRUE;
      continue;
    }
    psc->sc_bSaveCandidate = FALSE;
    bAllSavable = FALSE;
    conError("'%1' was not saved: it needs a decision first (%2).\n", psc->sc_strFileName,
             guiDescribeCandidateFlags(psc->sc_ulFlags));
  }
  return bAllSavable;
}

// Saves the ticked candidates of every group with the editors stepped aside; FALSE when any of them was not
// saved (each is logged).
BOOL SaveTicked(const CGroups &agroups) {
  IMDIPanel *pimdi = guiGetMDIPanel();
  if (pimdi == nullptr) {
    DBG_CODEGUARD_ONCE();
    conError("No document area is open: nothing was saved.\n");
    return FALSE;
  }
  BOOL bAllSaved = TRUE;
  pimdi->SuspendDocumentEditors();
  for (const auto &pgroup : agroups) {
    CStaticStackArray<CSavingCandidate *> apscSave;
    for (CSavingCandidate *psc : pgroup->cg_cscCandidates) {
      // Cleared for every candidate before the panel writes, so that after a failure the flag
      // tells which files of this run were not written.
      psc->sc_bSaved = FALSE;
      if (psc->sc_bSaveCandidate) apscSave.Push(psc);
    }
    if (apscSave.Count() == 0) continue;
    IDocumentPanel *pidp = pgroup->Panel();
    BOOL bSaved = FALSE;
    if (pidp != nullptr) {
      // Catching here lets the remaining groups still be saved and the editors be resumed after
      // the loop.
      try {
        bSaved = pidp->SaveCandidates(apscSave);
      } catch (const CException &ex) {
        conError("%1\n", ex.GetMessage());
      }
    }
    if (bSaved) continue;
    bAllSaved = FALSE;
    for (const CSavingCandidate *psc : apscSave) {
      if (!psc->sc_bSaved) conError("'%1' was not saved.\n", psc->sc_strFileName);
    }
  }
  // The MDI panel may have gone while the files were written.
  if (IMDIPanel *pimdiNow = guiGetMDIPanel()) pimdiNow->ResumeDocumentEditors();
  return bAllSaved;
}

// The panel forms refuse a missing panel: null would mean every document.
BOOL PanelGiven(IDocumentPanel *pidp) {
  if (pidp != nullptr) return TRUE;
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

BOOL SaveAllByCommand() { return guiSaveAllDocuments(FALSE); }

// The comma expression runs the three installations during static initialisation and discards
// their results. The constant exists only to trigger them.
const bool g_bSavingInstalled = (guiSetAllowDocumentCloseHook(&guiAskDocumentClose),
                                 guiSetAllowCloseAllDocumentsHook(&guiAllowCloseAllDocuments),
                                 guiSetSaveAllDocumentsFunction(&SaveAllByCommand), true);

} // namespace

// ---- Candidates ----

CMetaPointer CCandidateMemberSource::GetObject(INDEX i) {
  if (i < 0 || i >= cms_apMembers.Count()) return CMetaPointer();
  return CMetaPointer(cms_strTypeName, cms_apMembers[i]);
}

CSavingCandidate::CSavingCandidate() {
  // The sources and the change notifier keep addresses of this object's own members, so a
  // candidate must stay where it was created. The containers therefore hold it by pointer.
  sc_dsSaveCandidate.cms_apMembers.Push(&sc_bSaveCandidate);
  sc_dsResolveMethod.cms_apMembers.Push(&sc_crmResolveMethod);
  sc_icnSaveCandidate.icn_pValue = &sc_bSaveCandidate;
  sc_icnSaveCandidate.icn_tLastValue = sc_bSaveCandidate;
  sc_icnSaveCandidate.AddCallback(&RefreshRowOfCandidate, this);
  sc_icnSaveCandidate.Register();
  sc_dsSaveCandidate.MarkChanged();
  sc_dsResolveMethod.MarkChanged();
}

CSavingCandidate::~CSavingCandidate() {
  // The open dialog must not refresh a row through a candidate that is gone.
  if (CResolveCandidatesDlg *prcd = guiGetResolveCandidatesDlg()) prcd->ForgetCandidate(this);
}

CString guiDescribeCandidateFlags(ULONG ulFlags) {
  CString str;
  // Words follow the table's order, not the bit values: a file that is read-only and unnamed gives
  // "Unnamed, ReadOnly". No flags give an empty string.
  for (const CFlagWord &fw : g_afwWords) {
    if ((ulFlags & fw.fw_ulFlag) == 0) continue;
    if (str.Length() > 0) str += ", ";
    str += fw.fw_strWord;
  }
  return str;
}

CString guiDescribeSavingCandidate(const CSavingCandidate &sc) {
  // A flagged read-only "a.txt" becomes "a.txt [ReadOnly]". A candidate without a name yields an
  // empty string even when flagged.
  if (sc.sc_strFileName.Length() == 0 || !sc.IsFlagged()) return sc.sc_strFileName;
  return sc.sc_strFileName + " [" + guiDescribeCandidateFlags(sc.sc_ulFlags) + "]";
}

// ---- The operations ----

BOOL guiResolveAndSaveDocuments(IDocumentPanel *pidp, DocumentCollectMethod dcm, const CString &strMessage,
                                BOOL bAsk) {
  CWaitCursorGuard wcg;
  CGroups agroups;
  if (!MakeGroups(pidp, agroups)) return FALSE;
  // Borrowed pointers into the groups, valid only while agroups lives.
  CStaticStackArray<CSavingCandidate *> apsc;
  for (const auto &pgroup : agroups) {
    IDocumentPanel *pidpGroup = pgroup->Panel();
    if (pidpGroup == nullptr) continue;
    pidpGroup->CollectSavingCandidates(dcm, pgroup->cg_cscCandidates);
    for (CSavingCandidate *psc : pgroup->cg_cscCandidates) apsc.Push(psc);
  }
  // Nothing to save counts as success, so a close may proceed.
  if (apsc.Count() == 0) return TRUE;

  BOOL bAllSavable = TRUE;
  if (!bAsk) {
    bAllSavable = LeaveFlaggedUnsaved(apsc);
  } else {
    // Closing always asks first, and a save asks only when something is unticked or flagged. Save
    // as goes straight to resolution and reaches the dialog only if a decision is still open
    // afterwards.
    BOOL bShow = dcm == DCM_CLOSE || (dcm == DCM_SAVE && !AreClean(apsc));
    // The wait cursor also ends without the dialog, because resolving a flagged file may itself
    // need the user.
    if (bShow || !AreClean(apsc)) wcg.End();
    for (;;) {
      if (bShow) {
        const INDEX iResult = guiRunResolveCandidatesDialog(apsc, strMessage);
        // Declining to save returns TRUE without writing, which lets a close continue. Any answer
        // other than save cancels with FALSE.
        if (iResult == RCR_DONTSAVE) return TRUE;
        if (iResult != RCR_SAVE) return FALSE;
      }
      ResolveTicked(agroups);
      if (!NeedsDecision(apsc)) break;
      // From the second round on the dialog always appears. Otherwise an unresolved candidate
      // would repeat the loop without the user being able to cancel.
      bShow = TRUE;
    }
    if (!wcg.IsActive()) wcg.Begin();
  }
  // Runs even when a quiet save left files out: with one read-only and one unflagged file, the
  // second is written and the result is still FALSE.
  const BOOL bAllSaved = SaveTicked(agroups);
  return bAllSavable && bAllSaved;
}

BOOL guiSaveDocument(IDocumentPanel *pidp, BOOL bQuiet) {
  if (!PanelGiven(pidp)) return FALSE;
  return guiResolveAndSaveDocuments(pidp, DCM_SAVE, MESSAGE_RESOLVE, !bQuiet);
}

BOOL guiSaveDocumentAs(IDocumentPanel *pidp) {
  if (!PanelGiven(pidp)) return FALSE;
  return guiResolveAndSaveDocuments(pidp, DCM_SAVEAS, MESSAGE_RESOLVE, TRUE);
}

// FALSE keeps the document open, whether the user cancelled or a ticked file could not be saved.
BOOL guiAskDocumentClose(IDocumentPanel *pidp) {
  if (!PanelGiven(pidp)) return FALSE;
  return guiResolveAndSaveDocuments(pidp, DCM_CLOSE, MESSAGE_CLOSE, TRUE);
}

BOOL guiSaveAllDocuments(BOOL bQuiet) {
  return guiResolveAndSaveDocuments(nullptr, DCM_SAVE, MESSAGE_RESOLVE, !bQuiet);
}

BOOL guiAllowCloseAllDocuments() { return guiResolveAndSaveDocuments(nullptr, DCM_CLOSE, MESSAGE_CLOSE, TRUE); }

INDEX guiExecuteSaveDocument(IDocumentPanel *pidp, BOOL bSaveAs) {
  if (!PanelGiven(pidp)) return FALSE;
  // Taken before saving, because pidp must not be used once a dialog has run. If the panel is
  // gone, the caption update and the event are skipped and the result is still returned.
  const Handle<CGuiNode> hPanel(pidp->GetNode());
  const BOOL bResult = bSaveAs ? guiSaveDocumentAs(pidp) : guiSaveDocument(pidp, FALSE);
  // The panel may have closed while a dialog ran.
  IDocumentPanel *pidpNow = guiGetDocumentPanel(hPanel.Get());
  CDocumentPanel *pdcp = pidpNow != nullptr ? pidpNow->GetDocument() : nullptr;
  if (pdcp != nullptr) {
    pdcp->UpdateCaptions(FALSE);
    guiSendEvent(pdcp, IDENT("Message.DocumentSaved"));
  }
  return bResult;
}
