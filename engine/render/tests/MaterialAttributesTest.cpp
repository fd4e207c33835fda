// Material attributes: their defaults and persistent IDs, the default set that the engine's start-up makes,
// and the service that registers the resource types of presets and attributes.

#include "engine/render/tests/DefaultShaderTestSupport.h"

#include "core/meta/DataType.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/entry/EngineHooks.h"
#include "engine/render/MaterialAttributes.h"
#include "engine/render/ShaderPreset.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// Checks the values of a new attribute set, the type description its members are stored under, and
// the global state around it: the start-up hook, the default set and the registered resource
// types. Tests that need metadata register it themselves first, so each can run alone. The service
// test also undoes its registrations, and removes the resource registry if it had to create it.
TEST(MaterialAttributesTest, ANewSetHasTheDefaultPhysicalValues) {
  const CMaterialAttributes ma;
  EXPECT_EQ(ma.ma_fBuoyancyDensity, 1000.0f);
  EXPECT_EQ(ma.ma_fFriction, 0.707f);
  EXPECT_EQ(ma.ma_fRollingFriction, 0.1f);
  // Compared by bit pattern, about 0.5477, so that not even the last bit of the float may differ.
  EXPECT_EQ(std::bit_cast<ULONG>(ma.ma_fBounce), 0x3F0C3782u);
}

TEST(MaterialAttributesTest, TheMembersKeepTheIDsOfTheFiles) {
  dstRegisterMetadata();
  auto *pdts = static_cast<CDataType_Struct *>(CMaterialAttributes::md_pdtClassType);
  ASSERT_NE(pdts, nullptr);
  EXPECT_EQ(pdts->dt_eKind, DTT_STRUCT);
  struct Row {
    const char *strName;
    const char *strLabel;
    const char *strID;
  };
  // Rows follow the order of declaration, but the IDs do not: rolling friction comes third with ID
  // 4, bounce last with ID 3. An ID must stay with its member when members are reordered.
  const Row arows[] = {{"ma_fBuoyancyDensity", "Buoyancy density", "1"},
                       {"ma_fFriction", "Friction", "2"},
                       {"ma_fRollingFriction", "Rolling friction", "4"},
                       {"ma_fBounce", "Bounce", "3"}};
  // Stops the test on a wrong count, since the loop indexes four members.
  ASSERT_EQ(pdts->dst_ctMembers, 4);
  for (INDEX i = 0; i < 4; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    EXPECT_STREQ(sm.GetName(), arows[i].strName);
    EXPECT_STREQ(sm.GetLabel(), arows[i].strLabel);
    EXPECT_STREQ(sm.sm_idID.ConstData(), arows[i].strID);
  }
}

TEST(MaterialAttributesTest, StartUpMakesTheDefaultSetOnce) {
  dstRegisterMetadata();
  ASSERT_EQ(engGetHooks().eh_pfCreateDefaultMaterials, &mtrCreateDefaultMaterialAttributes);
  engGetHooks().eh_pfCreateDefaultMaterials();
  CMaterialAttributes *pma = mtrDefaultMaterial.Get();
  ASSERT_NE(pma, nullptr);
  EXPECT_EQ(pma->ma_fBuoyancyDensity, 1000.0f);
  EXPECT_EQ(pma->ma_fFriction, 0.707f);
  EXPECT_EQ(pma->ma_fRollingFriction, 0.1f);
  EXPECT_EQ(std::bit_cast<ULONG>(pma->ma_fBounce), 0x3F0C3782u);
  // A second call must keep the existing object. The address is compared, because a new set with
  // equal values would pass a check of the values.
  mtrCreateDefaultMaterialAttributes();
  EXPECT_EQ(mtrDefaultMaterial.Get(), pma);
}

TEST(MaterialAttributesTest, TheServiceRegistersBothTypesAndTheReplacementPreset) {
  dstRegisterMetadata();
  CService *psvc = svcFindService(IDENT("Service.MaterialAttributes"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);

  // Another test may have left a registry in place. Only one created here is deleted at the end.
  const BOOL bOwnRegistry = resGetResourceClassList() == nullptr;
  if (bOwnRegistry) resCreateResourceTypeRegistry();
  mtrRegisterMaterialTypes();
  struct Row {
    const char *strClass;
    const char *strMask;
    const char *strSingular;
  };
  const Row arows[] = {{"CShaderPreset", "*.mtr", "ShaderPreset"}, {"CMaterialAttributes", "", "MaterialAttributes"}};
  for (const Row &row : arows) {
    SCOPED_TRACE(row.strClass);
    CResourceTypeInfo rti;
    // Ends the test if the type is unknown, as the checks below would then read an unfilled
    // description.
    ASSERT_TRUE(resGetResourceTypeInfo(row.strClass, rti, FALSE));
    EXPECT_EQ(rti.rti_strGroup, CString("Material attributes"));
    EXPECT_EQ(rti.rti_strMask, CString(row.strMask));
    EXPECT_EQ(rti.rti_strClasses, CString(row.strClass));
    EXPECT_EQ(rti.rti_strSingular, CString(row.strSingular));
  }
  {
    // The replacement of a preset is the one-configuration preset.
    const Ptr<CResource> prs(resCreateReplacement(IDENT("CShaderPreset")));
    auto *psp = dynamic_cast<CShaderPreset *>(prs.Get());
    ASSERT_NE(psp, nullptr);
    // The number of configurations tells the two replacements apart: 1 while the types are
    // registered, 0 after they are unregistered.
    EXPECT_EQ(psp->sc_ascShaderConfigs.Count(), 1);
  }
  // Has to come before the registry is deleted, and the lookups that follow still need the
  // registry to show that both types are gone.
  mtrUnregisterMaterialTypes();
  for (const Row &row : arows) {
    CResourceTypeInfo rti;
    EXPECT_FALSE(resGetResourceTypeInfo(row.strClass, rti, FALSE)) << row.strClass;
  }
  {
    // Unregistering does not stop replacements: a preset is still made, but an empty one.
    const Ptr<CResource> prs(resCreateReplacement(IDENT("CShaderPreset")));
    auto *psp = dynamic_cast<CShaderPreset *>(prs.Get());
    ASSERT_NE(psp, nullptr);
    EXPECT_EQ(psp->sc_ascShaderConfigs.Count(), 0);
  }
  if (bOwnRegistry) resDeleteResourceTypeRegistry();
}

} // namespace
