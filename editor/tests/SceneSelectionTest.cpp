// The scene selection follows its editor's activation and tells a derived selection each time, whatever the
// flag was before.

#include "editor/SceneSelection.h"

#include "core/meta/Registration.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the activation of a scene selection through a derived class whose hooks write down each
// call together with what IsActive() says inside it, so that one string shows both the order of
// the calls and that the flag had changed before each of them.
class CJournalingSelection : public CSceneSelection {
public:
  std::string js_strJournal;
  void OnActivated() override { js_strJournal += IsActive() ? "on+" : "on-"; }
  void OnDeactivated() override { js_strJournal += IsActive() ? "off+" : "off-"; }
};

class SceneSelectionTest : public CGuiTestFixture {};

TEST_F(SceneSelectionTest, ActivationSetsTheFlagBeforeTellingAndRepeatsAreToldAgain) {
  CJournalingSelection js;
  EXPECT_EQ(js.ssf_ulFlags, 0u);
  js.Activate();
  js.Activate();
  EXPECT_EQ(js.ssf_ulFlags, ULONG(SSF_ACTIVE));
  js.Deactivate();
  js.Deactivate();
  EXPECT_EQ(js.ssf_ulFlags, 0u);
  EXPECT_EQ(js.js_strJournal, "on+on+off-off-");
}

TEST_F(SceneSelectionTest, OtherFlagBitsSurviveAndTheClassIsDeclared) {
  CSceneSelection ss;
  // 0x10 is a bit apart from SSF_ACTIVE: activating gives 0x10 | 1 = 0x11, and deactivating gives
  // 0x10 back.
  ss.ssf_ulFlags = 0x10;
  ss.Activate();
  EXPECT_EQ(ss.ssf_ulFlags, 0x11u);
  ss.Deactivate();
  EXPECT_EQ(ss.ssf_ulFlags, 0x10u);
  EXPECT_EQ(ss.mdGetDataType(), CSceneSelection::md_pdtClassType);
}

} // namespace
