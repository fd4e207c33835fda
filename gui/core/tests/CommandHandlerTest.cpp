// Command handlers: activation events, which bindings fire on which key events, the newest registration
// first, the naming of unnamed bindings, the search position shared within one key event, and meta functions.

#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/tests/GuiTestSupport.h"

#include "core/base/Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr ULONG KEY_F1 = 81;

std::vector<std::string> &HandlerCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

INDEX RunA(void *) {
  HandlerCalls().push_back("A");
  return 1;
}
INDEX RunB(void *) {
  HandlerCalls().push_back("B");
  return 1;
}
INDEX Declines(void *) {
  HandlerCalls().push_back("declined");
  return 0;
}
INDEX Disabled(void *) { return 0; }

class CCommandHandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    HandlerCalls().clear();
    guiClearShortcuts();
    cht_pch = memNew<CCommandHandler>();
  }
  void TearDown() override {
    memDelete(cht_pch);
    guiClearShortcuts();
  }
  CCommandHandler *cht_pch = nullptr;
};

TEST(CommandActivation, EventOfAKey) {
  struct Case {
    KeyboardEventType ket;
    INDEX iRepeat;
    CommandActivationEvent caeExpected;
  };
  const Case acases[] = {
      {KET_DIRECT_KEY_PRESS, 0, CAE_DIRECT_KEYPRESS},     {KET_DIRECT_KEY_PRESS, 1, CAE_DIRECT_KEYHELD},
      {KET_DIRECT_KEY_RELEASE, 0, CAE_DIRECT_KEYRELEASE}, {KET_DIRECT_KEY_RELEASE, 1, CAE_DIRECT_KEYRELEASE},
      {KET_INDIRECT_KEY_PRESS, 0, CAE_INDIRECT_KEYPRESS}, {KET_INDIRECT_KEY_PRESS, 1, CAE_INDIRECT_KEYHELD},
      {KET_INDIRECT_KEY_RELEASE, 0, CAE_INDIRECT_KEYRELEASE}, {KET_INDIRECT_CHARACTER, 0, CAE_NONE},
      {KET_NONE, 0, CAE_INVALID},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(guiGetActivationEvent(c.ket, c.iRepeat), c.caeExpected) << "event " << c.ket << " repeat " << c.iRepeat;
  }
}

TEST(CommandActivation, WhichBindingsMatch) {
  // The key events that direct keys produce: a press, a held (repeated) press, a release.
  const CommandActivationEvent acaeKeys[] = {CAE_DIRECT_KEYPRESS, CAE_DIRECT_KEYHELD, CAE_DIRECT_KEYRELEASE,
                                             CAE_INDIRECT_KEYPRESS};
  struct Case {
    CommandActivationEvent caeBinding;
    BOOL abFires[4]; // per key event above
  };
  const Case acases[] = {
      {CAE_DIRECT_KEYPRESS, {TRUE, FALSE, FALSE, FALSE}},
      {CAE_DIRECT_KEYHELD, {FALSE, TRUE, FALSE, FALSE}},
      {CAE_DIRECT_KEYRELEASE, {FALSE, FALSE, TRUE, FALSE}},
      {CAE_DIRECT_PRESSANDHELD, {TRUE, TRUE, FALSE, FALSE}},
      {CAE_DIRECT_PRESSANDRELEASE, {TRUE, FALSE, TRUE, FALSE}},
      {CAE_INDIRECT_KEYPRESS, {FALSE, FALSE, FALSE, TRUE}},
      // Never produced by a key event, so it matches none of them.
      {CAE_INDIRECT_PRESSANDRELEASE, {FALSE, FALSE, FALSE, FALSE}},
  };
  for (const Case &c : acases) {
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(guiActivationMatches(c.caeBinding, acaeKeys[i]), c.abFires[i])
          << "binding " << c.caeBinding << " key event " << acaeKeys[i];
    }
  }
}

TEST_F(CCommandHandlerTest, BindingsFireOnTheirKeyEvents) {
  // One key goes down, repeats twice and comes up; how often each binding runs its command.
  struct Case {
    CommandActivationEvent cae;
    size_t ctExpected;
  };
  const Case acases[] = {
      {CAE_DIRECT_KEYPRESS, 1},
      {CAE_DIRECT_PRESSANDRELEASE, 2},
      {CAE_DIRECT_PRESSANDHELD, 3},
      {CAE_DIRECT_KEYHELD, 2},
      {CAE_DIRECT_KEYRELEASE, 1},
  };
  for (const Case &c : acases) {
    CCommandHandler *pch = memNew<CCommandHandler>();
    CCommandHandler::RegisterCommand(pch, "Fire", "", &RunA, nullptr);
    CCommandHandler::BindShortcut(pch, "Fire", "Test.Fire", KEY_F1, c.cae, nullptr);
    HandlerCalls().clear();
    pch->ExecuteShortcut(nullptr, KEY_F1, guiGetActivationEvent(KET_DIRECT_KEY_PRESS, 0));
    pch->ExecuteShortcut(nullptr, KEY_F1, guiGetActivationEvent(KET_DIRECT_KEY_PRESS, 1));
    pch->ExecuteShortcut(nullptr, KEY_F1, guiGetActivationEvent(KET_DIRECT_KEY_PRESS, 1));
    pch->ExecuteShortcut(nullptr, KEY_F1, guiGetActivationEvent(KET_DIRECT_KEY_RELEASE, 0));
    EXPECT_EQ(HandlerCalls().size(), c.ctExpected) << "binding event " << c.cae;
    memDelete(pch);
  }
}

TEST_F(CCommandHandlerTest, PressAndReleaseOfOneKeyRunTwoCommands) {
  CCommandHandler::RegisterCommand(cht_pch, "Down", "", &RunA, nullptr);
  CCommandHandler::RegisterCommand(cht_pch, "Up", "", &RunB, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Down", "", KEY_F1, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Up", "", KEY_F1, CAE_DIRECT_KEYRELEASE, nullptr);
  EXPECT_TRUE(cht_pch->ExecuteShortcut(nullptr, KEY_F1, CAE_DIRECT_KEYPRESS));
  EXPECT_TRUE(cht_pch->ExecuteShortcut(nullptr, KEY_F1, CAE_DIRECT_KEYRELEASE));
  EXPECT_EQ(HandlerCalls(), (std::vector<std::string>{"A", "B"}));
  // Another key, or the same key with a modifier, fires nothing.
  EXPECT_FALSE(cht_pch->ExecuteShortcut(nullptr, KEY_F1 | 0x80000000, CAE_DIRECT_KEYPRESS));
  EXPECT_FALSE(cht_pch->ExecuteShortcut(nullptr, 82, CAE_DIRECT_KEYPRESS));
  EXPECT_EQ(HandlerCalls().size(), 2u);
}

TEST_F(CCommandHandlerTest, NewestRegistrationDecidesAlone) {
  CCommandHandler::RegisterCommand(cht_pch, "Cmd", "old tip", &RunA, nullptr);
  CCommandHandler::RegisterCommand(cht_pch, "Cmd", "new tip", &RunB, nullptr);
  EXPECT_EQ(cht_pch->ExecuteCommand(nullptr, IDENT("Cmd"), nullptr, nullptr), 1);
  EXPECT_EQ(HandlerCalls(), (std::vector<std::string>{"B"}));
  CString strTip;
  EXPECT_TRUE(cht_pch->GetCommandTooltip(nullptr, IDENT("Cmd"), strTip));
  EXPECT_STREQ(strTip.ConstData(), "new tip");

  // A disabled newest registration ends the search: the older one is not tried.
  CCommandHandler::RegisterCommand(cht_pch, "Cmd", "", &RunA, &Disabled);
  HandlerCalls().clear();
  EXPECT_EQ(cht_pch->ExecuteCommand(nullptr, IDENT("Cmd"), nullptr, nullptr), 0);
  EXPECT_TRUE(HandlerCalls().empty());
  EXPECT_EQ(cht_pch->IsCommandEnabled(nullptr, IDENT("Cmd")), 0);
  EXPECT_EQ(cht_pch->ExecuteCommand(nullptr, IDENT("Unknown"), nullptr, nullptr), 0);
  EXPECT_FALSE(cht_pch->GetCommandTooltip(nullptr, IDENT("Unknown"), strTip));

  // A search position below the newest registration starts there and receives the index that ran.
  INDEX iPos = 1;
  EXPECT_EQ(cht_pch->ExecuteCommand(nullptr, IDENT("Cmd"), &iPos, nullptr), 1);
  EXPECT_EQ(iPos, 1);
  EXPECT_EQ(HandlerCalls(), (std::vector<std::string>{"B"}));
}

TEST_F(CCommandHandlerTest, UnnamedBindingsAreNumberedAcrossCommands) {
  CCommandHandler::BindShortcut(cht_pch, "Save", "", 0x80000010, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Load", "", 0x80000011, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Save", "Named", 0x80000012, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Save", "", 0x80000013, CAE_DIRECT_KEYPRESS, nullptr);
  ASSERT_EQ(cht_pch->ch_acsShortcuts.Count(), 4);
  EXPECT_STREQ(cht_pch->ch_acsShortcuts[0].cs_idShortcut.ConstData(), "Save 0");
  EXPECT_STREQ(cht_pch->ch_acsShortcuts[1].cs_idShortcut.ConstData(), "Load 1");
  EXPECT_STREQ(cht_pch->ch_acsShortcuts[2].cs_idShortcut.ConstData(), "Named");
  EXPECT_STREQ(cht_pch->ch_acsShortcuts[3].cs_idShortcut.ConstData(), "Save 3");
  // The key of a command is that of its first binding.
  EXPECT_EQ(cht_pch->GetCommandShortcut(nullptr, IDENT("Save")), 0x80000010u);
  EXPECT_EQ(cht_pch->GetCommandShortcut(nullptr, IDENT("Load")), 0x80000011u);
  EXPECT_EQ(cht_pch->GetCommandShortcut(nullptr, IDENT("Other")), 0u);
}

TEST_F(CCommandHandlerTest, DecliningCommandLeavesOnlyOlderRegistrations) {
  // Two bindings of one key to one command; the newest registration declines. The second binding's attempt
  // searches below the first attempt's registration, so the older registration runs.
  CCommandHandler::RegisterCommand(cht_pch, "Cmd", "", &RunA, nullptr);
  CCommandHandler::RegisterCommand(cht_pch, "Cmd", "", &Declines, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Cmd", "First", KEY_F1, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Cmd", "Second", KEY_F1, CAE_DIRECT_KEYPRESS, nullptr);
  EXPECT_TRUE(cht_pch->ExecuteShortcut(nullptr, KEY_F1, CAE_DIRECT_KEYPRESS));
  EXPECT_EQ(HandlerCalls(), (std::vector<std::string>{"declined", "A"}));
}

// A command that opens a modal loop from a key, as a dialog does: inside the loop another key fires a shortcut
// of the same handler, and the dialog binds further shortcuts, so the handler's binding list grows and moves.
constexpr ULONG KEY_NESTED = 0x1FFF;
CCommandHandler *g_pchGrowing = nullptr;
INDEX BindsMoreAndDeclines(void *) {
  HandlerCalls().push_back("binds");
  g_pchGrowing->ExecuteShortcut(nullptr, KEY_NESTED, CAE_DIRECT_KEYPRESS);
  for (INDEX i = 0; i < 40; i++)
    CCommandHandler::BindShortcut(g_pchGrowing, "Other", "", 0x1000 + ULONG(i), CAE_DIRECT_KEYPRESS, nullptr);
  return 0;
}

TEST_F(CCommandHandlerTest, ShortcutWalkSurvivesBindingsAddedByTheCommand) {
  g_pchGrowing = cht_pch;
  CCommandHandler::RegisterCommand(cht_pch, "Old", "", &RunA, nullptr);
  CCommandHandler::RegisterCommand(cht_pch, "Grow", "", &BindsMoreAndDeclines, nullptr);
  CCommandHandler::RegisterCommand(cht_pch, "Nested", "", &RunB, nullptr);
  CCmdArgHolder cah(7);
  CCommandHandler::BindShortcut(cht_pch, "Old", "Key", KEY_F1, CAE_DIRECT_KEYPRESS, cah.cah_pcalList);
  CCommandHandler::BindShortcut(cht_pch, "Grow", "Key", KEY_F1, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(cht_pch, "Nested", "Nested key", KEY_NESTED, CAE_DIRECT_KEYPRESS, nullptr);
  // The newest binding of F1 runs first; inside it the nested key runs its command; it declines after moving
  // the list, and the walk of F1 goes on with F1's names to the older binding.
  EXPECT_TRUE(cht_pch->ExecuteShortcut(nullptr, KEY_F1, CAE_DIRECT_KEYPRESS));
  EXPECT_EQ(HandlerCalls(), (std::vector<std::string>{"binds", "B", "A"}));
  EXPECT_EQ(cht_pch->ch_acsShortcuts.Count(), 43);
  g_pchGrowing = nullptr;
}

CMetaPointer g_mpSeenTarget;
void RememberHandlerTarget(const CMetaPointer &mpTarget, void *) {
  g_mpSeenTarget = mpTarget;
}

TEST_F(CCommandHandlerTest, MetaFunctionsOfATypeAndItsBases) {
  guiClearMetaFunctions();
  guiRegisterMetaFunction(CGuiObject::mdGetStaticType(), "Object", &RememberHandlerTarget, nullptr);
  guiRegisterMetaFunction(CGtObject::mdGetStaticType(), "Derived", &RememberHandlerTarget, nullptr);
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(CGtObject::mdGetStaticType(), aprmf);
  ASSERT_EQ(aprmf.Count(), 2);
  EXPECT_STREQ(aprmf[0]->rmf_strCaption.ConstData(), "Object");
  EXPECT_STREQ(aprmf[1]->rmf_strCaption.ConstData(), "Derived");
  // The base type does not get the derived type's function.
  EXPECT_EQ(guiCountMetaFunctions(CGuiObject::mdGetStaticType()), 1);
  EXPECT_EQ(guiCountMetaFunctions(CGtOtherObject::mdGetStaticType()), 1);
  guiClearMetaFunctions();
  EXPECT_EQ(guiCountMetaFunctions(CGtObject::mdGetStaticType()), 0);
}

} // namespace
