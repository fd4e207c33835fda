// Command routing: the order of a walk (pre sub-routers, the router's own handler, post sub-routers), what
// ends it, the block flags, and the controller's say over a router's own handler.

#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "core/testing/LogWatch.h"
#include "core/platform/KeyTable.h"
#include "core/platform/KeyboardState.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/CommandHandler.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ULONG KEY = 81;

std::vector<std::string> &RouterCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// What a router's handler does with the command "Cmd" (and its binding of KEY), and with keys.
enum Mode { NONE, RUNS, DECLINES };

struct CTestRouter {
  std::string tr_strName;
  CCommandHandler tr_ch;
  INDEX tr_iKeyAnswer = 0;
  CCommandRouter tr_cr;

  CTestRouter(const char *strName, Mode mode, ULONG ulFlagsOn, ULONG ulFlagsOff)
      : tr_strName(strName), tr_cr(this, nullptr, &HandlerOf, &KeyCallback) {
    if (mode != NONE) {
      CCommandHandler::RegisterCommand(&tr_ch, "Cmd", "", mode == RUNS ? &Runs : &Declines, nullptr);
      CCommandHandler::BindShortcut(&tr_ch, "Cmd", "Binding.Cmd", KEY, CAE_DIRECT_KEYPRESS, nullptr);
    }
    tr_iKeyAnswer = mode == RUNS ? 1 : 0;
    tr_cr.cr_ulFlags = (tr_cr.cr_ulFlags | ulFlagsOn) & ~ulFlagsOff;
  }
  static CCommandHandler *HandlerOf(void *pContext) { return &static_cast<CTestRouter *>(pContext)->tr_ch; }
  static INDEX Runs(void *pContext) {
    RouterCalls().push_back(static_cast<CTestRouter *>(pContext)->tr_strName);
    return 1;
  }
  static INDEX Declines(void *pContext) {
    RouterCalls().push_back(static_cast<CTestRouter *>(pContext)->tr_strName + " declined");
    return 0;
  }
  static INDEX KeyCallback(void *pContext, KeyboardEventType, INDEX, INDEX) {
    CTestRouter *ptr = static_cast<CTestRouter *>(pContext);
    RouterCalls().push_back(ptr->tr_strName + " key");
    return ptr->tr_iKeyAnswer;
  }
};

struct RouterSetup {
  Mode mode = NONE;
  ULONG ulFlagsOn = 0;
  ULONG ulFlagsOff = 0;
};

// A router with one pre and one post sub-router.
struct CTree {
  std::unique_ptr<CTestRouter> t_ptrPre, t_ptrOwn, t_ptrPost;
  CTree(const RouterSetup &rsPre, const RouterSetup &rsOwn, const RouterSetup &rsPost) {
    t_ptrPre = std::make_unique<CTestRouter>("pre", rsPre.mode, rsPre.ulFlagsOn, rsPre.ulFlagsOff);
    t_ptrOwn = std::make_unique<CTestRouter>("own", rsOwn.mode, rsOwn.ulFlagsOn, rsOwn.ulFlagsOff);
    t_ptrPost = std::make_unique<CTestRouter>("post", rsPost.mode, rsPost.ulFlagsOn, rsPost.ulFlagsOff);
    guiAttachSubRouter(&t_ptrOwn->tr_cr, &t_ptrPost->tr_cr, IDENT("Post"), 5, TRUE);
    guiAttachSubRouter(&t_ptrOwn->tr_cr, &t_ptrPre->tr_cr, IDENT("Pre"), 5, FALSE);
  }
};

CCommandRouter *g_pcrRefused = nullptr;
BOOL RefusesOne(CCommandRouter *pcr) { return pcr != g_pcrRefused; }

class CCommandRouterTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    guiClearShortcuts();
    RouterCalls().clear();
  }
  void TearDown() override {
    guiSetRouterFilters(nullptr, nullptr);
    g_pcrRefused = nullptr;
    guiClearShortcuts();
  }
};

struct WalkCase {
  const char *strName;
  RouterSetup rsPre, rsOwn, rsPost;
  BOOL bRefuseOwn; // the controller refuses the router's own handler
  INDEX iExpected;
  std::vector<std::string> astrCalls;
};

TEST_F(CCommandRouterTest, CommandWalk) {
  const WalkCase acases[] = {
      {"pre handles first", {RUNS}, {RUNS}, {RUNS}, FALSE, 1, {"pre"}},
      // A block in front of the router is no execution: the walk ends as blocked.
      {"pre blocks", {NONE, CRF_BLOCK_COMMANDS}, {RUNS}, {RUNS}, FALSE, -1, {}},
      {"own handler", {DECLINES}, {RUNS}, {RUNS}, FALSE, 1, {"pre declined", "own"}},
      {"post handles", {}, {}, {RUNS}, FALSE, 1, {"post"}},
      {"post blocks after own declined", {}, {DECLINES}, {NONE, CRF_BLOCK_COMMANDS}, FALSE, -1, {"own declined"}},
      {"own block flag", {}, {NONE, CRF_BLOCK_COMMANDS}, {DECLINES}, FALSE, -1, {"post declined"}},
      {"nobody", {}, {}, {}, FALSE, 0, {}},
      {"own handler refused", {}, {RUNS}, {RUNS}, TRUE, 1, {"post"}},
      {"own not handling commands", {}, {RUNS, 0, CRF_HANDLE_COMMANDS}, {}, FALSE, 0, {}},
  };
  for (const WalkCase &c : acases) {
    CTree t(c.rsPre, c.rsOwn, c.rsPost);
    RouterCalls().clear();
    g_pcrRefused = c.bRefuseOwn ? &t.t_ptrOwn->tr_cr : nullptr;
    guiSetRouterFilters(&RefusesOne, &RefusesOne);
    EXPECT_EQ(CCommandRouter::RouteCommand(&t.t_ptrOwn->tr_cr, IDENT("Cmd")), c.iExpected) << c.strName;
    EXPECT_EQ(RouterCalls(), c.astrCalls) << c.strName;
  }
}

TEST_F(CCommandRouterTest, ShortcutWalk) {
  const WalkCase acases[] = {
      {"pre fires first", {RUNS}, {RUNS}, {RUNS}, FALSE, 1, {"pre"}},
      {"pre blocks keys", {NONE, CRF_BLOCK_KEYBOARD}, {RUNS}, {RUNS}, FALSE, -1, {}},
      {"own fires", {}, {RUNS}, {RUNS}, FALSE, 1, {"own"}},
      {"own blocks before post", {}, {DECLINES, CRF_BLOCK_KEYBOARD}, {RUNS}, FALSE, -1, {"own declined"}},
      // Without shortcut handling the router passes nothing on, and its keyboard block still answers.
      {"block without handling", {RUNS}, {RUNS, CRF_BLOCK_KEYBOARD, CRF_HANDLE_SHORTCUTS}, {RUNS}, FALSE, -1, {}},
      {"no handling", {RUNS}, {RUNS, 0, CRF_HANDLE_SHORTCUTS}, {RUNS}, FALSE, 0, {}},
      {"own refused keys", {}, {RUNS}, {RUNS}, TRUE, 1, {"post"}},
      {"command block does not stop keys", {}, {NONE, CRF_BLOCK_COMMANDS}, {RUNS}, FALSE, 1, {"post"}},
  };
  for (const WalkCase &c : acases) {
    CTree t(c.rsPre, c.rsOwn, c.rsPost);
    RouterCalls().clear();
    g_pcrRefused = c.bRefuseOwn ? &t.t_ptrOwn->tr_cr : nullptr;
    guiSetRouterFilters(&RefusesOne, &RefusesOne);
    EXPECT_EQ(CCommandRouter::RouteShortcut(&t.t_ptrOwn->tr_cr, KEY, CAE_DIRECT_KEYPRESS, "Test"), c.iExpected)
        << c.strName;
    EXPECT_EQ(RouterCalls(), c.astrCalls) << c.strName;
  }
}

TEST_F(CCommandRouterTest, KeyWalk) {
  // Key callbacks answer 1 for RUNS routers and 0 otherwise.
  const WalkCase acases[] = {
      {"pre takes the key", {RUNS}, {RUNS}, {RUNS}, FALSE, 1, {"pre key"}},
      {"own takes it", {}, {RUNS}, {RUNS}, FALSE, 1, {"pre key", "own key"}},
      {"own blocks after its callback", {}, {NONE, CRF_BLOCK_KEYBOARD}, {RUNS}, FALSE, -1, {"pre key", "own key"}},
      {"post takes it", {}, {}, {RUNS}, FALSE, 1, {"pre key", "own key", "post key"}},
      {"own refused", {}, {RUNS}, {}, TRUE, 0, {"pre key", "post key"}},
  };
  for (const WalkCase &c : acases) {
    CTree t(c.rsPre, c.rsOwn, c.rsPost);
    RouterCalls().clear();
    g_pcrRefused = c.bRefuseOwn ? &t.t_ptrOwn->tr_cr : nullptr;
    guiSetRouterFilters(&RefusesOne, &RefusesOne);
    EXPECT_EQ(CCommandRouter::RouteKeyboard(&t.t_ptrOwn->tr_cr, KET_DIRECT_KEY_PRESS, 5, 0), c.iExpected)
        << c.strName;
    EXPECT_EQ(RouterCalls(), c.astrCalls) << c.strName;
  }
}

TEST_F(CCommandRouterTest, QueriesWalkLikeCommands) {
  CTree t({NONE, CRF_BLOCK_COMMANDS}, {RUNS}, {});
  // The enabled query passes a pre router's block on as blocked; the shortcut query too.
  EXPECT_EQ(CCommandRouter::RouteCommandEnabled(&t.t_ptrOwn->tr_cr, IDENT("Cmd")), -1);
  EXPECT_EQ(CCommandRouter::RouteCommandShortcut(&t.t_ptrOwn->tr_cr, IDENT("Cmd")), ULONG(-1));
  // The tooltip query consults no block flag.
  CString strTip;
  EXPECT_EQ(CCommandRouter::RouteCommandTooltip(&t.t_ptrOwn->tr_cr, IDENT("Cmd"), strTip), 1);

  CTree t2({}, {}, {RUNS});
  EXPECT_EQ(CCommandRouter::RouteCommandEnabled(&t2.t_ptrOwn->tr_cr, IDENT("Cmd")), 1);
  EXPECT_EQ(CCommandRouter::RouteCommandShortcut(&t2.t_ptrOwn->tr_cr, IDENT("Cmd")), KEY);
  EXPECT_EQ(CCommandRouter::RouteCommandEnabled(&t2.t_ptrOwn->tr_cr, IDENT("Other")), 0);
}

TEST_F(CCommandRouterTest, SubRoutersKeepDescendingPriority) {
  CCommandRouter crParent, crA, crB, crC;
  guiAttachSubRouter(&crParent, &crA, IDENT("A"), 10, FALSE);
  guiAttachSubRouter(&crParent, &crB, IDENT("B"), 30, TRUE);
  guiAttachSubRouter(&crParent, &crC, IDENT("C"), 20, FALSE);
  ASSERT_EQ(crParent.cr_acrSubRouters.Count(), 3);
  EXPECT_EQ(crParent.cr_acrSubRouters[0].csr_pcrRouter, &crB);
  EXPECT_EQ(crParent.cr_acrSubRouters[1].csr_pcrRouter, &crC);
  EXPECT_EQ(crParent.cr_acrSubRouters[2].csr_pcrRouter, &crA);
  // Adding a child to another parent takes it from the first.
  CCommandRouter crOther;
  guiAttachSubRouter(&crOther, &crC, IDENT("C"), 1, FALSE);
  EXPECT_EQ(crParent.cr_acrSubRouters.Count(), 2);
  EXPECT_EQ(crOther.cr_acrSubRouters.Count(), 1);
  // A deleted child leaves its parent's list; a deleted parent leaves its children unattached.
  {
    CCommandRouter crShort;
    guiAttachSubRouter(&crParent, &crShort, IDENT("S"), 0, FALSE);
    EXPECT_EQ(crParent.cr_acrSubRouters.Count(), 3);
  }
  EXPECT_EQ(crParent.cr_acrSubRouters.Count(), 2);
}

TEST_F(CCommandRouterTest, GlobalRouterWithoutSuperStaysUnattached) {
  guiCreateGlobalCommandRouter();
  CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "SaveAllDocuments", "", &CTestRouter::Runs, nullptr);
  EXPECT_EQ(guiGetGlobalCommandRouter()->cr_pcrTarget, nullptr);
  EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 0);
  guiDestroyGlobalCommandRouter();

  // With the super router first, the global router hangs under it and its commands run through it.
  guiCreateSuperCommandRouter();
  guiCreateGlobalCommandRouter();
  EXPECT_EQ(guiGetGlobalCommandRouter()->cr_pcrTarget, guiGetSuperCommandRouter());
  CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Nothing", "", nullptr, nullptr);
  EXPECT_EQ(guiExecuteCommand(IDENT("Nothing")), 1);
  EXPECT_EQ(guiExecuteCommand(IDENT("Missing")), 0);
  guiDestroyGlobalCommandRouter();
  guiDestroySuperCommandRouter();
  EXPECT_EQ(guiGetSuperCommandRouter(), nullptr);
  EXPECT_EQ(guiGetGlobalCommandHandler(), nullptr);
  guiClearCommandHandlers();
}

TEST_F(CCommandRouterTest, EqualPrioritiesKeepTheirAttachmentOrder) {
  CCommandRouter crParent, crA, crB, crC, crD;
  guiAttachSubRouter(&crParent, &crA, IDENT("A"), 5, FALSE);
  guiAttachSubRouter(&crParent, &crB, IDENT("B"), 5, TRUE);
  guiAttachSubRouter(&crParent, &crC, IDENT("C"), 7, FALSE);
  guiAttachSubRouter(&crParent, &crD, IDENT("D"), 5, FALSE);
  const char *astrExpected[] = {"C", "A", "B", "D"};
  ASSERT_EQ(crParent.cr_acrSubRouters.Count(), 4);
  for (INDEX i = 0; i < 4; i++) EXPECT_STREQ(crParent.cr_acrSubRouters[i].csr_idType.ConstData(), astrExpected[i]);
  // Re-attaching A at the same priority moves it behind its equals.
  guiAttachSubRouter(&crParent, &crA, IDENT("A"), 5, FALSE);
  const char *astrMoved[] = {"C", "B", "D", "A"};
  for (INDEX i = 0; i < 4; i++) EXPECT_STREQ(crParent.cr_acrSubRouters[i].csr_idType.ConstData(), astrMoved[i]);
  EXPECT_EQ(CCommandRouter::FindSubRouter(&crParent, IDENT("D")), 2);
  EXPECT_EQ(CCommandRouter::FindSubRouter(&crParent, IDENT("Missing")), -1);
}

TEST_F(CCommandRouterTest, DestroyingAParentFreesItsChildrenAndNamesThem) {
  CCommandRouter crA, crB;
  CLogWatch lw;
  CCommandRouter *pcrParent = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  guiAttachSubRouter(pcrParent, &crA, IDENT("Router.A"), 1, FALSE);
  guiAttachSubRouter(pcrParent, &crB, IDENT("Router.B"), 2, TRUE);
  guiDestroyCommandRouter(pcrParent);
  EXPECT_EQ(crA.cr_pcrTarget, nullptr);
  EXPECT_EQ(crB.cr_pcrTarget, nullptr);
  EXPECT_TRUE(lw.Has(CMT_INFO, "Router.B\n"));
  EXPECT_TRUE(lw.Has(CMT_INFO, "Router.A\n"));
  // The children are free to hang elsewhere, and their destruction touches nothing freed.
  CCommandRouter crOther;
  guiAttachSubRouter(&crOther, &crA, IDENT("Router.A"), 1, FALSE);
  EXPECT_EQ(crA.cr_pcrTarget, &crOther);
  guiDestroyCommandRouter(nullptr); // ignored
}

TEST_F(CCommandRouterTest, DetachingChecksTheParent) {
  CCommandRouter crParent, crChild, crStranger;
  CCodeGuardWatch cgw;
  guiAttachSubRouter(&crParent, &crChild, IDENT("Child"), 1, FALSE);
  guiDetachSubRouter(&crStranger, &crChild, IDENT("Child")); // not its parent
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(crChild.cr_pcrTarget, &crParent);
  guiDetachSubRouter(&crParent, &crChild, IDENT("Child"));
  EXPECT_EQ(crChild.cr_pcrTarget, nullptr);
  EXPECT_EQ(crParent.cr_acrSubRouters.Count(), 0);
  // Each call site reports once: detaching a router without a parent, attaching under a null parent.
  guiDetachCommandRouter(&crChild);
  guiDetachCommandRouter(nullptr);
  EXPECT_EQ(cgw.Count(), 2);
  guiAttachSubRouter(nullptr, &crChild, IDENT("Child"), 1, FALSE);
  EXPECT_EQ(cgw.Count(), 3);
  guiAttachSubRouter(&crChild, &crChild, IDENT("Self"), 1, FALSE);
  EXPECT_EQ(crChild.cr_pcrTarget, nullptr);
  EXPECT_EQ(crChild.cr_acrSubRouters.Count(), 0);
}

// Detaching B under A's type once removed A's entry and left B's; freeing B then left the parent's list pointing
// at freed memory for the next walk.
TEST_F(CCommandRouterTest, DetachingUnderAnotherChildsTypeIsRefused) {
  CCommandRouter crParent, crA;
  CCodeGuardWatch cgw;
  CCommandRouter *pcrB = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  guiAttachSubRouter(&crParent, &crA, IDENT("TypeA"), 10, FALSE);
  guiAttachSubRouter(&crParent, pcrB, IDENT("TypeB"), 5, FALSE);
  guiDetachSubRouter(&crParent, pcrB, IDENT("TypeA"));
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(pcrB->cr_pcrTarget, &crParent);
  EXPECT_EQ(crA.cr_pcrTarget, &crParent);
  ASSERT_EQ(crParent.cr_acrSubRouters.Count(), 2);
  EXPECT_EQ(crParent.cr_acrSubRouters[0].csr_pcrRouter, &crA);
  EXPECT_EQ(crParent.cr_acrSubRouters[1].csr_pcrRouter, pcrB);
  // Freeing B takes its entry with it, so a walk of the parent meets only A.
  guiDestroyCommandRouter(pcrB);
  ASSERT_EQ(crParent.cr_acrSubRouters.Count(), 1);
  EXPECT_EQ(crParent.cr_acrSubRouters[0].csr_pcrRouter, &crA);
  EXPECT_EQ(CCommandRouter::RouteCommand(&crParent, IDENT("Cmd")), 0);
  // Detaching A under its own type removes just its entry.
  guiDetachSubRouter(&crParent, &crA, IDENT("TypeA"));
  EXPECT_EQ(crA.cr_pcrTarget, nullptr);
  EXPECT_EQ(crParent.cr_acrSubRouters.Count(), 0);
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(CCommandRouterTest, HandlesOfFreedRoutersResolveToNull) {
  CCommandRouter *pcr = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  const CCommandRouterHandle hcr(pcr);
  EXPECT_EQ(hcr.Get(), pcr);
  guiDestroyCommandRouter(pcr);
  EXPECT_EQ(hcr.Get(), nullptr);
  EXPECT_FALSE(hcr.IsNull());
  EXPECT_EQ(CCommandRouterHandle().Get(), nullptr);
  // A later router never takes the freed one's name.
  CCommandRouter *pcrNext = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(hcr.Get(), nullptr);
  guiDestroyCommandRouter(pcrNext);
}

// A handler that frees a sibling router further down the same list: the walk goes on with the routers that
// are still attached and never enters the freed one.
CCommandRouter *g_pcrDoomed = nullptr;
INDEX FreesTheSibling(void *) {
  RouterCalls().push_back("first");
  guiDestroyCommandRouter(g_pcrDoomed);
  g_pcrDoomed = nullptr;
  return 0;
}

TEST_F(CCommandRouterTest, AWalkSkipsRoutersFreedDuringIt) {
  CCommandHandler chFirst;
  CCommandHandler::RegisterCommand(&chFirst, "Cmd", "", &FreesTheSibling, nullptr);
  CCommandRouter crParent;
  CCommandRouter crFirst(&chFirst, nullptr, [](void *pv) { return static_cast<CCommandHandler *>(pv); }, nullptr);
  CTestRouter trLast("last", RUNS, 0, 0);
  g_pcrDoomed = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  guiAttachSubRouter(&crParent, &crFirst, IDENT("First"), 30, FALSE);
  guiAttachSubRouter(&crParent, g_pcrDoomed, IDENT("Doomed"), 20, FALSE);
  guiAttachSubRouter(&crParent, &trLast.tr_cr, IDENT("Last"), 10, FALSE);
  EXPECT_EQ(CCommandRouter::RouteCommand(&crParent, IDENT("Cmd")), 1);
  EXPECT_EQ(RouterCalls(), (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(crParent.cr_acrSubRouters.Count(), 2);
}

class KeyCodeTest : public CGuiTestFixture {};

TEST_F(KeyCodeTest, AKeyTakesTheHeldModifiersButNotItsOwnBit) {
  StartEngineGui(64, 64);
  // Left Ctrl, left Shift and Space held, and the left mouse button.
  for (INDEX iScan : {0x1D, 0x2A, 0x39}) InjectKey(iScan, TRUE);
  InjectMouseButton(5, 5, HMB_LEFT, TRUE);
  const ULONG ulHeld = KEY_MOD_CTRL | KEY_MOD_SHIFT | MOD_SPACE | MOD_LEFT_BUTTON;
  ASSERT_EQ(guiGetModifierState(), ulHeld);
  struct Case {
    const char *strKey;
    ULONG ulKey;
    ULONG ulExpected;
  };
  const Case cases[] = {
      {"a letter", 0x20, 0x20 | ulHeld},
      {"Space leaves out its bit", 0x66, 0x66 | (ulHeld & ~MOD_SPACE)},
      {"left Shift", 0x70, 0x70 | (ulHeld & ~KEY_MOD_SHIFT)},
      {"right Shift", 0x71, 0x71 | (ulHeld & ~KEY_MOD_SHIFT)},
      {"left Ctrl", 0x72, 0x72 | (ulHeld & ~KEY_MOD_CTRL)},
      {"right Ctrl", 0x73, 0x73 | (ulHeld & ~KEY_MOD_CTRL)},
      {"Alt, not held, removes nothing held", 0x74, 0x74 | ulHeld},
      {"bits above the key are not the key's", 0x80000020, 0x20 | ulHeld},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strKey);
    EXPECT_EQ(guiMakeKeyCode(c.ulKey), c.ulExpected);
  }
  InjectMouseButton(5, 5, HMB_LEFT, FALSE);
  for (INDEX iScan : {0x1D, 0x2A, 0x39}) InjectKey(iScan, FALSE);
  EXPECT_EQ(guiMakeKeyCode(0x70), ULONG(0x70));
}

} // namespace
