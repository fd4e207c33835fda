#pragma once
// The fixture of the developer tools' tests: the GUI started on a 800 x 600 canvas, key presses posted from
// inside modal runs, and tree grids read back as indented text.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/testing/GuiTestFixture.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class CTreeGridControl;
class CTreeGridNode;
class CGuiNode;

// Scan codes.
inline constexpr INDEX SC_CTRL = 0x1D, SC_ALT = 0x38, SC_SHIFT = 0x2A, SC_ESC = 0x01, SC_A = 0x1E, SC_B = 0x30,
                       SC_D = 0x20, SC_R = 0x13, SC_S = 0x1F, SC_T = 0x14, SC_F1 = 0x3B;

class CDebugToolsTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Steps that the idle passes take, one a pass, while a modal run lasts; a run still going after the last
  // step is a failure (the run is left to the step that ends it).
  // The steps wait for the start condition, when one is given (a modal run that a key press opens starts
  // after the pass that delivered the key).
  void Script(std::vector<std::function<void()>> afSteps, std::function<bool()> fStartWhen = nullptr);
  void EndScript();
  // Keys posted to the window, down in order, up in reverse: they arrive at the next pump.
  void PostKeys(std::initializer_list<INDEX> aiScanCodes);
  // Ctrl+Alt+Shift+D pressed.
  void PressDebugSwitch();

  // Every row of the grid, depth first, each as "  " per level and the column's text; "+" marks an
  // expandable row.
  static std::vector<std::string> Rows(CTreeGridControl *ptgc, IDENT idColumn);
  // The first tree grid found under the node, depth first.
  static CTreeGridControl *FindTreeGrid(CGuiNode *pgn);

private:
  static void RunStep(void *pArgument);
  std::vector<std::function<void()>> dtt_afSteps;
  std::function<bool()> dtt_fStartWhen;
  size_t dtt_iStep = 0;
  INDEX dtt_iWaits = 0;
  BOOL dtt_bScript = FALSE;
};
