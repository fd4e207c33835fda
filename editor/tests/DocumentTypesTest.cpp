// The document-type registry: answers of an empty registry, the one report per question about a type that is
// not registered, the first of two records of one type, the masks of a resource class and of the extra mask,
// and which type opens a file or a resource.

#include "editor/DocumentTypes.h"
#include "editor/tests/EditorCoreTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DocumentTypesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ecRegisterClasses();
    guiGetDocumentTypeTable().Clear();
    dt_bOwnRegistry = resGetResourceClassList() == nullptr;
    if (dt_bOwnRegistry) resCreateResourceTypeRegistry();
  }
  void TearDown() override {
    for (const auto &astr : dt_aastrRegistered) {
      resUnregisterResourceType(astr[0].c_str(), astr[1].c_str(), astr[2].c_str(), astr[3].c_str(), "");
    }
    if (dt_bOwnRegistry) resDeleteResourceTypeRegistry();
    guiGetDocumentTypeTable().Clear();
  }
  void RegisterResourceType(const char *strClass, const char *strGroup, const char *strMask, const char *strClasses) {
    resRegisterResourceType(strClass, strGroup, strMask, strClasses, "");
    dt_aastrRegistered.push_back({strClass, strGroup, strMask, strClasses});
  }
  // A type with an extra mask only.
  static CDocumentTypeInfo *AddType(const char *strType, const char *strDescription, const char *strPattern,
                                    const char *strClass = "") {
    CDocumentTypeInfo *pdti = guiAddDocumentType();
    pdti->dti_idDocumentType = IDENT(strType);
    pdti->dti_strMaskDescription = strDescription;
    pdti->dti_strMaskPattern = strPattern;
    pdti->dti_strMaskClass = strClass;
    return pdti;
  }
  static std::vector<std::vector<std::string>> Masks(const char *strType) {
    std::vector<std::vector<std::string>> aastr;
    for (const ResourceMask &rm : guiGetDocumentTypeMasks(IDENT(strType))) {
      aastr.push_back({rm.rm_strCaption.ConstData(), rm.rm_strFileMask.ConstData(), rm.rm_strClasses.ConstData()});
    }
    return aastr;
  }

  BOOL dt_bOwnRegistry = FALSE;
  std::vector<std::vector<std::string>> dt_aastrRegistered;
};

int CodeGuards(const CLogWatch &lw) { return lw.CountContaining("Code guard was activated"); }

TEST_F(DocumentTypesTest, AnEmptyRegistryOpensNothingAndReportsEachQuestionOnce) {
  EXPECT_EQ(guiFindDocumentTypeForFile(CString("Textures/Wall.tga")), IDENT());
  EXPECT_EQ(guiFindDocumentTypeForFile(VirtualResource("Any.note", "")), IDENT());
  CStaticStackArray<IDENT> aid;
  guiGetDocumentTypes(aid);
  EXPECT_EQ(aid.Count(), 0);

  dbgRearmCodeGuards();
  CLogWatch lw;
  // Each question reports its first failure only, whatever type is asked.
  EXPECT_EQ(guiGetDocumentTypePanelKind(IDENT("DocumentType.Missing")), IDENT());
  EXPECT_EQ(CodeGuards(lw), 1);
  EXPECT_EQ(guiGetDocumentTypePanelKind(IDENT("DocumentType.Other")), IDENT());
  EXPECT_EQ(guiGetDocumentPanelClass(IDENT("DocumentType.Missing")), IDENT());
  EXPECT_EQ(CodeGuards(lw), 1);
  EXPECT_EQ(guiGetDocumentTypeIcon(IDENT("DocumentType.Missing")), IDENT());
  EXPECT_EQ(guiGetDocumentTypeGroup(IDENT("DocumentType.Missing")), 0u);
  EXPECT_STREQ(guiGetDocumentTypeBrowserDataID(IDENT("DocumentType.Missing")).ConstData(), "");
  EXPECT_EQ(guiGetDocumentTypeMasks(IDENT("DocumentType.Missing")).Count(), 0);
  EXPECT_EQ(CodeGuards(lw), 5);
  EXPECT_EQ(guiGetDocumentTypeIcon(IDENT("DocumentType.Missing")), IDENT());
  EXPECT_EQ(guiGetDocumentTypeMasks(IDENT("DocumentType.Missing")).Count(), 0);
  EXPECT_EQ(CodeGuards(lw), 5);
}

TEST_F(DocumentTypesTest, TheFirstOfTwoRecordsOfATypeAnswers) {
  CDocumentTypeInfo *pdti = AddType("DocumentType.Note", "Notes", "*.note");
  pdti->dti_idPanelKind = IDENT("Panel.FirstNote");
  pdti->dti_idIcon = IDENT("Icon.FirstNote");
  pdti->dti_ulGroup = 0;
  pdti->dti_strBrowserDataID = "Browser.FirstNote";
  pdti = AddType("DocumentType.Note", "Second notes", "*.txt");
  pdti->dti_idPanelKind = IDENT("Panel.SecondNote");
  pdti->dti_idIcon = IDENT("Icon.SecondNote");
  pdti->dti_ulGroup = 1;
  pdti->dti_strBrowserDataID = "Browser.SecondNote";

  const IDENT idNote("DocumentType.Note");
  EXPECT_EQ(guiGetDocumentTypePanelKind(idNote), IDENT("Panel.FirstNote"));
  EXPECT_EQ(guiGetDocumentTypeIcon(idNote), IDENT("Icon.FirstNote"));
  EXPECT_EQ(guiGetDocumentTypeGroup(idNote), 0u);
  EXPECT_EQ(guiGetDocumentTypeGroupMarker(idNote), 0u);
  EXPECT_STREQ(guiGetDocumentTypeBrowserDataID(idNote).ConstData(), "Browser.FirstNote");
  EXPECT_STREQ(guiGetDocumentTypeDescription(idNote).ConstData(), "Browser.FirstNote");
  EXPECT_EQ(Masks("DocumentType.Note"), (std::vector<std::vector<std::string>>{{"Notes", "*.note", ""}}));
  // Both records are listed; a ".txt" file is found through the second record, under the same type.
  CStaticStackArray<IDENT> aid;
  guiGetDocumentTypes(aid);
  ASSERT_EQ(aid.Count(), 2);
  EXPECT_EQ(aid[0], idNote);
  EXPECT_EQ(aid[1], idNote);
}

// Which type opens a file: (registered types as type, patterns) and (file, expected type).
TEST_F(DocumentTypesTest, AFileIsOpenedByTheFirstTypeOneOfWhosePatternsMatchesItsWholeName) {
  AddType("DocumentType.Texture", "Textures", "*.tex; *.tga");
  AddType("DocumentType.Anything", "Everything", "*");
  AddType("DocumentType.Late", "Late textures", "*.tga");
  struct Case {
    const char *strFile;
    const char *strType;
  };
  const Case acase[] = {
      {"Textures/Wall.TGA", "DocumentType.Texture"}, // the piece after "; " trimmed, the case ignored
      {"Wall.tex", "DocumentType.Texture"},
      {"Wall.tex.bak", "DocumentType.Anything"},     // the whole name must match
      {"", "DocumentType.Anything"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strFile);
    EXPECT_EQ(guiFindDocumentTypeForFile(CString(c.strFile)), IDENT(c.strType));
  }
  guiGetDocumentTypeTable().Clear();
  AddType("DocumentType.Texture", "Textures", "*.tex; *.tga");
  EXPECT_EQ(guiFindDocumentTypeForFile(CString("Wall.tgax")), IDENT());
  EXPECT_EQ(guiFindDocumentTypeForFile(VirtualResource("Textures/Wall.TGA", "Default")),
            IDENT("DocumentType.Texture"));
}

TEST_F(DocumentTypesTest, AClassWithTwoRegisteredSubclassesGivesItsOwnMaskThenTheirsInOrder) {
  RegisterResourceType("CEcSquare", "Squares", "*.sqr", "CEcSquare");
  RegisterResourceType("CEcShape", "Shapes", "*.shp", "CEcShape");
  RegisterResourceType("CEcCircle", "Circles", "*.cir", "CEcCircle");
  CDocumentTypeInfo *pdti = AddType("DocumentType.Shape", "Drawings", "*.drw", "CEcShape");
  pdti->dti_strResourceClass = "CEcShape";
  EXPECT_EQ(Masks("DocumentType.Shape"), (std::vector<std::vector<std::string>>{{"Shapes", "*.shp", "CEcShape"},
                                                                                {"Squares", "*.sqr", "CEcSquare"},
                                                                                {"Circles", "*.cir", "CEcCircle"},
                                                                                {"Drawings", "*.drw", "CEcShape"}}));
  EXPECT_EQ(guiFindDocumentTypeForFile(CString("Art/Ring.CIR")), IDENT("DocumentType.Shape"));
}

// The masks of a resource class in the cases of its registration: (registered rows, class) and the masks.
TEST_F(DocumentTypesTest, AClassGivesTheCatchAllOnlyWhenNeitherItNorASubclassIsRegistered) {
  // Not registered, a subclass is: only the subclass's mask.
  RegisterResourceType("CEcCircle", "Circles", "*.cir", "CEcCircle");
  AddType("DocumentType.Shape", "", "")->dti_strResourceClass = "CEcShape";
  EXPECT_EQ(Masks("DocumentType.Shape"), (std::vector<std::vector<std::string>>{{"Circles", "*.cir", "CEcCircle"}}));
  // Neither: the catch-all, also for a class the metadata does not know.
  AddType("DocumentType.Sound", "", "")->dti_strResourceClass = "CEcSound";
  EXPECT_EQ(Masks("DocumentType.Sound"), (std::vector<std::vector<std::string>>{{"All resources", "*.*", "*"}}));
  AddType("DocumentType.Ghost", "", "")->dti_strResourceClass = "CNoSuchClass";
  EXPECT_EQ(Masks("DocumentType.Ghost"), (std::vector<std::vector<std::string>>{{"All resources", "*.*", "*"}}));
}

// The extra mask: (description, pattern, class) and whether it is a mask.
TEST_F(DocumentTypesTest, TheExtraMaskNeedsADescriptionAndAPatternOrAClass) {
  struct Case {
    const char *strDescription;
    const char *strPattern;
    const char *strClass;
    bool bMask;
  };
  const Case acase[] = {
      {"", "*.note", "CEcNote", false},
      {"Notes", "", "", false},
      {"Notes", "*.note", "", true},
      {"Notes", "", "CEcNote", true},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strDescription) + "|" + c.strPattern + "|" + c.strClass);
    guiGetDocumentTypeTable().Clear();
    AddType("DocumentType.Note", c.strDescription, c.strPattern, c.strClass);
    EXPECT_EQ(Masks("DocumentType.Note").size(), c.bMask ? 1u : 0u);
  }
}

TEST_F(DocumentTypesTest, AResourceIsOpenedByTheFirstTypeWhoseClassPatternsNameItsClass) {
  AddType("DocumentType.Sound", "Sounds", "", "CEcSound");
  AddType("DocumentType.Shapes", "Shapes", "", "CEcSquare; CEcCircle");
  CEcCircle *pci = memNew<CEcCircle>();
  Ptr<CEcCircle> pciHeld = pci;
  CEcShape *psh = memNew<CEcShape>();
  Ptr<CEcShape> pshHeld = psh;
  EXPECT_EQ(guiFindDocumentTypeForResource(pci), IDENT("DocumentType.Shapes"));
  // Class patterns are names, not a class and its subclasses.
  EXPECT_EQ(guiFindDocumentTypeForResource(psh), IDENT());
  EXPECT_EQ(guiFindDocumentTypeForResource(nullptr), IDENT());
}

TEST_F(DocumentTypesTest, ARecordAddedLaterDoesNotChangeTheAnswersOfEarlierOnes) {
  // More records than one growth step of the table: the earlier ones are copied along.
  for (INDEX i = 0; i < 40; i++) {
    const std::string strType = "DocumentType.N" + std::to_string(i);
    AddType(strType.c_str(), "N", ("*." + std::to_string(i)).c_str())->dti_idIcon = IDENT(("Icon." + std::to_string(i)).c_str());
  }
  EXPECT_EQ(guiGetDocumentTypeIcon(IDENT("DocumentType.N3")), IDENT("Icon.3"));
  EXPECT_EQ(guiGetDocumentTypeIcon(IDENT("DocumentType.N39")), IDENT("Icon.39"));
  EXPECT_EQ(guiFindDocumentTypeForFile(CString("Page.17")), IDENT("DocumentType.N17"));
}

} // namespace
