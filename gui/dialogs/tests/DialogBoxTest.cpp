// Placing a dialog's host by a box, as dialogs that centre themselves do.

#include "gui/dialogs/Dialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

// A dialog with no controls of its own.
class CEmptyDialog : public CDialog {};

// Each test starts with a dialog that has no host, since the missing host is itself a case here.
// CreateHost gives it one where a test needs it.
class DialogBoxTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(128, 128);
    dbt_pdlg = memNew<CEmptyDialog>();
    // The fixture's own reference keeps the dialog usable whatever becomes of its host. TearDown
    // gives it back before the base fixture takes the gui down.
    CSmartObject::AddRef(dbt_pdlg);
  }
  void TearDown() override {
    CSmartObject::Release(dbt_pdlg);
    CGuiTestFixture::TearDown();
  }
  CGuiNode *CreateHost() {
    IGuiNode *pin = dbt_pdlg->Create(CGNodeRect(Box2l{0, 0, 100, 80}), "", IDENT("Dialog.Box"), 0,
                                     IDENT("Control.Holder"), nullptr);
    EXPECT_NE(pin, nullptr);
    return dbt_pdlg->GetHost();
  }
  CDialog *dbt_pdlg = nullptr;
};

TEST_F(DialogBoxTest, TheHostTakesTheBoxInItsParent) {
  CGuiNode *pgnHost = CreateHost();
  ASSERT_NE(pgnHost, nullptr);
  // The new box differs from the one the host was created with on all four sides, so a side that
  // SetBox left alone would show.
  dbt_pdlg->SetBox(Box2l{10, 20, 70, 50});
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pgnHost), (Box2l{10, 20, 70, 50}));

  // Centred on a 200 x 100 node at the root's corner: (200 - 60) / 2 = 70 across, (100 - 30) / 2 = 35 down.
  IPlainNode *pipnReference =
      guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT("Reference"));
  ASSERT_NE(pipnReference, nullptr);
  StepUntilIdle();
  Box2l boxCentred;
  // The far corner follows from the near one: 70 + 60 = 130 and 35 + 30 = 65.
  guiGetCenteredBox(boxCentred, 60, 30, pipnReference->GetNode());
  dbt_pdlg->SetBox(boxCentred);
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pgnHost), (Box2l{70, 35, 130, 65}));
}

TEST_F(DialogBoxTest, ADialogWithoutAHostReportsTheBox) {
  CLogWatch lw;
  // Rearmed so that the count below does not depend on guards that fired earlier.
  dbgRearmCodeGuards();
  dbt_pdlg->SetBox(Box2l{10, 20, 70, 50});
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
}

} // namespace
