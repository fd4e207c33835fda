#pragma once
// What the tab and tree-grid tests share: the GUI on an offscreen window with the baked test font standing in
// for "Font.Default_Normal" (every letter 7 pixels wide, cells 12 high), the tree painted into the canvas for
// read-back, and the count of code-guard reports.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/testing/LogWatch.h"
#include "gui/core/GuiNode.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <memory>
#include <string>
#include <vector>

// Counts the code-guard reports made while it lives; every call site may report once more.
class CGuardReports {
public:
  CGuardReports();
  int Count() const { return gr_lw.CountContaining("Code guard was activated"); }

private:
  CLogWatch gr_lw;
};

// Records the simple events of one name that an object sends, with a note the test takes at each.
class CEventLog {
public:
  CEventLog(CGuiObject *pgo, const char *strEvent);
  ~CEventLog();
  CEventLog(const CEventLog &) = delete;
  CEventLog &operator=(const CEventLog &) = delete;
  // Called at each event; its text is what the log keeps ("" when unset).
  std::string (*el_pfNote)(void *pContext) = nullptr;
  void *el_pContext = nullptr;
  std::vector<std::string> el_astrNotes;
  size_t Count() const { return el_astrNotes.size(); }

private:
  static INDEX OnEvent(void *pContext, CGuiObject *pgoSender);
  CGuiObject *el_pgo;
  IDENT el_idEvent;
};

inline constexpr COLOR PAPER = 0xFF204060;

class CTabTreeTest : public CGuiTestFixture {
protected:
  void StartGui(PIX pixWidth, PIX pixHeight);
  void TearDown() override;
  // A plain node covering the window, for the controls under test.
  CGuiNode *Page();
  // Lays the tree out, fills the canvas with PAPER and paints the root into it.
  void PaintAll();
  INDEX CountPixels(const Box2l &box, COLOR col) const;
  // A node's box in window coordinates (its absolute box taken to the root's frame).
  Box2l WindowBox(CGuiNode *pgn);
  // A click of the left button (down and up) at a window point, with keys (scan codes) held around it.
  void Click(PIX x, PIX y, std::initializer_list<INDEX> aiHeld = {});
  void DoubleClick(PIX x, PIX y);

  std::unique_ptr<CTestFont> tt_ptf;
  CGuiNode *tt_pgnPage = nullptr;
};
