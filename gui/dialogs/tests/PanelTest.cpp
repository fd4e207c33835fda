/*
 * These tests check how panels share one activation group and how a panel's title is put together.
 * The fixture starts the engine GUI and registers a panel kind whose objects log their activation
 * calls, so the order and the partner of each change can be compared as text. Each test makes its
 * panels through CreatePanel, acts through interfaces or on the node itself, then reads the state
 * back. Two of them also make a work panel, to show where its kind differs from the registered
 * one.
 */
#include "core/base/Memory.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A panel that writes down what it was told.
class CRecordingPanel : public CPanel {
public:
  // Kept in call order. A test that compares the log clears it after creating its nodes, so that
  // calls made during creation do not count.
  std::vector<std::string> rp_astrCalls;
  BOOL OnActivate() override {
    rp_astrCalls.push_back("activate");
    return TRUE;
  }
  BOOL OnDeactivate(CPanel *pnlActivated) override {
    rp_astrCalls.push_back(pnlActivated == nullptr ? "deactivate for none"
                                                    : "deactivate for " + std::string(guiGetNodeIdent(pnlActivated).ConstData()));
    return TRUE;
  }
};

CGuiObject *CreateRecordingPanel() { return memNew<CRecordingPanel>(); }
// The recording class has no interface of its own, so it gets the base panel's; that is why the
// tests may cast the interface of a recording panel to IBasePanel.
IGuiObject *CreateRecordingInterface() { return memNew<IBasePanel>(); }
void SetUpRecordingPanel(IDENT, IGuiObject *pgoi) {
  guiSetUpPanel(static_cast<CGuiNode *>(pgoi->goi_pgo));
}

class PanelTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(64, 64);
    guiRegisterObjectKind(IDENT("Panel.TestRecording"), IDENT("Panel.Base"), &CreateRecordingPanel,
                          &CreateRecordingInterface, &SetUpRecordingPanel, nullptr, &ClassInitNothing);
  }
  // Builds a panel step by step. Parent, identifier and box are set between guiPreInitializeNode
  // and guiInitializeNode, and guiCompleteObject comes last, so the node already has its place and
  // name when it is initialized.
  static CRecordingPanel *CreatePanel(const char *strIdent, const Box2l &box) {
    IGuiObject *pgoi = guiCreateObject(IDENT("Panel.TestRecording"));
    EXPECT_NE(pgoi, nullptr);
    guiInitializeObject(pgoi);
    CRecordingPanel *prp = static_cast<CRecordingPanel *>(pgoi->goi_pgo);
    guiPreInitializeNode(prp);
    guiSetParent(prp, guiGetRootNode());
    guiSetNodeIdent(prp, IDENT(strIdent));
    guiSetRelativeBox(prp, box);
    guiInitializeNode(prp);
    guiCompleteObject(pgoi);
    return prp;
  }
};

const IDENT &ActivePanelGroup() {
  static const IDENT s_id("ActivationGroup.ActivePanel");
  return s_id;
}

TEST_F(PanelTest, PanelsAreToldWhoTakesOverTheActivePanelGroup) {
  CRecordingPanel *prpA = CreatePanel("A", {0, 0, 20, 20});
  CRecordingPanel *prpB = CreatePanel("B", {30, 0, 50, 20});
  IPlainNode *piOther = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 30, 10, 40}), IDENT("Other"));
  IActivationAugment *piaaOther = IActivationAugment::Attach(piOther->GetNode());
  // A member of the group that is no panel, so that the last change below hands the group to
  // something a panel cannot be told about.
  piaaOther->JoinGroup(ActivePanelGroup(), TRUE);
  prpA->rp_astrCalls.clear();
  prpB->rp_astrCalls.clear();

  static_cast<IBasePanel *>(CGuiObject::GetInterface(prpA))->Activate();
  EXPECT_EQ(guiGetActiveNode(ActivePanelGroup()), prpA);
  static_cast<IBasePanel *>(CGuiObject::GetInterface(prpB))->Activate();
  EXPECT_EQ(guiGetActiveNode(ActivePanelGroup()), prpB);
  piaaOther->Activate(IDENT());
  EXPECT_EQ(guiGetActiveNode(ActivePanelGroup()), piOther->GetNode());

  // A loses the group to B and logs B's identifier. B loses it to the plain node and gets a null
  // panel, which is logged as "none".
  EXPECT_EQ(prpA->rp_astrCalls, (std::vector<std::string>{"activate", "deactivate for B"}));
  EXPECT_EQ(prpB->rp_astrCalls, (std::vector<std::string>{"activate", "deactivate for none"}));
}

TEST_F(PanelTest, APanelCarriesItsWindowAndTheBoostedGroup) {
  CRecordingPanel *prp = CreatePanel("A", {0, 0, 20, 20});
  IWindowAugment *piwa = IWindowAugment::Find(prp);
  ASSERT_NE(piwa, nullptr);
  EXPECT_NE(piwa->GetWindow(), nullptr);
  EXPECT_NE(piwa->GetCanvas(), nullptr);
  CActivationAugment *paa = static_cast<CActivationAugment *>(IActivationAugment::Find(prp)->goi_pgo);
  EXPECT_EQ(paa->aa_idDefaultGroup, ActivePanelGroup());
  ASSERT_NE(paa->FindMembership(ActivePanelGroup()), nullptr);
  EXPECT_EQ(paa->FindMembership(ActivePanelGroup())->ag_iPriorityBoost, 10000);
  EXPECT_TRUE(paa->FindMembership(ActivePanelGroup())->ag_bAutoActivate);

  // The work panel's kind runs its own set-up only: no panel window of its own making, no panel group.
  IWorkPanel *piwp = guiCreateWorkPanel({0, 0, 40, 30}, "Setup", 0x3);
  ASSERT_NE(piwp, nullptr);
  IActivationAugment *piaaWork = IActivationAugment::Find(piwp->GetNode());
  // Either outcome will do: no activation augment at all, or one that is no member of the panel
  // group.
  EXPECT_TRUE(piaaWork == nullptr || static_cast<CActivationAugment *>(piaaWork->goi_pgo)->FindMembership(ActivePanelGroup()) == nullptr);
}

TEST_F(PanelTest, TheTitleIsTheCaptionWithItsModifiers) {
  CRecordingPanel *prp = CreatePanel("A", {0, 0, 20, 20});
  EXPECT_EQ(prp->GetTitle(), CString("Panel"));
  prp->SetTitle("Options");
  prp->AddTitleModifier("changed", IDENT("Modifier.Changed"), 0, FALSE);
  prp->AddTitleModifier("Tools", IDENT("Modifier.Tool"), 0, TRUE);
  // The modifier added with TRUE goes before the caption, the one added with FALSE after it, and "
  // - " joins the parts.
  EXPECT_EQ(prp->GetTitle(), CString("Tools - Options - changed"));
  prp->RemoveTitleModifier(IDENT("Modifier.Changed"));
  // Removal goes by the modifier's identifier, not by its text, and takes the separator along.
  EXPECT_EQ(prp->GetTitle(), CString("Tools - Options"));

  // The work panel is made with its title over the caption its kind gives.
  IWorkPanel *piwp = guiCreateWorkPanel({0, 0, 40, 30}, "Setup", 0x3);
  ASSERT_NE(piwp, nullptr);
  EXPECT_EQ(static_cast<CPanel *>(piwp->GetNode())->GetTitle(), CString("Setup"));
}

} // namespace
