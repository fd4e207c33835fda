// The three shader modifiers: what they publish, their place in a loop of the animation time, and how they
// copy.

#include "engine/render/ShaderModifiers.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/model/Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Its value is the parameter it is asked at, so a test sees the loop's x.
class CEchoGraph : public CGraph {
public:
  FLOAT GetValue(FLOAT fX) override { return fX; }
  void CopyFrom(const CGraph &) override {}
  CGraph *Clone() override { return memNew<CEchoGraph>(); }
};

// A Time counts in units of 2^-32 s, with the whole seconds in the upper half. The fraction is
// always added, so (-1, 0x80000000) is -1 + 0.5 = -0.5 s. The shift is done unsigned because
// shifting a negative value left was undefined before C++20.
Time Seconds(SQUAD sqWhole, ULONG ulFraction) { return {SQUAD(UQUAD(sqWhole) << 32) + SQUAD(ulFraction)}; }

class ShaderModifiersTest : public ::testing::Test {
protected:
  void SetUp() override {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    aniCurrentTime = Time{};
    // Gives Apply a frame to publish into; with null for the modifiers it starts empty.
    shaPushInputs(nullptr);
  }
  // Pops until no frame is left, so a test that stopped early cannot pass its inputs on to the
  // next one. The time is a global too and goes back to zero.
  void TearDown() override {
    while (shaGetInputFrameCount() > 0) shaPopInputs();
    aniCurrentTime = Time{};
  }
};

TEST_F(ShaderModifiersTest, TheLoopParameterReducesEachPartOfTheTimeByThePeriod) {
  struct Case {
    Time tm;
    FLOAT fPeriod;
    FLOAT fExpected;
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  // The result is the place within the loop as a share of the period, not in seconds: 2.5 s in
  // loops of 2 s is 0.5 / 2 = 0.25. Large times are reduced part by part because a FLOAT has only
  // 24 bits of precision and would lose the fraction of a second beside a big whole number.
  const Case cases[] = {
      {Seconds(2, 0x80000000u), 0.0f, 0.0f},      // no period: the start
      {Seconds(2, 0x80000000u), -1.0f, 0.0f},
      {Seconds(2, 0x80000000u), fNaN, 0.0f},
      {Seconds(2, 0x80000000u), fInf, 0.0f},
      {Seconds(2, 0x80000000u), 2.0f, 0.25f},     // 2.5 s in loops of 2 s: 0.5 s in
      {Seconds(7, 0x40000000u), 3.0f, 1.25f / 3.0f}, // 7.25 s: 1.25 s in
      // 65537.5 s: the upper half 65536 leaves 1, the lower half 1 leaves 1, the fraction 0.5: 2.5 -> 1.0.
      {Seconds(65537, 0x80000000u), 1.5f, 1.0f / 1.5f},
      // -0.5 s in loops of 3 s lies 2.5 s in, not before the start.
      {Seconds(-1, 0x80000000u), 3.0f, 2.5f / 3.0f},
  };
  for (const Case &c : cases) {
    // Quotients such as 1.25 / 3 have no exact FLOAT, hence the tolerance.
    EXPECT_NEAR(shaLoopParameter(c.tm, c.fPeriod), c.fExpected, 1e-5f) << c.tm.value << " / " << c.fPeriod;
  }
}

TEST_F(ShaderModifiersTest, ModifiersMadeByNameHoldTheirDefaultsAndDisplayNames) {
  struct Case {
    const char *strClass;
    const char *strDisplayName;
  };
  const Case cases[] = {{"CConstantShaderModifier", "Constant Shader"},
                        {"CFloatGraphShaderModifier", "Float graph shader"},
                        {"CGradientShaderModifier", "Gradient shader"},
                        {"CTextureOvenShaderModifier", "Texture Oven"}};
  // Each class is found and created through the type table by its name alone, so a missing
  // registration fails here.
  for (const Case &c : cases) {
    auto *pdts = static_cast<CDataType_Struct *>(mdtFindTypeByName(c.strClass));
    ASSERT_NE(pdts, nullptr) << c.strClass;
    EXPECT_STREQ(pdts->dst_idDisplayName.ConstData(), c.strDisplayName);
    const CMetaPointer mp = mdtNewObject(CTypePtr(c.strClass));
    auto *psm = static_cast<CShaderModifier *>(mp.mp_pObject);
    ASSERT_NE(psm, nullptr);
    EXPECT_EQ(psm->sm_ulPlatforms, 0xFFFFFFFFu);
    // The object belongs to the caller and is freed through its base class pointer.
    memDeleteObject(psm);
  }
  CConstantShaderModifier csm;
  EXPECT_EQ(csm.csm_psav, nullptr);
  CFloatGraphShaderModifier fgsm;
  // A new graph modifier already holds a graph that answers 0, and a new gradient a single white
  // key at 0, so both have a defined output before anything is set. Only the constant starts
  // without a value.
  ASSERT_NE(dynamic_cast<CValueGraph *>(fgsm.fgsm_pgrGraph), nullptr);
  EXPECT_EQ(fgsm.fgsm_pgrGraph->GetValue(0.5f), 0.0f);
  CGradientShaderModifier gsm;
  ASSERT_EQ(gsm.gsm_gradGradient.grad_ackfColorKeyFrames.Count(), 1);
  EXPECT_EQ(gsm.gsm_gradGradient.grad_ackfColorKeyFrames[0].ckf_fRatio, 0.0f);
  EXPECT_EQ(gsm.gsm_gradGradient.grad_ackfColorKeyFrames[0].ckf_colColor, 0xFFFFFFFFu);
  EXPECT_EQ(gsm.gsm_savcColor.value, 0xFFFFFFFFu);
}

TEST_F(ShaderModifiersTest, AConstantPassesAnExistingInputThroughOrSuppliesItsOwn) {
  CShaderArgValFLOAT savfOuter;
  // An empty source name adds the value under the second name. The frame keeps the pointer and not
  // a copy, as the address comparison further down shows.
  shaSetInput(IDENT(), IDENT("Glow"), &savfOuter);

  CConstantShaderModifier csmEmpty;
  csmEmpty.csm_idDst = IDENT("Empty");
  csmEmpty.Apply(); // no value: nothing
  EXPECT_EQ(shaGetInputCount(), 1);

  CConstantShaderModifier csmRename;
  csmRename.csm_idSrc = IDENT("Glow");
  csmRename.csm_idDst = IDENT("Shine");
  // Allocated with memNew because the modifier owns its value and frees it.
  auto *psavf = memNew<CShaderArgValFLOAT>();
  csmRename.csm_psav = psavf;
  csmRename.Apply();
  // The count stays at 1: the entry "Glow" is renamed to "Shine" in place and keeps the outer
  // value. The modifier's own FLOAT is only the fallback, though its class decides whether the
  // existing input fits.
  ASSERT_EQ(shaGetInputCount(), 1);
  EXPECT_EQ(shaGetInput(0).si_idName, IDENT("Shine"));
  EXPECT_EQ(shaGetInput(0).si_psavValue, &savfOuter);

  // "Shine" exists but holds a FLOAT while this modifier carries a COLOR. The existing input is
  // left alone, and the modifier's own value is added as a second one.
  CConstantShaderModifier csmOtherClass;
  csmOtherClass.csm_idSrc = IDENT("Shine");
  csmOtherClass.csm_idDst = IDENT("Paint");
  auto *psavc = memNew<CShaderArgValCOLOR>();
  csmOtherClass.csm_psav = psavc;
  csmOtherClass.Apply();
  ASSERT_EQ(shaGetInputCount(), 2);
  EXPECT_EQ(shaGetInput(1).si_idName, IDENT("Paint"));
  EXPECT_EQ(shaGetInput(1).si_psavValue, psavc);
}

TEST_F(ShaderModifiersTest, AFloatGraphIsReadAtTheLoopParameterAndWithoutAGraphGivesZero) {
  CFloatGraphShaderModifier fgsm;
  // The default graph has to be freed before the echo graph takes its place.
  memDeleteObject(fgsm.fgsm_pgrGraph);
  fgsm.fgsm_pgrGraph = memNew<CEchoGraph>();
  fgsm.fgsm_idDst = IDENT("Fade");
  aniCurrentTime = Seconds(2, 0x80000000u);
  fgsm.Apply(); // period 0: at the start
  EXPECT_EQ(fgsm.fgsm_savfValue.value, 0.0f);
  fgsm.fgsm_fLoopPeriod = 2.0f;
  fgsm.Apply();
  EXPECT_FLOAT_EQ(fgsm.fgsm_savfValue.value, 0.25f);
  // Two calls of Apply left two entries named "Fade": publishing adds an entry without looking for
  // an older one. Both point at the same fgsm_savfValue.
  ASSERT_EQ(shaGetInputCount(), 2);
  EXPECT_EQ(shaGetInput(1).si_psavValue, &fgsm.fgsm_savfValue);

  CShaderArgValFLOAT savfTarget;
  // Fetching goes by name and copies the value into the target, so savfTarget holds its own 0.25.
  shaFetchInput(IDENT("Fade"), &savfTarget);
  EXPECT_FLOAT_EQ(savfTarget.value, 0.25f);

  // A file may leave the graph out: the output is 0, not the last value.
  memDeleteObject(fgsm.fgsm_pgrGraph);
  // The pointer is cleared as well as freed, since both Apply and the modifier's cleanup would
  // otherwise use the deleted graph.
  fgsm.fgsm_pgrGraph = nullptr;
  fgsm.Apply();
  EXPECT_EQ(fgsm.fgsm_savfValue.value, 0.0f);
}

TEST_F(ShaderModifiersTest, AGradientIsReadAtTheLoopParameter) {
  const COLOR colRed = 0xFFFF0000;
  const COLOR colBlue = 0xFF0000FF;
  CGradientShaderModifier gsm;
  // Removes the constructor's white key, which would otherwise share ratio 0 with the red one.
  gsm.gsm_gradGradient.grad_ackfColorKeyFrames.Clear();
  // Red over the first half of the loop, blue over the second.
  gsm.gsm_gradGradient.AddKey(0.0f, colRed);
  // Two keys at the same ratio make a hard step instead of a blend, with the earlier colour added
  // first.
  gsm.gsm_gradGradient.AddKey(0.5f, colRed);
  gsm.gsm_gradGradient.AddKey(0.5f, colBlue);
  gsm.gsm_gradGradient.AddKey(1.0f, colBlue);
  gsm.gsm_idDst = IDENT("Tint");
  gsm.gsm_fLoopPeriod = 2.0f;
  struct Case {
    Time tm;
    COLOR colExpected;
  };
  // 2.5 s is 0.25 of the way through the 2 s loop, in the red half; 3.5 s is 0.75, in the blue
  // half.
  const Case cases[] = {{Seconds(2, 0x80000000u), colRed}, {Seconds(3, 0x80000000u), colBlue}};
  for (const Case &c : cases) {
    aniCurrentTime = c.tm;
    gsm.Apply();
    EXPECT_EQ(gsm.gsm_savcColor.value, c.colExpected) << c.tm.value;
  }
  // Without a period the parameter is 0, so the same 3.5 s that gave blue now reads the red start.
  gsm.gsm_fLoopPeriod = 0.0f;
  aniCurrentTime = Seconds(3, 0x80000000u);
  gsm.Apply();
  EXPECT_EQ(gsm.gsm_savcColor.value, colRed);
}

TEST_F(ShaderModifiersTest, CopiesTakeTheSettingsButNotTheOutputsOrThePlatforms) {
  CConstantShaderModifier csm;
  csm.csm_idSrc = IDENT("A");
  csm.csm_idDst = IDENT("B");
  auto *psavl = memNew<CShaderArgValSLONG>();
  psavl->value = 12;
  csm.csm_psav = psavl;
  csm.sm_ulPlatforms = 0x4;
  CShaderModifier *psmClone = csm.Clone();
  auto *pcsmClone = static_cast<CConstantShaderModifier *>(psmClone);
  EXPECT_EQ(pcsmClone->csm_idSrc, IDENT("A"));
  EXPECT_EQ(pcsmClone->csm_idDst, IDENT("B"));
  ASSERT_NE(pcsmClone->csm_psav, nullptr);
  EXPECT_NE(pcsmClone->csm_psav, psavl); // its own value
  EXPECT_EQ(static_cast<CShaderArgValSLONG *>(pcsmClone->csm_psav)->value, 12);
  // The source had 0x4, but the clone keeps the default with all bits set: the mask is not among
  // the settings that are copied.
  EXPECT_EQ(pcsmClone->sm_ulPlatforms, 0xFFFFFFFFu);
  // A null value copies as null, and the old value is freed (the leak check sees it otherwise).
  CConstantShaderModifier csmNone;
  pcsmClone->Copy(csmNone);
  EXPECT_EQ(pcsmClone->csm_psav, nullptr);
  memDeleteObject(psmClone);

  CFloatGraphShaderModifier fgsm;
  memDeleteObject(fgsm.fgsm_pgrGraph);
  fgsm.fgsm_pgrGraph = memNew<CValueGraph>(0.75f);
  fgsm.fgsm_fLoopPeriod = 4.0f;
  // A value the graph never gives, so that an output carried over to the clone would be seen.
  fgsm.fgsm_savfValue.value = 9.0f;
  CShaderModifier *psmGraph = fgsm.Clone();
  auto *pfgsmClone = static_cast<CFloatGraphShaderModifier *>(psmGraph);
  ASSERT_NE(pfgsmClone->fgsm_pgrGraph, nullptr);
  // Each modifier frees its own graph, so a shared pointer would be freed twice.
  EXPECT_NE(pfgsmClone->fgsm_pgrGraph, fgsm.fgsm_pgrGraph);
  EXPECT_FLOAT_EQ(pfgsmClone->fgsm_pgrGraph->GetValue(0.0f), 0.75f);
  EXPECT_EQ(pfgsmClone->fgsm_fLoopPeriod, 4.0f);
  EXPECT_EQ(pfgsmClone->fgsm_savfValue.value, 0.0f);
  memDeleteObject(psmGraph);

  CGradientShaderModifier gsm;
  gsm.gsm_gradGradient.AddKey(1.0f, 0xFF00FF00);
  gsm.gsm_savcColor.value = 0x01020304;
  CShaderModifier *psmGradient = gsm.Clone();
  auto *pgsmClone = static_cast<CGradientShaderModifier *>(psmGradient);
  EXPECT_TRUE(pgsmClone->gsm_gradGradient.IsEqual(gsm.gsm_gradGradient));
  // The clone still has the white from its constructor and not 0x01020304; the output is filled
  // again by the next Apply.
  EXPECT_EQ(pgsmClone->gsm_savcColor.value, 0xFFFFFFFFu);
  memDeleteObject(psmGradient);
}

} // namespace
