// File-type handlers and obtaining files and resources through them.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registers small test handlers and checks how one is picked to load or save a file, then obtains
// files and resources through them. A load goes from the path to the stock, and if the file is not
// there, through the handler search to the handler's load. Handlers and stock are shared by the
// whole process, so each test works under "Data/" and teardown removes both again.
class ResourceFileTypeTest : public ::testing::Test {
protected:
  void SetUp() override { rtRegisterTestClasses(); }
  void TearDown() override {
    for (CResourceFile *prf : resGetFiles()) {
      // The stock may hold files from elsewhere, so only those under the tests' own folder are
      // deleted, and they go before the handlers.
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    for (CRtFileType *pft : m_apft) memDeleteObject(pft);
  }

  CRtFileType *NewHandler(const char *strSignature, INDEX iLoadPriority = 0, INDEX iSavePriority = 0) {
    // Making a handler also registers it, and deleting it takes it out of the search.
    m_apft.push_back(memNew<CRtFileType>(strSignature, iLoadPriority, iSavePriority));
    return m_apft.back();
  }

  // The handler that takes a file written with the given name and bytes.
  CResourceFileType *HandlerFor(const char *strName, const std::string &strBytes) {
    m_fs.Write(strName, strBytes);
    CStream strm;
    strm.Open(strName, "r");
    return resFindLoadHandler(strm);
  }

  CRtFileSystem m_fs;
  std::vector<CRtFileType *> m_apft;
};

TEST_F(ResourceFileTypeTest, AHandlerIsChosenByItsNameTestThenItsStreamTestInPriorityOrder) {
  CRtFileType *pftLow = NewHandler("RTX1", -5);
  CRtFileType *pftHigh = NewHandler("RTX1", 7); // registered later, asked first
  CRtFileType *pftOther = NewHandler("RTX2", 0);
  struct Case {
    const char *strName;
    const char *strBytes;
    CResourceFileType *prftExpected;
  };
  // The name test ignores case, as "b.RTX" shows. The two bytes "RT" are shorter than a signature,
  // which counts as no match and not as an error.
  const Case cases[] = {
      {"Data/a.rtx", "RTX1 1 A", pftHigh},
      {"Data/b.RTX", "RTX2", pftOther},
      {"Data/c.rtx", "RTX3", nullptr}, // no stream test accepts it
      {"Data/d.txt", "RTX1", nullptr}, // no name test accepts it
      {"Data/e.rtx", "RT", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    EXPECT_EQ(HandlerFor(c.strName, c.strBytes), c.prftExpected);
  }
  // Gone, it is asked no more.
  m_apft.erase(m_apft.begin() + 1);
  // It was taken off m_apft first, or teardown would delete it a second time.
  memDeleteObject(pftHigh);
  EXPECT_EQ(HandlerFor("Data/a.rtx", "RTX1"), pftLow);
}

TEST_F(ResourceFileTypeTest, AHandlerThatThrowsWhileItLooksIsPassedOver) {
  // Priority 10 puts it ahead of the working handler, so the search has to get past the exception
  // to succeed.
  CRtFileType *pftThrowing = NewHandler("RTX1", 10);
  pftThrowing->ft_bThrowOnRecognize = TRUE;
  CRtFileType *pft = NewHandler("RTX1", 0);
  CLogWatch lw;
  EXPECT_EQ(HandlerFor("Data/a.rtx", "RTX1"), pft);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Handler RTX1 cannot look at Data/a.rtx."), 1);
}

TEST_F(ResourceFileTypeTest, TheSaveHandlerIsTheFirstInSavePriorityThatTakesTheFile) {
  CRtFileType *pftRefusing = NewHandler("RTX1", 0, 9);
  pftRefusing->ft_bCanSave = FALSE;
  // The load priorities run the other way round, 9 here against -9 for pftHigh, so a search that
  // used them for saving would pick the wrong handler.
  CRtFileType *pftLow = NewHandler("RTX1", 9, -1);
  CRtFileType *pftHigh = NewHandler("RTX1", -9, 3);
  CResourceFile *prf = memNew<CResourceFile>();
  EXPECT_EQ(resFindSaveHandler(prf), pftHigh);
  pftHigh->ft_bCanSave = FALSE;
  EXPECT_EQ(resFindSaveHandler(prf), pftLow);
  pftLow->ft_bCanSave = FALSE;
  EXPECT_EQ(resFindSaveHandler(prf), nullptr);
  memDeleteObject(prf);
}

TEST_F(ResourceFileTypeTest, AnObtainedFileIsLoadedOnceAndSharedByItsPath) {
  CRtFileType *pft = NewHandler("RTX1");
  // An ID of -1 leaves the choice to the file: with 2 taken the next free one is 3, which Basalt
  // gets.
  m_fs.Write("Data/Rocks.rtx", "RTX1\n2 Granite\n-1 Basalt\n");
  CResourceFile *prf = resObtainFile("Data/Rocks.rtx");
  ASSERT_NE(prf, nullptr);
  EXPECT_STREQ(prf->GetFileName(), "Data/Rocks.rtx");
  ASSERT_EQ(prf->rf_crsShared.Count(), 2);
  EXPECT_STREQ(prf->GetResourceByID(2)->GetName(), "Granite");
  EXPECT_STREQ(prf->GetResourceByID(3)->GetName(), "Basalt");
  // The same path in another case finds the file in the stock, so the load count stays at 1.
  EXPECT_EQ(resObtainFile("DATA/rocks.rtx"), prf);
  EXPECT_EQ(pft->ft_ctLoads, 1);
}

TEST_F(ResourceFileTypeTest, FilesThatCannotBeObtainedAreClearErrors) {
  NewHandler("RTX1");
  m_fs.Write("Data/Plain.txt", "just text");
  struct Case {
    const char *strPath;
    const char *strMessage;
  };
  const Case cases[] = {
      {"", "Can't obtain resource file without provided file name."},
      {"Data/Plain.txt", "Unrecognized file type. (Data/Plain.txt)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strPath);
    try {
      resObtainFile(c.strPath);
      ADD_FAILURE() << "obtained";
    } catch (const CException &ex) {
      EXPECT_STREQ(ex.GetMessage(), c.strMessage);
    }
  }
  EXPECT_THROW(resObtainFile("Data/Missing.rtx"), CException);
  CString strMapped;
  // A file that failed to load must not stay in the stock, or the next request would be given an
  // empty one.
  EXPECT_EQ(resFindFile("Data/Plain.txt", strMapped), nullptr);
}

TEST_F(ResourceFileTypeTest, AResourceIsObtainedByTypeAndName) {
  CRtFileType *pft = NewHandler("RTX1");
  m_fs.Write("Data/Rocks.rtx", "RTX1\n1 Granite\n2 Basalt\n");
  // An empty name asks for the default resource, here the one with ID 1.
  const Ptr<CResource> prsDefault = resObtainResource(CRtResource::md_pdtClassType, "Data/Rocks.rtx", "");
  ASSERT_NE(prsDefault.Get(), nullptr);
  EXPECT_STREQ(prsDefault->GetName(), "Granite");
  // Asking for the base type also accepts a resource of a derived type.
  const Ptr<CResource> prsNamed = resObtainResource(CResource::md_pdtClassType, "Data/Rocks.rtx", "Basalt");
  ASSERT_NE(prsNamed.Get(), nullptr);
  EXPECT_EQ(prsNamed->rs_iID, 2);
  EXPECT_EQ(pft->ft_ctLoads, 1);
  EXPECT_EQ(resGetResourceOfType(CRtResource::md_pdtClassType, prsNamed->GetFile(), "Basalt"), prsNamed.Get());
  EXPECT_EQ(resGetResourceOfTypeByID(CRtResource::md_pdtClassType, prsNamed->GetFile(), 1), prsDefault.Get());
  // The ID exists but the type does not fit. This lookup answers with null, whereas
  // resObtainResource throws in the cases below.
  EXPECT_EQ(resGetResourceOfTypeByID(CRtTexture::md_pdtClassType, prsNamed->GetFile(), 1), nullptr);

  struct Case {
    CDataType *pdtType;
    const char *strPath;
    const char *strName;
    const char *strMessage;
  };
  const Case cases[] = {
      {CRtResource::md_pdtClassType, "Data/Rocks.rtx", "Marble",
       "Can't find resource with name 'Marble' of data type 'CRtResource' in file 'Data/Rocks.rtx'."},
      {CRtTexture::md_pdtClassType, "Data/Rocks.rtx", "Basalt",
       "Can't find resource with name 'Basalt' of data type 'CRtTexture' in file 'Data/Rocks.rtx'."},
      {CRtResource::md_pdtClassType, "Data/Sand.txt", "", "Unrecognized file type. (Data/Sand.txt)"},
  };
  m_fs.Write("Data/Sand.txt", "sand");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strMessage);
    try {
      resObtainResource(c.pdtType, c.strPath, c.strName);
      ADD_FAILURE() << "obtained";
    } catch (const CException &ex) {
      EXPECT_STREQ(ex.GetMessage(), c.strMessage);
    }
  }
}

TEST_F(ResourceFileTypeTest, FreeingTheStockDeletesTheFilesWhoseResourcesNobodyHolds) {
  NewHandler("RTX1");
  m_fs.Write("Data/Held.rtx", "RTX1\n1 Held\n2 Loose\n");
  m_fs.Write("Data/Loose.rtx", "RTX1\n1 Loose\n");
  // One held resource keeps its whole file, including the resource "Loose" that nobody holds.
  const Ptr<CResource> prs = resObtainResource(CRtResource::md_pdtClassType, "Data/Held.rtx", "Held");
  // The result is dropped at once, so nothing in this file is referenced when the stock is freed.
  resObtainResource(CRtResource::md_pdtClassType, "Data/Loose.rtx", "Loose");
  CLogWatch lw;
  resFreeUnusedStockTrivial();
  CString strMapped;
  EXPECT_NE(resFindFile("Data/Held.rtx", strMapped), nullptr);
  EXPECT_EQ(resFindFile("Data/Loose.rtx", strMapped), nullptr);
  EXPECT_EQ(lw.Count(CMT_LOG, "resFreeUnusedStockTrivial() released "), 1);
}

} // namespace
