#pragma once
// The new-document dialog: the registered document groups on the left, the focused group's document types on
// the right; accepting creates a document of the focused type through the focused group. Every group gets a
// type list of its own, attached to the group's row (the list's handle in the row's data word) and hidden;
// focusing a group shows its list and hides the one shown before. A new dialog is made for every run and runs
// modally. GUI thread only.

#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/dialogs/Dialog.h"

class CGuiNode;
class CGuiObject;

class CNewDocumentDlg : public CDialog {
  MD_DECLARE_CLASS(CNewDocumentDlg)
public:
  Handle<CGuiNode> ndd_hShownTypes; // the type list shown now; null when none

  CNewDocumentDlg() = default;
  ~CNewDocumentDlg() override;

  // Builds the controls, focuses the first group, then runs the dialog modally: the host's creation returns
  // when the dialog has ended.
  BOOL CreateControls() override;
  // Creates a document of the focused type of the focused group; 1 closes the dialog. A missing link (no
  // group tree, no focused group, no identifier, no attached list, no focused type, no such group) is
  // reported once per step and answers 0: the dialog stays.
  BOOL OnAccept() override;
  // The group tree's focus moved: the list of the newly focused group is the one shown. Always handled.
  INDEX OnGroupFocusChanged(CGuiObject *pgoSender);
  // A double click on a row of either tree accepts, as OK does.
  INDEX OnRowDoubleClicked(CGuiObject *pgoSender);
};

// Runs the dialog: 530 by 360, centred on the default reference node, captioned "Select type of document to
// create". Returns when it has ended.
void guiRunNewDocumentDialog();

// The document commands this module owns, on the global command handler: "Command.CreateAnyDocument"
// ("Create document...", runs the dialog), bound to Ctrl+N. Registered at each start of the GUI.
void guiRegisterDocumentCommands();
