#include "GuiTestSupport.h"

#include "gui/core/CommandArguments.h"

#include <gtest/gtest.h>

namespace {

class CommandArgumentsTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    m_ctDepth = guiGetCmdArgDepth();
  }
  void TearDown() override { EXPECT_EQ(guiGetCmdArgDepth(), m_ctDepth); }
  INDEX m_ctDepth = 0;
};

TEST_F(CommandArgumentsTest, ReadsSetTheErrorFlagForMissingArgumentsAndWrongKinds) {
  // The top list holds (INDEX 7, "text", (CCmdArgList type, some address)).
  CCmdArgList calTarget;
  const CMetaPointer mpTarget(CCmdArgList::mdGetStaticType(), &calTarget);
  struct Case {
    const char *strWhat;
    INDEX (*pfRead)(); // reads and reduces what it read to a number to compare
    INDEX iValue;
    BOOL bOK;
  };
  static const CMetaPointer *s_pmp;
  s_pmp = &mpTarget;
  const Case cases[] = {
      {"count", [] { return guiGetCmdArgCount(); }, 3, TRUE},
      {"INDEX as INDEX", [] { return guiGetCmdArgINDEX(0); }, 7, TRUE},
      {"string as INDEX", [] { return guiGetCmdArgINDEX(1); }, 0, FALSE},
      {"string as string", [] { return INDEX(guiGetCmdArgString(1) == CString("text")); }, 1, TRUE},
      {"INDEX as string", [] { return INDEX(guiGetCmdArgString(0).Length()); }, 0, FALSE},
      {"pointer as pointer", [] { return INDEX(guiGetCmdArgMetaPointer(2).mp_pObject == s_pmp->mp_pObject); }, 1, TRUE},
      // The kind of a pointer read is not checked: only a missing argument counts.
      {"INDEX as pointer", [] { return INDEX(guiGetCmdArgMetaPointer(0).IsValid()); }, 0, TRUE},
      {"index past the end", [] { return guiGetCmdArg(3).IsVoid(); }, 1, FALSE},
      {"negative index", [] { return guiGetCmdArgINDEX(-1); }, 0, FALSE},
      {"missing pointer", [] { return INDEX(guiGetCmdArgMetaPointer(5).IsValid()); }, 0, FALSE},
  };
  guiPushCmdArgs();
  guiAddCmdArgINDEX(7);
  guiAddCmdArgString("text");
  guiAddCmdArgMetaPointer(mpTarget);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    EXPECT_EQ(c.pfRead(), c.iValue);
    EXPECT_EQ(guiCmdArgsOK(), c.bOK);
    // Asking clears the flag.
    EXPECT_TRUE(guiCmdArgsOK());
  }
  guiPopCmdArgs();
}

TEST_F(CommandArgumentsTest, PushAndPopClearTheFlagAndOnlyTheTopListIsRead) {
  guiPushCmdArgs();
  guiAddCmdArgINDEX(1);
  guiAddCmdArgINDEX(2);
  guiGetCmdArg(0); // fine
  guiGetCmdArg(9); // sets the flag
  // A nested command's list hides the outer one while it is on top.
  guiPushCmdArgs();
  EXPECT_TRUE(guiCmdArgsOK());
  EXPECT_EQ(guiGetCmdArgCount(), 0);
  EXPECT_TRUE(guiGetCmdArg(0).IsVoid());
  EXPECT_FALSE(guiCmdArgsOK());
  guiAddCmdArgString("inner");
  guiGetCmdArgINDEX(0); // a string read as INDEX: the flag again
  guiPopCmdArgs();
  EXPECT_TRUE(guiCmdArgsOK());
  EXPECT_EQ(guiGetCmdArgCount(), 2);
  EXPECT_EQ(guiGetCmdArgINDEX(1), 2);
  EXPECT_TRUE(guiCmdArgsOK());
  guiPopCmdArgs();

  // A popped list is reused empty by the next push.
  guiPushCmdArgs();
  EXPECT_EQ(guiGetCmdArgCount(), 0);
  guiPopCmdArgs();
}

TEST_F(CommandArgumentsTest, HoldersAndCopiedListsArePushedAsCopies) {
  const CCmdArgHolder cahSeven(7);
  CCmdArgHolder cahText("first");
  cahText.AddString("second");
  cahText.Add(CVariant::FromINDEX(3));
  const CCmdArgHolder cahCopy = cahText;
  cahText.AddString("after the copy");

  guiPushCmdArgList(cahSeven.cah_pcalList);
  EXPECT_EQ(guiGetCmdArgCount(), 1);
  EXPECT_EQ(guiGetCmdArgINDEX(0), 7);
  EXPECT_TRUE(guiCmdArgsOK());
  // Adding to the pushed list leaves the holder's list alone.
  guiAddCmdArgINDEX(8);
  EXPECT_EQ(cahSeven.cah_pcalList->Count(), 1);
  guiPopCmdArgs();

  guiPushCmdArgList(cahCopy.cah_pcalList);
  EXPECT_EQ(guiGetCmdArgCount(), 3);
  EXPECT_EQ(guiGetCmdArgString(0), CString("first"));
  EXPECT_EQ(guiGetCmdArgString(1), CString("second"));
  EXPECT_EQ(guiGetCmdArgINDEX(2), 3);
  EXPECT_TRUE(guiCmdArgsOK());
  // A holder built while a list is on the stack does not add to that list.
  const CCmdArgHolder cahInner("inner");
  EXPECT_EQ(guiGetCmdArgCount(), 3);
  EXPECT_EQ(cahInner.cah_pcalList->Count(), 1);
  guiPopCmdArgs();

  guiPushCmdArgList(nullptr);
  EXPECT_EQ(guiGetCmdArgCount(), 0);
  EXPECT_TRUE(guiCmdArgsOK());
  guiPopCmdArgs();

  CCmdArgList *pcal = guiCopyCmdArgList(cahText.cah_pcalList);
  EXPECT_EQ(pcal->Count(), 4);
  EXPECT_EQ(guiCopyCmdArgList(nullptr), nullptr);
  guiDeleteCmdArgList(pcal);
  guiDeleteCmdArgList(nullptr);
}

TEST_F(CommandArgumentsTest, WithoutAnyListAddingAndPoppingAreReportedAndCountingFails) {
  if (guiGetCmdArgDepth() != 0) GTEST_SKIP() << "a list is left on the stack";
  CCodeGuardWatch cgw;
  guiPopCmdArgs();
  guiAddCmdArgINDEX(1);
  EXPECT_EQ(cgw.Count(), 2);
  EXPECT_EQ(guiGetCmdArgCount(), 0);
  EXPECT_FALSE(guiCmdArgsOK());
  EXPECT_TRUE(guiCmdArgsOK());
}

} // namespace
