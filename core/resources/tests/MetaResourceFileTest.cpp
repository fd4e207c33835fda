// Resource files saved and loaded as metadata files: through the file-type handler and the stock, in both
// forms, with references inside a file and into other files, replacements of missing resources, damaged
// files, finalisation for a platform, and the teardown of files whose objects refer to one another.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/LoadStatistics.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/MetaResourceHooks.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>

// A small resource class: a name, a count, a reference to another resource and a few numbers.
class CMrItem : public CResource {
  MD_DECLARE_CLASS(CMrItem)
public:
  CString mi_strName;
  INDEX mi_iCount = 0;
  Ptr<CMrItem> mi_pmiOther;
  CStaticArray<INDEX> mi_aiValues;
};

// A plain smart object that owns another one through a counted reference and counts its destructions.
class CMrLink : public CSmartObject {
  MD_DECLARE_CLASS(CMrLink)
public:
  Ptr<CMrLink> ml_pmlNext;
  static inline INDEX ml_ctMade = 0;
  static inline INDEX ml_ctDestroyed = 0;
  CMrLink() { ml_ctMade++; }
  ~CMrLink() override { ml_ctDestroyed++; }
};

// A resource that refers to an item of another file that a read need not load.
class CMrLazyUser : public CResource {
  MD_DECLARE_CLASS(CMrLazyUser)
public:
  Ptr<CMrItem> mlu_pmiItem;
};

// A resource that deletes another resource file when it goes (a file made for it alone).
class CMrFileKeeper : public CResource {
  MD_DECLARE_CLASS(CMrFileKeeper)
public:
  CResourceFile *fk_prfKept = nullptr;
  ~CMrFileKeeper() override { memDeleteObject(fk_prfKept); }
};

// A resource that holds a link.
class CMrHolder : public CResource {
  MD_DECLARE_CLASS(CMrHolder)
public:
  Ptr<CMrLink> mh_pmlLink;
};

MD_MODULE("ResourcesTest");

MD_BEGIN_CLASS(CMrItem, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(mi_strName, "1")
  MD_MEMBER(mi_iCount, "2")
  MD_MEMBER(mi_pmiOther, "3")
  MD_MEMBER(mi_aiValues, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CMrLink, CSmartObject, 1, MDO_CREATABLE)
  MD_MEMBER(ml_pmlNext, "1").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMrLazyUser, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(mlu_pmiItem, "1").Flags(MDR_PROXY)
MD_END_CLASS();

MD_BEGIN_CLASS(CMrFileKeeper, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMrHolder, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(mh_pmlLink, "1").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

class MetaResourceFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    mdtRegisterCoreTypes();
    rtRegisterTestClasses();
    static const bool s_bUpdated = [] {
      for (const char *strName : {"CMrItem", "CMrLink", "CMrHolder", "CMrLazyUser"}) {
        mdtUpdateType(CTypePtr(strName), "test");
      }
      return true;
    }();
    (void)s_bUpdated;
    // A handler of the test's own: the one made at start-up would stay and take files from other tests.
    mr_pmft = memNew<CMetaFileType>();
    mr_bOldText = md_bSaveAsText;
  }
  void TearDown() override {
    md_bSaveAsText = mr_bOldText;
    FreeAllFiles();
    memDeleteObject(mr_pmft);
  }

  // The files that refer to others were loaded after them: freed from the last to the first, no file goes
  // while another one's resources still point into it.
  static void FreeAllFiles() {
    const CDynamicContainer<CResourceFile> crf = resGetFiles();
    for (INDEX i = crf.Count() - 1; i >= 0; i--) memDeleteObject(crf[i]);
  }

  static CMrItem *NewItem(CResourceFile *prf, const char *strName, INDEX iCount) {
    CMrItem *pmi = memNew<CMrItem>();
    prf->AddResource(pmi);
    pmi->SetName(strName);
    pmi->mi_strName = strName;
    pmi->mi_iCount = iCount;
    return pmi;
  }

  static CResourceFile *NewFile(const char *strPath) {
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName(strPath);
    return prf;
  }

  static CMrItem *ItemOf(CResourceFile *prf, INDEX iID) {
    const Ptr<CResource> prs = prf->GetResourceByID(iID);
    CResource *p = prs.Get();
    if (p == nullptr || p->mdGetDataType() != CMrItem::md_pdtClassType) return nullptr;
    return static_cast<CMrItem *>(p);
  }

  // The file's message when it cannot be obtained; "" when it can.
  static std::string ObtainError(const char *strPath) {
    return tstMessageOf([strPath] { resObtainFile(strPath); });
  }

  CRtFileSystem mr_fs;
  CMetaFileType *mr_pmft = nullptr;
  BOOL mr_bOldText = FALSE;
};

TEST_F(MetaResourceFileTest, AFileOfTwoResourcesReadsBackEqualInBothForms) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    md_bSaveAsText = bText;
    CResourceFile *prf = NewFile("Data/Pair.rsc");
    CMrItem *pmiA = NewItem(prf, "Apple", 3);
    CMrItem *pmiB = NewItem(prf, "Berry \"two\"", -40);
    pmiA->mi_pmiOther = pmiB;
    pmiB->mi_pmiOther = pmiA;
    pmiA->mi_aiValues.New(3);
    pmiA->mi_aiValues[0] = 7;
    pmiA->mi_aiValues[1] = -8;
    pmiA->mi_aiValues[2] = 0x12345678;
    pmiB->AddModification(2);
    ASSERT_EQ(resFindSaveHandler(prf), mr_pmft);
    prf->Save();
    EXPECT_FALSE(pmiB->IsModified()) << "a saved resource carries no modification";
    const std::string strBytes = mr_fs.Read("Data/Pair.rsc");
    EXPECT_EQ(strBytes.substr(0, 8), bText ? "TelmoraE" : "KRKVMETA");
    // Freed: the resources point at each other, which must not trouble their destruction.
    memDeleteObject(prf);

    CResourceFile *prfLoaded = resObtainFile("Data/Pair.rsc");
    ASSERT_NE(prfLoaded, nullptr);
    EXPECT_STREQ(prfLoaded->GetFileName().ConstData(), "Data/Pair.rsc");
    ASSERT_EQ(prfLoaded->rf_crsShared.Count(), 2);
    CMrItem *pmiA2 = ItemOf(prfLoaded, 1);
    CMrItem *pmiB2 = ItemOf(prfLoaded, 2);
    ASSERT_NE(pmiA2, nullptr);
    ASSERT_NE(pmiB2, nullptr);
    EXPECT_STREQ(pmiA2->mi_strName.ConstData(), "Apple");
    EXPECT_STREQ(pmiB2->mi_strName.ConstData(), "Berry \"two\"");
    EXPECT_EQ(pmiA2->mi_iCount, 3);
    EXPECT_EQ(pmiB2->mi_iCount, -40);
    EXPECT_STREQ(pmiB2->GetName().ConstData(), "Berry \"two\"");
    EXPECT_EQ(pmiA2->mi_pmiOther.Get(), pmiB2);
    EXPECT_EQ(pmiB2->mi_pmiOther.Get(), pmiA2);
    ASSERT_EQ(pmiA2->mi_aiValues.Count(), 3);
    EXPECT_EQ(pmiA2->mi_aiValues[1], -8);
    EXPECT_EQ(pmiA2->mi_aiValues[2], 0x12345678);
    EXPECT_EQ(pmiB2->mi_aiValues.Count(), 0);
    EXPECT_EQ(pmiA2->GetFile(), prfLoaded);
    EXPECT_EQ(pmiA2->GetOwnerFile(), prfLoaded);
    EXPECT_EQ(prfLoaded->rf_iNextFreeID, 3);
    EXPECT_EQ(prfLoaded->GetDefaultResource().Get(), pmiA2);
    // Each holds one reference: the other's pointer.
    EXPECT_EQ(pmiA2->so_slReferences, 1);
    EXPECT_EQ(pmiB2->so_slReferences, 1);
    // A second request finds the loaded file.
    EXPECT_EQ(resObtainFile("Data/Pair.rsc"), prfLoaded);
    memDeleteObject(prfLoaded);
  }
}

TEST_F(MetaResourceFileTest, AReferenceIntoAnotherFileComesBackAsThatFilesResource) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    md_bSaveAsText = bText;
    CResourceFile *prfLib = NewFile("Data/Lib.rsc");
    NewItem(prfLib, "First", 1);
    CMrItem *pmiShared = NewItem(prfLib, "Quince", 2);
    prfLib->Save();
    CResourceFile *prfUser = NewFile("Data/User.rsc");
    CMrItem *pmiUser = NewItem(prfUser, "User", 5);
    pmiUser->mi_pmiOther = pmiShared;
    prfUser->Save();
    // The library is named in the user's file, not copied into it.
    const std::string strUser = mr_fs.Read("Data/User.rsc");
    EXPECT_NE(strUser.find("Data/Lib.rsc"), std::string::npos);
    EXPECT_EQ(strUser.find("Quince"), std::string::npos);
    memDeleteObject(prfUser);
    memDeleteObject(prfLib);

    CResourceFile *prfUserLoaded = resObtainFile("Data/User.rsc");
    CString strMapped;
    CResourceFile *prfLibLoaded = resFindFile("Data/Lib.rsc", strMapped);
    ASSERT_NE(prfLibLoaded, nullptr) << "the file it depends on was loaded with it";
    CMrItem *pmiUserLoaded = ItemOf(prfUserLoaded, 1);
    ASSERT_NE(pmiUserLoaded, nullptr);
    CMrItem *pmiSharedLoaded = ItemOf(prfLibLoaded, 2);
    ASSERT_NE(pmiSharedLoaded, nullptr);
    EXPECT_EQ(pmiUserLoaded->mi_pmiOther.Get(), pmiSharedLoaded);
    EXPECT_STREQ(pmiSharedLoaded->mi_strName.ConstData(), "Quince");
    // The reader's own hold on the other file's resource is given back: only the user's pointer remains.
    EXPECT_EQ(pmiSharedLoaded->so_slReferences, 1);
    memDeleteObject(prfUserLoaded);
    memDeleteObject(prfLibLoaded);
  }
}

// The stand-in that the test's proxy maker hands out, and what it was asked for.
struct CMadeProxy {
  CMrItem *mp_pmiStandIn = nullptr;
  CDataType *mp_pdtType = nullptr;
  std::string mp_strFile;
  INDEX mp_iResourceID = -2;
  INDEX mp_iMode = -2;
};
CMadeProxy &MadeProxy() {
  static CMadeProxy s_mp;
  return s_mp;
}
CSmartObject *MakeTestProxy(CDataType *pdtType, const CString &strFileName, INDEX iResourceID, INDEX iMode) {
  CMadeProxy &mp = MadeProxy();
  mp.mp_pdtType = pdtType;
  mp.mp_strFile = strFileName.ConstData();
  mp.mp_iResourceID = iResourceID;
  mp.mp_iMode = iMode;
  return mp.mp_pmiStandIn;
}

CMrLazyUser *LazyUserOf(CResourceFile *prf) {
  const Ptr<CResource> prs = prf->GetResourceByID(1);
  return static_cast<CMrLazyUser *>(prs.Get());
}

TEST_F(MetaResourceFileTest, AReferenceMadeAsAProxyLeavesItsFileUnloaded) {
  CResourceFile *prfLib = NewFile("Data/Lib.rsc");
  CMrItem *pmi = NewItem(prfLib, "Far", 1);
  prfLib->Save();
  CResourceFile *prfUser = NewFile("Data/Lazy.rsc");
  CMrLazyUser *pmlu = memNew<CMrLazyUser>();
  prfUser->AddResource(pmlu);
  pmlu->mlu_pmiItem = pmi;
  prfUser->Save();
  memDeleteObject(prfUser);
  memDeleteObject(prfLib);

  // With the stock's proxies, a maker stands in for the resource and the file is not loaded.
  MadeProxy() = CMadeProxy();
  CMrItem *pmiStandIn = memNew<CMrItem>();
  MadeProxy().mp_pmiStandIn = pmiStandIn;
  const FMetaProxyMaker pfOld = resSetMetaProxyMaker(&MakeTestProxy);
  CResourceFile *prfLoaded = resObtainFile("Data/Lazy.rsc");
  resSetMetaProxyMaker(pfOld);
  EXPECT_EQ(MadeProxy().mp_pdtType, CMrItem::md_pdtClassType);
  EXPECT_EQ(MadeProxy().mp_strFile, "Data/Lib.rsc");
  EXPECT_EQ(MadeProxy().mp_iResourceID, 1);
  EXPECT_EQ(MadeProxy().mp_iMode, 1);
  CString strMapped;
  EXPECT_EQ(resFindFile("Data/Lib.rsc", strMapped), nullptr);
  EXPECT_NE(prfLoaded->rf_ulFlags & RFF_MISSINGDEPENDENCIES, 0u);
  EXPECT_EQ(LazyUserOf(prfLoaded)->mlu_pmiItem.Get(), pmiStandIn);
  memDeleteObject(prfLoaded);

  // Without them, the file is loaded at once and the resource taken from it.
  resSetMetaProxyMaker(nullptr);
  prfLoaded = resObtainFile("Data/Lazy.rsc");
  resSetMetaProxyMaker(pfOld);
  CResourceFile *prfLibLoaded = resFindFile("Data/Lib.rsc", strMapped);
  ASSERT_NE(prfLibLoaded, nullptr);
  EXPECT_EQ(LazyUserOf(prfLoaded)->mlu_pmiItem.Get(), ItemOf(prfLibLoaded, 1));
}

TEST_F(MetaResourceFileTest, AMissingResourceOfAnotherFileIsReplacedAndLogged) {
  CResourceFile *prfLib = NewFile("Data/Lib.rsc");
  NewItem(prfLib, "Gone", 1);
  prfLib->Save();
  CResourceFile *prfUser = NewFile("Data/User.rsc");
  NewItem(prfUser, "User", 5)->mi_pmiOther = ItemOf(prfLib, 1);
  prfUser->Save();
  memDeleteObject(prfUser);
  memDeleteObject(prfLib);
  // The library is saved again without the resource.
  prfLib = NewFile("Data/Lib.rsc");
  prfLib->AddResource(memNew<CRtResource>(), 7);
  prfLib->Save();
  memDeleteObject(prfLib);

  CLogWatch lw;
  CResourceFile *prfUserLoaded = resObtainFile("Data/User.rsc");
  EXPECT_EQ(lw.Count(CMT_ERROR, "Resource Data/Lib.rsc:1 (CMrItem) not found."), 1);
  CString strMapped;
  CResourceFile *prfLibLoaded = resFindFile("Data/Lib.rsc", strMapped);
  ASSERT_NE(prfLibLoaded, nullptr);
  CMrItem *pmiUser = ItemOf(prfUserLoaded, 1);
  ASSERT_NE(pmiUser, nullptr);
  CMrItem *pmiStandIn = pmiUser->mi_pmiOther.Get();
  ASSERT_NE(pmiStandIn, nullptr);
  EXPECT_TRUE(pmiStandIn->IsReplacement());
  EXPECT_EQ(pmiStandIn->GetFile(), prfLibLoaded);
  EXPECT_NE(prfLibLoaded->rf_ulFlags & RFF_NOTLOADED, 0u) << "a file with a stand-in is not saved as it is";
}

TEST_F(MetaResourceFileTest, DamagedFilesGiveAnErrorThatNamesThemAndLeaveNothing) {
  CResourceFile *prf = NewFile("Data/Good.rsc");
  NewItem(prf, "Item", 1);
  prf->Save();
  memDeleteObject(prf);
  const std::string strGood = mr_fs.Read("Data/Good.rsc");
  struct Case {
    const char *strName;
    std::string strBytes;
  };
  const Case cases[] = {
      {"cut in half", strGood.substr(0, strGood.size() / 2)},
      {"cut after the signature", strGood.substr(0, 12)},
      {"a wrong byte-order cookie", strGood.substr(0, 8) + std::string("\x01\x02\x03\x04", 4) + strGood.substr(12)},
      {"text that stops", "TelmoraEngine2 MetaData Version 8 {\r\n  Info {\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    mr_fs.Write("Data/Bad.rsc", c.strBytes);
    const INDEX ctFiles = resGetFiles().Count();
    const std::string strError = ObtainError("Data/Bad.rsc");
    EXPECT_NE(strError.find("Bad.rsc"), std::string::npos) << strError;
    EXPECT_EQ(resGetFiles().Count(), ctFiles) << "no half-loaded file stays";
  }
}

// A file cut anywhere either fails to load and leaves nothing behind, or (cut in what the reader does not
// need) loads whole. The objects that a failed read made are freed once each, whether the cut falls before,
// inside or after the file's list of resources, and whichever resource refers to whichever (counted
// references, a free-standing link, a chain of owned links).
TEST_F(MetaResourceFileTest, AFileCutAnywhereFailsAndFreesWhatTheReadMadeOnce) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    md_bSaveAsText = bText;
    CResourceFile *prf = NewFile("Data/Whole.rsc");
    CMrItem *pmiA = NewItem(prf, "Apple", 3);
    CMrItem *pmiB = NewItem(prf, "Berry", 4);
    pmiA->mi_pmiOther = pmiB;
    pmiB->mi_pmiOther = pmiB;
    pmiA->mi_aiValues.New(2);
    CMrHolder *pmh = memNew<CMrHolder>();
    prf->AddResource(pmh);
    pmh->mh_pmlLink = memNew<CMrLink>();
    pmh->mh_pmlLink->ml_pmlNext = memNew<CMrLink>();
    prf->Save();
    memDeleteObject(prf);
    const std::string strWhole = mr_fs.Read("Data/Whole.rsc");
    const INDEX ctMadeBefore = CMrLink::ml_ctMade;
    const INDEX ctDestroyedBefore = CMrLink::ml_ctDestroyed;
    INDEX ctFailed = 0, ctWhole = 0;
    for (size_t slCut = 0; slCut < strWhole.size(); slCut++) {
      mr_fs.Write("Data/Cut.rsc", strWhole.substr(0, slCut));
      const INDEX ctFiles = resGetFiles().Count();
      const std::string strError = ObtainError("Data/Cut.rsc");
      if (strError.empty()) {
        CResourceFile *prfCut = resObtainFile("Data/Cut.rsc");
        ASSERT_EQ(prfCut->rf_crsShared.Count(), 3) << "cut at " << slCut;
        memDeleteObject(prfCut);
        ctWhole++;
        continue;
      }
      EXPECT_NE(strError.find("Cut.rsc"), std::string::npos) << strError;
      ASSERT_EQ(resGetFiles().Count(), ctFiles) << "cut at " << slCut;
      ctFailed++;
    }
    // Most cuts fall inside what the reader needs.
    EXPECT_GT(ctFailed, ctWhole);
    // Every link that a read made went with it, once.
    EXPECT_EQ(CMrLink::ml_ctDestroyed - ctDestroyedBefore, CMrLink::ml_ctMade - ctMadeBefore);
    // The whole file still loads.
    mr_fs.Write("Data/Cut.rsc", strWhole);
    CResourceFile *prfWhole = resObtainFile("Data/Cut.rsc");
    ASSERT_EQ(prfWhole->rf_crsShared.Count(), 3);
    memDeleteObject(prfWhole);
  }
}

TEST_F(MetaResourceFileTest, AMetadataFileOfAnotherClassIsNotAResourceFile) {
  CMrLink *pml = memNew<CMrLink>();
  CSmartObject::AddRef(pml);
  mdSaveObject("Data/Link.rsc", CMetaPointer(CMrLink::md_pdtClassType, pml));
  CSmartObject::Release(pml);
  const INDEX ctBefore = CMrLink::ml_ctDestroyed;
  EXPECT_EQ(ObtainError("Data/Link.rsc"), "This is a metadata file, but it is not a resource file. (Data/Link.rsc)");
  EXPECT_EQ(CMrLink::ml_ctDestroyed, ctBefore + 1) << "the object read is destroyed again";
}

TEST_F(MetaResourceFileTest, TheHandlerKnowsBothFormsByTheirFirstBytes) {
  struct Case {
    std::string strStart;
    BOOL bRecognised;
  };
  const Case cases[] = {
      {"KRKVMETA\xcd\xab\x34\x12", TRUE},
      {"TelmoraEngine2 MetaData Version 8 {", TRUE},
      {"TelmoraE", TRUE},
      {"KRKVMET", FALSE}, // shorter than the signature
      {"KRKVATEM", FALSE},
      {"telmoraE", FALSE},
      {"RTX1 1 a", FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strStart);
    CStream strm;
    strm.OpenMemory();
    strm.Write(c.strStart.data(), SLONG(c.strStart.size()));
    strm.SetPos(0);
    EXPECT_EQ(mr_pmft->RecognizeStream(strm), c.bRecognised);
    EXPECT_EQ(strm.GetPos(), 0) << "nothing is consumed";
  }
  // Asked last: any other handler that recognises a stream takes it first.
  EXPECT_EQ(mr_pmft->GetLoadPriority(), INDEX(0x80000000));
  EXPECT_EQ(mr_pmft->GetSavePriority(), INDEX(0x80000000));
}

TEST_F(MetaResourceFileTest, FinalisingForTheXboxNamesOggFilesAsWma) {
  CResourceFile *prfSound = NewFile("Sounds/Boom.ogg");
  NewItem(prfSound, "Boom", 1);
  prfSound->Save();
  CResourceFile *prf = NewFile("Data/Level.rsc");
  NewItem(prf, "Level", 1)->mi_pmiOther = ItemOf(prfSound, 1);
  prf->Save();
  mr_pmft->ExportFile(prf, PLA_XBOX, "Final/Level.rsc");
  const std::string strFinal = mr_fs.Read("Final/Level.rsc");
  EXPECT_NE(strFinal.find("Sounds/Boom.wma"), std::string::npos);
  EXPECT_EQ(strFinal.find("Boom.ogg"), std::string::npos);
  // The source file and the settings are as they were.
  EXPECT_EQ(mr_fs.Read("Data/Level.rsc").find("Boom.wma"), std::string::npos);
  EXPECT_EQ(md_ePlatform, 0);
  EXPECT_EQ(md_bStripEditData, FALSE);
  CString strMapped;
  EXPECT_EQ(resFindFile("Final/Level.rsc", strMapped), nullptr) << "the copy is released";
}

TEST_F(MetaResourceFileTest, AFileTypeWithoutFinalisationCopiesTheFileAndSaysSo) {
  CRtFileType rft;
  mr_fs.Write("Data/Plain.rtx", "RTX1\n1 one");
  CResourceFile *prf = resObtainFile("Data/Plain.rtx");
  CLogWatch lw;
  rft.ExportFile(prf, PLA_PC, "Final/Plain.rtx");
  EXPECT_EQ(mr_fs.Read("Final/Plain.rtx"), "RTX1\n1 one");
  EXPECT_EQ(lw.Count(CMT_INFO, "Copying 'Data/Plain.rtx' into 'Final/Plain.rtx' because its resource file type "
                               "does not support finalization."),
            1);
  memDeleteObject(prf);
}

TEST_F(MetaResourceFileTest, ObjectsThatOnlyHoldEachOtherGoWithTheFile) {
  const INDEX ctBefore = CMrLink::ml_ctDestroyed;
  CResourceFile *prf = NewFile("Data/Links.rsc");
  CMrHolder *pmh = memNew<CMrHolder>();
  prf->AddResource(pmh);
  CMrLink *pmlA = memNew<CMrLink>();
  CMrLink *pmlB = memNew<CMrLink>();
  pmh->mh_pmlLink = pmlA;
  pmlA->ml_pmlNext = pmlB;
  pmlB->ml_pmlNext = pmlA;
  // A link that something outside the file still holds keeps its contents.
  CMrLink *pmlKept = memNew<CMrLink>();
  CMrLink *pmlKeptChild = memNew<CMrLink>();
  Ptr<CMrLink> pmlOutside = pmlKept;
  pmlKept->ml_pmlNext = pmlKeptChild;
  CMrHolder *pmh2 = memNew<CMrHolder>();
  prf->AddResource(pmh2);
  pmh2->mh_pmlLink = pmlKept;
  memDeleteObject(prf);
  EXPECT_EQ(CMrLink::ml_ctDestroyed, ctBefore + 2);
  EXPECT_EQ(pmlOutside->ml_pmlNext.Get(), pmlKeptChild);
}

TEST_F(MetaResourceFileTest, TheOutermostReadReportsItsFiguresWhenAsked) {
  CResourceFile *prfLib = NewFile("Data/Lib.rsc");
  CMrItem *pmiShared = NewItem(prfLib, "Shared", 2);
  prfLib->Save();
  CResourceFile *prfUser = NewFile("Data/User.rsc");
  NewItem(prfUser, "User", 5)->mi_pmiOther = pmiShared;
  prfUser->Save();
  memDeleteObject(prfUser);
  memDeleteObject(prfLib);
  for (const BOOL bReport : {FALSE, TRUE}) {
    SCOPED_TRACE(bReport ? "on" : "off");
    const BOOL bOld = md_bReportReadStats;
    md_bReportReadStats = bReport;
    CLogWatch lw;
    resObtainFile("Data/User.rsc");
    md_bReportReadStats = bOld;
    EXPECT_EQ(lw.Count(CMT_TRACE, "Data/User.rsc: ") + lw.Count(CMT_INFO, "Data/User.rsc: "), bReport ? 1 : 0);
    EXPECT_EQ(lw.Count(CMT_TRACE, "Data/Lib.rsc: ") + lw.Count(CMT_INFO, "Data/Lib.rsc: "), 0);
    FreeAllFiles();
  }
}

TEST_F(MetaResourceFileTest, AFileDeletedWhileAnotherIsTornDownStillFreesItsResources) {
  INDEX ctDestroyed = 0;
  CResourceFile *prfKept = NewFile("Data/Kept.rsc");
  prfKept->AddResource(memNew<CRtResource>(&ctDestroyed));
  CResourceFile *prf = NewFile("Data/Keeper.rsc");
  CMrFileKeeper *pfk = memNew<CMrFileKeeper>();
  pfk->fk_prfKept = prfKept;
  prf->AddResource(pfk);
  memDeleteObject(prf);
  EXPECT_EQ(ctDestroyed, 1);
  CString strMapped;
  EXPECT_EQ(resFindFile("Data/Kept.rsc", strMapped), nullptr);
}

} // namespace
