// The stock's dumps (text and CSV) and the record of the stock with the listing of what was loaded since.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/resources/ResourceProxy.h"
#include "core/resources/StockDiagnostics.h"
#include "core/resources/StockDumps.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string BOM = "\xEF\xBB\xBF";

class StockDiagnosticsTest : public CLoaderFixture {
protected:
  void TearDown() override {
    m_prsGranite = nullptr;
    CLoaderFixture::TearDown();
  }

  // Granite held by the test (one reference), Basalt modified and unreferenced, Dune in another file.
  void LoadRocksAndSand() {
    WriteFile("Data/Rocks.ltx", {"res 1 Granite 30", "res 2 Basalt 70"});
    WriteFile("Data/Sand.ltx", {"res 1 Dune 50 Sand.csv"});
    m_prsGranite = resObtainResource(CLtResource::md_pdtClassType, "Data/Rocks.ltx", "Granite");
    resObtainFile("Data/Sand.ltx");
    resGetResourceOfTypeByID(nullptr, FindFile("Data/Rocks.ltx"), 2)->AddModification(1);
    // The proxy that the load went through holds a reference too: it goes.
    resFreeUnusedProxies();
  }

  Ptr<CResource> m_prsGranite;
};

TEST_F(StockDiagnosticsTest, TheTextDumpWritesEveryFileWithItsResources) {
  LoadRocksAndSand();
  CLogWatch lw;
  resDumpStock();
  const std::string strExpected = BOM + "Stock dump:\r\n"
                                        "Data/Rocks.ltx [modified]: (2 shared)\r\n"
                                        "  1(  1 references): CLtResource Granite \r\n"
                                        "  2(  0 references): CLtResource Basalt *\r\n"
                                        "Data/Sand.ltx: (1 shared)\r\n"
                                        "  1(  0 references): CLtResource Dune \r\n";
  EXPECT_EQ(m_fs.Read("Temp/StockDump.txt"), strExpected);
  // The same lines reach the other outputs.
  EXPECT_EQ(lw.Count(CMT_INFO, "Data/Rocks.ltx [modified]: (2 shared)"), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "  2(  0 references): CLtResource Basalt *"), 1);
}

// A text right-aligned in a field of a width.
std::string Right(const std::string &str, size_t ctWidth) {
  return std::string(ctWidth > str.size() ? ctWidth - str.size() : 0, ' ') + str;
}

// One data row as the dump writes it: the class and file-name columns, the statistics' values, the count,
// the path and the resource's name.
std::string StockRow(const char *strFile, const char *strValues, INDEX ctReferences, const char *strPath,
                const char *strName) {
  return Right("CLtResource", 25) + ", " + Right(strFile, 25) + ", " + strValues + ", " +
         Right(std::to_string(ctReferences), 6) + ", " + strPath + "," + strName + "\r\n";
}

TEST_F(StockDiagnosticsTest, TheCSVDumpWritesOneTablePerStatisticsFileSortedByClassThenValue) {
  LoadRocksAndSand();
  m_fs.Write("Temp/StockDumps/Common/Old.csv", "stale");
  CLogWatch lw;
  resDumpStockCSV();
  EXPECT_EQ(lw.Count(CMT_INFO, "Dumping stock to: "), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "Temp/StockDumps/Common/"), 1);
  const std::string strHeader =
      Right("TypeName", 25) + ", " + Right("FileName", 25) + ", Weight, Kind,   Refs, Complete file path\r\n";
  // Rows by weight, largest first: Basalt opens Rocks.csv, Dune opens Sand.csv, Granite is appended to
  // Rocks.csv without a second header.
  EXPECT_EQ(m_fs.Read("Temp/StockDumps/Common/Rocks.csv"),
            strHeader + StockRow("Rocks", "70, rock", 0, "Data/Rocks.ltx", "Basalt") +
                StockRow("Rocks", "30, rock", 1, "Data/Rocks.ltx", "Granite"));
  EXPECT_EQ(m_fs.Read("Temp/StockDumps/Common/Sand.csv"),
            strHeader + StockRow("Sand", "50, rock", 0, "Data/Sand.ltx", "Dune"));
  // The folder was emptied first.
  EXPECT_EQ(m_fs.Read("Temp/StockDumps/Common/Old.csv"), "");
}

TEST_F(StockDiagnosticsTest, WithAWorldFileTheCSVDumpGoesIntoTheWorldsFolder) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite 30"});
  resObtainFile("Data/Rocks.ltx");
  // A world made in the program: the file name alone decides.
  CResourceFile *prfWorld = memNew<CResourceFile>();
  prfWorld->SetFileName("Levels/Isle.WLD");
  CLtResource *prsWorld = memNew<CLtResource>();
  prsWorld->lr_strCSV = "World.csv";
  prfWorld->AddResource(prsWorld);
  resDumpStockCSV();
  EXPECT_NE(m_fs.Read("Temp/StockDumps/Isle/Rocks.csv"), "");
  EXPECT_NE(m_fs.Read("Temp/StockDumps/Isle/World.csv"), "");
  EXPECT_EQ(m_fs.Read("Temp/StockDumps/Common/Rocks.csv"), "");
}

TEST_F(StockDiagnosticsTest, TheListingShowsTheFilesLoadedSinceTheRecord) {
  LoadRocksAndSand();
  WriteFile("Data/Clay.ltx", {"res 4 Clay"});
  {
    CLogWatch lw;
    resStoreStockState();
    EXPECT_EQ(
        lw.Count(CMT_INFO,
                 "Stock state recorded. Stock diff can be later examined with resDisplayStockDiff() call."),
        1);
    resDisplayStockDiff();
    EXPECT_EQ(lw.Count(CMT_INFO, "No diff in stock."), 1);
  }
  // A path that differs from a recorded one only in case counts as recorded.
  memDeleteObject(FindFile("Data/Sand.ltx"));
  CResourceFile *prfSand = memNew<CResourceFile>();
  prfSand->SetFileName("DATA/SAND.LTX");
  resObtainFile("Data/Clay.ltx");
  CLogWatch lw;
  resDisplayStockDiff();
  EXPECT_EQ(lw.Count(CMT_INFO, "Data/Clay.ltx."), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "  Type = 'CLtResource', RefCount = '0', Name = 'Clay', ID = '4'"), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "SAND"), 0);
  EXPECT_EQ(lw.Count(CMT_INFO, "Rocks"), 0);
}

TEST_F(StockDiagnosticsTest, ASecondRecordReplacesTheFirst) {
  WriteFile("Data/Clay.ltx", {"res 4 Clay"});
  resStoreStockState();
  resObtainFile("Data/Clay.ltx");
  resStoreStockState();
  CLogWatch lw;
  resDisplayStockDiff();
  EXPECT_EQ(lw.Count(CMT_INFO, "No diff in stock."), 1);
}

TEST_F(StockDiagnosticsTest, TheRoutinesOfTheStockViewer) {
  WriteFile("Data/b.ltx", {"res 1 B"});
  WriteFile("Data/A.ltx", {"res 1 A"});
  WriteFile("Data/C.ltx", {"res 1 C"});
  CResourceFile *prfB = resObtainFile("Data/b.ltx");
  CResourceFile *prfA = resObtainFile("Data/A.ltx");
  CResourceFile *prfC = resObtainFile("Data/C.ltx");
  CStaticStackArray<CString> *pastr = resGetStockFileNames();
  ASSERT_EQ(pastr->Count(), 3);
  EXPECT_STREQ((*pastr)[0], "Data/A.ltx");
  EXPECT_STREQ((*pastr)[1], "Data/b.ltx");
  EXPECT_STREQ((*pastr)[2], "Data/C.ltx");
  EXPECT_EQ(resFindPath(*pastr, "data/B.LTX"), 1);
  EXPECT_EQ(resFindPath(*pastr, "Data/D.ltx"), -1);

  CStaticStackArray<CResourceFile *> aprf;
  aprf.Push(prfC);
  aprf.Push(prfA);
  aprf.Push(prfB);
  CStaticStackArray<CString> astrRecord;
  astrRecord.Push("DATA/a.ltx");
  resRemoveRecordedFiles(aprf, astrRecord);
  ASSERT_EQ(aprf.Count(), 2);
  EXPECT_EQ(aprf[0], prfC);
  EXPECT_EQ(aprf[1], prfB);
  resSortFilesByPath(aprf);
  EXPECT_EQ(aprf[0], prfB);
  EXPECT_EQ(aprf[1], prfC);
  memDelete(pastr);
}

TEST_F(StockDiagnosticsTest, ThereIsNoReferenceTracker) {
  CLogWatch lw;
  resDumpRefHolderStack();
  EXPECT_EQ(lw.Count(CMT_ERROR, "Reference count tracker isn't enabled."), 1);
}

} // namespace
