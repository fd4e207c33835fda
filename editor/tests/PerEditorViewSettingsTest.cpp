// The editors' per-view settings: defaults, the data sources that controls edit them through, what CopyFrom
// takes over, and what a stored layout keeps of them.

#include "EditorTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "editor/PerEditorViewSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the settings objects that editors keep per view along three routes: their members
// directly, the data sources paired with the values, and the stored view configuration. Many
// checks compare addresses as well as values, because a data source hands out the settings' own
// member, so a write through it needs no copying back. The type table ties the routes together: it
// names the type of each value and lists which members a class declares for storing. The last two
// tests put heap-made settings into stored views, one taken through a save and a read, the other
// through a copy of the view.
class PerEditorViewSettingsTest : public CEditorSettingsFixture {};

// One value of a settings class: its data source, the value, and the enumeration it is typed with.
struct Value {
  CDataSource *pds;
  // Address of the settings member itself. The test reads it as a ULONG and also expects the
  // source to return this very address.
  const void *pValue;
  ULONG ulDefault;
  const char *strEnum;
};

TEST_F(PerEditorViewSettingsTest, NewSettingsHoldTheDefaultsAndTheirSourcesAnswerTheTypedValue) {
  CWorldEditorViewSettings wevs;
  CAnimationEditorViewSettings aevs;
  CModelEditorViewSettings mevs;
  CFontEditorViewSettings fevs;
  // The rows point into the four settings objects above, so those must stay alive and in place
  // while the table is used.
  const Value aval[] = {
      {&wevs.wevs_dsRenderStyle, &wevs.wevs_wsrsRenderStyle, 1, "WorldSceneRenderStyle"},
      {&wevs.wevs_dsRenderModifiers, &wevs.wevs_wsrsmRenderModifiers, 16, "WorldSceneRenderStyleModifiers"},
      {&aevs.aevs_dsRenderModifiers, &aevs.aevs_rmRenderModifiers, 15, "AnimSceneRenderModifiers"},
      {&mevs.mevs_dsRenderStyleModifiers, &mevs.mevs_rmRenderStyleModifiers, 0, "ModelSceneRenderStyleModifiers_2"},
      {&fevs.fevs_dsStyle, &fevs.fevs_fdsStyle, 0, "FontDisplayStyle"},
      {&fevs.fevs_dsCharsFlags, &fevs.fevs_fcfCharsFlags, 0, "FontCharacterFlags"},
  };
  for (const Value &v : aval) {
    EXPECT_EQ(*static_cast<const ULONG *>(v.pValue), v.ulDefault) << v.strEnum;
    EXPECT_EQ(v.pds->GetObjectCount(), 1) << v.strEnum;
    const CMetaPointer mp = v.pds->GetObject(0);
    EXPECT_EQ(mp.mp_pObject, v.pValue) << v.strEnum;
    // Stops here on a null type: it would compare equal to a failed lookup in the next check and
    // then be dereferenced for its size.
    ASSERT_NE(mp.mp_pdtDataType, nullptr) << v.strEnum;
    EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName(v.strEnum)) << v.strEnum;
    // The four bytes are what allow the value to be read and written through a ULONG pointer, here
    // and at the end of the test.
    EXPECT_EQ(mp.mp_pdtDataType->dt_slSize, 4) << v.strEnum;
    // With a single object, 1 is the first index past the end and -1 the first below the start;
    // both must give the empty pair.
    for (INDEX i : {1, -1}) {
      const CMetaPointer mpOther = v.pds->GetObject(i);
      EXPECT_EQ(mpOther.mp_pObject, nullptr) << v.strEnum << " " << i;
      EXPECT_EQ(mpOther.mp_pdtDataType, nullptr) << v.strEnum << " " << i;
    }
    // The constructor announced the value.
    EXPECT_GT(v.pds->GetChangeCount(), 0) << v.strEnum;
  }
  // The 15 from the table, spelled out: these four flags together.
  EXPECT_EQ(ULONG(aevs.aevs_rmRenderModifiers),
            ULONG(ASRM_ENVELOPES | ASRM_SELECTION | ASRM_MOTION_PATH | ASRM_KEYFRAMES));
  // This value is an identifier, not a four-byte enumeration, so it can't go through the table.
  const CFontViewSettings fvs;
  EXPECT_EQ(fvs.vs_idBackColor, IDENT("View.BackColor"));

  // A control that edits the value through the source edits the settings.
  *static_cast<ULONG *>(aevs.aevs_dsRenderModifiers.GetObject(0).mp_pObject) = ASRM_KEYFRAME_AXIS;
  EXPECT_EQ(aevs.aevs_rmRenderModifiers, ASRM_KEYFRAME_AXIS);
}

// The member lists decide what survives a save: wevs_wsrsRenderStyle has a data source but is not
// declared here, and the stored layout test below sees it fall back to its default.
TEST_F(PerEditorViewSettingsTest, TheClassesAreDeclaredWithTheirFormatsBasesAndStoredMembers) {
  struct Case {
    const char *strClass;
    INDEX iFormat;
    // Empty for a class without a base, because a null GetBase() is turned into an empty string
    // before the comparison.
    const char *strBase;
    std::vector<std::string> astrMembers; // name:id
  };
  const Case acase[] = {
      {"CBaseEditorViewSettings", 1, "", {}},
      {"CViewSettings", 1, "", {"vs_idBackColor:1"}},
      {"CWorldEditorViewSettings", 2, "CBaseEditorViewSettings", {"wevs_wsrsmRenderModifiers:1"}},
      {"CSkeletonEditorViewSettings", 1, "CBaseEditorViewSettings", {}},
      {"CAnimationEditorViewSettings", 2, "CBaseEditorViewSettings", {"aevs_rmRenderModifiers:1"}},
      {"CModelEditorViewSettings", 1, "CBaseEditorViewSettings", {"mevs_rmRenderStyleModifiers:2"}},
      {"CCollisionEditorViewSettings", 1, "CBaseEditorViewSettings", {}},
      {"CDestructionEditorViewSettings", 1, "CBaseEditorViewSettings", {}},
      {"CTextEditorViewSettings", 1, "CBaseEditorViewSettings", {}},
      {"CFontViewSettings", 5, "CViewSettings", {}},
      {"CFontEditorViewSettings", 3, "CBaseEditorViewSettings", {"fevs_fdsStyle:1", "fevs_fcfCharsFlags:2"}},
  };
  for (const Case &c : acase) {
    CDataType *pdt = mdtFindTypeByName(c.strClass);
    ASSERT_NE(pdt, nullptr) << c.strClass;
    // The cast that follows is unchecked, so a type that is not a struct has to end the test here.
    ASSERT_TRUE(pdt->IsStruct()) << c.strClass;
    const CDataType_Struct *pdts = static_cast<const CDataType_Struct *>(pdt);
    EXPECT_EQ(pdt->dt_iFormat, c.iFormat) << c.strClass;
    const CDataType *pdtBase = pdts->GetBase();
    EXPECT_EQ(std::string(pdtBase != nullptr ? pdtBase->GetNameText() : ""), c.strBase) << c.strClass;
    std::vector<std::string> astrMembers;
    // Walks only the members a class declares itself: CFontViewSettings gives an empty list
    // although its base declares vs_idBackColor.
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      astrMembers.push_back(std::string(sm.GetName()) + ":" + sm.sm_idID.ConstData());
    }
    // Comparing whole vectors checks the order too, and fails on an extra member as well as on a
    // missing one.
    EXPECT_EQ(astrMembers, c.astrMembers) << c.strClass;
    // Created by name, as a stored layout creates them.
    CMetaPointer mp = mdtNewObject(CTypePtr(c.strClass));
    ASSERT_NE(mp.mp_pObject, nullptr) << c.strClass;
    // The object belongs to the test. Its C++ class isn't known in this loop, so it is deleted
    // through the type it was created with.
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST_F(PerEditorViewSettingsTest, CopyFromTakesOverExactlyTheListedValues) {
  CWorldEditorViewSettings wevsSource, wevs;
  wevsSource.wevs_wsrsRenderStyle = WSRS_NONE;
  wevsSource.wevs_wsrsmRenderModifiers = WorldSceneRenderStyleModifiers(WSRSM_SELECTION | WSRSM_SELECTIONRANGES);
  wevs.CopyFrom(wevsSource);
  EXPECT_EQ(wevs.wevs_wsrsRenderStyle, WSRS_NONE);
  // 48 is both flags together. The default is 16, so a target left untouched would fail.
  EXPECT_EQ(ULONG(wevs.wevs_wsrsmRenderModifiers), 48u);

  CAnimationEditorViewSettings aevsSource, aevs;
  aevsSource.aevs_rmRenderModifiers = ASRM_MOTION_PATH;
  aevs.CopyFrom(aevsSource);
  EXPECT_EQ(aevs.aevs_rmRenderModifiers, ASRM_MOTION_PATH);

  CModelEditorViewSettings mevsSource, mevs;
  mevsSource.mevs_rmRenderStyleModifiers = MSRSM_FORCED_BBOX;
  mevs.CopyFrom(mevsSource);
  EXPECT_EQ(mevs.mevs_rmRenderStyleModifiers, MSRSM_FORCED_BBOX);

  CFontEditorViewSettings fevsSource, fevs;
  fevsSource.fevs_fdsStyle = FDS_TEXTURE;
  fevsSource.fevs_fcfCharsFlags = FCF_BOUNDING_BOX;
  fevs.CopyFrom(fevsSource);
  EXPECT_EQ(fevs.fevs_fdsStyle, FDS_TEXTURE);
  EXPECT_EQ(fevs.fevs_fcfCharsFlags, FCF_BOUNDING_BOX);

  CFontViewSettings fvsSource, fvs;
  fvsSource.vs_idBackColor = IDENT("Font.Back");
  fvs.CopyFrom(fvsSource);
  EXPECT_EQ(fvs.vs_idBackColor, IDENT("Font.Back"));

  // Settings of another class have nothing to give: the target keeps its values.
  CModelEditorViewSettings mevsOther;
  mevsOther.mevs_rmRenderStyleModifiers = MSRSM_SELECTION_2;
  // CopyFrom accepts settings of any class, so the target has to recognise the source's class
  // before reading members from it.
  fevs.CopyFrom(mevsOther);
  EXPECT_EQ(fevs.fevs_fdsStyle, FDS_TEXTURE);
  wevs.CopyFrom(CBaseEditorViewSettings());
  EXPECT_EQ(wevs.wevs_wsrsRenderStyle, WSRS_NONE);

  // Classes without values: nothing changes and nothing breaks.
  CSkeletonEditorViewSettings skevs;
  CTextEditorViewSettings tevs;
  skevs.CopyFrom(aevsSource);
  // Copying from itself must be harmless too.
  tevs.CopyFrom(tevs);
  CBaseEditorViewSettings bevs;
  bevs.CopyFrom(wevsSource);
}

TEST_F(PerEditorViewSettingsTest, AStoredWorldLayoutKeepsTheModifiersAndResetsTheStyle) {
  const IDENT idHolder("Holder.World");
  const IDENT idKind("World editor view settings");
  AddHolderType(idHolder);
  guiSetStoredViewCount(idHolder, 0, 1);
  // Runs after the holder type and the view count are set, so that configuration 0 has the view 0
  // that the settings are added to.
  guiFillNewStoredViews();
  CWorldEditorViewSettings *pwevs = memNew<CWorldEditorViewSettings>();
  // Differs from the style expected after the read, so a style that did get stored would be
  // noticed.
  pwevs->wevs_wsrsRenderStyle = WSRS_SHADING;
  pwevs->wevs_wsrsmRenderModifiers = WSRSM_SELECTIONRANGES;
  AddStoredEditorViewSettings(Configuration(idHolder, 0), 0, idKind, pwevs);
  CFontViewSettings *pfvs = memNew<CFontViewSettings>();
  pfvs->vs_idBackColor = IDENT("Font.Back");
  AddStoredViewSettings(Configuration(idHolder, 0), 0, IDENT("Font view settings"), pfvs);

  ASSERT_TRUE(SaveViewConfigAndReadItBack("Profiles/Default/"));
  // Looked up anew, so the checks are on what the read produced and not on pwevs. The dynamic_cast
  // gives null for settings of the wrong class as well as for none found, and the assertion
  // catches both.
  const auto *pwevsRead = dynamic_cast<const CWorldEditorViewSettings *>(
      guiFindStoredEditorViewSettings(Configuration(idHolder, 0), 0, idKind));
  ASSERT_NE(pwevsRead, nullptr);
  EXPECT_EQ(pwevsRead->wevs_wsrsmRenderModifiers, WSRSM_SELECTIONRANGES);
  // The style is not a declared member, so the read object keeps what its constructor set.
  EXPECT_EQ(pwevsRead->wevs_wsrsRenderStyle, WSRS_SHADER);
  // The data sources of the read object edit the read object.
  EXPECT_EQ(const_cast<CWorldEditorViewSettings *>(pwevsRead)->wevs_dsRenderModifiers.GetObject(0).mp_pObject,
            &pwevsRead->wevs_wsrsmRenderModifiers);
  const auto *pfvsRead = dynamic_cast<const CFontViewSettings *>(
      guiFindStoredViewSettings(Configuration(idHolder, 0), 0, IDENT("Font view settings")));
  ASSERT_NE(pfvsRead, nullptr);
  EXPECT_EQ(pfvsRead->vs_idBackColor, IDENT("Font.Back"));
}

TEST_F(PerEditorViewSettingsTest, ACopiedStoredViewOwnsClonesOfItsSettings) {
  CStoredViewData svd;
  CFontEditorViewSettings *pfevs = memNew<CFontEditorViewSettings>();
  pfevs->fevs_fdsStyle = FDS_FIXED;
  svd.dvs_asevsEditorSettings.Add(memNew<CStoredEditorViewSettings>(IDENT("Font editor view settings"), pfevs));
  // An entry may have a name and no settings; the copy must keep the entry and its null pointer
  // instead of cloning.
  svd.dvs_asvsViewSettings.Add(memNew<CStoredViewSettings>(IDENT("Empty"), nullptr));
  const CStoredViewData svdCopy(svd);
  ASSERT_EQ(svdCopy.dvs_asevsEditorSettings.Count(), 1);
  const auto *pfevsCopy =
      dynamic_cast<const CFontEditorViewSettings *>(svdCopy.dvs_asevsEditorSettings[0]->sevs_pbevsSettings);
  ASSERT_NE(pfevsCopy, nullptr);
  // Equal contents are not enough: a shared pointer would leave two views holding the same
  // settings object.
  EXPECT_NE(pfevsCopy, pfevs);
  EXPECT_EQ(pfevsCopy->fevs_fdsStyle, FDS_FIXED);
  ASSERT_EQ(svdCopy.dvs_asvsViewSettings.Count(), 1);
  EXPECT_EQ(svdCopy.dvs_asvsViewSettings[0]->svs_pvsSettings, nullptr);
  // The rectangle was not set in this test, so the copy shows the source's initial one.
  EXPECT_EQ(DescribeRect(svdCopy.svd_rcRelative), "fixed 0, fixed 0, glued 0, glued 0");
}

} // namespace
