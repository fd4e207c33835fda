// Modal runs: input confined to the modal node and what lies under it, the super router kept, nesting to
// depth 2 and back, covered keyboard regulators silenced, and a run that ends cleanly when its node is
// destroyed and deleted while it runs.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "core/base/Memory.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class Modal : public CAugmentTest {
protected:
  // M (0,0)-(30,30) is the modal node with B (5,5)-(15,15) inside; O (40,40)-(60,60) lies outside.
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnM = Node("M", nullptr, Box2l{0, 0, 30, 30});
    pgnB = Node("B", pgnM, Box2l{5, 5, 15, 15});
    pgnO = Node("O", nullptr, Box2l{40, 40, 60, 60});
    for (CGuiNode *pgn : {pgnM, pgnB, pgnO}) {
      guiSubscribeMouse(pgn, IDENT("Event.Mouse"), this, &CountPress, "Desc.Test");
    }
    ASSERT_TRUE(StepUntilIdle());
  }

  void TearDown() override {
    if (m_bScript) guiRemoveIdleCallback(&RunScriptStep, this);
    CAugmentTest::TearDown();
  }

  static INDEX CountPress(void *pContext, CGuiObject *pgoSender, MouseEventType met, Vector2l &) {
    if (met != MET_LMOUSE_DOWN) return 0;
    static_cast<Modal *>(pContext)->m_mapPresses[NameOf(static_cast<CGuiNode *>(pgoSender))]++;
    return 0;
  }

  // Steps run by the idle passes of the nested loops, one a pass. Once they are used up, the next pass ends
  // the innermost run, so that a test that went wrong fails instead of hanging.
  void Script(std::vector<std::function<void()>> afSteps) {
    m_afSteps = std::move(afSteps);
    m_iNextStep = 0;
    if (!m_bScript) guiAddIdleCallback(&RunScriptStep, this);
    m_bScript = TRUE;
  }

  static void RunScriptStep(void *pArgument) {
    Modal *pt = static_cast<Modal *>(pArgument);
    if (pt->m_iNextStep < pt->m_afSteps.size()) {
      pt->m_afSteps[pt->m_iNextStep++]();
    } else if (!pt->m_ahgnRuns.empty()) {
      CGuiNode *pgn = pt->m_ahgnRuns.back().Get();
      IModalAugment *pima = pgn != nullptr ? IModalAugment::Find(pgn) : nullptr;
      if (pima != nullptr && pima->IsModal()) {
        ADD_FAILURE() << "the script ended before the run of " << NameOf(pgn);
        pima->EndModal();
      }
    }
    // Nothing else may be posted: the loop must not wait for the host.
    sysWakeMessageLoop();
  }

  // Runs the node's modal augment, attached when missing.
  void RunModal(CGuiNode *pgn) {
    IModalAugment *pima = IModalAugment::Find(pgn);
    if (pima == nullptr) pima = IModalAugment::Attach(pgn);
    ASSERT_NE(pima, nullptr);
    m_ahgnRuns.push_back(Handle<CGuiNode>(pgn));
    pima->RunModal();
    m_ahgnRuns.pop_back();
  }

  void EndModal(CGuiNode *pgn) { IModalAugment::Find(pgn)->EndModal(); }

  // Input for the loop that pumps next.
  void PostClick(PIX x, PIX y) {
    CWindowBackend &wb = sysGetWindowBackend();
    wb.InjectMouseMove(MainWindow()->sw_hwHandle, {x, y});
    wb.InjectMouseButton(MainWindow()->sw_hwHandle, {x, y}, HMB_LEFT, TRUE);
    wb.InjectMouseButton(MainWindow()->sw_hwHandle, {x, y}, HMB_LEFT, FALSE);
  }

  static INDEX ScopeCount(IEventController *piec) {
    return IEventController::GetController(piec)->ec_arhRegulatorStack.Count();
  }

  CGuiNode *pgnM = nullptr, *pgnB = nullptr, *pgnO = nullptr;
  std::map<std::string, int> m_mapPresses;
  std::vector<std::function<void()>> m_afSteps;
  size_t m_iNextStep = 0;
  BOOL m_bScript = FALSE;
  std::vector<Handle<CGuiNode>> m_ahgnRuns; // innermost last
};

TEST_F(Modal, RunsNestToDepthTwoAndUnwind) {
  CGuiNode *pgnBox = Node("Box", pgnM, Box2l{16, 16, 28, 28});
  // "Message.SetModal" comes after the depth rose, "Message.SetModeless" while the run still counts as modal.
  std::vector<std::string> astrNotes;
  struct CNote {
    std::vector<std::string> *pastr;
    const char *str;
  };
  CNote anSet[] = {{&astrNotes, "SetModal"}, {&astrNotes, "SetModeless"}};
  for (CGuiNode *pgn : {pgnM, pgnBox}) {
    guiSubscribeEvent(pgn, IDENT("Message.SetModal"), &anSet[0], [](void *pContext, CGuiObject *pgo) -> INDEX {
      CNote *pn = static_cast<CNote *>(pContext);
      pn->pastr->push_back(NameOf(static_cast<CGuiNode *>(pgo)) + ":" + pn->str + ":" +
                           std::to_string(guiGetModalDepth()));
      return 0;
    });
    guiSubscribeEvent(pgn, IDENT("Message.SetModeless"), &anSet[1], [](void *pContext, CGuiObject *pgo) -> INDEX {
      CNote *pn = static_cast<CNote *>(pContext);
      const BOOL bModal = IModalAugment::Find(static_cast<CGuiNode *>(pgo))->IsModal();
      pn->pastr->push_back(NameOf(static_cast<CGuiNode *>(pgo)) + ":" + pn->str + ":" + (bModal ? "modal" : "-"));
      return 0;
    });
  }
  std::vector<INDEX> aiDepths;
  const INDEX ctScopes = ScopeCount(guiGetMouseController());
  EXPECT_EQ(guiGetModalDepth(), 0);
  Script({
      [&] { aiDepths.push_back(guiGetModalDepth()); },
      [&] {
        RunModal(pgnBox); // the inner run takes the next steps
        aiDepths.push_back(guiGetModalDepth());
      },
      [&] {
        aiDepths.push_back(guiGetModalDepth());
        EXPECT_EQ(ScopeCount(guiGetMouseController()), ctScopes + 2);
        EndModal(pgnBox);
      },
      [&] { EndModal(pgnM); },
  });
  RunModal(pgnM);
  EXPECT_EQ(aiDepths, (std::vector<INDEX>{1, 2, 1}));
  EXPECT_EQ(guiGetModalDepth(), 0);
  EXPECT_EQ(ScopeCount(guiGetMouseController()), ctScopes);
  EXPECT_EQ(ScopeCount(guiGetKeyboardController()), ctScopes);
  EXPECT_EQ(ScopeCount(guiGetCommandController()), ctScopes);
  const std::vector<std::string> astrExpected = {"M:SetModal:1", "Box:SetModal:2", "Box:SetModeless:modal",
                                                 "M:SetModeless:modal"};
  EXPECT_EQ(astrNotes, astrExpected);

  // Ending a run that is over is reported and tells the node nothing.
  CGuardWatch gw;
  astrNotes.clear();
  EndModal(pgnM);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_TRUE(astrNotes.empty());
}

TEST_F(Modal, ClicksOutsideTheModalNodeAreRefused) {
  IActivationAugment::Attach(pgnO)->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  IHoverAugment::Attach(pgnO);
  Script({
      [&] { PostClick(50, 50); }, // O
      [&] { PostClick(10, 10); }, // B
      [&] {
        EXPECT_EQ(guiGetHoveredNode(), nullptr) << "O was hovered under the run";
        EndModal(pgnM);
      },
  });
  RunModal(pgnM);
  EXPECT_EQ(m_mapPresses["O"], 0);
  EXPECT_EQ(m_mapPresses["B"], 1);
  EXPECT_EQ(guiGetFocusedControl(), nullptr); // the press on O proposed nothing

  Click(50, 50);
  EXPECT_EQ(m_mapPresses["O"], 1);
  EXPECT_EQ(guiGetFocusedControl(), pgnO);
  EXPECT_EQ(guiGetHoveredNode(), pgnO);
}

TEST_F(Modal, OnlyRoutersOwnedInsideTheModalNodeAndTheSuperRouterTakeCommands) {
  struct Case {
    const char *strOwner;
    CGuiNode *pgnOwner;
    BOOL bInRun;
  };
  const Case acases[] = {
      {"the modal node", pgnM, TRUE},
      {"a node inside it", pgnB, TRUE},
      {"a node outside it", pgnO, FALSE},
      {"no node", nullptr, FALSE},
  };
  std::vector<CCommandRouter *> apcr;
  for (const Case &c : acases) {
    CCommandRouter *pcr = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
    if (c.pgnOwner != nullptr) CCommandRouter::SetOwnerNode(pcr, c.pgnOwner);
    apcr.push_back(pcr);
  }
  auto fCheck = [&](BOOL bRunning) {
    ICommandController *picc = guiGetCommandController();
    EXPECT_TRUE(picc->AllowsCommands(guiGetSuperCommandRouter()));
    EXPECT_TRUE(picc->AllowsKeys(guiGetSuperCommandRouter()));
    for (size_t i = 0; i < apcr.size(); i++) {
      SCOPED_TRACE(acases[i].strOwner);
      const BOOL bExpected = !bRunning || acases[i].bInRun;
      EXPECT_EQ(picc->AllowsCommands(apcr[i]), bExpected);
      EXPECT_EQ(picc->AllowsKeys(apcr[i]), bExpected);
    }
  };
  Script({[&] {
    fCheck(TRUE);
    EndModal(pgnM);
  }});
  RunModal(pgnM);
  fCheck(FALSE);
  for (CCommandRouter *pcr : apcr) guiDestroyCommandRouter(pcr);
}

// A popup under the root whose master is the button inside the modal node, as a menu opened from it is.
TEST_F(Modal, APopupMasteredFromInsideTakesClicksAndCommands) {
  CGuiNode *pgnPopup = Node("Popup", nullptr, Box2l{35, 0, 60, 20});
  CGuiNode *pgnEntry = Node("Entry", pgnPopup, Box2l{2, 2, 20, 15});
  guiSubscribeMouse(pgnEntry, IDENT("Event.Mouse"), this, &CountPress, "Desc.Test");
  IMasterAugment::SetMaster(guiAttachMasterAugment(pgnPopup), pgnB);
  CCommandRouter *pcrPopup = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  CCommandRouter::SetOwnerNode(pcrPopup, pgnEntry);
  CCommandRouter *pcrOutside = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  CCommandRouter::SetOwnerNode(pcrOutside, pgnO);
  ASSERT_TRUE(StepUntilIdle());
  BOOL bPopupCommands = FALSE, bOutsideCommands = TRUE;
  Script({
      [&] { PostClick(40, 8); }, // the popup's entry
      [&] { PostClick(50, 50); }, // O
      [&] {
        bPopupCommands = guiGetCommandController()->AllowsCommands(pcrPopup);
        bOutsideCommands = guiGetCommandController()->AllowsCommands(pcrOutside);
        EndModal(pgnM);
      },
  });
  RunModal(pgnM);
  EXPECT_EQ(m_mapPresses["Entry"], 1);
  EXPECT_EQ(m_mapPresses["O"], 0);
  EXPECT_TRUE(bPopupCommands);
  EXPECT_FALSE(bOutsideCommands);
  guiDestroyCommandRouter(pcrPopup);
  guiDestroyCommandRouter(pcrOutside);
}

int g_ctOutsideCommand = 0;
INDEX RunOutsideCommand(void *) {
  g_ctOutsideCommand++;
  return TRUE;
}
CCommandHandler *g_pchOutside = nullptr;
CCommandHandler *OutsideHandler(void *) { return g_pchOutside; }

TEST_F(Modal, ACommandOfARouterOutsideIsNotExecutedWhileTheSuperRoutersAreKept) {
  g_ctOutsideCommand = 0;
  g_pchOutside = guiCreateCommandHandler(IDENT("CommandHandler.ModalTestOutside"));
  CCommandHandler::RegisterCommand(g_pchOutside, "Command.Test.Outside", "", &RunOutsideCommand, nullptr);
  CCommandRouter *pcr = guiCreateCommandRouter(nullptr, nullptr, &OutsideHandler, nullptr);
  CCommandRouter::SetOwnerNode(pcr, pgnO);
  guiAttachSubRouter(guiGetSuperCommandRouter(), pcr, IDENT("CommandRouter.ModalTest"), 500, FALSE);
  int ctSuper = 0;
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.Test.Super", "",
                                   [](void *) -> INDEX { return TRUE; }, nullptr);
  Script({[&] {
    EXPECT_EQ(guiExecuteCommand(IDENT("Command.Test.Outside")), 0);
    ctSuper = INDEX(guiExecuteCommand(IDENT("Command.Test.Super")));
    EndModal(pgnM);
  }});
  RunModal(pgnM);
  EXPECT_EQ(g_ctOutsideCommand, 0);
  EXPECT_EQ(ctSuper, 1);
  EXPECT_EQ(guiExecuteCommand(IDENT("Command.Test.Outside")), 1);
  EXPECT_EQ(g_ctOutsideCommand, 1);
  guiDestroyCommandRouter(pcr);
}

// A keyboard regulator in force before the run, such as a keyboard capture.
class CCountingKeyboardRegulator : public CKeyboardRegulator {
public:
  INDEX PreKeyboard(KeyboardEventType ket, INDEX, INDEX) override {
    if (ket == KET_DIRECT_KEY_PRESS) ckr_ctPresses++;
    return 1;
  }
  int ckr_ctPresses = 0;
};

TEST_F(Modal, CoveredKeyboardRegulatorsFallSilentUntilTheRunEnds) {
  CCountingKeyboardRegulator *pckr = memNew<CCountingKeyboardRegulator>();
  IEventController::AddRegulator(guiGetKeyboardController(), pckr, 100000, FALSE);
  Script({
      [&] {
        sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, 0x1E, TRUE); // A
        sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, 0x1E, FALSE);
      },
      [&] {
        EXPECT_EQ(pckr->ckr_ctPresses, 0);
        EndModal(pgnM);
      },
  });
  RunModal(pgnM);
  PressKeys({0x1E});
  EXPECT_EQ(pckr->ckr_ctPresses, 1);
  IEventController::RemoveRegulator(guiGetKeyboardController(), pckr);
  memDelete(pckr);
}

TEST_F(Modal, ARunWhoseNodeIsDestroyedAndDeletedEndsCleanly) {
  const INDEX ctScopes = ScopeCount(guiGetMouseController());
  IModalAugment *pima = IModalAugment::Attach(pgnM);
  const Handle<CGuiObject> hAugment(pima->goi_pgo);
  Script({[&] {
    guiDestroyNode(pgnM);
    // Deleted while the run is still on the stack: the run must not reach it again.
    guiDeleteDestroyedObjects();
    EXPECT_EQ(hAugment.Get(), nullptr);
  }});
  RunModal(pgnM);
  EXPECT_EQ(guiGetModalDepth(), 0);
  EXPECT_EQ(ScopeCount(guiGetMouseController()), ctScopes);
  EXPECT_EQ(ScopeCount(guiGetCommandController()), ctScopes);
  Click(50, 50);
  EXPECT_EQ(m_mapPresses["O"], 1);
}

TEST_F(Modal, ObjectsDestroyedDuringARunAreDeletedAfterIt) {
  const Handle<CGuiNode> hgnB(pgnB);
  Script({
      [&] { guiDestroyNode(pgnB); },
      // The idle passes inside the run delete nothing: the dialog's objects stay readable while it runs.
      [&] {
        EXPECT_NE(hgnB.Get(), nullptr);
        EndModal(pgnM);
      },
  });
  RunModal(pgnM);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgnB.Get(), nullptr);
}

TEST_F(Modal, AQuitMessageDuringARunEndsItAndGoesOnToTheLoopsOutside) {
  // Nothing would pump the run again once its loop has taken the quit message: it ends instead of waiting.
  Script({[&] { sysPostQuit(); }});
  RunModal(pgnM);
  EXPECT_EQ(guiGetModalDepth(), 0);
  EXPECT_FALSE(IModalAugment::Find(pgnM)->IsModal());
  EXPECT_TRUE(guiIsQuitRequested());
}

TEST_F(Modal, RestoringUnderARunSkipsNodesOutsideIt) {
  const IDENT idFocus("ActivationGroup.FocusedControl");
  IActivationAugment::Attach(pgnB)->JoinGroup(idFocus, TRUE);
  IActivationAugment::Attach(pgnO)->JoinGroup(idFocus, TRUE);
  guiSetFocusedControl(pgnB);
  guiSetFocusedControl(pgnO); // the newest entry, outside the modal node
  Script({[&] {
    guiSetFocusedControl(nullptr);
    guiRestoreActivation(FALSE);
    EXPECT_EQ(guiGetFocusedControl(), pgnB);
    EndModal(pgnM);
  }});
  RunModal(pgnM);
  // Outside the run the newest entry counts again.
  guiSetFocusedControl(pgnO);
  guiSetFocusedControl(nullptr);
  guiRestoreActivation(FALSE);
  EXPECT_EQ(guiGetFocusedControl(), pgnO);
}

TEST_F(Modal, MisuseIsReported) {
  CGuardWatch gw;
  EXPECT_EQ(IModalAugment::Attach(nullptr), nullptr);
  IModalAugment *pima = IModalAugment::Attach(pgnM);
  ASSERT_NE(pima, nullptr);
  EXPECT_EQ(IModalAugment::Attach(pgnM), nullptr);
  EXPECT_EQ(gw.Count(), 2);
  Script({
      [&] {
        pima->RunModal(); // already running: returns at once
        EXPECT_EQ(guiGetModalDepth(), 1);
        EndModal(pgnM);
      },
  });
  RunModal(pgnM);
  EXPECT_EQ(gw.Count(), 3);
  EXPECT_FALSE(pima->IsModal());
}

} // namespace
