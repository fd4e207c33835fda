// Argument values and sets: defaults of the classes made by name, copies within a class, the shader input
// frames and filling a set by name from them.

#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderModifiers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

MD_MODULE("RenderArgsTest");

// An argument class with a base of its own, as material shaders derive them: the walk must reach both.
class CTestBaseArgs : public CShaderArgs {
  MD_DECLARE_CLASS(CTestBaseArgs)
public:
  CShaderArgValCOLOR tba_valTint;
  CShaderArgValFLOAT tba_valHidden; // no label: never supplied
  void Copy(const CShaderArgs &sa) override {
    const auto &tba = dynamic_cast<const CTestBaseArgs &>(sa);
    tba_valTint.Copy(tba.tba_valTint);
    tba_valHidden.Copy(tba.tba_valHidden);
  }
  CShaderArgs *Clone() const override {
    auto *p = memNew<CTestBaseArgs>();
    p->Copy(*this);
    return p;
  }
};

class CTestArgs : public CTestBaseArgs {
  MD_DECLARE_CLASS(CTestArgs)
public:
  CShaderArgValFLOAT ta_valScale;
  CShaderArgValUVMap ta_valUVMap;
  void Copy(const CShaderArgs &sa) override {
    CTestBaseArgs::Copy(sa);
    const auto &ta = dynamic_cast<const CTestArgs &>(sa);
    ta_valScale.Copy(ta.ta_valScale);
    ta_valUVMap.Copy(ta.ta_valUVMap);
  }
  CShaderArgs *Clone() const override {
    auto *p = memNew<CTestArgs>();
    p->Copy(*this);
    return p;
  }
};

// Publishes its value under its name; its trace records the order modifiers ran in.
class CTestModifier : public CShaderModifier {
  MD_DECLARE_CLASS(CTestModifier)
public:
  IDENT tm_idDst;
  CShaderArgValFLOAT tm_savf;
  static inline std::string tm_strTrace;
  void Copy(const CShaderModifier &sm) override {
    const auto &tm = dynamic_cast<const CTestModifier &>(sm);
    tm_idDst = tm.tm_idDst;
    tm_savf.Copy(tm.tm_savf);
  }
  CShaderModifier *Clone() const override {
    auto *p = memNew<CTestModifier>();
    p->Copy(*this);
    return p;
  }
  void Apply() override {
    tm_strTrace += tm_idDst.ConstData();
    shaSetInput(IDENT(), tm_idDst, &tm_savf);
  }
};

MD_BEGIN_CLASS(CTestModifier, CShaderModifier, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CTestBaseArgs, CShaderArgs, 1, MDO_CREATABLE)
  MD_MEMBER(tba_valTint, "1").Label("Tint")
  MD_MEMBER(tba_valHidden, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CTestArgs, CTestBaseArgs, 1, MDO_CREATABLE)
  MD_MEMBER(ta_valScale, "1").Label("Scale")
  MD_MEMBER(ta_valUVMap, "2").Label("UVMap")
MD_END_CLASS();

namespace {

class ShaderArgsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("RenderArgsTest");
    while (shaGetInputFrameCount() > 0) shaPopInputs();
  }
  void TearDown() override {
    while (shaGetInputFrameCount() > 0) shaPopInputs();
  }
};

CTestModifier *NewModifier(const char *strDst, FLOAT f) {
  auto *ptm = memNew<CTestModifier>();
  ptm->tm_idDst = IDENT(strDst);
  ptm->tm_savf.value = f;
  return ptm;
}

// Made by class name, as a preset file makes them; deleted through the same path.
CObject *NewByName(const char *strClass) {
  const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
  return static_cast<CObject *>(mp.mp_pObject);
}

TEST_F(ShaderArgsTest, ValuesMadeByNameHoldTheirDefaults) {
  struct Case {
    const char *strClass;
    // Each case checks its own class's value.
    bool (*pfCheck)(CObject *);
  };
  const Case cases[] = {
      {"CShaderArgValBOOL", [](CObject *p) { return static_cast<CShaderArgValBOOL *>(p)->value == FALSE; }},
      {"CShaderArgValFLOAT", [](CObject *p) { return static_cast<CShaderArgValFLOAT *>(p)->value == 0.0f; }},
      {"CShaderArgValSLONG", [](CObject *p) { return static_cast<CShaderArgValSLONG *>(p)->value == 0; }},
      {"CShaderArgValVector3f",
       [](CObject *p) {
         const Vector3f &v = static_cast<CShaderArgValVector3f *>(p)->value;
         return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
       }},
      {"CShaderArgValMatrix44f",
       [](CObject *p) {
         const Matrix44f m0;
         const Matrix44f &m = static_cast<CShaderArgValMatrix44f *>(p)->value;
         return m == m0 && m.m00 == 0.0f && m.m33 == 0.0f;
       }},
      {"CShaderArgValCOLOR", [](CObject *p) { return static_cast<CShaderArgValCOLOR *>(p)->value == 0xFFFFFFFFu; }},
      {"CShaderArgValUVMap", [](CObject *p) { return static_cast<CShaderArgValUVMap *>(p)->value.IsEmpty(); }},
      {"CShaderArgValColorMap",
       [](CObject *p) { return static_cast<CShaderArgValColorMap *>(p)->value.IsEmpty(); }},
      {"CShaderArgValTexture",
       [](CObject *p) { return static_cast<CShaderArgValTexture *>(p)->value.Get() == nullptr; }},
      {"CShaderArgValDepthCmp",
       [](CObject *p) { return INDEX(static_cast<CShaderArgValDepthCmp *>(p)->value) == 42; }},
      {"CShaderArgValBlendType",
       [](CObject *p) { return INDEX(static_cast<CShaderArgValBlendType *>(p)->value) == 500; }},
  };
  for (const Case &c : cases) {
    CObject *p = NewByName(c.strClass);
    ASSERT_NE(p, nullptr) << c.strClass;
    EXPECT_TRUE(c.pfCheck(p)) << c.strClass;
    EXPECT_NE(dynamic_cast<CShaderArgumentValue *>(p), nullptr) << c.strClass;
    memDeleteObject(p);
  }
  // The argument sets' base is of the second version; it cannot be made itself.
  CDataType *pdtArgs = mdtFindTypeByName("CShaderArgs");
  ASSERT_NE(pdtArgs, nullptr);
  EXPECT_EQ(pdtArgs->dt_iFormat, 2);
  // The modifiers are stored with the set under their label.
  const CDataType_StructMember *psm = static_cast<CDataType_Struct *>(pdtArgs)->FindMember("sa_smlModifiers");
  ASSERT_NE(psm, nullptr);
  EXPECT_STREQ(psm->GetLabel(), "Shader modifiers");
  EXPECT_EQ(psm->sm_tpType.GetType(), mdtFindTypeByName("CShaderModifierList"));
  EXPECT_EQ(NewByName("CShaderArgumentValue"), nullptr);
}

TEST_F(ShaderArgsTest, ValuesCopyAndCloneWithinTheirClassOnly) {
  CShaderArgValMatrix44f savm;
  savm.value.m03 = 7.0f;
  savm.value.m30 = -2.0f;
  CShaderArgValVector3f savv;
  savv.value = Vector3f{1.0f, 2.0f, 3.0f};
  CShaderArgValDepthCmp savd;
  savd.value = GFX_GREATER;
  CShaderArgValBlendType savb;
  savb.value = GFU_BT_ADD;
  CShaderArgValColorMap savcm;
  savcm.value = IDENT("Paint");

  CShaderArgumentValue *psavm = savm.Clone();
  EXPECT_EQ(static_cast<CShaderArgValMatrix44f *>(psavm)->value, savm.value);
  CShaderArgumentValue *psavv = savv.Clone();
  EXPECT_EQ(static_cast<CShaderArgValVector3f *>(psavv)->value.z, 3.0f);
  CShaderArgValDepthCmp savd2;
  savd2.Copy(savd);
  EXPECT_EQ(savd2.value, GFX_GREATER);
  CShaderArgValBlendType savb2;
  savb2.Copy(savb);
  EXPECT_EQ(savb2.value, GFU_BT_ADD);
  CShaderArgValColorMap savcm2;
  savcm2.Copy(savcm);
  EXPECT_EQ(savcm2.value, IDENT("Paint"));

  // A colour map and a UV map both hold a name, but are different classes: nothing is copied.
  dbgRearmCodeGuards();
  CShaderArgValUVMap savuv;
  savuv.Copy(savcm);
  EXPECT_TRUE(savuv.value.IsEmpty());
  memDeleteObject(psavm);
  memDeleteObject(psavv);
}

TEST_F(ShaderArgsTest, TextureValuesShareTheirTextureAndReleaseTheirOwn) {
  CStaticTexture *pstxA = memNew<CStaticTexture>();
  CStaticTexture *pstxB = memNew<CStaticTexture>();
  Ptr<CTexture> ptxA(pstxA);
  Ptr<CTexture> ptxB(pstxB);
  {
    CShaderArgValTexture savA;
    savA.value = ptxA;
    CShaderArgValTexture savB;
    savB.value = ptxB;
    EXPECT_EQ(pstxA->so_slReferences, 2);
    // Onto itself: the count stays.
    savA.Copy(savA);
    EXPECT_EQ(pstxA->so_slReferences, 2);
    EXPECT_EQ(savA.value.Get(), pstxA);
    // B takes A's texture and lets its own go.
    savB.Copy(savA);
    EXPECT_EQ(pstxA->so_slReferences, 3);
    EXPECT_EQ(pstxB->so_slReferences, 1);
  }
  // The values' destructors released theirs.
  EXPECT_EQ(pstxA->so_slReferences, 1);
}

TEST_F(ShaderArgsTest, FramesStartAsCopiesAndPoppingRestoresTheFrameBelow) {
  CShaderArgValFLOAT savf;
  CShaderArgValCOLOR savc;
  // Without a frame nothing is published and popping does nothing.
  shaSetInput(IDENT(), IDENT("Alpha"), &savf);
  shaPopInputs();
  EXPECT_EQ(shaGetInputFrameCount(), 0);
  EXPECT_EQ(shaGetInputCount(), 0);

  shaPushInputs(nullptr);
  EXPECT_EQ(shaGetInputCount(), 0);
  shaSetInput(IDENT(), IDENT("Alpha"), &savf);
  shaPushInputs(nullptr);
  ASSERT_EQ(shaGetInputCount(), 1);
  EXPECT_EQ(shaGetInput(0).si_idName, IDENT("Alpha"));
  EXPECT_EQ(shaGetInput(0).si_psavValue, &savf);
  EXPECT_EQ(shaGetInput(0).si_pdtType, savf.mdGetDataType());

  // A source of the right name and class is renamed in place; the given value is not used.
  shaSetInput(IDENT("Alpha"), IDENT("Beta"), &savf);
  // A source that exists only in another class: the value is appended under the destination name.
  shaSetInput(IDENT("Beta"), IDENT("Gamma"), &savc);
  // A missing source: appended as well.
  shaSetInput(IDENT("Nowhere"), IDENT("Delta"), &savf);
  ASSERT_EQ(shaGetInputCount(), 3);
  EXPECT_EQ(shaGetInput(0).si_idName, IDENT("Beta"));
  EXPECT_EQ(shaGetInput(1).si_idName, IDENT("Gamma"));
  EXPECT_EQ(shaGetInput(1).si_psavValue, &savc);
  EXPECT_EQ(shaGetInput(2).si_idName, IDENT("Delta"));

  shaPopInputs();
  ASSERT_EQ(shaGetInputCount(), 1);
  EXPECT_EQ(shaGetInput(0).si_idName, IDENT("Alpha"));
  shaPopInputs();
  EXPECT_EQ(shaGetInputFrameCount(), 0);
}

TEST_F(ShaderArgsTest, FetchTakesTheFirstInputOfTheNameAndClass) {
  CShaderArgValFLOAT savfFirst;
  savfFirst.value = 0.25f;
  CShaderArgValFLOAT savfSecond;
  savfSecond.value = 0.75f;
  CShaderArgValSLONG savl;
  savl.value = 9;

  CShaderArgValFLOAT savfTarget;
  savfTarget.value = 5.0f;
  // No frame: nothing.
  shaFetchInput(IDENT("Scale"), &savfTarget);
  EXPECT_EQ(savfTarget.value, 5.0f);

  shaPushInputs(nullptr);
  shaSetInput(IDENT(), IDENT("Scale"), &savl); // right name, other class
  shaSetInput(IDENT(), IDENT("Scale"), &savfFirst);
  shaSetInput(IDENT(), IDENT("Scale"), &savfSecond);
  shaSetInput(IDENT(), IDENT(), &savfSecond); // an input without a name
  // The empty name is never supplied, even by an input without a name.
  shaFetchInput(IDENT(), &savfTarget);
  EXPECT_EQ(savfTarget.value, 5.0f);
  shaFetchInput(IDENT("Scale"), &savfTarget);
  EXPECT_EQ(savfTarget.value, 0.25f);
  // Of the name but only of another class: kept.
  CShaderArgValCOLOR savc;
  savc.value = 0x11223344;
  shaFetchInput(IDENT("Scale"), &savc);
  EXPECT_EQ(savc.value, 0x11223344u);
  shaFetchInput(IDENT("Other"), &savfTarget);
  EXPECT_EQ(savfTarget.value, 0.25f);
  shaFetchInput(IDENT("Scale"), nullptr);
  shaPopInputs();
}

TEST_F(ShaderArgsTest, SetsFetchEveryLabelledMemberOfTheirClassAndItsBases) {
  CShaderArgValCOLOR savc;
  savc.value = 0x80402010;
  CShaderArgValFLOAT savfScale;
  savfScale.value = 3.5f;
  CShaderArgValFLOAT savfHidden;
  savfHidden.value = 8.0f;
  CShaderArgValUVMap savuv;
  savuv.value = IDENT("Second");

  CObject *p = NewByName("CTestArgs");
  ASSERT_NE(p, nullptr);
  auto *pta = static_cast<CTestArgs *>(p);
  pta->tba_valHidden.value = 1.0f;
  shaPushInputs(nullptr);
  shaSetInput(IDENT(), IDENT("Tint"), &savc);
  shaSetInput(IDENT(), IDENT("Scale"), &savfScale);
  shaSetInput(IDENT(), IDENT(), &savfHidden);
  pta->FetchInputs();
  EXPECT_EQ(pta->tba_valTint.value, 0x80402010u); // from the base class
  EXPECT_EQ(pta->ta_valScale.value, 3.5f);
  EXPECT_EQ(pta->tba_valHidden.value, 1.0f);  // no label
  EXPECT_TRUE(pta->ta_valUVMap.value.IsEmpty()); // not published

  // A later frame that publishes the UV map adds to what the set already took.
  shaPushInputs(nullptr);
  shaSetInput(IDENT(), IDENT("UVMap"), &savuv);
  pta->FetchInputs();
  EXPECT_EQ(pta->ta_valUVMap.value, IDENT("Second"));
  shaPopInputs();
  shaPopInputs();

  // A clone copies the values.
  CShaderArgs *psaClone = pta->Clone();
  EXPECT_EQ(static_cast<CTestArgs *>(psaClone)->ta_valScale.value, 3.5f);
  memDeleteObject(psaClone);
  memDeleteObject(p);
}

TEST_F(ShaderArgsTest, PushingAListAppliesItsModifiersInOrderAndCopiesNeverTakeThem) {
  CObject *p = NewByName("CTestArgs");
  ASSERT_NE(p, nullptr);
  auto *pta = static_cast<CTestArgs *>(p);
  // Both publish "Scale": the first one published is the one fetched.
  pta->sa_smlModifiers.sml_csmModifiers.Add(NewModifier("Scale", 2.0f));
  pta->sa_smlModifiers.sml_csmModifiers.Add(nullptr); // an empty slot, as a damaged file may leave
  pta->sa_smlModifiers.sml_csmModifiers.Add(NewModifier("Scale", 4.0f));
  CTestModifier::tm_strTrace.clear();
  shaPushInputs(&pta->sa_smlModifiers);
  EXPECT_EQ(CTestModifier::tm_strTrace, "ScaleScale");
  EXPECT_EQ(shaGetInputCount(), 2);
  pta->FetchInputs();
  EXPECT_EQ(pta->ta_valScale.value, 2.0f);
  shaPopInputs();

  // The values come over, the modifiers do not; copying onto a set keeps that set's own.
  CShaderArgs *psaClone = pta->Clone();
  EXPECT_EQ(static_cast<CTestArgs *>(psaClone)->ta_valScale.value, 2.0f);
  EXPECT_EQ(psaClone->sa_smlModifiers.sml_csmModifiers.Count(), 0);
  psaClone->sa_smlModifiers.sml_csmModifiers.Add(NewModifier("Tint", 1.0f));
  psaClone->Copy(*pta);
  EXPECT_EQ(psaClone->sa_smlModifiers.sml_csmModifiers.Count(), 1);
  // The sets delete their modifiers (the sanitiser's leak check sees any left).
  memDeleteObject(psaClone);
  memDeleteObject(p);
}

TEST_F(ShaderArgsTest, ListsCopyByCloningTheirModifiers) {
  CShaderModifierList smlEmpty;
  EXPECT_EQ(CShaderModifierList::Clone(smlEmpty), nullptr);

  CShaderModifierList sml;
  CTestModifier *ptmA = NewModifier("A", 1.0f);
  ptmA->sm_ulPlatforms = 0x2;
  sml.sml_csmModifiers.Add(ptmA);
  sml.sml_csmModifiers.Add(NewModifier("B", 2.0f));
  CShaderModifierList *psmlClone = CShaderModifierList::Clone(sml);
  ASSERT_NE(psmlClone, nullptr);
  ASSERT_EQ(psmlClone->sml_csmModifiers.Count(), 2);
  auto *ptmClone = static_cast<CTestModifier *>(psmlClone->sml_csmModifiers[0]);
  EXPECT_NE(ptmClone, ptmA);
  EXPECT_EQ(ptmClone->tm_idDst, IDENT("A"));
  EXPECT_EQ(ptmClone->sm_ulPlatforms, 0xFFFFFFFFu); // the platforms are not copied
  EXPECT_EQ(static_cast<CTestModifier *>(psmlClone->sml_csmModifiers[1])->tm_savf.value, 2.0f);

  // Copy replaces what the list held; a list copied onto itself keeps its modifiers.
  CShaderModifierList smlOther;
  smlOther.sml_csmModifiers.Add(NewModifier("C", 3.0f));
  psmlClone->Copy(smlOther);
  ASSERT_EQ(psmlClone->sml_csmModifiers.Count(), 1);
  EXPECT_EQ(static_cast<CTestModifier *>(psmlClone->sml_csmModifiers[0])->tm_idDst, IDENT("C"));
  psmlClone->Copy(*psmlClone);
  ASSERT_EQ(psmlClone->sml_csmModifiers.Count(), 1);
  memDelete(psmlClone);
}

} // namespace
