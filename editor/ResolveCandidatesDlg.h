#pragma once
// The resolve-candidates dialog: the files that saving or closing would write, one row each with a check box
// (save it or not), the file's name with its problems, and for a flagged file that is ticked the way to make
// it savable; "&Yes" saves the ticked files, "&No" saves nothing and goes on, "Cancel" stops. At most one runs
// at a time; the candidates' change watchers refresh their rows through it.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/dialogs/Dialog.h"

class CSavingCandidate;
class CTreeGridControl;
class CTreeGridNode;

// The dialog's answer.
enum ResolveCandidatesResult : INDEX {
  RCR_SAVE = 1,
  RCR_DONTSAVE = 2,
  RCR_CANCEL = 3,
};

class CResolveCandidatesDlg : public CDialog {
  MD_DECLARE_CLASS(CResolveCandidatesDlg)
public:
  INDEX rcd_iResult = RCR_CANCEL;                          // until a button decides
  CStaticStackArray<CSavingCandidate *> rcd_apscCandidates; // not owned

  ~CResolveCandidatesDlg() override;
  BOOL CreateControls() override;
  BOOL OnAccept() override;
  BOOL OnReject() override;
  // A delayed accept (Enter) goes through only while a candidate is ticked.
  BOOL CanAccept() override;

  // The grid; null, reported, when it is missing.
  CTreeGridControl *GetCandidateList();
  // Empties the grid and lists the candidates, one root row each, in order.
  void ListCandidates(const CStaticStackArray<CSavingCandidate *> &apsc);
  // The check box is disabled for a file that can't be saved; the resolve method shows only for a ticked
  // flagged file. Only changes are applied.
  void RefreshRow(CSavingCandidate *psc);
  // A candidate that is destroyed leaves the list.
  void ForgetCandidate(CSavingCandidate *psc);
  BOOL IsAnyTicked() const;
  // The candidate a row shows; null for none.
  CSavingCandidate *CandidateOfRow(CTreeGridNode *ptgn) const;
  // A check box changed: the focused row's state goes to every other selected row.
  BOOL OnCheckBoxChanged();
};

// The dialog that runs now, or null.
CResolveCandidatesDlg *guiGetResolveCandidatesDlg();
// Runs the dialog modally over the candidates with the message as its caption: RCR_SAVE, RCR_DONTSAVE or
// RCR_CANCEL (also when the dialog could not be made).
INDEX guiRunResolveCandidatesDialog(const CStaticStackArray<CSavingCandidate *> &apsc, const CString &strMessage);
