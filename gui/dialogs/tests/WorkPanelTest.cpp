#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/TgaFile.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/EditControl.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// "Color.Blue_VeryDark" of the default style: the blue channel at 0x3F, the others off.

// Fills the node green while the flag behind the context is set.
INDEX FillGreenWhileSet(void *pContext, CGuiObject *, CDrawPort *pdp) {
  if (!*static_cast<bool *>(pContext)) return 0;
  gfuBeginDrawPort(pdp, TRUE);
  gfuFillDrawPort(COL_GREEN);
  gfuPopDrawPort();
  return 1;
}

class WorkPanelTest : public CGuiTestFixture {
protected:
  IWorkPanel *StartWithWorkPanel(const Box2l &box, ULONG ulFlags) {
    StartEngineGui(64, 64);
    IWorkPanel *piwp = guiCreateWorkPanel(box, "Setup", ulFlags);
    EXPECT_NE(piwp, nullptr);
    return piwp;
  }
  static CWindowAugment *Augment(CGuiNode *pgn) {
    IWindowAugment *pi = IWindowAugment::Find(pgn);
    return pi == nullptr ? nullptr : static_cast<CWindowAugment *>(pi->goi_pgo);
  }
  static CSystemWindow *Window(CGuiNode *pgn) {
    CWindowAugment *pwa = Augment(pgn);
    return pwa == nullptr ? nullptr : pwa->wa_pswWindow;
  }
  // A pixel of the window as the platform shows it.
  static COLOR WindowPixel(CSystemWindow *psw, INDEX x, INDEX y) {
    CWindowSurface ws;
    if (psw == nullptr || !sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws) || x >= ws.ws_iWidth ||
        y >= ws.ws_iHeight) {
      ADD_FAILURE() << "no window pixel at " << x << ", " << y;
      return 0;
    }
    return ws.Row(y)[x];
  }
  // A "Panel.Base" under a parent, made in the toolkit's creation order.
  static CGuiNode *CreatePanel(CGuiNode *pgnParent, const Box2l &box) {
    IGuiObject *pgoi = guiCreateObject(IDENT("Panel.Base"));
    EXPECT_NE(pgoi, nullptr);
    if (pgoi == nullptr) return nullptr;
    guiInitializeObject(pgoi);
    CGuiNode *pgn = static_cast<CGuiNode *>(pgoi->goi_pgo);
    guiPreInitializeNode(pgn);
    guiSetParent(pgn, pgnParent);
    guiSetRelativeBox(pgn, box);
    guiInitializeNode(pgn);
    guiCompleteObject(pgoi);
    return pgn;
  }
  static BOOL SendWindowEvent(CGuiNode *pgn, SystemWindowEventType swet) {
    SystemWindowEvent swe;
    swe.swe_eType = swet;
    return CWindowAugment::OnSystemWindowEvent(Window(pgn), &swe, Augment(pgn));
  }
};

TEST_F(WorkPanelTest, IsMadeOnceAndForgottenWithItsDestruction) {
  StartEngineGui(64, 64);
  EXPECT_EQ(guiGetWorkPanel(), nullptr);
  IWorkPanel *piwp = guiCreateWorkPanel({10, 20, 110, 80}, "Setup", 0xA);
  ASSERT_NE(piwp, nullptr);
  EXPECT_EQ(guiGetWorkPanel(), piwp);
  CGuiNode *pgn = piwp->GetNode();
  EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
  EXPECT_EQ(pgn->GetPriority(), 100);
  EXPECT_EQ(Window(pgn), sysGetMainWindow());
  // The window is the box as it was given, borders within it; the node is what lies inside the borders
  // (one pixel each side, a 24-pixel caption over the top one on the offscreen host).
  EXPECT_EQ(Window(pgn)->GetRect(), (Box2l{10, 20, 110, 80}));
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{11, 45, 109, 79}));

  EXPECT_EQ(guiCreateWorkPanel({0, 0, 10, 10}, "Again", 0xA), nullptr);
  EXPECT_EQ(guiGetWorkPanel(), piwp);

  guiDestroyNode(pgn);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(guiGetWorkPanel(), nullptr);
  EXPECT_EQ(sysGetMainWindow(), nullptr) << "the main window ends with its work panel";
}

TEST_F(WorkPanelTest, CreationFlagsChooseTheWindowAndTheCanvas) {
  struct Case {
    ULONG ulFlags;
    ULONG ulWindowFlags; // without the shown bit
    bool bCanvas;
  };
  const Case acase[] = {
      {0x3, SWF_APPWINDOW | SWF_NOCAPTION, true},
      {0xA, SWF_APPWINDOW | SWF_FIXEDSIZE, true},
      {0x0, SWF_APPWINDOW | SWF_SYSTEMPAINTED, false},
      {0x6, SWF_APPWINDOW | SWF_MAXIMIZED, true},
  };
  StartEngineGui(64, 64);
  for (const Case &c : acase) {
    IWorkPanel *piwp = guiCreateWorkPanel({0, 0, 40, 30}, "Setup", c.ulFlags);
    ASSERT_NE(piwp, nullptr) << c.ulFlags;
    CGuiNode *pgn = piwp->GetNode();
    CSystemWindow *psw = Window(pgn);
    ASSERT_NE(psw, nullptr);
    EXPECT_EQ(psw->sw_ulFlags & ~SWF_SHOW, c.ulWindowFlags) << c.ulFlags;
    EXPECT_TRUE(psw->sw_ulFlags & SWF_SHOW) << "the node's initialisation shows the window";
    EXPECT_EQ(Augment(pgn)->wa_pcnvCanvas != nullptr, c.bCanvas) << c.ulFlags;
    EXPECT_TRUE(Augment(pgn)->wa_bExternalControl);
    guiDestroyNode(pgn);
    guiDeleteDestroyedObjects();
  }
}

TEST_F(WorkPanelTest, TheFrameLoopPaintsTheTreeIntoTheWindow) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 64, 48}, 0xA);
  ASSERT_NE(piwp, nullptr);
  IPlainNode *pi = guiCreatePlainNode(piwp->GetNode(), CGNodeRect(Box2l{8, 8, 24, 20}), IDENT("Child"));
  ASSERT_NE(pi, nullptr);
  bool bFill = true;
  guiSubscribePaint(pi->GetNode(), IDENT("Event.Paint"), &bFill, &FillGreenWhileSet);
  ASSERT_TRUE(StepUntilIdle());
  CSystemWindow *psw = Window(piwp->GetNode());
  struct Case {
    INDEX x, y;
    COLOR col;
  };
  // Node pixels are canvas pixels: the node's corner is the client area's.
  const Case acase[] = {
      {2, 2, COL_WORKPANEL_BACK}, {8, 8, COL_GREEN},           {23, 19, COL_GREEN},
      {24, 19, COL_WORKPANEL_BACK}, {23, 20, COL_WORKPANEL_BACK}, {7, 8, COL_WORKPANEL_BACK},
  };
  for (const Case &c : acase) EXPECT_EQ(WindowPixel(psw, c.x, c.y), c.col) << c.x << ", " << c.y;

  // A repaint request reaches the window and the next frame paints again.
  bFill = false;
  guiInvalidateNode(pi->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(WindowPixel(psw, 8, 8), COL_WORKPANEL_BACK);
}

std::vector<std::string> &FrameSteps() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
void (*g_pfFrontFace)(GfxPolyFace) = nullptr;

INDEX NotePaint(void *, CGuiObject *, CDrawPort *) {
  FrameSteps().push_back("paint");
  return 0;
}

TEST_F(WorkPanelTest, EachFramePreparesTheGuiRenderStateBeforeTheTreePaints) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 64, 48}, 0xA);
  ASSERT_NE(piwp, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  guiSubscribePaint(piwp->GetNode(), IDENT("Event.Paint"), nullptr, &NotePaint);
  // Only the GUI's render state turns the front faces counter-clockwise: it stands for the whole state.
  const GfxFunctionTable gftSaved = gfxFunctionTable;
  g_pfFrontFace = gfxFunctionTable.gfxFrontFace;
  gfxFunctionTable.gfxFrontFace = [](GfxPolyFace e) {
    FrameSteps().push_back("state");
    g_pfFrontFace(e);
  };
  FrameSteps().clear();
  guiInvalidateNode(piwp->GetNode());
  const BOOL bIdle = StepUntilIdle();
  gfxFunctionTable = gftSaved;
  ASSERT_TRUE(bIdle);
  EXPECT_EQ(FrameSteps(), (std::vector<std::string>{"state", "paint"}));
}

// The mouse is read on the desktop and the nodes are hit there: what a captioned window paints at a client
// pixel must be what the mouse finds at that pixel, wherever the window is moved or however it is sized.
TEST_F(WorkPanelTest, TheMouseHitsWhatACaptionedMainWindowPaints) {
  IWorkPanel *piwp = StartWithWorkPanel({10, 20, 110, 100}, 0xA);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnMain = piwp->GetNode();
  CGuiNode *pgnChild = guiCreatePlainNode(pgnMain, CGNodeRect(Box2l{5, 6, 45, 36}), IDENT("Child"))->GetNode();
  bool bFill = true;
  guiSubscribePaint(pgnChild, IDENT("Event.Paint"), &bFill, &FillGreenWhileSet);
  CSystemWindow *psw = Window(pgnMain);
  CWindowBackend &wb = sysGetWindowBackend();
  // The innermost node under a client pixel of the window, once the mouse stands there.
  auto NodeAt = [&](INDEX x, INDEX y) {
    wb.InjectMouseMove(psw->sw_hwHandle, {x, y});
    PumpMessages();
    CStaticStackArray<CGuiNode *> apgn;
    guiGetNodesUnderPoint(apgn, guiGetMousePosition());
    return apgn.Count() == 0 ? nullptr : apgn[apgn.Count() - 1];
  };
  struct Place {
    const char *strName;
    std::function<void()> fPlace;
    Box2l boxWindow, boxNode; // the node's box: the window's less the 1-pixel borders and the 24-pixel caption
  };
  const Place aplace[] = {
      {"as made", [] {}, {10, 20, 110, 100}, {11, 45, 109, 99}},
      {"moved by the host", [&] { wb.InjectMove(psw->sw_hwHandle, {30, 40}); }, {30, 40, 130, 120},
       {31, 65, 129, 119}},
      {"resized by the host", [&] { wb.InjectResize(psw->sw_hwHandle, 120, 70); }, {30, 40, 152, 136},
       {31, 65, 151, 135}},
  };
  struct Case {
    INDEX x, y; // in the client area
    bool bChild;
  };
  // The hit test takes a box's far edges in too, so the points outside stand two pixels off the far corner.
  const Case acase[] = {{5, 6, true}, {44, 35, true}, {4, 6, false}, {5, 5, false}, {46, 35, false}, {44, 37, false}};
  for (const Place &p : aplace) {
    SCOPED_TRACE(p.strName);
    p.fPlace();
    PumpMessages();
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(psw->GetRect(), p.boxWindow);
    EXPECT_EQ(guiGetAbsoluteBox(pgnMain), p.boxNode);
    for (const Case &c : acase) {
      EXPECT_EQ(WindowPixel(psw, c.x, c.y), c.bChild ? COL_GREEN : COL_WORKPANEL_BACK) << c.x << ", " << c.y;
      EXPECT_EQ(NodeAt(c.x, c.y) == pgnChild, c.bChild) << c.x << ", " << c.y;
    }
  }
}

// What a user of the installer does through an input script: a click at a text box as the captioned window
// shows it focuses the box, a text line types into it and Enter leaves it there.
TEST_F(WorkPanelTest, AScriptClicksATextBoxInACaptionedMainWindowAndTypesIntoIt) {
  IWorkPanel *piwp = StartWithWorkPanel({10, 20, 330, 260}, 0xA);
  ASSERT_NE(piwp, nullptr);
  CEditControl *apec[2] = {};
  for (INDEX i = 0; i < 2; i++) {
    const SLONG aslRect[4] = {20, 40 + 40 * i, 220, 60 + 40 * i};
    apec[i] = guiGetEditControl(guiCreateEditControl(piwp->GetNode(), IDENT("Control.TextBox_SL"),
                                                     guiRectFromLegacyValues(aslRect), IDENT("Edit")));
    ASSERT_NE(apec[i], nullptr);
    apec[i]->SetText("");
  }
  ASSERT_TRUE(StepUntilIdle());
  // Client coordinates: the second box spans (20, 80) to (220, 100); the caption above them is not counted.
  const std::string strScript =
      gtf_tdPrefix.Write("Temp/type.script", "click 100 90\ntext /srv/Telmora \xD0\xB6\nkey Enter\n");
  RunInputScript(strScript);
  EXPECT_EQ(guiGetFocusedControl(), apec[1]);
  EXPECT_EQ(std::string(apec[1]->GetText().ConstData()), "/srv/Telmora \xD0\xB6");
  EXPECT_EQ(std::string(apec[0]->GetText().ConstData()), "");
}

TEST_F(WorkPanelTest, TheCanvasIsReleasedWhileHiddenAndMadeAgainWhenShown) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgn = piwp->GetNode();
  CWindowAugment *pwa = Augment(pgn);
  ASSERT_NE(pwa->wa_pcnvCanvas, nullptr);

  guiHideNode(pgn);
  EXPECT_EQ(pwa->wa_pcnvCanvas, nullptr);
  EXPECT_EQ(pwa->wa_ulCanvasFlags, WACF_CANVAS_RELEASED);
  EXPECT_FALSE(pwa->wa_pswWindow->sw_ulFlags & SWF_SHOW);
  EXPECT_FALSE(SendWindowEvent(pgn, SWE_PAINT)) << "a hidden node's paint is not consumed";

  guiShowNode(pgn);
  EXPECT_NE(pwa->wa_pcnvCanvas, nullptr);
  EXPECT_EQ(pwa->wa_ulCanvasFlags, 0u);
  EXPECT_TRUE(pwa->wa_pswWindow->sw_ulFlags & SWF_SHOW);
  EXPECT_TRUE(SendWindowEvent(pgn, SWE_PAINT));
}

TEST_F(WorkPanelTest, TheCanvasFollowsTheGraphicsApi) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgn = piwp->GetNode();
  CWindowAugment *pwa = Augment(pgn);
  ASSERT_NE(pwa->wa_pcnvCanvas, nullptr);

  gfxShutdown();
  EXPECT_EQ(pwa->wa_pcnvCanvas, nullptr);
  EXPECT_EQ(pwa->wa_ulCanvasFlags, WACF_CANVAS_PENDING);
  EXPECT_FALSE(SendWindowEvent(pgn, SWE_PAINT)) << "no API: nothing to paint with";
  // A pending canvas hidden meanwhile waits for the node, not the API.
  guiHideNode(pgn);
  EXPECT_EQ(pwa->wa_ulCanvasFlags, WACF_CANVAS_RELEASED);
  guiShowNode(pgn);
  EXPECT_EQ(pwa->wa_ulCanvasFlags, WACF_CANVAS_PENDING);

  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  EXPECT_NE(pwa->wa_pcnvCanvas, nullptr) << "the graphics services' start makes the pending canvas";
  EXPECT_EQ(pwa->wa_ulCanvasFlags, 0u);
  EXPECT_TRUE(SendWindowEvent(pgn, SWE_PAINT));
}

TEST_F(WorkPanelTest, WithoutAnApiTheCanvasWaitsForTheFirstPaint) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x0);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgn = piwp->GetNode();
  CWindowAugment *pwa = Augment(pgn);
  gfxShutdown();
  IWindowAugment *piwa = IWindowAugment::Find(pgn);
  piwa->CreateCanvas();
  EXPECT_EQ(pwa->wa_pcnvCanvas, nullptr);
  EXPECT_EQ(pwa->wa_ulCanvasFlags, WACF_CANVAS_PENDING);
  // The API comes back while the node is hidden: only showing it again brings the canvas.
  guiHideNode(pgn);
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  EXPECT_EQ(pwa->wa_pcnvCanvas, nullptr);
  guiShowNode(pgn);
  EXPECT_NE(pwa->wa_pcnvCanvas, nullptr);
}

TEST_F(WorkPanelTest, AnOsCloseOfTheMainWindowClosesTheRoot) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnOther = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{50, 0, 60, 10}), IDENT("Other"))->GetNode();
  const Handle<CGuiNode> hgnOther(pgnOther);
  sysGetWindowBackend().InjectClose(Window(piwp->GetNode())->sw_hwHandle);
  PumpMessages();
  EXPECT_TRUE(guiIsQuitRequested());
  EXPECT_TRUE(CGuiObject::IsTerminating(guiGetRootNode()) || guiGetRootNode() == nullptr);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(guiGetWorkPanel(), nullptr);
  EXPECT_EQ(hgnOther.Get(), nullptr) << "the whole tree ends, not only the work panel";
}

std::vector<std::string> g_astrTerminated;
INDEX NoteTermination(void *pContext, CGuiObject *) {
  g_astrTerminated.push_back(static_cast<const char *>(pContext));
  return 0;
}

// Destroying the application takes the main work panel first, with its window, and then the rest of the tree.
TEST_F(WorkPanelTest, DestroyingTheApplicationDestroysTheWorkPanelBeforeTheRoot) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  g_astrTerminated.clear();
  guiSubscribeEvent(piwp->GetNode(), IDENT("Event.Terminate"), (void *)"work panel", &NoteTermination);
  guiSubscribeEvent(guiGetRootNode(), IDENT("Event.Terminate"), (void *)"root", &NoteTermination);
  EXPECT_EQ(guiExecuteCommand(IDENT("Command.DestroyApplication")), 1);
  EXPECT_EQ(g_astrTerminated, (std::vector<std::string>{"work panel", "root"}));
  guiDeleteDestroyedObjects();
  EXPECT_EQ(guiGetWorkPanel(), nullptr);
}

TEST_F(WorkPanelTest, AnOsCloseOfAPanelClosesOnlyThePanel) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnPanel = CreatePanel(guiGetRootNode(), {100, 100, 140, 120});
  ASSERT_NE(pgnPanel, nullptr);
  const Handle<CGuiNode> hgnPanel(pgnPanel);
  sysGetWindowBackend().InjectClose(Window(pgnPanel)->sw_hwHandle);
  PumpMessages();
  guiDeleteDestroyedObjects();
  EXPECT_EQ(hgnPanel.Get(), nullptr);
  EXPECT_FALSE(guiIsQuitRequested());
  EXPECT_EQ(guiGetWorkPanel(), piwp);
}

TEST_F(WorkPanelTest, APanelOpenedBeforeItsInitialisationWaitsAtThePlaceholder) {
  StartEngineGui(64, 64);
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.Base"));
  ASSERT_NE(pgoi, nullptr);
  guiInitializeObject(pgoi);
  CGuiNode *pgn = static_cast<CGuiNode *>(pgoi->goi_pgo);
  CSystemWindow *psw = Window(pgn);
  ASSERT_NE(psw, nullptr);
  EXPECT_EQ(psw->GetRect(), (Box2l{-128, -128, -96, -96}));
  EXPECT_FALSE(psw->sw_ulFlags & SWF_SHOW);
  EXPECT_EQ(psw->sw_ulFlags, ULONG(SWF_NOCAPTION)) << "panels open as popups; the show bit is the augment's";
  guiPreInitializeNode(pgn);
  guiSetParent(pgn, guiGetRootNode());
  guiSetRelativeBox(pgn, {5, 6, 45, 36});
  guiInitializeNode(pgn);
  guiCompleteObject(pgoi);
  EXPECT_TRUE(psw->sw_ulFlags & SWF_SHOW);
  // The node's box reaches its window on the next resize pass, which the node drives.
  guiProcessResizeQueue();
  EXPECT_EQ(psw->GetRect(), (Box2l{5, 6, 45, 36}));
}

TEST_F(WorkPanelTest, TheMainWindowsMovesDriveTheNodeAndOtherNodesDriveTheirWindows) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnMain = piwp->GetNode();
  CSystemWindow *pswMain = Window(pgnMain);
  sysGetWindowBackend().InjectResize(pswMain->sw_hwHandle, 50, 44);
  PumpMessages();
  guiProcessResizeQueue();
  EXPECT_EQ(guiGetAbsoluteBox(pgnMain), (Box2l{0, 0, 50, 44}));
  EXPECT_EQ(pswMain->GetRect(), (Box2l{0, 0, 50, 44})) << "the node's resize does not move it back";
  EXPECT_EQ(Augment(pgnMain)->wa_pcnvCanvas->cv_pixWidth, 50);

  CGuiNode *pgnPanel = CreatePanel(guiGetRootNode(), {100, 100, 140, 120});
  ASSERT_NE(pgnPanel, nullptr);
  guiProcessResizeQueue();
  guiSetRelativeBox(pgnPanel, {90, 80, 150, 125});
  guiProcessResizeQueue();
  EXPECT_EQ(Window(pgnPanel)->GetRect(), (Box2l{90, 80, 150, 125}));
  EXPECT_EQ(Augment(pgnPanel)->wa_pcnvCanvas->cv_pixHeight, 45);
}

TEST_F(WorkPanelTest, WindowBoxesAddTheOriginsUpToTheNearestWindow) {
  IWorkPanel *piwp = StartWithWorkPanel({10, 20, 110, 80}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnA = guiCreatePlainNode(piwp->GetNode(), CGNodeRect(Box2l{5, 6, 45, 36}), IDENT("A"))->GetNode();
  CGuiNode *pgnB = guiCreatePlainNode(pgnA, CGNodeRect(Box2l{1, 2, 11, 12}), IDENT("B"))->GetNode();
  guiProcessResizeQueue();
  struct Case {
    CGuiNode *pgn;
    Box2l box;
  };
  // The work panel's box is on the desktop; below it, boxes are within its window: B lies at A's corner
  // (5, 6) plus its own (1, 2).
  const Case acase[] = {
      {piwp->GetNode(), {10, 20, 110, 80}},
      {pgnA, {5, 6, 45, 36}},
      {pgnB, {6, 8, 16, 18}},
  };
  for (const Case &c : acase) EXPECT_EQ(guiGetNodeWindowBox(c.pgn), c.box) << guiGetNodeIdent(c.pgn).ConstData();
  EXPECT_EQ(guiFindNodeWindow(pgnB), Window(piwp->GetNode()));
}

TEST_F(WorkPanelTest, AChangeOfParentWindowRecreatesTheWindow) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 40, 30}, 0x3);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnHost = CreatePanel(guiGetRootNode(), {100, 100, 160, 150});
  CGuiNode *pgnInner = guiCreatePlainNode(pgnHost, CGNodeRect(Box2l{0, 0, 30, 30}), IDENT("Inner"))->GetNode();
  CGuiNode *pgnMoved = CreatePanel(guiGetRootNode(), {200, 100, 220, 120});
  guiProcessResizeQueue();
  CSystemWindow *pswOld = Window(pgnMoved);
  ASSERT_NE(pswOld, nullptr);
  pswOld->SetTitle("Moved");
  const FSystemWindowHandler pfHandler = pswOld->sw_pfHandler;

  guiSetParent(pgnMoved, pgnHost);
  CSystemWindow *pswNew = Window(pgnMoved);
  ASSERT_NE(pswNew, nullptr);
  EXPECT_EQ(pswNew->sw_pswParent, Window(pgnHost));
  EXPECT_EQ(pswNew->GetTitle(), CString("Moved"));
  EXPECT_EQ(pswNew->sw_pfHandler, pfHandler);
  EXPECT_EQ(pswNew->sw_pHandlerData, Augment(pgnMoved));
  EXPECT_NE(Augment(pgnMoved)->wa_pcnvCanvas, nullptr) << "it had a canvas, so it has one again";
  EXPECT_TRUE(pswNew->sw_ulFlags & SWF_SHOW);

  // Under a node of the same window: the window stays.
  guiSetParent(pgnMoved, pgnInner);
  EXPECT_EQ(Window(pgnMoved), pswNew);
}

} // namespace

TEST_F(WorkPanelTest, SavedPicturesShowTheShownWindowsBesideTheMainCanvas) {
  IWorkPanel *piwp = StartWithWorkPanel({0, 0, 64, 48}, 0xA);
  ASSERT_NE(piwp, nullptr);
  IPlainNode *pi = guiCreatePlainNode(piwp->GetNode(), CGNodeRect(Box2l{8, 8, 24, 20}), IDENT("Child"));
  ASSERT_NE(pi, nullptr);
  bool bFill = true;
  guiSubscribePaint(pi->GetNode(), IDENT("Event.Paint"), &bFill, &FillGreenWhileSet);
  ASSERT_TRUE(StepUntilIdle());

  SaveImage("Windows");
  EXPECT_TRUE(std::filesystem::exists(gtf_tdPrefix.File("Temp/Screens/Windows.tga")));
  EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Temp/Screens/Windows.popup2.tga")));
  PIX pixW = 0, pixH = 0;
  BOOL bAlpha = FALSE;
  COLOR *pcol = nullptr;
  try {
    pcol = texLoadTGA("Temp/Screens/Windows.popup1.tga", pixW, pixH, bAlpha);
  } catch (const CException &ex) {
    FAIL() << ex.GetMessage();
  }
  // The panel's own canvas, its client area: the child painted green on the panel's background.
  const CCanvas *pcv = Augment(piwp->GetNode())->wa_pcnvCanvas;
  ASSERT_NE(pcv, nullptr);
  ASSERT_EQ(pixW, pcv->cv_pixWidth);
  ASSERT_EQ(pixH, pcv->cv_pixHeight);
  ASSERT_GT(pixW, 24);
  ASSERT_GT(pixH, 20);
  EXPECT_EQ(pcol[2 * pixW + 2] | 0xFF000000, COL_WORKPANEL_BACK);
  EXPECT_EQ(pcol[8 * pixW + 8] | 0xFF000000, COL_GREEN);
  EXPECT_EQ(pcol[19 * pixW + 23] | 0xFF000000, COL_GREEN);
  EXPECT_EQ(pcol[20 * pixW + 23] | 0xFF000000, COL_WORKPANEL_BACK);
  memHeapFree(pcol);

  // A hidden window has no picture.
  guiHideNode(piwp->GetNode());
  SaveImage("Hidden");
  EXPECT_TRUE(std::filesystem::exists(gtf_tdPrefix.File("Temp/Screens/Hidden.tga")));
  EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Temp/Screens/Hidden.popup1.tga")));
}
