#pragma once
// What the augment tests share: the GUI fixture started on a 64 by 64 window, plain nodes placed under the
// root at window coordinates, a journal of the messages nodes receive ("<node>:<message>" with ":<other>"
// for the node that argument 1 names) and the count of code-guard reports.

#include "core/testing/LogWatch.h"
#include "gui/core/GuiNode.h"
#include "gui/testing/GuiTestFixture.h"

#include <initializer_list>
#include <string>
#include <vector>

// The activation groups of the focused control and of the active panel.
inline const IDENT g_idFocus("ActivationGroup.FocusedControl");
inline const IDENT g_idPanel("ActivationGroup.ActivePanel");

class CAugmentTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A plain node named by its identifier; the box is relative to the parent (the root when null).
  CGuiNode *Node(const char *strName, CGuiNode *pgnParent, Box2l box);
  // Journals the messages or events for the node.
  void Journal(CGuiNode *pgn, std::initializer_list<const char *> astrMessages);
  std::vector<std::string> &Entries() { return at_astrJournal; }
  // Mouse and keys at window coordinates, each followed by a pump pass.
  void Click(PIX x, PIX y, INDEX iButton = 0);
  void MoveTo(PIX x, PIX y) { InjectMouseMove(x, y); }

  std::vector<std::string> at_astrJournal;
};

// Counts the code-guard reports made while it lives; every call site may report once more.
class CGuardWatch {
public:
  CGuardWatch();
  int Count() const;

private:
  CLogWatch gw_lw;
};

// The identifier text of a node ("" for null).
std::string NameOf(CGuiNode *pgn);
