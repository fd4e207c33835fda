// Filters of file dialogs: the ordered masks, their insertion, merging and cleaning, and the browser state kept
// per requester.

#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/ResourceMasks.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// caption|file masks|classes|shown, one string a mask
std::vector<std::string> DescribeFilters(const CStaticStackArray<ResourceMask> &arm) {
  std::vector<std::string> astr;
  for (const ResourceMask &rm : arm) {
    // An empty field leaves its bars standing, so a mask without classes and shown text reads
    // "Sounds|*.wav||". Taking the base array lets the helper describe filters and plain mask
    // arrays alike.
    astr.push_back(std::string(rm.rm_strCaption.ConstData()) + "|" + rm.rm_strFileMask.ConstData() + "|" +
                   rm.rm_strClasses.ConstData() + "|" + rm.rm_strText.ConstData());
  }
  return astr;
}

const ResourceMask g_rmA("Textures", "*.tex", "CTexture");
const ResourceMask g_rmB("Sounds", "*.wav", "");

TEST(ResourceFilter, RemoveDuplicatesKeepsTheFirstOfEqualMasks) {
  struct Case {
    const char *strWhat;
    std::vector<ResourceMask> arm;
    std::vector<std::string> astrExpected;
  };
  // Masks are equal when caption, patterns and classes agree regardless of letter case. The shown
  // text does not count, so "<...>" wins over "other" merely by coming first, while CTexture and
  // CAnimTexture stay apart. Order follows the first occurrence: [B, A, B, A, B] becomes [B, A].
  const Case acase[] = {
      {"[A, A]", {g_rmA, g_rmA}, {"Textures|*.tex|CTexture|"}},
      {"[A, B, A]", {g_rmA, g_rmB, g_rmA}, {"Textures|*.tex|CTexture|", "Sounds|*.wav||"}},
      {"letter case", {g_rmA, ResourceMask("TEXTURES", "*.TEX", "ctexture")}, {"Textures|*.tex|CTexture|"}},
      {"shown masks differ",
       {ResourceMask("All", "*.a", "", "<...>"), ResourceMask("All", "*.a", "", "other")},
       {"All|*.a||<...>"}},
      {"[B, A, B, A, B]", {g_rmB, g_rmA, g_rmB, g_rmA, g_rmB}, {"Sounds|*.wav||", "Textures|*.tex|CTexture|"}},
      {"classes differ", {g_rmA, ResourceMask("Textures", "*.tex", "CAnimTexture")},
       {"Textures|*.tex|CTexture|", "Textures|*.tex|CAnimTexture|"}},
      {"empty", {}, {}},
  };
  for (const Case &c : acase) {
    ResourceFilter rf;
    // AddMask takes repeated masks as they come; dropping them is a separate step.
    for (const ResourceMask &rm : c.arm) rf.AddMask(rm);
    rf.RemoveDuplicates();
    EXPECT_EQ(DescribeFilters(rf), c.astrExpected) << c.strWhat;
  }
}

TEST(ResourceFilter, InsertMaskAppendsOutsideTheMasksAndOpensASlotInside) {
  struct Case {
    INDEX ctMasks;
    INDEX iInsert;
  };
  // On an empty filter every index appends; on a filled one -1 and the used count do.
  const Case acaseAppend[] = {{0, 0}, {0, -1}, {0, 5}, {2, -1}, {2, 2}, {2, 7}};
  for (const Case &c : acaseAppend) {
    ResourceFilter rf;
    for (INDEX i = 0; i < c.ctMasks; i++) rf.AddMask(g_rmB);
    ResourceMask &rm = rf.InsertMask(c.iInsert);
    // Must hold before the next line may index the slot at ctMasks, hence ASSERT.
    ASSERT_EQ(rf.Count(), c.ctMasks + 1) << c.ctMasks << " " << c.iInsert;
    // The returned reference is the slot in the array and not a copy, so the caller fills the mask
    // through it.
    EXPECT_EQ(&rm, &rf[c.ctMasks]);
    // An appended slot comes with four empty fields, shown as three bars with nothing between
    // them.
    EXPECT_EQ(DescribeFilters(ResourceFilter(rm)), std::vector<std::string>{"|||"});
  }

  // Inside: the masks from the index on move up and the slot still holds its old copy.
  ResourceFilter rf;
  rf.AddMask("A", "*.a", "");
  rf.AddMask("B", "*.b", "");
  rf.AddMask("C", "*.c", "");
  // Inserting at 1 into A, B, C gives A, B, B, C: the caller has to overwrite the slot, or B stays
  // in twice.
  ResourceMask &rm = rf.InsertMask(1);
  EXPECT_EQ(&rm, &rf[1]);
  EXPECT_EQ(DescribeFilters(rf), (std::vector<std::string>{"A|*.a||", "B|*.b||", "B|*.b||", "C|*.c||"}));
  rm = ResourceMask("N", "*.n", "", "<...>");
  EXPECT_EQ(DescribeFilters(rf), (std::vector<std::string>{"A|*.a||", "N|*.n||<...>", "B|*.b||", "C|*.c||"}));
}

TEST(ResourceFilter, AddMaskFirstPutsACopyOfAllFourFieldsInFront) {
  ResourceFilter rf;
  rf.AddMaskFirst(ResourceMask("All", "*.a;*.b", "X", "<...>")); // on an empty filter it appends
  rf.AddMaskFirst(g_rmB);
  // The source lies in the array being shifted. The filter is [Sounds, All] and rf[1] is All, but
  // once the slot at 0 is open, index 1 holds Sounds. The mask must therefore be read before the
  // others move.
  rf.AddMaskFirst(rf[1]); // a mask of the filter itself
  EXPECT_EQ(DescribeFilters(rf),
            (std::vector<std::string>{"All|*.a;*.b|X|<...>", "Sounds|*.wav||", "All|*.a;*.b|X|<...>"}));
}

TEST(ResourceFilter, AddFilterSkipsMasksWithoutCaptionOrPatternsAndDropsTheShownText) {
  ResourceFilter rfOther;
  rfOther.AddMask(ResourceMask("", "*.x", "CX"));                  // no caption
  rfOther.AddMask(ResourceMask("Nothing", "", ""));                // no patterns
  rfOther.AddMask(ResourceMask("Classes only", "", "CTexture"));   // kept
  rfOther.AddMask(ResourceMask("Combined", "*.a;*.b", "", "<...>")); // kept, without the shown text
  ResourceFilter rf(g_rmB);
  rf.AddFilter(rfOther);
  EXPECT_EQ(DescribeFilters(rf),
            (std::vector<std::string>{"Sounds|*.wav||", "Classes only||CTexture|", "Combined|*.a;*.b||"}));
  // Three masks become six. The number to copy has to be fixed before the first is added, as the
  // source grows with the target.
  rf.AddFilter(rf); // the filter itself: each of its masks once more
  EXPECT_EQ(rf.Count(), 6);
}

TEST(ResourceFilter, AMaskOfThreeTextsHasNoShownTextEvenInAFreedSlot) {
  ResourceFilter rf("All known", "*.a", "");
  EXPECT_EQ(DescribeFilters(rf), std::vector<std::string>{"All known|*.a||"});
  rf.AddMask(ResourceMask("Shown", "*.s", "", "<...>"));
  rf.AddMask(ResourceMask("Last", "*.l", "", "last"));
  rf.RemoveMask(1);
  // Index 1 again, because "Last" moved down into the place of "Shown".
  rf.RemoveMask(1); // the two slots that held shown texts are free again
  EXPECT_EQ(rf.Count(), 1);
  // The three-text form has to clear the shown text of the slot it reuses, or "<...>" or "last"
  // could come back in the fourth field.
  rf.AddMask("Three", "*.t", "CT");
  rf.AddMask("Four", "*.f", "");
  EXPECT_EQ(DescribeFilters(rf),
            (std::vector<std::string>{"All known|*.a||", "Three|*.t|CT|", "Four|*.f||"}));
  rf.RemoveMask(0);
  EXPECT_EQ(DescribeFilters(rf), (std::vector<std::string>{"Three|*.t|CT|", "Four|*.f||"}));
}

TEST(ResourceFilter, SetAllocationKeepsWhatFitsAndAssignmentCopiesEveryField) {
  ResourceFilter rf;
  EXPECT_EQ(rf.ssa_ctGrowStep, 16);
  rf.AddMask(g_rmA);
  rf.AddMask(ResourceMask("All", "*.*", "", "<...>"));
  rf.SetAllocation(5);
  // The given size is taken exactly and not rounded up to the grow step of 16.
  EXPECT_EQ(rf.ssa_ctAllocated, 5);
  EXPECT_EQ(DescribeFilters(rf), (std::vector<std::string>{"Textures|*.tex|CTexture|", "All|*.*||<...>"}));
  // Shrinking below the used count cuts masks off the end, so only the first survives.
  rf.SetAllocation(1);
  EXPECT_EQ(DescribeFilters(rf), std::vector<std::string>{"Textures|*.tex|CTexture|"});
  rf.SetAllocation(0);
  EXPECT_EQ(rf.Count(), 0);
  // A size of zero gives the memory back as well and leaves a null pointer.
  EXPECT_EQ(rf.ssa_pElements, nullptr);

  CStaticArray<ResourceMask> arm;
  arm.New(2);
  arm[0] = ResourceMask("All", "*.*", "", "<...>");
  arm[1] = g_rmB;
  // Assignment replaces the old contents, from a fixed array here and from a stack array below,
  // where one mask takes the place of two.
  rf = arm;
  EXPECT_EQ(DescribeFilters(rf), (std::vector<std::string>{"All|*.*||<...>", "Sounds|*.wav||"}));
  CStaticStackArray<ResourceMask> armStack;
  armStack.Push(g_rmA);
  rf = armStack;
  EXPECT_EQ(DescribeFilters(rf), std::vector<std::string>{"Textures|*.tex|CTexture|"});
  const ResourceFilter rfCopy = rf;
  EXPECT_EQ(DescribeFilters(rfCopy), DescribeFilters(rf));
}

TEST(ResourceFilter, TheFilterFillsThePatternsOfEveryMask) {
  ResourceFilter rf("Textures", "*.tex; *.tga", "");
  rf.AddMask("Sounds", "*.wav", "");
  CStaticStackArray<CString> astr;
  // Patterns are split at the semicolon and the blank after it is dropped: "*.tex; *.tga" gives
  // two entries and "*.wav" the third.
  guiFillMasksFromFilter(rf, astr);
  ASSERT_EQ(astr.Count(), 3);
  EXPECT_STREQ(astr[1].ConstData(), "*.tga");
  EXPECT_STREQ(astr[2].ConstData(), "*.wav");
}

TEST(ResourceFilter, TheValueTypesAreMetadataClassesOfFormatOne) {
  gtfRegisterMetadata();
  for (const char *strClass : {"VirtualResource", "ResourceMask", "ResourceFilter"}) {
    CDataType *pdt = mdtFindTypeByName(strClass);
    ASSERT_NE(pdt, nullptr) << strClass;
    EXPECT_EQ(pdt->dt_iFormat, 1) << strClass;
  }
  // Made by the metadata, a filter is an empty array growing by 16.
  CMetaPointer mp = mdtNewObject(CTypePtr("ResourceFilter"));
  // The pointer is dereferenced below, so a failed creation has to end the test here.
  ASSERT_NE(mp.mp_pObject, nullptr);
  const ResourceFilter *prf = static_cast<const ResourceFilter *>(mp.mp_pObject);
  EXPECT_EQ(prf->Count(), 0);
  EXPECT_EQ(prf->ssa_ctGrowStep, 16);
  // What the metadata created is released through it too, with the data type that came along in
  // the pointer.
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);

  const VirtualResource vr = guiMakeVirtualResource("Art/Pack.pak", "Stone");
  EXPECT_STREQ(vr.vr_strFileName.ConstData(), "Art/Pack.pak");
  EXPECT_STREQ(vr.vr_strResourceName.ConstData(), "Stone");
}

// The browser records are kept in the GUI preferences, so each test gets a new set and starts
// without any record.
class BrowserInstanceDataTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
  }
  void TearDown() override {
    guiSetGuiPreferences(nullptr);
    CGuiTestFixture::TearDown();
  }
};

TEST_F(BrowserInstanceDataTest, ARequesterStoredTwiceKeepsOneRecordWithTheLaterValues) {
  CResourceBrowserInstanceData rbid;
  rbid.rbid_idBrowserID = IDENT("Another name"); // the requester given to the store wins
  rbid.rbid_strExtendedPath = "Content/Models/";
  rbid.rbid_vvsBrowserViewStyle = BVS_THUMBNAILS_DETAIL;
  guiStoreBrowserInstanceData(IDENT("Browser.Open"), rbid);
  rbid.rbid_strExtendedPath = "Content/Sounds/";
  // The same variable is stored again, so the view style set before the first store is still in
  // it; only the path and the width differ.
  rbid.rbid_slIconWidth = 48;
  guiStoreBrowserInstanceData(IDENT("Browser.Open"), rbid);

  const CGuiPreferences *pgp = guiGetGuiPreferences();
  // The second store found the record of "Browser.Open" and overwrote it instead of adding
  // another.
  ASSERT_EQ(pgp->gp_arbidBrowserInstanceData.Count(), 1);
  const CResourceBrowserInstanceData *prbid = guiFindBrowserInstanceData(IDENT("Browser.Open"));
  ASSERT_NE(prbid, nullptr);
  EXPECT_STREQ(prbid->rbid_strExtendedPath.ConstData(), "Content/Sounds/");
  EXPECT_EQ(prbid->rbid_vvsBrowserViewStyle, BVS_THUMBNAILS_DETAIL);
  EXPECT_EQ(prbid->rbid_slIconWidth, 48);
  // Never set in this test, so 20 is the height a new record starts with.
  EXPECT_EQ(prbid->rbid_slIconHeight, 20);
  // The name written into the record by hand was replaced by the requester's, so nothing is found
  // under it.
  EXPECT_EQ(guiFindBrowserInstanceData(IDENT("Another name")), nullptr);
}

} // namespace
