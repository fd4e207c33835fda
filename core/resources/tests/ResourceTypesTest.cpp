// The registry of resource types, the core's own row and replacement creators.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ClassesOf(const CStaticStackArray<CResourceTypeInfo> &arti) {
  std::vector<std::string> astr;
  for (const CResourceTypeInfo &rti : arti) astr.push_back(rti.rti_strClass.ConstData());
  return astr;
}

// The texts come in the order in which resRegisterResourceType takes them, so an expected row
// reads like its registration.
std::vector<std::string> TextsOf(const CResourceTypeInfo &rti) {
  return {rti.rti_strClass.ConstData(), rti.rti_strGroup.ConstData(), rti.rti_strMask.ConstData(),
          rti.rti_strClasses.ConstData(), rti.rti_strSingular.ConstData()};
}

// Each test starts with an empty registry, made after the test classes are known to the metadata.
// The core's own row is not in it: tests that need it register it themselves.
class ResourceTypesTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    resCreateResourceTypeRegistry();
  }
  void TearDown() override { resDeleteResourceTypeRegistry(); }

  static void RegisterTextureRow() {
    resRegisterResourceType("CRtTexture", "Textures", "*.tex", "CRtStaticTexture;CRtAnimTexture", "Texture");
  }
};

TEST_F(ResourceTypesTest, TheServicesThatKeepTheRegistryAndTheCoreRow) {
  struct Case {
    const char *strName;
    INDEX iRunLevel;
    FServiceFunction pfStart;
    FServiceFunction pfStop;
  };
  // The two services need different run levels, because a row registered while there is no
  // registry is lost.
  const Case cases[] = {
      {"Service.ResourceBrowseInfo", 0, &resCreateResourceTypeRegistry, &resDeleteResourceTypeRegistry},
      {"Service.Resource", 11, &resRegisterCoreResourceTypes, &resUnregisterCoreResourceTypes},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CService *psvc = svcFindService(IDENT(c.strName));
    ASSERT_NE(psvc, nullptr);
    EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
    EXPECT_EQ(psvc->svc_iRunLevel, c.iRunLevel);
    EXPECT_EQ(psvc->svc_iPriority, 100);
    EXPECT_EQ(psvc->svc_pfStart, c.pfStart);
    EXPECT_EQ(psvc->svc_pfStop, c.pfStop);
  }
}

TEST_F(ResourceTypesTest, ARowIsFoundByItsClassWithoutCase) {
  resRegisterCoreResourceTypes();
  CResourceTypeInfo rti;
  // The row is returned with its class as registered, "CResource", and not in the spelling of the
  // request.
  EXPECT_TRUE(resGetResourceTypeInfo("cresource", rti, FALSE));
  EXPECT_EQ(TextsOf(rti), (std::vector<std::string>{"CResource", "Resource", "*.rsc", "CResource", "Resource"}));
  resUnregisterCoreResourceTypes();
  EXPECT_FALSE(resGetResourceTypeInfo("CResource", rti, FALSE));
}

TEST_F(ResourceTypesTest, AClassWithoutARowTakesTheLatestRowOfABaseOnlyWhenAsked) {
  resRegisterCoreResourceTypes();
  RegisterTextureRow();
  struct Case {
    const char *strClass;
    BOOL bOrBase;
    BOOL bExpected;
    std::vector<std::string> astrExpected;
  };
  const std::vector<std::string> astrTexture = {"CRtTexture", "Textures", "*.tex", "CRtStaticTexture;CRtAnimTexture",
                                                "Texture"};
  const std::vector<std::string> astrResource = {"CResource", "Resource", "*.rsc", "CResource", "Resource"};
  // CRtStaticTexture has no row but two bases with one, and gets that of CRtTexture, registered
  // second. CRtSound has only CResource above it. When nothing is found the result is FALSE, but
  // rti is still filled: it gets the class asked for and general texts such as "All resources" and
  // "*.*".
  const Case cases[] = {
      {"CRtStaticTexture", TRUE, TRUE, astrTexture},
      {"CRtSound", TRUE, TRUE, astrResource},
      {"CRtStaticTexture", FALSE, FALSE, {"CRtStaticTexture", "All resources", "*.*", "*", ""}},
      // A class the metadata does not know has no bases.
      {"CRtNoSuchClass", TRUE, FALSE, {"CRtNoSuchClass", "All resources", "*.*", "*", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.strClass) + (c.bOrBase ? " or base" : ""));
    CResourceTypeInfo rti;
    EXPECT_EQ(resGetResourceTypeInfo(c.strClass, rti, c.bOrBase), c.bExpected);
    EXPECT_EQ(TextsOf(rti), c.astrExpected);
  }
  resUnregisterCoreResourceTypes();
}

TEST_F(ResourceTypesTest, UnregisteringRemovesTheFirstEqualRowAndKeepsTheOrder) {
  resRegisterResourceType("CRtSound", "Sound", "*.wav;*.mp3;*.ogg", "CRtSound", "Sound");
  RegisterTextureRow();
  // Equal rows may be registered more than once; each is kept as a row of its own.
  resRegisterResourceType("CRtSound", "Sound", "*.wav;*.mp3;*.ogg", "CRtSound", "Sound");
  resRegisterResourceType("CRtSound", "Sound", "*.wav", "CRtSound", "Sound");
  // All five texts are compared without case. The list is now Sound, Texture, Sound,
  // Sound("*.wav"), and this removes its first entry, leaving Texture, Sound, Sound("*.wav").
  resUnregisterResourceType("crtsound", "SOUND", "*.WAV;*.MP3;*.OGG", "CRtSound", "sound");
  // A row that differs in one text is not removed.
  resUnregisterResourceType("CRtSound", "Sound", "*.ogg", "CRtSound", "Sound");
  CStaticStackArray<CResourceTypeInfo> arti;
  resGetResourceTypes(arti);
  ASSERT_EQ(ClassesOf(arti), (std::vector<std::string>{"CRtTexture", "CRtSound", "CRtSound"}));
  // The class names alone would not show which rows are left, so the masks are checked too.
  EXPECT_STREQ(arti[1].rti_strMask, "*.wav;*.mp3;*.ogg");
  EXPECT_STREQ(arti[2].rti_strMask, "*.wav");
}

TEST_F(ResourceTypesTest, DerivedTypesAreTheKnownClassesBelowTheGivenOne) {
  resRegisterCoreResourceTypes();
  RegisterTextureRow();
  resRegisterResourceType("CRtUnknownClass", "Unknown", "*.unk", "CRtUnknownClass", "Unknown");
  resRegisterResourceType("CRtSound", "Sound", "*.wav", "CRtSound", "Sound");
  struct Case {
    const char *strClass;
    std::vector<std::string> astrExpected;
  };
  // CResource itself is left out, and so is CRtUnknownClass, which has a row but no metadata to
  // place it below anything. CRtTexture gives an empty list although CRtStaticTexture derives from
  // it, because only classes with a row of their own are listed.
  const Case cases[] = {
      {"CResource", {"CRtTexture", "CRtSound"}},
      {"CRtTexture", {}},
      {"CRtNoSuchClass", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strClass);
    CStaticStackArray<CResourceTypeInfo> arti;
    resGetDerivedResourceTypes(c.strClass, arti);
    EXPECT_EQ(ClassesOf(arti), c.astrExpected);
  }
  resUnregisterCoreResourceTypes();
}

TEST_F(ResourceTypesTest, WithoutTheRegistryNothingHappens) {
  resDeleteResourceTypeRegistry();
  CLogWatch lw;
  RegisterTextureRow();
  CResourceTypeInfo rti;
  // A marker for the difference from a failed search in an existing registry, which overwrites rti
  // with general texts. Without a registry rti is left as it was.
  rti.rti_strGroup = "untouched";
  EXPECT_FALSE(resGetResourceTypeInfo("CRtTexture", rti, TRUE));
  EXPECT_STREQ(rti.rti_strGroup, "untouched");
  CStaticStackArray<CResourceTypeInfo> arti;
  resGetResourceTypes(arti);
  resGetDerivedResourceTypes("CResource", arti);
  resUnregisterResourceType("CRtTexture", "Textures", "*.tex", "CRtStaticTexture;CRtAnimTexture", "Texture");
  EXPECT_EQ(arti.Count(), 0);
  // The new registry shows that the earlier registration was not stored for later, and it gives
  // TearDown one to delete.
  resCreateResourceTypeRegistry();
  resGetResourceTypes(arti);
  EXPECT_EQ(arti.Count(), 0) << "the rows registered without a registry went nowhere";
}

TEST_F(ResourceTypesTest, TheClassListIsTheRegistryWhileItsServiceRuns) {
  CStaticStackArray<CResourceTypeInfo> *parti = resGetResourceClassList();
  ASSERT_NE(parti, nullptr);
  EXPECT_EQ(parti->Count(), 0);
  EXPECT_EQ(parti->ssa_ctGrowStep, 16);
  RegisterTextureRow();
  // Registering a row adds to the same array, so the pointer obtained earlier still shows the
  // current rows.
  ASSERT_EQ(resGetResourceClassList(), parti);
  EXPECT_EQ(ClassesOf(*parti), std::vector<std::string>{"CRtTexture"});
  // The array goes with the registry. From here on parti must not be used, and the list has to be
  // asked for again.
  resDeleteResourceTypeRegistry();
  EXPECT_EQ(resGetResourceClassList(), nullptr);
  resCreateResourceTypeRegistry();
  ASSERT_NE(resGetResourceClassList(), nullptr);
  EXPECT_EQ(resGetResourceClassList()->Count(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Replacements.

CResource *NewStaticTexture() { return memNew<CRtStaticTexture>(); }
// No return statement is needed, since errThrowF leaves by an exception.
CResource *ThrowWhileCreating() { errThrowF("No memory for the replacement."); }

TEST_F(ResourceTypesTest, AReplacementComesFromTheClassesOwnCreatorElseIsADefaultObject) {
  resRegisterCoreResourceTypes();
  resRegisterReplacementCreator(IDENT("CRtTexture"), &NewStaticTexture);
  struct Case {
    const char *strClass;
    const char *strExpected; // the class of the replacement, "" for none
  };
  // Creators are not inherited in either direction: CRtSound gets a default object although its
  // base CResource has a creator. A class unknown to the metadata can't be made at all and gives
  // null.
  const Case cases[] = {
      {"CRtStaticTexture", "CRtStaticTexture"}, // a creator serves its own class only: a default object
      {"CRtTexture", "CRtStaticTexture"},
      {"CRtSound", "CRtSound"},
      {"CResource", "CDummyResource"}, // the core's creator of the abstract CResource
      {"CRtNoSuchClass", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strClass);
    CResource *prs = resCreateReplacement(IDENT(c.strClass));
    const std::string strClass = prs != nullptr ? prs->mdGetDataType()->GetNameText() : "";
    EXPECT_EQ(strClass, c.strExpected);
    if (prs != nullptr) {
      // The mark is there whether the object came from a creator or was made by default.
      EXPECT_TRUE(prs->IsReplacement());
    }
    // The caller owns the replacement and deletes it. For CRtNoSuchClass this is called with null.
    memDeleteObject(prs);
  }
  // An object of the same class made in the ordinary way carries no mark.
  CResource *prsPlain = memNew<CRtStaticTexture>();
  EXPECT_FALSE(prsPlain->IsReplacement());
  memDeleteObject(prsPlain);
  // TearDown deletes only the registry of types, so the test takes its creator out itself, naming
  // the same class and function as when it was registered.
  resUnregisterReplacementCreator(IDENT("CRtTexture"), &NewStaticTexture);
  resUnregisterCoreResourceTypes();
  // With the creator gone, CRtTexture falls back to a default object of its own class instead of
  // CRtStaticTexture.
  CResource *prs = resCreateReplacement(IDENT("CRtTexture"));
  ASSERT_NE(prs, nullptr);
  EXPECT_STREQ(prs->mdGetDataType()->GetNameText(), "CRtTexture");
  memDeleteObject(prs);
}

TEST_F(ResourceTypesTest, ACreatorThatThrowsGivesNoReplacement) {
  resRegisterReplacementCreator(IDENT("CRtSound"), &ThrowWhileCreating);
  CLogWatch lw;
  // The exception does not reach the caller: it becomes a null result, and its message goes to the
  // log as an error. Callers therefore have to test for null even when the class is known.
  EXPECT_EQ(resCreateReplacement(IDENT("CRtSound")), nullptr);
  EXPECT_EQ(lw.Count(CMT_ERROR, "No memory for the replacement."), 1);
  resUnregisterReplacementCreator(IDENT("CRtSound"), &ThrowWhileCreating);
}

} // namespace
