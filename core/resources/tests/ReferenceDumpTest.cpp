// The reference dump: one row per registered type from its allocation statistics, marked types first, in
// numbered files; and the marking of types by name pattern.

#include "ResourceTestSupport.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ReferenceDump.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Types of this test's own, whose counters nothing else moves.
struct RdCounted {
  MD_DECLARE_STRUCT(RdCounted)
public:
  INDEX rc_aiData[6] = {};
};
struct RdOther {
  MD_DECLARE_STRUCT(RdOther)
public:
  INDEX ro_i = 0;
};

MD_MODULE("ResourcesDumpTest");
MD_BEGIN_CLASS(RdCounted, void, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(RdOther, void, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr const char *DUMP_0 = "Temp/DebugInfo/dbgReferencesDump_0000.log";
constexpr const char *DUMP_1 = "Temp/DebugInfo/dbgReferencesDump_0001.log";
const std::string REFERENCE_DASHES(85, '-');

std::string ReferenceRow(const char *strName, unsigned long ulAge, unsigned long ulRefs, unsigned long ulArrays,
                unsigned long ulBytes) {
  char ach[256];
  std::snprintf(ach, sizeof(ach), "%-34s %12lu %12lu %12lu %12lu", strName, ulAge, ulRefs, ulArrays, ulBytes);
  return ach;
}

// A row of the dump read back.
struct CRow {
  std::string strName;
  unsigned long ulOps = 0, ulObjects = 0, ulArrays = 0, ulBytes = 0;
};
// The name may be longer than its column: the four numbers are the last four words.
CRow ParseRow(const std::string &strLine) {
  std::vector<std::string> astrWords;
  size_t i = 0;
  while (i < strLine.size()) {
    while (i < strLine.size() && strLine[i] == ' ') i++;
    const size_t iStart = i;
    while (i < strLine.size() && strLine[i] != ' ') i++;
    if (i > iStart) astrWords.push_back(strLine.substr(iStart, i - iStart));
  }
  CRow r;
  if (astrWords.size() < 5) return r;
  const size_t ctName = astrWords.size() - 4;
  for (size_t j = 0; j < ctName; j++) r.strName += (j > 0 ? " " : "") + astrWords[j];
  r.ulOps = std::stoul(astrWords[ctName]);
  r.ulObjects = std::stoul(astrWords[ctName + 1]);
  r.ulArrays = std::stoul(astrWords[ctName + 2]);
  r.ulBytes = std::stoul(astrWords[ctName + 3]);
  return r;
}

// The rows of a dump: the lines between its two dashed lines.
std::vector<std::string> RowLines(const std::vector<std::string> &astr) {
  std::vector<std::string> astrRows;
  for (size_t i = 2; i < astr.size() && astr[i] != REFERENCE_DASHES; i++) astrRows.push_back(astr[i]);
  return astrRows;
}

std::vector<std::string> MarkedNames() {
  CLogWatch lw;
  dbgDumpMarkDataTypes();
  return lw.TextsWithoutLineEnds();
}

class ReferenceDumpTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    mdRunRegistrations("ResourcesDumpTest");
    dbgClearMarkDataTypes();
  }
  void TearDown() override { dbgClearMarkDataTypes(); }

  std::vector<std::string> Dump(const char *strExpectedFile = DUMP_0) {
    dbgDumpReferences();
    return rtLogLines(m_fs.Read(strExpectedFile));
  }

  CRtFileSystem m_fs;
};

TEST_F(ReferenceDumpTest, EachDumpTakesTheNextNumberedFileAndStartsWithTheHeader) {
  char achHeader[256];
  std::snprintf(achHeader, sizeof(achHeader), "%-34s %12s %12s %12s %12s", "DataType name", "Age", "Refs",
                "ArrayRefs", "Approx. bytes");
  for (const char *strFile : {DUMP_0, DUMP_1}) {
    SCOPED_TRACE(strFile);
    const std::vector<std::string> astr = Dump(strFile);
    ASSERT_GE(astr.size(), 2u);
    EXPECT_EQ(astr[0], achHeader);
    EXPECT_EQ(astr[1], REFERENCE_DASHES);
  }
}

TEST_F(ReferenceDumpTest, ARowShowsTheTypesStatisticsAndTheTotalsAddThemUp) {
  CAllocationStats *pStats = memStatsOf<RdCounted>();
  const CAllocationStats asBefore = *pStats;
  std::vector<RdCounted *> apObjects;
  for (int i = 0; i < 3; i++) apObjects.push_back(memNew<RdCounted>());
  std::vector<void *> apArrays;
  for (int i = 0; i < 2; i++) apArrays.push_back(memAllocateArray(4 * sizeof(RdCounted), 4, pStats));

  const std::vector<std::string> astr = Dump();
  // 3 objects and 2 arrays of 4 elements: 5 operations, 3 + 8 instances, 2 arrays; each array block holds
  // its elements and a 16-byte header.
  const std::string strExpected = ReferenceRow("RdCounted", asBefore.as_ctOperations + 5, asBefore.as_ctObjects + 11,
                                      asBefore.as_ctArrays + 2,
                                      asBefore.as_slBytes + 3 * sizeof(RdCounted) + 2 * (4 * sizeof(RdCounted) + 16));
  const std::vector<std::string> astrRows = RowLines(astr);
  EXPECT_NE(std::find(astrRows.begin(), astrRows.end(), strExpected), astrRows.end()) << strExpected;

  // Every registered type has its row; the totals are the sums of the rows.
  CRow rSum;
  for (const std::string &strRow : astrRows) {
    const CRow r = ParseRow(strRow);
    rSum.ulObjects += r.ulObjects;
    rSum.ulArrays += r.ulArrays;
    rSum.ulBytes += r.ulBytes;
  }
  const size_t iTotals = 2 + astrRows.size() + 1;
  ASSERT_EQ(astr.size(), iTotals + 5);
  EXPECT_EQ(astrRows.size(), size_t(mdtGetTypeTable().Count()));
  EXPECT_EQ(astr[iTotals + 0], "Number of datatypes:        " + std::to_string(astrRows.size()));
  EXPECT_EQ(astr[iTotals + 1], "Number of objects:          " + std::to_string(rSum.ulObjects));
  EXPECT_EQ(astr[iTotals + 2], "Number of arrays:           " + std::to_string(rSum.ulArrays));
  EXPECT_EQ(astr[iTotals + 3], "Memory used by objects:     " + std::to_string(rSum.ulBytes));
  EXPECT_EQ(astr[iTotals + 4].substr(0, 28), "Memory used by application: ");

  for (RdCounted *p : apObjects) memDelete(p);
  for (void *p : apArrays) {
    memReportFreeArray(p, pStats);
    memFreeArray(p);
  }
}

TEST_F(ReferenceDumpTest, RowsAreOrderedByBytesThenObjectsThenArraysThenName) {
  const std::vector<std::string> astrRows = RowLines(Dump());
  ASSERT_GT(astrRows.size(), 1u);
  for (size_t i = 1; i < astrRows.size(); i++) {
    const CRow r1 = ParseRow(astrRows[i - 1]);
    const CRow r2 = ParseRow(astrRows[i]);
    SCOPED_TRACE(astrRows[i - 1] + " / " + astrRows[i]);
    if (r1.ulBytes != r2.ulBytes) {
      EXPECT_GT(r1.ulBytes, r2.ulBytes);
    } else if (r1.ulObjects != r2.ulObjects) {
      EXPECT_GT(r1.ulObjects, r2.ulObjects);
    } else if (r1.ulArrays != r2.ulArrays) {
      EXPECT_GT(r1.ulArrays, r2.ulArrays);
    } else {
      EXPECT_LT(r1.strName, r2.strName);
    }
  }
}

TEST_F(ReferenceDumpTest, MarkedTypesHeadTheDumpAndAreListedOnceInTheOrderOfMarking) {
  Dump(); // the types are watched from the first dump on
  EXPECT_TRUE(dbgMarkDataType("RdOther"));
  EXPECT_TRUE(dbgMarkDataType("Rd*"));
  EXPECT_TRUE(dbgMarkDataType("Rd*")); // nothing new
  EXPECT_EQ(MarkedNames(), (std::vector<std::string>{"RdOther,", "RdCounted,"}));

  dbgDumpReferences();
  const std::vector<std::string> astrRows = RowLines(rtLogLines(m_fs.Read(DUMP_1)));
  ASSERT_GE(astrRows.size(), 2u);
  // Among the marked rows the usual order holds: equal bytes, objects and arrays, then the name.
  EXPECT_EQ(ParseRow(astrRows[0]).strName, "RdCounted");
  EXPECT_EQ(ParseRow(astrRows[1]).strName, "RdOther");
}

TEST_F(ReferenceDumpTest, APatternWithASpaceMarksAndUnmarksNothing) {
  Dump();
  EXPECT_FALSE(dbgMarkDataType("Rd Counted"));
  EXPECT_FALSE(dbgMarkDataType("Rd* "));
  EXPECT_TRUE(MarkedNames().empty());
  ASSERT_TRUE(dbgMarkDataType("RdCounted"));
  EXPECT_FALSE(dbgUnMarkDataType("Rd *"));
  EXPECT_EQ(MarkedNames(), std::vector<std::string>{"RdCounted,"});
}

TEST_F(ReferenceDumpTest, UnmarkingAndClearingTakeTypesOffTheList) {
  Dump();
  ASSERT_TRUE(dbgMarkDataType("Rd*"));
  EXPECT_TRUE(dbgUnMarkDataType("RdCount*"));
  EXPECT_EQ(MarkedNames(), std::vector<std::string>{"RdOther,"});
  EXPECT_TRUE(dbgUnMarkDataType("Nothing*")); // matching nothing is no failure
  ASSERT_TRUE(dbgMarkDataType("RdCounted"));
  dbgClearMarkDataTypes();
  EXPECT_TRUE(MarkedNames().empty());
  // Unmarked again, the type's row takes its place by the usual order.
  dbgDumpReferences();
  const std::vector<std::string> astrRows = RowLines(rtLogLines(m_fs.Read(DUMP_1)));
  ASSERT_FALSE(astrRows.empty());
  EXPECT_NE(ParseRow(astrRows[0]).strName.substr(0, 2), "Rd");
}

// A type registered for one test: it is gone again when the test ends, so that no later test sees it among
// the types its patterns match.
class CLateTypedef {
public:
  explicit CLateTypedef(const char *strName)
      : lt_pdt(mdRegisterTypedef(strName, CTypePtr("INDEX"), SLONG(sizeof(INDEX)))) {}
  ~CLateTypedef() {
    mdtUnregisterType(lt_pdt);
    mdtDeleteType(lt_pdt);
  }
  CLateTypedef(const CLateTypedef &) = delete;
  CLateTypedef &operator=(const CLateTypedef &) = delete;

private:
  CDataType_Typedef *lt_pdt;
};

TEST_F(ReferenceDumpTest, MarksOutliveANewRegisteredType) {
  Dump();
  ASSERT_TRUE(dbgMarkDataType("Rd*"));
  // A new type changes the set of types: the table is built again and the marks restored from their names.
  const CLateTypedef lt("RdLateTypedef");
  dbgDumpReferences();
  const std::vector<std::string> astrRows = RowLines(rtLogLines(m_fs.Read(DUMP_1)));
  ASSERT_GE(astrRows.size(), 2u);
  EXPECT_EQ(ParseRow(astrRows[0]).strName, "RdCounted");
  EXPECT_EQ(ParseRow(astrRows[1]).strName, "RdOther");
  EXPECT_EQ(MarkedNames(), (std::vector<std::string>{"RdCounted,", "RdOther,"}));
}

} // namespace
