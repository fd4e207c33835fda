#pragma once
// What the tests of the destination folder, licence and splash pages share on top of the installer page
// fixture: questions answered from a list instead of a message box, a modal run of the folder chooser
// driven by an input script, and the window boxes of controls for the scripts' clicks.

#include "core/base/Box.h"
#include "core/base/String.h"
#include "installer/InstallerMessageBox.h"
#include "installer/tests/InstallerPageFixture.h"

#include <string>
#include <vector>

class IBaseControl;
class CGuiNode;

// The questions asked while it lives are answered from the list (-1 once it is used up) and recorded.
class CAnsweredQuestions {
public:
  explicit CAnsweredQuestions(std::vector<INDEX> aiAnswers);
  ~CAnsweredQuestions();
  CAnsweredQuestions(const CAnsweredQuestions &) = delete;
  CAnsweredQuestions &operator=(const CAnsweredQuestions &) = delete;

  // The texts asked so far, in order.
  static const std::vector<std::string> &Texts();

private:
  FInstallerMessageBox aq_pfOld;
};

class CPagesTest : public CInstallerPageTest {
protected:
  // The box of a node in window coordinates, and its centre.
  static Box2l WindowBox(CGuiNode *pgn);
  static Box2l WindowBox(IBaseControl *pibc);
  static std::string ClickAt(const Box2l &box);
  // Runs fn modally (a chooser, a message box) while the script drives it; when the script has ended and the
  // run goes on, it is ended and the test fails instead of hanging.
  template <class F> void RunScripted(const std::string &strScript, F fn) {
    BeginScript(strScript);
    fn();
    EndScript();
  }

private:
  void BeginScript(const std::string &strScript);
  void EndScript();
  static void Watchdog(void *pArgument);

  INDEX pt_iScript = 0;
  INDEX pt_ctIdle = 0;
  BOOL pt_bWatching = FALSE;
};
