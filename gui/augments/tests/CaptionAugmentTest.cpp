// Captions: the text and its announcement, the accelerators of marked letters on the nearest accelerator
// augment above, the logical size that grows to the text, and misuse through an interface of another object.

#include "gui/augments/CaptionAugment.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "core/base/Memory.h"
#include "core/platform/KeyTable.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char *const CAPTION_GROUP = "AcceleratorGroup.CaptionAugment";

class Captions : public CAugmentTest {
protected:
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnK = Node("K", nullptr, Box2l{0, 0, 60, 60});
    ASSERT_NE(IAcceleratorAugment::Attach(pgnK), nullptr);
  }
  void TearDown() override {
    ptf.reset();
    CAugmentTest::TearDown();
  }

  // The keys of the node's caption accelerators on K's augment, in the order registered.
  std::vector<INDEX> CaptionKeys(CGuiNode *pgn) {
    std::vector<INDEX> ai;
    CAcceleratorAugment *paa = static_cast<CAcceleratorAugment *>(guiFindAugment(pgnK, IDENT("Augment.Accelerator")));
    for (const CNodeAccelerator &na : paa->aa_anaAccelerators) {
      if (na.na_hgnNode.Get() != pgn || na.na_idGroup != IDENT(CAPTION_GROUP)) continue;
      EXPECT_EQ(na.na_ulKeyStates, 0u);
      ai.push_back(na.na_iKID);
    }
    return ai;
  }

  CGuiNode *pgnK = nullptr;
  std::unique_ptr<CTestFont> ptf;
};

TEST_F(Captions, AChangedTextIsAnnouncedOnceAndOtherSettingsAreNot) {
  CGuiNode *pgn = Node("B", pgnK, Box2l{0, 0, 20, 10});
  Journal(pgn, {"Message.CaptionChanged"});
  ICaptionAugment *pica = ICaptionAugment::Attach(pgn, "Open");
  ASSERT_NE(pica, nullptr);
  EXPECT_EQ(ICaptionAugment::Find(pgn), pica);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"B:Message.CaptionChanged"}));
  pica->SetCaption("Open");
  pica->SetFont(IDENT("Font.Other"));
  pica->SetColor(IDENT("Color.Other"));
  EXPECT_EQ(Entries().size(), 1u);
  pica->SetCaption("Close");
  pica->AddSuffix("Busy", IDENT("Modifier.Busy"), 0);
  pica->AddSuffix("Again", IDENT("Modifier.Busy"), 0); // refused: nothing changes
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_STREQ(pica->GetCaption().ConstData(), "Close - Busy");
  EXPECT_STREQ(pica->GetText().ConstData(), "Close - Busy");
  EXPECT_STREQ(guiGetNodeCaption(pgn).ConstData(), "Close - Busy");
  EXPECT_TRUE(pica->HasModifier(IDENT("Modifier.Busy")));
  pica->RemoveModifier(IDENT("Modifier.Busy"));
  pica->RemoveModifier(IDENT("Modifier.Busy"));
  EXPECT_EQ(Entries().size(), 4u);
  EXPECT_STREQ(pica->GetCaption().ConstData(), "Close");

  // The adapter's settings as the caption starts them.
  CCaptionAugment *pca = static_cast<CCaptionAugment *>(guiFindAugment(pgn, IDENT("Augment.Caption")));
  EXPECT_EQ(pca->ca_taAdapter.ta_tai->tai_idAcclrColor, IDENT("Color.AccentChar_Normal"));
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER);

  // An empty first text announces nothing; a second caption augment and a null node are refused.
  CGuiNode *pgnEmpty = Node("E", pgnK, Box2l{0, 0, 20, 10});
  Journal(pgnEmpty, {"Message.CaptionChanged"});
  CGuardWatch gw;
  EXPECT_NE(ICaptionAugment::Attach(pgnEmpty, ""), nullptr);
  EXPECT_EQ(ICaptionAugment::Attach(pgnEmpty, "Twice"), nullptr);
  EXPECT_EQ(ICaptionAugment::Attach(nullptr, "None"), nullptr);
  EXPECT_GE(gw.Count(), 1);
  EXPECT_EQ(Entries().size(), 4u);
}

struct AcceleratorCase {
  const char *strName;
  const char *strCaption;
  BOOL bUse;
  std::vector<char> achKeys; // the characters whose keys are registered
};

TEST_F(Captions, MarkedLettersBecomeAcceleratorsOfTheNearestAugmentAbove) {
  // No key types code 1; the case of a character no key types rests on it.
  ASSERT_EQ(kbdCharToKey(1), -1);
  const AcceleratorCase acase[] = {
      {"one mark", "&Open", TRUE, {'o'}},
      {"two marks", "&Open &Save", TRUE, {'o', 's'}},
      {"no mark", "Open", TRUE, {}},
      {"accelerators off", "&Open", FALSE, {}},
      // The second "&" of a pair marks the letter after it.
      {"doubled mark before a letter", "&&Open", TRUE, {'o'}},
      {"doubled mark at the end", "Open&&", TRUE, {}},
      {"mark at the end", "Open&", TRUE, {}},
      {"mark before a line feed", "&\nOpen", TRUE, {}},
      {"mark before a two-byte character", "&\xC3\x96pen", TRUE, {}},
      {"mark before a character no key types", "&\x01Open", TRUE, {}},
      {"mark before a digit", "Page &2", TRUE, {'2'}},
  };
  INDEX i = 0;
  for (const AcceleratorCase &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgn = Node(("B" + std::to_string(i++)).c_str(), pgnK, Box2l{0, 0, 20, 10});
    ICaptionAugment *pica = ICaptionAugment::Attach(pgn, c.strCaption);
    pica->UseAccelerators(c.bUse);
    std::vector<INDEX> aiExpected;
    for (char ch : c.achKeys) aiExpected.push_back(kbdCharToKey(ch));
    EXPECT_EQ(CaptionKeys(pgn), aiExpected);
  }
}

TEST_F(Captions, AcceleratorsFollowTheDisplayedText) {
  CGuiNode *pgnInner = Node("Inner", pgnK, Box2l{0, 0, 40, 40});
  CGuiNode *pgn = Node("B", pgnInner, Box2l{0, 0, 20, 10});
  ICaptionAugment *pica = ICaptionAugment::Attach(pgn, "&Open");
  pica->UseAccelerators(TRUE);
  EXPECT_EQ(CaptionKeys(pgn), (std::vector<INDEX>{kbdCharToKey('o')}));
  // A text without a mark takes it away.
  pica->SetCaption("Open");
  EXPECT_EQ(CaptionKeys(pgn), std::vector<INDEX>{});
  // A prefix is part of the displayed text: "&Quick - Open".
  pica->AddPrefix("&Quick", IDENT("Modifier.Quick"), 0);
  EXPECT_EQ(CaptionKeys(pgn), (std::vector<INDEX>{kbdCharToKey('q')}));
  pica->RemoveModifier(IDENT("Modifier.Quick"));
  EXPECT_EQ(CaptionKeys(pgn), std::vector<INDEX>{});
  pica->SetCaption("&Open");
  EXPECT_EQ(CaptionKeys(pgn), (std::vector<INDEX>{kbdCharToKey('o')}));
  pica->UseAccelerators(FALSE);
  EXPECT_EQ(CaptionKeys(pgn), std::vector<INDEX>{});

  // Without an accelerator augment above, accelerators on do nothing and report nothing.
  CGuiNode *pgnAlone = Node("Alone", nullptr, Box2l{0, 0, 20, 10});
  CGuardWatch gw;
  ICaptionAugment *picaAlone = ICaptionAugment::Attach(pgnAlone, "&Open");
  picaAlone->UseAccelerators(TRUE);
  EXPECT_EQ(gw.Count(), 0);
}

TEST_F(Captions, TheLogicalSizeGrowsToTheTextWhileAdjustingIsOn) {
  ptf = std::make_unique<CTestFont>("Font.Test");
  CGuiNode *pgn = Node("B", pgnK, Box2l{0, 0, 5, 5});
  ICaptionAugment *pica = ICaptionAugment::Attach(pgn, "ab");
  pica->SetFont(IDENT("Font.Test"));
  pica->SetMargin(Box2l{2, 1, 3, 4});
  // "ab" is 7 + 7 wide and 12 high; with the margins 19 x 17.
  EXPECT_EQ(pica->GetPreferredSize(), (Vector2l{19, 17}));
  const Box2l boxSmall{0, 0, 5, 5};
  EXPECT_EQ(guiCalculateLogicalSize(pgn, boxSmall), (Vector2l{5, 5}));
  pica->SetAdjustLogical(TRUE);
  pica->SetAdjustLogical(TRUE);
  EXPECT_EQ(guiCalculateLogicalSize(pgn, boxSmall), (Vector2l{19, 17}));

  // The handler keeps the larger part of a proposal.
  Box2l box = boxSmall;
  Vector2l vProposed{50, 3};
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(CMetaPointer("Box2l", &box));
  guiAddCmdArgMetaPointer(CMetaPointer("Vector2l", &vProposed));
  EXPECT_EQ(guiSendMessage(pgn, IDENT("Message.CalculateLogicalSize")), 1);
  guiPopCmdArgs();
  EXPECT_EQ(vProposed, (Vector2l{50, 17}));

  // Arguments missing or of other types are refused with a report and change nothing.
  CGuardWatch gw;
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(CMetaPointer("Vector2l", &vProposed));
  guiAddCmdArgMetaPointer(CMetaPointer("Box2l", &box));
  EXPECT_EQ(guiSendMessage(pgn, IDENT("Message.CalculateLogicalSize")), 0);
  guiPopCmdArgs();
  guiPushCmdArgs();
  guiAddCmdArgINDEX(1);
  EXPECT_EQ(guiSendMessage(pgn, IDENT("Message.CalculateLogicalSize")), 0);
  guiPopCmdArgs();
  EXPECT_EQ(gw.Count(), 2);
  EXPECT_EQ(vProposed, (Vector2l{50, 17}));

  // One switch off undoes the two switches on: the subscription was made once.
  pica->SetAdjustLogical(FALSE);
  EXPECT_EQ(guiCalculateLogicalSize(pgn, boxSmall), (Vector2l{5, 5}));
  // Destroying the augment takes its subscription along.
  pica->SetAdjustLogical(TRUE);
  guiDestroyObject(pica);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(ICaptionAugment::Find(pgn), nullptr);
  EXPECT_EQ(guiCalculateLogicalSize(pgn, boxSmall), (Vector2l{5, 5}));
}

TEST_F(Captions, AnInterfaceOfAnotherObjectGetsTheNeutralAnswers) {
  CGuiNode *pgn = Node("B", pgnK, Box2l{0, 0, 20, 10});
  IHoverAugment *piha = IHoverAugment::Attach(pgn);
  ASSERT_NE(piha, nullptr);
  // A caption interface whose object is the hover augment.
  ICaptionAugment *pica = memNew<ICaptionAugment>();
  pica->goi_pgo = piha->goi_pgo;
  CGuardWatch gw;
  EXPECT_STREQ(pica->GetCaption().ConstData(), "Dummy");
  EXPECT_STREQ(pica->GetText().ConstData(), "Dummy");
  EXPECT_EQ(pica->GetLinesSize(), (Vector2l{0, 0}));
  EXPECT_EQ(pica->GetPreferredSize(), (Vector2l{0, 0}));
  EXPECT_FALSE(pica->HasModifier(IDENT("Modifier.Any")));
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_LEFT);
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER);
  pica->SetCaption("Text");
  pica->SetCaption("Text");
  EXPECT_EQ(gw.Count(), 7);
  EXPECT_EQ(ICaptionAugment::Find(pgn), nullptr);
  pica->goi_pgo = nullptr;
  memDeleteObject(pica);
}

} // namespace
