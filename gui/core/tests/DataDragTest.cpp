// Data drag and drop between two nodes by injected mouse and keys: the modifier keys choose the effect and the
// cursor, a release over the accepting node drops, Escape or a release elsewhere cancels, and the source hears
// the end of every drag, also of one that never started because it set no data.

#include "core/base/CodeGuard.h"
#include "core/meta/TypeTable.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Captures.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/NodeTestSupport.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr INDEX SC_ESCAPE = 0x01;

// What the two nodes of a test saw.
struct CDragRecord {
  INDEX dr_iValue = 1234;      // the dragged object
  BOOL dr_bSetsData = TRUE;    // the source sets the data when asked
  INDEX dr_ctDrops = 0;
  INDEX dr_iDropEffect = -1;   // guiGetDragEffect() inside the drop
  void *dr_pDropObject = nullptr;
};
CDragRecord g_dr;

INDEX OnBeginDrag(void *, CGuiObject *) {
  if (g_dr.dr_bSetsData) guiSetDragData(mdtFindTypeByName("INDEX"), &g_dr.dr_iValue);
  return 1;
}

INDEX OnDropData(void *, CGuiObject *) {
  g_dr.dr_ctDrops++;
  g_dr.dr_iDropEffect = guiGetDragEffect();
  g_dr.dr_pDropObject = guiGetDragData().mp_pObject;
  return 1;
}

// The target accepts whatever is dragged over it.
INDEX OnTargetMouse(void *pContext, CGuiObject *, MouseEventType met, Vector2l &) {
  if (met != MET_DATA_DRAG_OVER) return 0;
  guiAcceptDataDrop(static_cast<CGuiNode *>(pContext));
  return 1;
}

class DataDrag : public CNodeTestFixture {
protected:
  // The source S at (4, 4)-(24, 24) and the target T at (34, 34)-(60, 60) of a 64 x 64 root.
  void MakeNodes() {
    g_dr = CDragRecord();
    StartEngineGui(64, 64);
    m_pgnS = gtnCreate("S", guiGetRootNode(), CGNodeRect(4, 4, 24, 24));
    m_pgnT = gtnCreate("T", guiGetRootNode(), CGNodeRect(34, 34, 60, 60));
    guiSubscribeEvent(m_pgnS, IDENT("Message.BeginDataDrag"), nullptr, &OnBeginDrag);
    guiSubscribeEvent(m_pgnT, IDENT("Message.DropData"), nullptr, &OnDropData);
    guiSubscribeMouse(m_pgnT, IDENT("Event.Mouse"), m_pgnT, &OnTargetMouse);
    StepUntilIdle();
    m_boxRoot = guiGetAbsoluteBox(guiGetRootNode());
    gtJournal().clear();
  }
  PIX X(SLONG x) const { return PIX(m_boxRoot.x0 + x); }
  PIX Y(SLONG y) const { return PIX(m_boxRoot.y0 + y); }
  // Presses on the source and starts the node's drag with move and copy allowed, move by default.
  BOOL PressAndStart() {
    InjectMouseButton(X(10), Y(10), HMB_LEFT, TRUE);
    const BOOL bStarted = guiStartDataDrag(m_pgnS, DE_MOVE | DE_COPY, DE_MOVE);
    PumpMessages(); // the refresh that the start posted
    return bStarted;
  }
  static INDEX Count(const std::vector<std::string> &astr, const std::string &str) {
    INDEX ct = 0;
    for (const std::string &s : astr) ct += s == str ? 1 : 0;
    return ct;
  }
  CGtNode *m_pgnS = nullptr;
  CGtNode *m_pgnT = nullptr;
  Box2l m_boxRoot = {};
};

TEST_F(DataDrag, TheModifierKeysChooseTheEffectOfADropAndEscapeOrAMissCancels) {
  struct Case {
    const char *strName;
    std::vector<INDEX> aiKeys; // held from over the target to the release
    BOOL bEscape;              // Escape pressed over the target
    BOOL bReleaseOnTarget;
    const char *strCursor;     // over the target, keys held
    INDEX ctDrops;
    INDEX iDropEffect;
  };
  const Case acase[] = {
      {"plain move", {}, FALSE, TRUE, "Cursor.DragMove", 1, DE_MOVE},
      {"Ctrl copies", {SC_CTRL}, FALSE, TRUE, "Cursor.DragCopy", 1, DE_COPY},
      {"Ctrl wins over Shift", {SC_CTRL, SC_SHIFT}, FALSE, TRUE, "Cursor.DragCopy", 1, DE_COPY},
      // Link is not allowed: the effect is 0, the cursor forbids, but the target still gets the drop.
      {"Alt with Shift links", {SC_ALT, SC_SHIFT}, FALSE, TRUE, "Cursor.Forbid", 1, 0},
      {"Escape cancels", {}, TRUE, TRUE, "Cursor.DragMove", 0, -1},
      {"a release where nobody accepts cancels", {}, FALSE, FALSE, "Cursor.DragMove", 0, -1},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    MakeNodes();
    ASSERT_TRUE(PressAndStart());
    EXPECT_EQ(guiGetActiveDragSource() != nullptr, TRUE);
    EXPECT_TRUE(guiHasDragData());
    // Over the source nobody accepts.
    EXPECT_EQ(guiChooseCursor(), IDENT("Cursor.Forbid"));
    InjectMouseMove(X(40), Y(40));
    EXPECT_NE(guiGetCurrentDropTarget(), nullptr);
    for (INDEX iKey : c.aiKeys) InjectKey(iKey, TRUE);
    PumpMessages(); // the refresh that a changed effect posted
    EXPECT_EQ(guiChooseCursor(), IDENT(c.strCursor));
    if (c.bEscape) {
      InjectKey(SC_ESCAPE, TRUE);
      InjectKey(SC_ESCAPE, FALSE);
    }
    const SLONG slRelease = c.bReleaseOnTarget ? 40 : 30;
    InjectMouseMove(X(slRelease), Y(slRelease));
    InjectMouseButton(X(slRelease), Y(slRelease), HMB_LEFT, FALSE);
    for (auto it = c.aiKeys.rbegin(); it != c.aiKeys.rend(); ++it) InjectKey(*it, FALSE);

    EXPECT_EQ(g_dr.dr_ctDrops, c.ctDrops);
    EXPECT_EQ(g_dr.dr_iDropEffect, c.iDropEffect);
    if (c.ctDrops > 0) {
      EXPECT_EQ(g_dr.dr_pDropObject, &g_dr.dr_iValue);
    }
    // Every drag ends with one end message to its source, dropped or cancelled.
    EXPECT_EQ(Count(gtJournal(), "S:Message.EndDataDrag"), 1);
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
    EXPECT_EQ(guiGetCurrentDropTarget(), nullptr);
    EXPECT_FALSE(guiHasDragData());
    EXPECT_FALSE(guiIsKeyboardCaptured());
    // The regulator is gone: the nodes have the mouse again.
    gtJournal().clear();
    InjectMouseButton(X(40), Y(40), HMB_LEFT, TRUE);
    InjectMouseButton(X(40), Y(40), HMB_LEFT, FALSE);
    EXPECT_FALSE(gtnJournalContaining("T:OnMouse").empty());
    StopEngineGui();
  }
}

TEST_F(DataDrag, ASourceThatSetsNoDataStartsNothingButHearsTheEnd) {
  MakeNodes();
  g_dr.dr_bSetsData = FALSE;
  InjectMouseButton(X(10), Y(10), HMB_LEFT, TRUE);
  CCodeGuardWatch cgw;
  EXPECT_FALSE(guiStartDataDrag(m_pgnS, DE_MOVE | DE_COPY, DE_MOVE));
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(Count(gtJournal(), "S:Message.BeginDataDrag"), 1);
  EXPECT_EQ(Count(gtJournal(), "S:Message.EndDataDrag"), 1);
  EXPECT_EQ(guiGetActiveDragSource(), nullptr);
  EXPECT_FALSE(guiIsKeyboardCaptured());
  // The adapter let the node go: a later drag of it starts.
  InjectMouseButton(X(10), Y(10), HMB_LEFT, FALSE);
  g_dr.dr_bSetsData = TRUE;
  EXPECT_TRUE(PressAndStart());
  guiCancelDataDrag();
  EXPECT_EQ(Count(gtJournal(), "S:Message.EndDataDrag"), 2);
}

TEST_F(DataDrag, StartsThatMustBeRefused) {
  struct Case {
    const char *strName;
    INDEX iAllowed;
    INDEX iDefault;
    BOOL bCaptureMouse;
  };
  const Case acase[] = {
      {"the default effect is not allowed", DE_COPY, DE_MOVE, FALSE},
      {"the mouse is captured", DE_MOVE, DE_MOVE, TRUE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    MakeNodes();
    if (c.bCaptureMouse) {
      ASSERT_TRUE(guiCaptureMouse(m_pgnT, FALSE));
    }
    dbgRearmCodeGuards();
    CCodeGuardWatch cgw;
    EXPECT_FALSE(guiStartDataDrag(m_pgnS, c.iAllowed, c.iDefault));
    EXPECT_EQ(cgw.Count(), 1);
    // The source was never asked.
    EXPECT_TRUE(gtnJournalContaining("BeginDataDrag").empty());
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
    if (c.bCaptureMouse) guiReleaseMouseCapture();
    StopEngineGui();
  }
}

TEST_F(DataDrag, ASecondDragWhileOneRunsLeavesTheFirstAlone) {
  MakeNodes();
  ASSERT_TRUE(PressAndStart());
  CCodeGuardWatch cgw;
  EXPECT_FALSE(guiStartDataDrag(m_pgnT, DE_MOVE, DE_MOVE));
  EXPECT_EQ(cgw.Count(), 1);
  InjectMouseMove(X(40), Y(40));
  InjectMouseButton(X(40), Y(40), HMB_LEFT, FALSE);
  // The first drag's source still hears its end.
  EXPECT_EQ(g_dr.dr_ctDrops, 1);
  EXPECT_EQ(Count(gtJournal(), "S:Message.EndDataDrag"), 1);
}

TEST_F(DataDrag, StoppingTheGuiDuringADragEndsIt) {
  MakeNodes();
  ASSERT_TRUE(PressAndStart());
  StopEngineGui();
  EXPECT_EQ(guiGetActiveDragSource(), nullptr);
  EXPECT_FALSE(guiHasDragData());
}

// An editor tool's drop target as the editor framework would make it: it records what it was handed.
class CRecordingToolDropTarget : public CToolDropTarget {
public:
  BOOL OnDropData() override {
    rtdt_ctDrops++;
    rtdt_ptoDropped = tdt_ptoTool;
    rtdt_pvcDropped = tdt_pvcView;
    rtdt_pDropObject = guiGetDragData().mp_pObject;
    return TRUE;
  }
  INDEX rtdt_ctDrops = 0;
  CTool *rtdt_ptoDropped = nullptr;
  CViewControl *rtdt_pvcDropped = nullptr;
  void *rtdt_pDropObject = nullptr;
};

// Stand-ins for a tool and its view: the core only carries their addresses.
INDEX g_iToolA = 0, g_iToolB = 0, g_iView = 0;
CTool *ToolA() { return reinterpret_cast<CTool *>(&g_iToolA); }
CTool *ToolB() { return reinterpret_cast<CTool *>(&g_iToolB); }
CViewControl *View() { return reinterpret_cast<CViewControl *>(&g_iView); }

// The view node V takes the data for tool A, then (ignored while A holds the target) for tool B.
INDEX OnViewMouse(void *, CGuiObject *, MouseEventType met, Vector2l &) {
  if (met != MET_DATA_DRAG_OVER) return 0;
  guiAcceptToolDataDrop(ToolA(), View());
  guiAcceptToolDataDrop(ToolB(), nullptr);
  return 1;
}

class ToolDataDrop : public DataDrag {
protected:
  void SetUp() override {
    DataDrag::SetUp();
    m_ptdtOld = guiSetToolDropTargetAdapter(&m_rtdt);
  }
  void TearDown() override {
    guiSetToolDropTargetAdapter(m_ptdtOld);
    DataDrag::TearDown();
  }
  // The view V at (4, 34)-(24, 60), beside the target T.
  void MakeView() {
    m_pgnV = gtnCreate("V", guiGetRootNode(), CGNodeRect(4, 34, 24, 60));
    guiSubscribeMouse(m_pgnV, IDENT("Event.Mouse"), nullptr, &OnViewMouse);
    StepUntilIdle();
  }
  CRecordingToolDropTarget m_rtdt;
  CToolDropTarget *m_ptdtOld = nullptr;
  CGtNode *m_pgnV = nullptr;
};

TEST_F(ToolDataDrop, TheFirstToolOverItsViewTakesTheDropAndLetsToolAndViewGoAfterwards) {
  MakeNodes();
  MakeView();
  ASSERT_TRUE(PressAndStart());
  InjectMouseMove(X(10), Y(40));
  EXPECT_EQ(guiGetCurrentDropTarget(), &m_rtdt);
  EXPECT_EQ(m_rtdt.tdt_ptoTool, ToolA());
  EXPECT_EQ(m_rtdt.tdt_pvcView, View());
  EXPECT_EQ(guiChooseCursor(), IDENT("Cursor.DragMove"));
  // Over the node target the tool's target is left and the node's takes over.
  InjectMouseMove(X(40), Y(40));
  EXPECT_NE(guiGetCurrentDropTarget(), &m_rtdt);
  EXPECT_EQ(m_rtdt.tdt_ptoTool, nullptr);
  InjectMouseMove(X(10), Y(40));
  InjectMouseButton(X(10), Y(40), HMB_LEFT, FALSE);
  EXPECT_EQ(m_rtdt.rtdt_ctDrops, 1);
  EXPECT_EQ(m_rtdt.rtdt_ptoDropped, ToolA());
  EXPECT_EQ(m_rtdt.rtdt_pvcDropped, View());
  EXPECT_EQ(m_rtdt.rtdt_pDropObject, &g_dr.dr_iValue);
  EXPECT_EQ(g_dr.dr_ctDrops, 0);
  EXPECT_EQ(m_rtdt.tdt_ptoTool, nullptr);
  EXPECT_EQ(m_rtdt.tdt_pvcView, nullptr);
  EXPECT_EQ(Count(gtJournal(), "S:Message.EndDataDrag"), 1);
}

TEST_F(ToolDataDrop, RefusedOffersLeaveNoToolBehind) {
  struct Case {
    const char *strName;
    BOOL bDrag;        // a drag runs
    BOOL bAdapter;     // the tool drop target is installed
    BOOL bNullTool;
    INDEX ctReports;
  };
  const Case acase[] = {
      {"no drag runs", FALSE, TRUE, FALSE, 1},
      {"no tool drop target", TRUE, FALSE, FALSE, 1},
      {"a null tool", TRUE, TRUE, TRUE, 1},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    MakeNodes();
    if (c.bDrag) {
      ASSERT_TRUE(PressAndStart());
    }
    guiSetToolDropTargetAdapter(c.bAdapter ? &m_rtdt : nullptr);
    dbgRearmCodeGuards();
    CCodeGuardWatch cgw;
    guiAcceptToolDataDrop(c.bNullTool ? nullptr : ToolA(), View());
    EXPECT_EQ(cgw.Count(), c.ctReports);
    EXPECT_EQ(m_rtdt.tdt_ptoTool, nullptr);
    EXPECT_EQ(m_rtdt.tdt_pvcView, nullptr);
    EXPECT_EQ(guiGetCurrentDropTarget(), nullptr);
    guiSetToolDropTargetAdapter(&m_rtdt);
    if (c.bDrag) guiCancelDataDrag();
    StopEngineGui();
  }
}

TEST_F(ToolDataDrop, ReplacingTheToolDropTargetThatADragPointsAtCancelsTheDrag) {
  MakeNodes();
  MakeView();
  ASSERT_TRUE(PressAndStart());
  InjectMouseMove(X(10), Y(40));
  ASSERT_EQ(guiGetCurrentDropTarget(), &m_rtdt);
  EXPECT_EQ(guiSetToolDropTargetAdapter(nullptr), &m_rtdt);
  EXPECT_EQ(guiGetActiveDragSource(), nullptr);
  EXPECT_EQ(guiGetCurrentDropTarget(), nullptr);
  EXPECT_EQ(m_rtdt.tdt_ptoTool, nullptr);
  EXPECT_EQ(m_rtdt.rtdt_ctDrops, 0);
  EXPECT_EQ(Count(gtJournal(), "S:Message.EndDataDrag"), 1);
}

} // namespace

// A small editor tool and view, as the editor framework's would be seen by the tool drag source: the tool's
// handlers note whether the view was prepared around them.
class CViewControl {
public:
  BOOL vc_bPrepared = FALSE;
};

class CTool {
public:
  std::vector<std::string> to_astrCalls;
  BOOL to_bSetsData = TRUE;
  INDEX to_iValue = 77;

  BOOL BeginDrag(CViewControl *pvc) {
    to_astrCalls.push_back(pvc != nullptr && pvc->vc_bPrepared ? "begin, view prepared" : "begin");
    if (to_bSetsData) guiSetDragData(mdtFindTypeByName("INDEX"), &to_iValue);
    return TRUE;
  }
  BOOL EndDrag(CViewControl *pvc) {
    to_astrCalls.push_back(pvc != nullptr && pvc->vc_bPrepared ? "end, view prepared" : "end");
    return TRUE;
  }
};

namespace {

// The framework's adapter: the view is prepared for the length of each call.
class CTestToolDragSource : public CToolDragSource {
protected:
  BOOL CallToolBeginDrag() override { return Prepared([this] { return tds_ptoTool->BeginDrag(tds_pvcView); }); }
  BOOL CallToolEndDrag() override { return Prepared([this] { return tds_ptoTool->EndDrag(tds_pvcView); }); }

private:
  template <class F> BOOL Prepared(F f) {
    if (tds_pvcView != nullptr) tds_pvcView->vc_bPrepared = TRUE;
    const BOOL b = f();
    if (tds_pvcView != nullptr) tds_pvcView->vc_bPrepared = FALSE;
    return b;
  }
};

class ToolDataDrag : public DataDrag {
protected:
  void SetUp() override {
    DataDrag::SetUp();
    m_ptdsOld = guiSetToolDragSourceAdapter(&m_ttds);
  }
  void TearDown() override {
    guiSetToolDragSourceAdapter(m_ptdsOld);
    DataDrag::TearDown();
  }
  // Presses on the source node's place and starts the tool's drag there.
  BOOL PressAndStartTool(CTool *pto) {
    m_ttds.tds_ptoTool = pto;
    m_ttds.tds_pvcView = &m_vc;
    InjectMouseButton(X(10), Y(10), HMB_LEFT, TRUE);
    const BOOL bStarted = guiStartDragSource(&m_ttds, DE_MOVE | DE_COPY, DE_COPY);
    PumpMessages();
    return bStarted;
  }
  CTestToolDragSource m_ttds;
  CToolDragSource *m_ptdsOld = nullptr;
  CViewControl m_vc;
};

TEST_F(ToolDataDrag, TheToolHearsTheBeginAndTheEndWithItsViewPreparedAndLetsGoAfterwards) {
  struct Case {
    const char *strName;
    BOOL bSetsData;
    const char *strEnding; // "drop", "escape", "replace" or "" for a drag that never starts
    BOOL bStarted;
    INDEX ctDrops;
  };
  const Case acase[] = {
      {"dropped on the node", TRUE, "drop", TRUE, 1},
      {"cancelled by Escape", TRUE, "escape", TRUE, 0},
      {"the framework replaces its adapter", TRUE, "replace", TRUE, 0},
      {"a tool that sets no data", FALSE, "", FALSE, 0},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    MakeNodes();
    guiSetToolDragSourceAdapter(&m_ttds);
    CTool to;
    to.to_bSetsData = c.bSetsData;
    EXPECT_EQ(PressAndStartTool(&to), c.bStarted);
    const std::string strEnding = c.strEnding;
    if (strEnding == "drop") {
      InjectMouseMove(X(40), Y(40));
      InjectMouseButton(X(40), Y(40), HMB_LEFT, FALSE);
    } else if (strEnding == "escape") {
      InjectKey(SC_ESCAPE, TRUE);
      InjectKey(SC_ESCAPE, FALSE);
    } else if (strEnding == "replace") {
      EXPECT_EQ(guiSetToolDragSourceAdapter(nullptr), &m_ttds);
    }
    if (strEnding != "drop") InjectMouseButton(X(10), Y(10), HMB_LEFT, FALSE);
    EXPECT_EQ(to.to_astrCalls, (std::vector<std::string>{"begin, view prepared", "end, view prepared"}));
    EXPECT_EQ(g_dr.dr_ctDrops, c.ctDrops);
    if (c.ctDrops > 0) {
      EXPECT_EQ(g_dr.dr_pDropObject, &to.to_iValue);
      EXPECT_EQ(g_dr.dr_iDropEffect, DE_COPY);
    }
    EXPECT_EQ(m_ttds.tds_ptoTool, nullptr);
    EXPECT_EQ(m_ttds.tds_pvcView, nullptr);
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
    EXPECT_FALSE(guiIsKeyboardCaptured());
    StopEngineGui();
  }
}

TEST_F(ToolDataDrag, WithoutAToolEachEndIsReportedOnceAndAnswersFalse) {
  MakeNodes();
  InjectMouseButton(X(10), Y(10), HMB_LEFT, TRUE);
  dbgRearmCodeGuards();
  CCodeGuardWatch cgw;
  EXPECT_FALSE(guiStartDragSource(&m_ttds, DE_MOVE, DE_MOVE));
  EXPECT_EQ(cgw.Count(), 1) << "the begin";
  EXPECT_EQ(guiGetActiveDragSource(), nullptr);
  EXPECT_FALSE(m_ttds.OnEndDrag());
  EXPECT_FALSE(m_ttds.OnEndDrag());
  EXPECT_EQ(cgw.Count(), 2) << "the end, once";
}

} // namespace
