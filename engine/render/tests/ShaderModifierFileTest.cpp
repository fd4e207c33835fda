// Argument sets with their modifiers as metadata files, as material presets store them: every kind of
// modifier comes back with its settings, and a damaged file fails its read with an error.

#include "core/meta/tests/MetaFileBytes.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/model/Graph.h"
#include "engine/render/ShaderModifiers.h"
#include "engine/render/TextureLayerShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes a texture-layer argument set with three modifiers to bytes, reads it back as a new object
// and compares the settings, once in binary and once as text. FillSet builds the set, and Written
// and Read pass it through the shared metadata test helpers. Both tests register the types before
// they write or read anything. The second test cuts the binary form short and expects an error in
// place of an object.
void RegisterMetadata() {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
}

// A texture-layer set with one modifier of each kind.
void FillSet(CTextureLayerShaderArgs &tlsa) {
  auto *pcsm = memNew<CConstantShaderModifier>();
  pcsm->csm_idSrc = IDENT("Glow");
  pcsm->csm_idDst = IDENT("Tint");
  auto *psavc = memNew<CShaderArgValCOLOR>();
  psavc->value = 0x80402010;
  pcsm->csm_psav = psavc;
  // Differs from the default of all bits set, so a mask lost on the way would be noticed.
  pcsm->sm_ulPlatforms = 0x1;
  auto *pfgsm = memNew<CFloatGraphShaderModifier>();
  pfgsm->fgsm_idDst = IDENT("Fade");
  // The constructor has already made a graph; it is freed before the pointer is replaced, or it
  // would leak.
  memDeleteObject(pfgsm->fgsm_pgrGraph);
  pfgsm->fgsm_pgrGraph = memNew<CValueGraph>(0.5f);
  pfgsm->fgsm_fLoopPeriod = 3.0f;
  auto *pgsm = memNew<CGradientShaderModifier>();
  pgsm->gsm_idDst = IDENT("Paint");
  // Joins the white key that the constructor puts at 0, which makes two keys in all.
  pgsm->gsm_gradGradient.AddKey(1.0f, 0xFF0000FF);
  pgsm->gsm_fLoopPeriod = 2.0f;
  // The order of the Add calls matters: the test looks for the modifiers at positions 0, 1 and 2.
  tlsa.sa_smlModifiers.sml_csmModifiers.Add(pcsm);
  tlsa.sa_smlModifiers.sml_csmModifiers.Add(pfgsm);
  tlsa.sa_smlModifiers.sml_csmModifiers.Add(pgsm);
}

std::vector<UBYTE> Written(CTextureLayerShaderArgs &tlsa, BOOL bText) {
  return mdtestWrite(tlsa.mdGetDataType(), &tlsa, bText);
}

CMetaPointer Read(const std::vector<UBYTE> &aub, std::string &strError) { return mdtestRead(aub, strError); }

TEST(ShaderModifierFileTest, EveryKindOfModifierComesBackWithItsSettings) {
  RegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    CTextureLayerShaderArgs tlsa;
    FillSet(tlsa);
    std::string strError;
    const CMetaPointer mp = Read(Written(tlsa, bText), strError);
    ASSERT_NE(mp.mp_pObject, nullptr) << strError;
    auto *ptlsa = static_cast<CTextureLayerShaderArgs *>(static_cast<CObject *>(mp.mp_pObject));
    const CDynamicContainer<CShaderModifier> &csm = ptlsa->sa_smlModifiers.sml_csmModifiers;
    ASSERT_EQ(csm.Count(), 3) << bText;
    // The dynamic casts check that each element was rebuilt as its own class and not merely as
    // some modifier.
    auto *pcsm = dynamic_cast<CConstantShaderModifier *>(csm[0]);
    ASSERT_NE(pcsm, nullptr);
    EXPECT_EQ(pcsm->csm_idSrc, IDENT("Glow"));
    EXPECT_EQ(pcsm->csm_idDst, IDENT("Tint"));
    EXPECT_EQ(pcsm->sm_ulPlatforms, 0x1u);
    auto *psavc = dynamic_cast<CShaderArgValCOLOR *>(pcsm->csm_psav);
    ASSERT_NE(psavc, nullptr);
    EXPECT_EQ(psavc->value, 0x80402010u);
    auto *pfgsm = dynamic_cast<CFloatGraphShaderModifier *>(csm[1]);
    ASSERT_NE(pfgsm, nullptr);
    ASSERT_NE(pfgsm->fgsm_pgrGraph, nullptr);
    EXPECT_FLOAT_EQ(pfgsm->fgsm_pgrGraph->GetValue(0.0f), 0.5f);
    EXPECT_EQ(pfgsm->fgsm_fLoopPeriod, 3.0f);
    auto *pgsm = dynamic_cast<CGradientShaderModifier *>(csm[2]);
    ASSERT_NE(pgsm, nullptr);
    // The default key and the one added. A reader that appended to the keys of a freshly
    // constructed gradient would end up with three.
    EXPECT_EQ(pgsm->gsm_gradGradient.grad_ackfColorKeyFrames.Count(), 2);
    EXPECT_EQ(pgsm->gsm_fLoopPeriod, 2.0f);

    // The set read draws as the one written: its modifiers publish into a frame it fetches from.
    shaPushInputs(&ptlsa->sa_smlModifiers);
    // One input for each modifier. No outer frame supplies "Glow", so the constant publishes its
    // own colour.
    EXPECT_EQ(shaGetInputCount(), 3);
    // The frame points at values inside the modifiers, so it is popped before the object is
    // deleted.
    shaPopInputs();
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST(ShaderModifierFileTest, ADamagedFileFailsItsRead) {
  RegisterMetadata();
  CTextureLayerShaderArgs tlsa;
  FillSet(tlsa);
  const std::vector<UBYTE> aubWhole = Written(tlsa, FALSE);
  // More than 16 bytes means that even the shortest cut, a quarter, keeps at least 4.
  ASSERT_GT(aubWhole.size(), 16u);
  // Cut short at a few places through the body: every read fails with a message, none crashes.
  for (size_t ctKeep : {aubWhole.size() / 4, aubWhole.size() / 2, aubWhole.size() * 3 / 4}) {
    std::vector<UBYTE> aub(aubWhole.begin(), aubWhole.begin() + std::ptrdiff_t(ctKeep));
    std::string strError;
    const CMetaPointer mp = Read(aub, strError);
    EXPECT_EQ(mp.mp_pObject, nullptr) << ctKeep;
    EXPECT_FALSE(strError.empty()) << ctKeep;
    // Reached with an object only if the expectation above has failed; it then keeps that failure
    // from leaking as well.
    if (mp.mp_pObject != nullptr) mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

} // namespace
