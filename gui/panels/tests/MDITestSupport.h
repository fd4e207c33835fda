#pragma once
// What the document-area tests share: document panels that count what their editors are told, made under an
// MDI panel as clients of its shift manager, the scripted save question, and the child order read as names.

#include "gui/dialogs/Panel.h"

#include <string>

class IMDIPanel;

// The document layer above the panels is not linked here: the test installs its own document class and calls.
class CTestDocument : public CPanel {
  MD_DECLARE_CLASS(CTestDocument)
public:
  int td_ctSuspended = 0;
  int td_ctResumed = 0;
};

// A document named so under the panel, in "ActivationGroup.ActiveDocument", and unless told otherwise a client
// of the panel's shift manager.
CTestDocument *mdtMakeDocument(IMDIPanel *pimdi, const char *strName, bool bClient = true);
// The names of the panel's children in child order, "A B C" (other children included).
std::string mdtChildOrder(CGuiNode *pgnPanel);

// The save question answers as scripted and counts how often it was asked; the hook goes with the object.
class CScriptedSaveQuestion {
public:
  explicit CScriptedSaveQuestion(bool bAnswer);
  ~CScriptedSaveQuestion();
  static int ssq_ctAsked;
  static bool ssq_bAnswer;
};
