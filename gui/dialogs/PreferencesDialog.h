#pragma once
// The preferences dialog: every registered preference page under a list of page paths on the left ("Skins",
// "Custom" below it, "Colors" below that), the page of the focused entry on the right, and OK, Cancel,
// Default and Help below. Edits act on the live preference objects at once; closing the dialog saves every
// module for the current profile. Ctrl+P ("Command.OpenPreferences") opens it.
//
// The page paths are shown as an indented list: the tree grid and the splitter that would hold them belong to
// a later layer, so the left pane keeps three tenths of the width.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "gui/dialogs/Dialog.h"

class CGuiNode;
class CListControl;
class CPreferenceSection;

// One entry of the page-path tree: an inner record (no section) or a page.
struct CPreferenceTreeRecord {
  CString ptr_strName;
  CPreferenceTreeRecord *ptr_pptrParent = nullptr;
  CPreferenceSection *ptr_ppsSection = nullptr;
  CStaticStackArray<CPreferenceTreeRecord *> ptr_apptrChildren; // owned

  CPreferenceTreeRecord() { ptr_apptrChildren.ssa_ctGrowStep = 16; }
  ~CPreferenceTreeRecord();
  CPreferenceTreeRecord(const CPreferenceTreeRecord &) = delete;
  CPreferenceTreeRecord &operator=(const CPreferenceTreeRecord &) = delete;
};

// The tree of every page that has an editor, in every module in order (a page that this run never registered
// is logged and left out), sorted at each level: records with children first, then by name without regard to
// case.
void guiBuildPreferenceTree(CPreferenceTreeRecord &ptrRoot);

class CPreferencesDialog : public CDialog {
  MD_DECLARE_CLASS(CPreferencesDialog)
public:
  CPreferencesDialog();
  ~CPreferencesDialog() override;

  BOOL CreateControls() override;
  BOOL OnAccept() override;
  BOOL OnReject() override;
  BOOL OnDialogEnded() override;

  // Shows the page of the list's entry (an inner entry shows none).
  void ShowEntry(INDEX iEntry);
  // Puts the current page back to its defaults and fills the list and the pages anew.
  void ResetCurrentPage();

  CPreferenceTreeRecord pd_ptrRoot;
  // The list's entries in their order: the record each shows.
  CStaticStackArray<CPreferenceTreeRecord *> pd_apptrEntries;
  CListControl *pd_plcSections = nullptr;
  CGuiNode *pd_pgnPages = nullptr; // the right pane that holds the pages
  CPreferenceSection *pd_ppsCurrent = nullptr;
  BOOL pd_bClosed = FALSE;

private:
  void FillSections();
  void DestroyEditors();
};

// Creates the dialog and runs it until it ends.
void guiShowPreferencesDialog();
// The dialog while it runs, else null.
CPreferencesDialog *guiGetRunningPreferencesDialog();
// The page editor used for pages registered without one: a check box for each BOOL member with an editor
// label and a labelled edit box for each number, text or identifier, bound to the page's object. Members of
// other kinds (lists, records) are not shown.
void guiFillDefaultPreferencePage(CPreferenceSection *pps, CGuiNode *pgnParent);
