#include "core/meta/MetaDataReading.h"

#include "core/io/FileSystem.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/meta/tests/MetaFileFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Counted references kept by the test in place of the object layer.
std::map<void *, INDEX> g_mapConversionReferences;
void ConversionAddRef(void *pso) { g_mapConversionReferences[pso]++; }
void ConversionRelease(void *pso) { g_mapConversionReferences[pso]--; }

class DataConversionTest : public testing::Test {
protected:
  void SetUp() override {
    fxSetUpTypes();
    dc_pfOldAddRef = mdtSetSmartPointerAddRefHook(&ConversionAddRef);
    dc_pfOldRelease = mdtSetSmartPointerReleaseHook(&ConversionRelease);
    g_mapConversionReferences.clear();
    dc_ctItemsBefore = CMfItem::s_ctLive;
  }
  void TearDown() override {
    mdtSetSmartPointerAddRefHook(dc_pfOldAddRef);
    mdtSetSmartPointerReleaseHook(dc_pfOldRelease);
    EXPECT_EQ(CMfItem::s_ctLive, dc_ctItemsBefore);
  }

  FSmartPointerAddRefHook dc_pfOldAddRef = nullptr;
  FSmartPointerReleaseHook dc_pfOldRelease = nullptr;
  INDEX dc_ctItemsBefore = 0;
};

enum FxConvertIndex : INDEX {
  FX_EMFSHORT = FX_STANDARD_COUNT,
  FX_INDEXPTR,
  FX_SMARTITEM,
  FX_PITEM,
  FX_CMFCONVERT,
  FX_INDEX4B,
};

// A CMfConvert saved by its format 1, when its members had other types.
CFxFile ConvertFile(const std::string &strData) {
  CFxFile ff;
  ff.ff_aTypes = fxStandardTypes();
  ff.ff_aTypes.push_back(fxEnum(FX_EMFSHORT, "EMfShort", 2));
  ff.ff_aTypes.push_back(fxRef(FX_INDEXPTR, "INDEX*", DTT_POINTER, FX_INDEX));
  ff.ff_aTypes.push_back(fxRef(FX_SMARTITEM, "Ptr<CMfItem>", DTT_SMARTPOINTER, FX_CMFITEM));
  ff.ff_aTypes.push_back(fxRef(FX_PITEM, "CMfItem*", DTT_POINTER, FX_CMFITEM));
  ff.ff_aTypes.push_back(fxStruct(FX_CMFCONVERT, "CMfConvert", 1, FX_COBJECT,
                                  {{"1", FX_BOOL},
                                   {"2", FX_EMFSHORT},
                                   {"3", FX_EMFMODE},
                                   {"4", FX_CSTRING},
                                   {"5", FX_FLOAT},
                                   {"6", FX_INDEX4},
                                   {"7", FX_INDEX4B},
                                   {"8", FX_SMARTITEM},
                                   {"9", FX_PITEM}}));
  ff.ff_aTypes.push_back(fxArray(FX_INDEX4B, "INDEX[4]", FX_INDEX, 4));
  ff.ff_aObjects = {{0, FX_CMFCONVERT}, {1, FX_CMFITEM}, {2, FX_CMFITEM}};
  ff.ff_aData = {strData, fxStandardItemData(), fxStandardItemData()};
  return ff;
}

std::string ConvertData() {
  CFxBytes fb;
  fb.Int(TRUE);                            // BOOL into an enumeration
  fb.Word(MFM_AUTO);                       // a two-byte enumeration into a four-byte one
  fb.Int(MFS_SOME);                        // a four-byte enumeration into a two-byte one
  fb.Str("hello");                         // a string into a translatable string
  fb.Float(2.5f);                          // FLOAT into INDEX: skipped
  fb.Int(1).Int(2).Int(3).Int(4);          // four elements into six
  fb.Int(5).Int(6).Int(7).Int(8);          // four elements into two
  fb.Int(1);                               // a counted reference into an owning pointer
  fb.Int(2);                               // a pointer into a counted reference
  return fb.Get();
}

} // namespace

TEST_F(DataConversionTest, MembersAreReadIntoTheirNewTypes) {
  const CMetaPointer mp = fxRead(ConvertFile(ConvertData()).Bytes());
  ASSERT_EQ(mp.mp_pdtDataType, CMfConvert::md_pdtClassType);
  CMfConvert &cv = *static_cast<CMfConvert *>(mp.mp_pObject);
  EXPECT_EQ(cv.cv_eFromBool, MFM_ON);
  EXPECT_EQ(cv.cv_eWide, MFM_AUTO);
  EXPECT_EQ(cv.cv_eNarrow, MFS_SOME);
  EXPECT_STREQ(cv.cv_tsText.ts_strValue.ConstData(), "hello");
  EXPECT_STREQ(cv.cv_tsText.ts_strHeader.ConstData(), "");
  EXPECT_EQ(cv.cv_iFromFloat, 99);
  const INDEX aiSix[6] = {1, 2, 3, 4, 50, 60};
  for (INDEX i = 0; i < 6; i++) EXPECT_EQ(cv.cv_aiSix[i], aiSix[i]) << i;
  EXPECT_EQ(cv.cv_aiTwo[0], 5);
  EXPECT_EQ(cv.cv_aiTwo[1], 6);
  ASSERT_NE(cv.cv_pitItem, nullptr);
  EXPECT_EQ(cv.cv_pitItem->it_iCount, 11);
  // The counted reference holds one reference to the object it took.
  ASSERT_NE(cv.cv_psoHeld, nullptr);
  EXPECT_NE(cv.cv_psoHeld, static_cast<void *>(cv.cv_pitItem));
  EXPECT_EQ(g_mapConversionReferences[cv.cv_psoHeld], 1);
  memDeleteObject(static_cast<CMfItem *>(cv.cv_psoHeld));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(DataConversionTest, EnumerationsOfAnySizeNeverWritePastTheirPlace) {
  // A stored value of eight bytes into a place of two: the neighbouring members keep their values.
  struct Case {
    INDEX ctStoredBytes;
    std::string strStored;
    INDEX iWide;
    UWORD uwNarrow;
  };
  const Case cases[] = {
      {1, CFxBytes().Byte(2).Get(), 2, 2},
      {8, CFxBytes().Int(3).Int(0).Get(), 3, 3},
      {2, CFxBytes().Word(UWORD(-1)).Get(), -1, 0xFFFF},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.ctStoredBytes);
    CFxFile ff = ConvertFile("");
    CFxType &ftConvert = ff.ff_aTypes[FX_CMFCONVERT];
    ftConvert.ft_aMembers = {{"2", FX_EMFSHORT}, {"3", FX_EMFSHORT}, {"5", FX_INDEX}};
    ff.ff_aTypes[FX_EMFSHORT].ft_iA = cs.ctStoredBytes;
    ff.ff_aObjects = {{0, FX_CMFCONVERT}};
    ff.ff_aData = {cs.strStored + cs.strStored + CFxBytes().Int(7).Get()};
    const CMetaPointer mp = fxRead(ff.Bytes());
    const CMfConvert &cv = *static_cast<CMfConvert *>(mp.mp_pObject);
    EXPECT_EQ(INDEX(cv.cv_eWide), cs.iWide);
    EXPECT_EQ(UWORD(cv.cv_eNarrow), cs.uwNarrow);
    EXPECT_EQ(cv.cv_iFromFloat, 7);
    EXPECT_STREQ(cv.cv_tsText.ts_strValue.ConstData(), "");
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST_F(DataConversionTest, ArraysOfARecordWhoseFormatChangedAreReadElementByElement) {
  // The point's format 0 had a third coordinate; its arrays are read point by point, the third skipped.
  CFxFile ff = fxStandardItemFile();
  ff.ff_aTypes[FX_CMFPOINT] = fxStruct(FX_CMFPOINT, "CMfPoint", 0, -1, {{"1", FX_FLOAT}, {"2", FX_FLOAT}, {"3", FX_FLOAT}});
  std::string strData = fxStandardItemData();
  const size_t iSpot = 4 + 4 + 7 + 4 + 4;
  strData.insert(iSpot + 8, CFxBytes().Float(9.0f).Get());
  const size_t iPoints = strData.rfind("STAR");
  strData.replace(iPoints, 16, CFxBytes().ID("STAR").Int(2).Float(3.0f).Float(4.0f).Get());
  strData.insert(iPoints + 16, CFxBytes().Float(9.0f).Float(5.0f).Float(6.0f).Float(9.0f).Get());
  ff.ff_aData = {strData};
  const CMetaPointer mp = fxRead(ff.Bytes());
  const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
  EXPECT_EQ(it.it_ptSpot.pt_fY, 2.0f);
  ASSERT_EQ(it.it_aptPoints.sa_ctCount, 2);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fX, 3.0f);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fY, 4.0f);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[1].pt_fX, 5.0f);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[1].pt_fY, 6.0f);
  EXPECT_EQ(it.it_afStack.Count(), 2);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(DataConversionTest, SkippingConsumesExactlyWhatTheDescriptionWrote) {
  // The item was saved with a member of a class the program no longer has, holding every kind of value
  // ahead of the members it still has: they are read correctly only if the lost one was skipped to the byte.
  const INDEX iLost = FX_STANDARD_COUNT;
  const INDEX iContainer = FX_STANDARD_COUNT + 1;
  CFxFile ff = fxStandardItemFile();
  ff.ff_aTypes.push_back(fxStruct(iLost, "CMfLost", 1, FX_COBJECT,
                                  {{"a", FX_STARPOINT}, {"b", FX_INDEX4}, {"c", iContainer}, {"d", FX_CSTRING},
                                   {"e", FX_CMFPOINT}, {"f", FX_SSARFLOAT}, {"g", FX_EMFMODE}}));
  ff.ff_aTypes.push_back(fxRef(iContainer, "CDynamicContainer<CMfItem>", DTT_DYNAMICCONTAINER, FX_CMFITEM));
  ff.ff_aTypes[FX_CMFITEM].ft_iFormat = 2;
  auto &aMembers = ff.ff_aTypes[FX_CMFITEM].ft_aMembers;
  aMembers.insert(aMembers.begin(), {"lost", iLost});
  CFxBytes fbLost;
  fbLost.ID("STAR").Int(2).Float(1).Float(2).Float(3).Float(4);
  fbLost.Int(1).Int(2).Int(3).Int(4);
  fbLost.ID("DCON").Int(3).Int(-1).Int(0).Int(-1);
  fbLost.Str("gone");
  fbLost.Float(5).Float(6);
  fbLost.ID("SSAR").Int(1).Float(7);
  fbLost.Int(MFM_ON);
  ff.ff_aData = {fbLost.Get() + fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
  EXPECT_EQ(it.it_iCount, 11);
  EXPECT_STREQ(it.it_strName.ConstData(), "Box");
  EXPECT_EQ(it.it_afStack.Count(), 2);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(DataConversionTest, SkippedReferencesAreDroppedWithoutBeingLookedUp) {
  // A lost member that held a type reference and an ident: their skip operations read one index each and
  // drop it, so indices that name nothing in this file do not fail the read.
  const INDEX iLost = FX_STANDARD_COUNT;
  const INDEX iTypePtr = FX_STANDARD_COUNT + 1;
  const INDEX iIdent = FX_STANDARD_COUNT + 2;
  CFxFile ff = fxStandardItemFile();
  ff.ff_aTypes.push_back(fxStruct(iLost, "CMfLost", 1, FX_COBJECT, {{"a", iTypePtr}, {"b", iIdent}}));
  ff.ff_aTypes.push_back(fxStruct(iTypePtr, "CTypePtr", 1, -1, {}));
  ff.ff_aTypes.push_back(fxSimple(iIdent, "IDENT", 4));
  ff.ff_aTypes[FX_CMFITEM].ft_iFormat = 2;
  auto &aMembers = ff.ff_aTypes[FX_CMFITEM].ft_aMembers;
  aMembers.insert(aMembers.begin(), {"lost", iLost});
  CFxBytes fbLost;
  fbLost.Int(999).Int(777);
  ff.ff_aData = {fbLost.Get() + fxStandardItemData()};
  CMetaPointer mp;
  try {
    mp = fxRead(ff.Bytes());
  } catch (const CException &ex) {
    FAIL() << ex.GetMessage();
  }
  const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
  EXPECT_EQ(it.it_iCount, 11);
  EXPECT_STREQ(it.it_strName.ConstData(), "Box");
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(DataConversionTest, RawLoadingSwitchedOffReadsTheSameValuesElementByElement) {
  const BOOL bOld = md_bAllowRawLoading;
  for (const BOOL bRaw : {TRUE, FALSE}) {
    SCOPED_TRACE(bRaw);
    md_bAllowRawLoading = bRaw;
    const CMetaPointer mp = fxRead(fxStandardItemFile().Bytes());
    const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
    ASSERT_EQ(it.it_aiValues.sa_ctCount, 2);
    EXPECT_EQ(it.it_aiValues.sa_pElements[1], 200);
    ASSERT_EQ(it.it_aptPoints.sa_ctCount, 1);
    EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fY, 4.0f);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  md_bAllowRawLoading = bOld;
}
