// Accelerators: the match table (exact pass, then the loose pass that adds only Shift, or Shift and Alt to a bare
// entry, and never fires under Space or a mouse button), the order of entries, skipped nodes, handing up to the enclosing container, and
// entries that go with their nodes. Keys reach the table through the container's command router.

#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "core/platform/KeyTable.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Scan codes.
const INDEX g_iScanO = 0x18;
const INDEX g_iScanCtrl = 0x1D;
const INDEX g_iScanAlt = 0x38;
const INDEX g_iScanShift = 0x2A;
const INDEX g_iScanSpace = 0x39;

class Accelerators : public CAugmentTest {
protected:
  // The container K with a command router under the super router, and targets inside it that take every
  // accelerator they are sent (unless told to refuse).
  void SetUp() override {
    CAugmentTest::SetUp();
    m_iKeyO = kbdCharToKey('o');
    pgnK = Node("K", nullptr, Box2l{0, 0, 60, 60});
    piaK = IAcceleratorAugment::Attach(pgnK);
    ASSERT_NE(piaK, nullptr);
    ICommandRouterAugment *picra = guiGetCommandRouterAugment(pgnK);
    CCommandHandler *pch = guiCreateCommandHandler(IDENT("CommandHandler.AcceleratorTest"));
    picra->AddHandlerRouter(guiGetSuperCommandRouter(), 1000, FALSE, pch, IDENT("CommandHandler.AcceleratorTest"),
                            FALSE);
    picra->ActivateRouter(IDENT());
  }

  CGuiNode *Target(const char *strName, CGuiNode *pgnParent, INDEX iAnswer = 1) {
    CGuiNode *pgn = Node(strName, pgnParent, Box2l{0, 0, 5, 5});
    m_aiAnswers.push_back(iAnswer);
    guiSubscribeEvent(pgn, IDENT("Message.Accelerate"), this, &OnAccelerate, "Desc.Test");
    return pgn;
  }

  static INDEX OnAccelerate(void *pContext, CGuiObject *pgoSender) {
    Accelerators *pt = static_cast<Accelerators *>(pContext);
    const std::string strName = NameOf(static_cast<CGuiNode *>(pgoSender));
    pt->m_astrTaken.push_back(strName);
    return strName.find("Refuser") == 0 ? 0 : 1;
  }

  // The modifiers go down, O is pressed and released, the modifiers come up; the names of the nodes sent
  // "Message.Accelerate".
  std::vector<std::string> Press(std::initializer_list<INDEX> aiModifiers) {
    m_astrTaken.clear();
    for (INDEX i : aiModifiers) InjectKey(i, TRUE);
    InjectKey(g_iScanO, TRUE);
    InjectKey(g_iScanO, FALSE);
    for (auto it = std::rbegin(aiModifiers); it != std::rend(aiModifiers); ++it) InjectKey(*it, FALSE);
    return m_astrTaken;
  }

  INDEX m_iKeyO = 0;
  CGuiNode *pgnK = nullptr;
  IAcceleratorAugment *piaK = nullptr;
  std::vector<INDEX> m_aiAnswers;
  std::vector<std::string> m_astrTaken;
};

TEST_F(Accelerators, TheMatchTable) {
  CGuiNode *pgnBare = Target("Bare", pgnK);
  CGuiNode *pgnCtrl = Target("Ctrl", pgnK);
  CGuiNode *pgnCtrlAlt = Target("CtrlAlt", pgnK);
  struct CEntry {
    CGuiNode *pgn;
    ULONG ulStates;
  };
  struct Case {
    const char *strKeys;
    std::initializer_list<INDEX> aiModifiers;
    std::vector<std::string> astrBare;    // only the bare entry registered
    std::vector<std::string> astrCtrl;    // only the Ctrl entry
    std::vector<std::string> astrCtrlAlt; // only the Ctrl+Alt entry
  };
  const Case acases[] = {
      {"O", {}, {"Bare"}, {}, {}},
      {"Shift+O", {g_iScanShift}, {"Bare"}, {}, {}},
      {"Ctrl+O", {g_iScanCtrl}, {}, {"Ctrl"}, {}},
      {"Alt+O", {g_iScanAlt}, {"Bare"}, {}, {}},
      {"Alt+Shift+O", {g_iScanAlt, g_iScanShift}, {"Bare"}, {}, {}},
      {"Ctrl+Shift+O", {g_iScanCtrl, g_iScanShift}, {}, {"Ctrl"}, {}},
      {"Ctrl+Alt+O", {g_iScanCtrl, g_iScanAlt}, {}, {}, {"CtrlAlt"}},
      {"Ctrl+Alt+Shift+O", {g_iScanCtrl, g_iScanAlt, g_iScanShift}, {}, {}, {"CtrlAlt"}},
      {"Space+O", {g_iScanSpace}, {}, {}, {}},
      {"Space+Ctrl+O", {g_iScanSpace, g_iScanCtrl}, {}, {}, {}},
  };
  const CEntry aentries[] = {{pgnBare, 0}, {pgnCtrl, 0x80000000}, {pgnCtrlAlt, 0xC0000000}};
  for (INDEX iEntry = 0; iEntry < 3; iEntry++) {
    piaK->AddAccelerator(aentries[iEntry].pgn, m_iKeyO, aentries[iEntry].ulStates, IDENT("AcceleratorGroup.Test"));
    for (const Case &c : acases) {
      SCOPED_TRACE(std::string(c.strKeys) + " for entry " + NameOf(aentries[iEntry].pgn));
      const std::vector<std::string> &astrExpected =
          iEntry == 0 ? c.astrBare : iEntry == 1 ? c.astrCtrl : c.astrCtrlAlt;
      EXPECT_EQ(Press(c.aiModifiers), astrExpected);
    }
    piaK->RemoveAccelerators(aentries[iEntry].pgn, IDENT());
  }
}

TEST_F(Accelerators, EarlierEntriesWinAndRefusedLockedOrHiddenNodesLetTheNextOneTry) {
  CGuiNode *pgnRefuser = Target("Refuser", pgnK);
  CGuiNode *pgnHidden = Target("Hidden", pgnK);
  CGuiNode *pgnFirst = Target("First", pgnK);
  CGuiNode *pgnSecond = Target("Second", pgnK);
  for (CGuiNode *pgn : {pgnRefuser, pgnHidden, pgnFirst, pgnSecond}) {
    piaK->AddAccelerator(pgn, m_iKeyO, 0, IDENT("AcceleratorGroup.Test"));
  }
  guiHideNode(pgnHidden);
  EXPECT_EQ(Press({}), (std::vector<std::string>{"Refuser", "First"}));
  // Releases and typed characters never fire.
  IAcceleratorAugment *pi = IAcceleratorAugment::Find(pgnK);
  m_astrTaken.clear();
  EXPECT_FALSE(pi->HandleKey(KET_DIRECT_KEY_RELEASE, m_iKeyO, 0));
  EXPECT_FALSE(pi->HandleKey(KET_INDIRECT_CHARACTER, m_iKeyO, 'o'));
  EXPECT_FALSE(pi->HandleKey(KET_DIRECT_KEY_PRESS, m_iKeyO, 'o'));
  EXPECT_TRUE(m_astrTaken.empty());
}

TEST_F(Accelerators, HandedUpEntriesFireWithAltAndGoTogether) {
  CGuiNode *pgnBar = Node("Bar", pgnK, Box2l{0, 0, 30, 10});
  IAcceleratorAugment *piaBar = IAcceleratorAugment::Attach(pgnBar);
  CGuiNode *pgnEarly = Target("Early", pgnBar);
  piaBar->AddAccelerator(pgnEarly, m_iKeyO, 0, IDENT("AcceleratorGroup.CaptionAugment"));
  piaBar->SetInfiltrateInParent(TRUE);
  CGuiNode *pgnTool = Target("Tool", pgnBar);
  piaBar->AddAccelerator(pgnTool, m_iKeyO, 0x20000000, IDENT("AcceleratorGroup.CaptionAugment"));
  piaBar->AddAccelerator(pgnTool, m_iKeyO, 0, IDENT("AcceleratorGroup.Other"));

  CAcceleratorAugment *paaK = static_cast<CAcceleratorAugment *>(piaK->goi_pgo);
  // The entry added before infiltration stayed below; Tool's two went up with Alt added.
  ASSERT_EQ(paaK->aa_anaAccelerators.Count(), 2);
  EXPECT_EQ(paaK->aa_anaAccelerators[0].na_ulKeyStates, 0x60000000u);
  EXPECT_EQ(paaK->aa_anaAccelerators[1].na_ulKeyStates, 0x40000000u);
  EXPECT_STREQ(paaK->aa_anaAccelerators[0].na_idGroup.ConstData(), "AccelerationGroup.AcceleratorInfiltration");
  // The container's router sees the keys: Alt+O reaches Tool through K.
  EXPECT_EQ(Press({g_iScanAlt}), std::vector<std::string>{"Tool"});

  // Removing one caption group removes every handed-up entry of the node.
  piaBar->RemoveAccelerators(pgnTool, IDENT("AcceleratorGroup.CaptionAugment"));
  EXPECT_EQ(paaK->aa_anaAccelerators.Count(), 0);
  CAcceleratorAugment *paaBar = static_cast<CAcceleratorAugment *>(piaBar->goi_pgo);
  EXPECT_EQ(paaBar->aa_anaAccelerators.Count(), 2); // Early's and Tool's "Other" entry
}

TEST_F(Accelerators, EntriesGoWithTheirNodes) {
  CGuiNode *pgnBar = Node("Bar", pgnK, Box2l{0, 0, 30, 10});
  IAcceleratorAugment *piaBar = IAcceleratorAugment::Attach(pgnBar);
  piaBar->SetInfiltrateInParent(TRUE);
  CGuiNode *pgnGone = Target("Gone", pgnBar);
  CGuiNode *pgnStays = Target("Stays", pgnBar);
  piaBar->AddAccelerator(pgnGone, m_iKeyO, 0, IDENT("AcceleratorGroup.Test"));
  piaBar->AddAccelerator(pgnStays, m_iKeyO, 0x80000000, IDENT("AcceleratorGroup.Test"));
  CAcceleratorAugment *paaK = static_cast<CAcceleratorAugment *>(piaK->goi_pgo);
  CAcceleratorAugment *paaBar = static_cast<CAcceleratorAugment *>(piaBar->goi_pgo);
  ASSERT_EQ(paaK->aa_anaAccelerators.Count(), 2);

  guiDestroyNode(pgnGone);
  ASSERT_EQ(paaBar->aa_anaAccelerators.Count(), 1);
  ASSERT_EQ(paaK->aa_anaAccelerators.Count(), 1);
  EXPECT_EQ(paaBar->aa_anaAccelerators[0].na_hgnNode.Get(), pgnStays);
  CGuardWatch gw;
  guiDeleteDestroyedObjects();
  EXPECT_EQ(Press({g_iScanAlt, g_iScanCtrl}), std::vector<std::string>{"Stays"});
  EXPECT_EQ(gw.Count(), 0); // no stale entry was met

  // A container destroyed before the nodes it watched leaves them nothing to call.
  guiDestroyNode(pgnBar);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(paaK->aa_anaAccelerators.Count(), 0);
}

TEST_F(Accelerators, ASecondAugmentIsRefused) {
  CGuardWatch gw;
  EXPECT_EQ(IAcceleratorAugment::Attach(pgnK), nullptr);
  EXPECT_EQ(gw.Count(), 1);
}

} // namespace
