#pragma once
// The fixture of the common dialogs' tests: the running GUI on a 640 x 480 window with the test font as
// "Font.Default_Normal" (7 pixels a character, 12 high), and a script of steps that the nested loop of the
// dialog under test runs, one step an idle pass; past the last step the dialog is ended, so that a wrong
// test fails instead of hanging.

#include "core/base/Box.h"
#include "core/base/String.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseControl;
class CDataType;
class CGuiNode;

class CCommonDialogTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

public:
  using FStep = std::function<void(CCommonDialog *)>;
  // The steps the next modal run takes; the running dialog is the innermost common dialog.
  void Script(std::vector<FStep> afSteps);
  // A key going down and up (with the text it types) in the window's queue, for the nested loop to take.
  void PostKey(INDEX iScanCode, const char *strText = "");
  void PostText(const char *strText);
  using CGuiTestFixture::StepUntilIdle;

  // The first control under the host (recursively) whose caption is the text, or null.
  static CBaseControl *FindByCaption(CCommonDialog *pcdl, const char *strCaption);
  // Every control directly under the host of the class, in their order.
  static std::vector<CBaseControl *> ControlsOfClass(CCommonDialog *pcdl, const CDataType *pdtClass);
  template <class C> static std::vector<C *> ControlsOf(CCommonDialog *pcdl) {
    std::vector<C *> apc;
    for (CBaseControl *pbc : ControlsOfClass(pcdl, C::mdGetStaticType())) apc.push_back(static_cast<C *>(pbc));
    return apc;
  }
  // The node's box in its parent's client coordinates.
  static Box2l RelativeBox(CGuiNode *pgn);
  // The client size of the dialog's host.
  static Vector2l ClientSize(CCommonDialog *pcdl);
  // A press of a button, as its click sends it.
  static void Press(CBaseControl *pbc);

  static void RunStep(void *pArgument);

  std::vector<FStep> cdt_afSteps;
  size_t cdt_iStep = 0;
  std::unique_ptr<CTestFont> cdt_ptf;
};

inline constexpr INDEX SC_ENTER = 0x1C;
inline constexpr INDEX SC_ESCAPE = 0x01;
inline constexpr INDEX SC_A = 0x1E;
inline constexpr INDEX SC_BACKSPACE = 0x0E;
