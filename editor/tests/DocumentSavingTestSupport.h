#pragma once
// What the tests of saving and closing documents share: the GUI on an offscreen window with a document area
// (an MDI panel that guiGetMDIPanel answers), documents made in it, and a script that answers the
// resolve-candidates dialog from inside its modal loop with clicks and keys, noting every dialog it saw.

#include "core/base/Types.h"
#include "editor/DocumentPanel.h"
#include "editor/DocumentSaving.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CButtonControl;
class CMessageBoxDlg;
class CResolveCandidatesDlg;
class IMDIPanel;

inline constexpr INDEX SVT_SC_ENTER = 0x1C, SVT_SC_ESCAPE = 0x01, SVT_SC_CTRL = 0x1D, SVT_SC_SHIFT = 0x2A,
                       SVT_SC_S = 0x1F;

// A file that the fake document offers: its name, flags and tick as the candidate starts.
struct CSvFakeFile {
  std::string ff_strName;
  ULONG ff_ulFlags = 0;
  BOOL ff_bTicked = TRUE;
};

// A document whose candidates, resolution and save are the test's, and which notes what it was asked.
class CSvFakeDocument : public CDocumentPanel {
  MD_DECLARE_CLASS(CSvFakeDocument)
public:
  std::vector<CSvFakeFile> fd_afiles;
  // What a resolution does; by default it clears the candidate's flags.
  std::function<void(CSavingCandidate *)> fd_fResolve;
  BOOL fd_bSaveAnswer = TRUE;
  std::vector<std::string> fd_astrCalls; // "collect 2", "resolve a", "save a b", "suspend", "resume"
  // (the last two as the document area steps its editor aside and back)

  void CollectSavingCandidates(DocumentCollectMethod dcm, CDynamicContainer<CSavingCandidate> &cscOut) override;
  BOOL SaveCandidates(const CStaticStackArray<CSavingCandidate *> &apsc) override;
  void ResolveCandidate(CSavingCandidate *psc) override;
};

// One appearance of the dialog as the script saw it on its first pass: the caption and the row texts.
struct CSvSeenDialog {
  std::string sd_strCaption;
  std::vector<std::string> sd_astrRows;
};

class CSavingFixture : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

public:
  // A fake document in the document area, initialised.
  CSvFakeDocument *MakeFakeDocument(const char *strName);
  // Makes an editor document panel of a registered kind in the document area, initialised.
  CDocumentPanel *MakeDocument(IDENT idKind, const char *strName);

  // The answers, one for each appearance of the dialog: steps, each run on its own pass once the dialog has
  // settled. An appearance past the last answer is cancelled and fails the test, so that a wrong test ends
  // instead of hanging.
  using FAnswer = std::function<void(CSavingFixture &, CResolveCandidatesDlg *)>;
  void Answer(std::vector<std::vector<FAnswer>> aafAnswers);
  // The answers to message boxes, one a box, in order: the caption of the button to click ("&Yes", "&No").
  // A box past the last answer is escaped and fails the test. Each box's text is noted.
  void AnswerBoxes(std::vector<std::string> astrButtons);
  static void RunStep(void *pArgument);

  // Input for the dialog's window (or the main window when it has none of its own).
  static void Click(CGuiNode *pgn);
  static void PostKey(CGuiNode *pgnInWindow, INDEX iScanCode);
  static CButtonControl *Button(CResolveCandidatesDlg *prcd, const char *strCaption);
  // The standard answers: a click on the button.
  static FAnswer Press(const char *strCaption);

  IMDIPanel *sv_pimdi = nullptr;
  std::unique_ptr<CTestFont> sv_ptf;
  std::vector<std::vector<FAnswer>> sv_aafAnswers;
  std::vector<CSvSeenDialog> sv_asdSeen;
  std::vector<std::string> sv_astrBoxAnswers;
  std::vector<std::string> sv_astrBoxTexts;
  ULONG sv_ulLastBox = 0;
  INDEX sv_ctBoxPasses = 0;
  ULONG sv_ulLastHost = 0;
  size_t sv_iStep = 0;
  INDEX sv_ctPasses = 0;
};
