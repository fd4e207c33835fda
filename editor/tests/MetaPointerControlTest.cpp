// The meta pointer control bound to pointer members of test owners: its line and menu by member flags and
// value, creating, clearing and deleting, the pointing gestures, and dragging the pointed object to another
// pointer.

#include "editor/MetaPointerControl.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "core/platform/WindowBackend.h"
#include "editor/tests/MetaControlsTestSupport.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/SkinPreferences.h"
#include "gui/panels/MenuPanel.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

namespace {

constexpr INDEX SCAN_CTRL = 0x1D, SCAN_ALT = 0x38, SCAN_SHIFT = 0x2A;

// What "Command.PointObject" was last given: the object and the five values.
struct CPointCall {
  INDEX pc_ctCalls = 0;
  void *pc_pObject = nullptr;
  std::vector<INDEX> pc_aiValues;
};
CPointCall g_pc;

INDEX RecordPointObject(void *) {
  g_pc.pc_ctCalls++;
  g_pc.pc_pObject = guiGetCmdArgMetaPointer(0).mp_pObject;
  g_pc.pc_aiValues.clear();
  for (INDEX i = 1; i < guiGetCmdArgCount(); i++) g_pc.pc_aiValues.push_back(guiGetCmdArgINDEX(i));
  guiCmdArgsOK();
  return TRUE;
}

class MetaPointerControlTest : public CMetaControlTest {
protected:
  CMetaPointerControl *Make(const char *strMember) {
    return static_cast<CMetaPointerControl *>(MakeBound("Control.MetaPointer", strMember));
  }
  static std::string Menu(CMetaPointerControl *pmpc) {
    pmpc->UpdateFromData();
    return FilledCaptions([&](IMenuPanel *pimp) { pmpc->FillDefaultMenu(pimp); });
  }
  static std::string Shown(CMetaPointerControl *pmpc) {
    pmpc->UpdateFromData();
    return pmpc->GetCaption().ConstData();
  }
};

TEST_F(MetaPointerControlTest, TheLineAndTheMenuFollowTheFlagsAndTheValue) {
  struct Case {
    const char *strMember;
    bool bSet;
    const char *strShown;
    const char *strMenu;
  };
  const Case acs[] = {
      // New, none and delete: only New while null; with an object None and Delete but not New.
      {"eo_pshShape", false, "(none)", "New"},
      {"eo_pshShape", true, "Round shape", "None|Delete"},
      // New and delete keep New beside Delete.
      {"eo_pshNewDelete", false, "(none)", "New"},
      {"eo_pshNewDelete", true, "Round shape", "New|Delete"},
      {"eo_plmLamp", false, "(none)", "New"},
  };
  for (const Case &c : acs) {
    CMetaPointerControl *pmpc = Make(c.strMember);
    ASSERT_NE(pmpc, nullptr);
    if (c.bSet) {
      EXPECT_EQ(SendWithText(pmpc, "Message.CreateMetaPointerObject", "CEmCircle"), 1);
    }
    EXPECT_EQ(Shown(pmpc), c.strShown) << c.strMember;
    EXPECT_EQ(Menu(pmpc), c.strMenu) << c.strMember;
    guiDestroyNode(pmpc);
  }
  // The New sub-menu: the concrete shapes in registration order, by display name or else type name.
  CMetaPointerControl *pmpc = Make("eo_pshShape");
  EXPECT_EQ(FilledCaptions([&](IMenuPanel *pimp) { pmpc->FillNewMenu(pimp); }), "Round shape|CEmSquare");
}

TEST_F(MetaPointerControlTest, CreatingThroughNewDeletesTheOldObjectWhenDeleteIsAllowed) {
  CMetaPointerControl *pmpc = Make("eo_pshNewDelete");
  ASSERT_NE(pmpc, nullptr);
  const INDEX ctAlive = CEmShape::es_ctAlive;
  SendWithText(pmpc, "Message.CreateMetaPointerObject", "CEmCircle");
  pmpc->UpdateFromData();
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive + 1);
  const INDEX ctAnnounced = mct_aeo[0].eo_ctAnnounced;
  SendWithText(pmpc, "Message.CreateMetaPointerObject", "CEmSquare");
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive + 1);
  EXPECT_EQ(mct_aeo[0].eo_pshNewDelete->mdGetDataType(), CEmSquare::mdGetStaticType());
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, ctAnnounced + 1);
  // Misuse changes nothing: no name, an abstract class, a class the pointer cannot hold.
  CEmShape *pshBefore = mct_aeo[0].eo_pshNewDelete;
  for (const char *strClass : {"", "CEmShape", "CEmLamp", "CNoSuchClass"}) {
    EXPECT_EQ(SendWithText(pmpc, "Message.CreateMetaPointerObject", strClass), 1) << strClass;
    EXPECT_EQ(mct_aeo[0].eo_pshNewDelete, pshBefore) << strClass;
  }
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive + 1);
}

TEST_F(MetaPointerControlTest, NoneClearsEveryObjectAndDeleteFreesOnlyObjectZerosTarget) {
  mct_es.es_apeo = {&mct_aeo[0], &mct_aeo[1], &mct_aeo[2]};
  CEmShape *apsh[3] = {memNew<CEmCircle>(), memNew<CEmSquare>(), memNew<CEmCircle>()};
  for (INDEX i = 0; i < 3; i++) mct_aeo[i].eo_pshShape = apsh[i];
  CMetaPointerControl *pmpc = Make("eo_pshShape");
  ASSERT_NE(pmpc, nullptr);
  const INDEX ctAlive = CEmShape::es_ctAlive;
  EXPECT_EQ(Send(pmpc, "Message.ClearMetaPointer"), 1);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(mct_aeo[i].eo_pshShape, nullptr) << i;
    EXPECT_EQ(mct_aeo[i].eo_ctAnnounced, 1) << i;
  }
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive);
  for (INDEX i = 0; i < 3; i++) mct_aeo[i].eo_pshShape = apsh[i];
  EXPECT_EQ(Send(pmpc, "Message.DeleteMetaPointerObject"), 1);
  EXPECT_EQ(mct_aeo[0].eo_pshShape, nullptr);
  EXPECT_EQ(mct_aeo[1].eo_pshShape, apsh[1]);
  EXPECT_EQ(mct_aeo[2].eo_pshShape, apsh[2]);
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive - 1);
  EXPECT_EQ(Shown(pmpc), "(none)");
}

TEST_F(MetaPointerControlTest, DeleteClearsTheOtherObjectsThatPointedAtTheDeletedObject) {
  mct_es.es_apeo = {&mct_aeo[0], &mct_aeo[1], &mct_aeo[2]};
  CEmShape *pshShared = memNew<CEmCircle>();
  CEmShape *pshOwn = memNew<CEmSquare>();
  mct_aeo[0].eo_pshShape = pshShared;
  mct_aeo[1].eo_pshShape = pshOwn;
  mct_aeo[2].eo_pshShape = pshShared;
  CMetaPointerControl *pmpc = Make("eo_pshShape");
  ASSERT_NE(pmpc, nullptr);
  Send(pmpc, "Message.DeleteMetaPointerObject");
  EXPECT_EQ(mct_aeo[0].eo_pshShape, nullptr);
  EXPECT_EQ(mct_aeo[1].eo_pshShape, pshOwn);
  EXPECT_EQ(mct_aeo[2].eo_pshShape, nullptr);
  EXPECT_EQ(mct_aeo[2].eo_ctAnnounced, 1);
}

TEST_F(MetaPointerControlTest, CtrlAltGesturesHandTheObjectToThePointCommand) {
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.PointObject", "", &RecordPointObject,
                                   nullptr);
  CMetaPointerControl *pmpc = Make("eo_pshShape");
  ASSERT_NE(pmpc, nullptr);
  struct Case {
    MouseEventType met;
    bool bShift;
    std::vector<INDEX> aiValues; // empty: no command
  };
  const std::vector<Case> acs = {
      {MET_LMOUSE_DOWN, false, {0, 1, 0, 0, 0}},   {MET_LMOUSE_DOWN, true, {}},
      {MET_LMOUSE_DOWN2X, false, {0, 1, 1, 0, 0}}, {MET_LMOUSE_DOWN2X, true, {0, 1, 1, 1, 0}},
      {MET_RMOUSE_DOWN, false, {1, 1, 0, 0, 0}},   {MET_RMOUSE_DOWN2X, false, {0, 1, 0, 0, 1}},
  };
  // A null pointer issues nothing.
  InjectKey(SCAN_CTRL, TRUE);
  InjectKey(SCAN_ALT, TRUE);
  Vector2l v{5, 5};
  g_pc = CPointCall();
  EXPECT_TRUE(pmpc->OnMouse(MET_LMOUSE_DOWN, v));
  EXPECT_EQ(g_pc.pc_ctCalls, 0);
  mct_aeo[0].eo_pshShape = memNew<CEmCircle>();
  for (const Case &c : acs) {
    if (c.bShift) InjectKey(SCAN_SHIFT, TRUE);
    g_pc = CPointCall();
    EXPECT_TRUE(pmpc->OnMouse(c.met, v)) << c.met;
    EXPECT_EQ(g_pc.pc_ctCalls, c.aiValues.empty() ? 0 : 1) << c.met;
    if (!c.aiValues.empty()) {
      EXPECT_EQ(g_pc.pc_pObject, mct_aeo[0].eo_pshShape);
      EXPECT_EQ(g_pc.pc_aiValues, c.aiValues) << c.met;
    }
    if (c.bShift) InjectKey(SCAN_SHIFT, FALSE);
  }
  InjectKey(SCAN_ALT, FALSE);
  InjectKey(SCAN_CTRL, FALSE);
  // Without Ctrl+Alt a press is no gesture.
  g_pc = CPointCall();
  pmpc->OnMouse(MET_RMOUSE_DOWN, v);
  EXPECT_EQ(g_pc.pc_ctCalls, 0);
}

TEST_F(MetaPointerControlTest, ADragStartsBeyondFifteenPixelsAndOnlyAFittingPointerTakesTheObject) {
  CEmShape *psh = memNew<CEmCircle>();
  mct_aeo[0].eo_pshShape = psh;
  CMetaPointerControl *pmpcSource = Make("eo_pshShape");
  CMetaPointerControl *pmpcLamp =
      static_cast<CMetaPointerControl *>(MakeBound("Control.MetaPointer", "eo_plmLamp"));
  CMetaPointerControl *pmpcShape =
      static_cast<CMetaPointerControl *>(MakeBound("Control.MetaPointer", "eo_pshNewDelete"));
  ASSERT_NE(pmpcSource, nullptr);
  // The left button held, pressed where nothing takes it.
  InjectMouseButton(250, 120, HMB_LEFT, TRUE);
  Vector2l vPress{2, 3};
  pmpcSource->OnMouse(MET_LMOUSE_DOWN, vPress);
  struct Case {
    Vector2l vMove;
    bool bStarts;
  };
  const Case acs[] = {{{17, 3}, false}, {{2, 18}, false}, {{-13, -12}, false}, {{2, 19}, true}};
  for (const Case &c : acs) {
    Vector2l v = c.vMove;
    pmpcSource->OnMouse(MET_MOUSE_MOVE, v);
    EXPECT_EQ(guiGetActiveDragSource() != nullptr, c.bStarts) << c.vMove.x << "," << c.vMove.y;
  }
  ASSERT_NE(guiGetActiveDragSource(), nullptr);
  Vector2l v{5, 5};
  EXPECT_FALSE(pmpcLamp->OnMouse(MET_DATA_DRAG_OVER, v));
  EXPECT_TRUE(pmpcShape->OnMouse(MET_DATA_DRAG_OVER, v));
  guiDropDragData();
  InjectMouseButton(250, 120, HMB_LEFT, FALSE);
  EXPECT_EQ(guiGetActiveDragSource(), nullptr);
  EXPECT_EQ(mct_aeo[0].eo_pshNewDelete, psh);
  // The drag's container let the object be: both pointers hold it.
  EXPECT_EQ(mct_aeo[0].eo_pshShape, psh);
  EXPECT_EQ(psh->es_iTag, 0);
  EXPECT_EQ(mct_aeo[0].eo_plmLamp, nullptr);
}

} // namespace

namespace {

TEST_F(MetaPointerControlTest, AHandleMemberIsCreatedClearedAndDeletedThroughTheHandleTable) {
  CMetaPointerControl *pmpc = Make("eo_hshShape");
  ASSERT_NE(pmpc, nullptr);
  EXPECT_EQ(Shown(pmpc), "(none)");
  EXPECT_EQ(Menu(pmpc), "New");
  const INDEX ctAlive = CEmShape::es_ctAlive;
  SendWithText(pmpc, "Message.CreateMetaPointerObject", "CEmCircle");
  CEmShape *psh = mct_aeo[0].eo_hshShape.Get();
  ASSERT_NE(psh, nullptr);
  EXPECT_EQ(Shown(pmpc), "Round shape");
  EXPECT_EQ(Menu(pmpc), "None|Delete");
  Send(pmpc, "Message.DeleteMetaPointerObject");
  EXPECT_TRUE(mct_aeo[0].eo_hshShape.IsNull());
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive);
  // A request for modification opens the menu.
  Send(pmpc, "Message.ModificationRequested");
  EXPECT_EQ(TopMenuCaptions(), "New");
}

} // namespace

namespace {

// The caption's glyphs, painted in the test font, are the lit pixels left of the arrow; a blocked caption
// leaves the row dark.
TEST_F(MetaPointerControlTest, TheCaptionIsPaintedUnlessItIsBlocked) {
  const CTestFont tf("Font.Default_Normal");
  mct_aeo[0].eo_pshShape = memNew<CEmCircle>();
  CMetaPointerControl *pmpc = Make("eo_pshShape");
  ASSERT_NE(pmpc, nullptr);
  pmpc->UpdateFromData();
  // The row painted alone into a 160 x 18 port at the canvas's corner, over a colour unlike the text's.
  const COLOR colText = guiGetColor(IDENT("Color.Text_Normal"));
  const COLOR colBack = (~colText) | 0xFF000000;
  auto LitPixels = [&]() {
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 160, 18});
    gfuBeginDrawPort(&dp, TRUE);
    gfuFillDrawPort(colBack);
    gfuPopDrawPort();
    EXPECT_TRUE(pmpc->OnPaint(&dp));
    INDEX ct = 0;
    // The arrow keeps to the last 20 pixels.
    for (PIX y = 0; y < 18; y++) {
      for (PIX x = 0; x < 140; x++) ct += Pixel(x, y) == colText ? 1 : 0;
    }
    return ct;
  };
  const INDEX ctShown = LitPixels();
  SaveImage("MetaPointerCaptionShown");
  // "Round shape": every glyph lights 5 x 7 texels from one past its cell's left; the space advances only 3,
  // so the "s" after it covers all but the space's first 3 columns: 10 x 35 + 3 x 7.
  EXPECT_EQ(ctShown, 10 * TESTFONT_INK_WIDTH * TESTFONT_INK_HEIGHT + 3 * TESTFONT_INK_HEIGHT);
  guiBlockNode(pmpc, IDENT("NodeState.ForbidenCaption"));
  EXPECT_EQ(LitPixels(), 0);
  SaveImage("MetaPointerCaptionBlocked");
}

} // namespace

namespace {

TEST_F(MetaPointerControlTest, AValueThatIsNoPointerLeavesTheRowEmpty) {
  CMetaPointerControl *pmpc = Make("eo_iPlain");
  ASSERT_NE(pmpc, nullptr);
  EXPECT_FALSE(pmpc->UpdateFromData());
  EXPECT_EQ(std::string(pmpc->GetCaption().ConstData()), "");
  EXPECT_EQ(Menu(pmpc), "");
  EXPECT_EQ(Send(pmpc, "Message.DeleteMetaPointerObject"), 1);
  EXPECT_EQ(mct_aeo[0].eo_iPlain, 0);
}

} // namespace
