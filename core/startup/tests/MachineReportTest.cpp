/*
 * Checks the parsers of the processor, memory and release texts on fixed samples, then runs the
 * whole machine report on the real host. The parser tests depend on nothing but their samples. The
 * last test reads its results from the log and from global size variables, so it needs a host
 * whose processor can be detected.
 */
#include "core/startup/MachineReport.h"

#include "core/platform/MachineInfo.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

namespace {

// Two processors as the system lists them; only the first one counts.
const char *const CPU_INFO =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 167\n"
    "model name\t: Some Processor @ 2.60GHz\n"
    "stepping\t: 1\n"
    "flags\t\t: fpu vme cmov mmx fxsr sse sse2\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: OtherVendor\n"
    "flags\t\t: fpu\n";

} // namespace

// The second block has another vendor and fewer flags, so reading on past the blank line would
// show up in the vendor or the features.
TEST(MachineInfo, ReadsTheFirstProcessorOfTheList) {
  CProcessorInfo pi;
  ASSERT_TRUE(sysParseProcessorInfo(CPU_INFO, pi));
  EXPECT_STREQ(pi.pi_strVendor, "GenuineIntel");
  EXPECT_EQ(pi.pi_iType, 0);
  EXPECT_EQ(pi.pi_iFamily, 6);
  EXPECT_EQ(pi.pi_iModel, 167);
  EXPECT_EQ(pi.pi_iStepping, 1);
  EXPECT_TRUE(pi.pi_bMMX);
  EXPECT_TRUE(pi.pi_bSSE);
  EXPECT_TRUE(pi.pi_bCMOV);
}

// Each flag only begins with a feature's name: "sse2" must not count as sse, nor "mmxext" as mmx.
TEST(MachineInfo, MatchesFeatureWordsWhole) {
  CProcessorInfo pi;
  ASSERT_TRUE(sysParseProcessorInfo("vendor_id : AuthenticAMD\nflags : mmxext sse2 cmovx\n", pi));
  EXPECT_FALSE(pi.pi_bMMX);
  EXPECT_FALSE(pi.pi_bSSE);
  EXPECT_FALSE(pi.pi_bCMOV);
}

TEST(MachineInfo, AListWithoutVendorDescribesNoProcessor) {
  CProcessorInfo pi;
  EXPECT_FALSE(sysParseProcessorInfo("processor : 0\nBogoMIPS : 50.00\nFeatures : fp asimd\n", pi));
  EXPECT_FALSE(sysParseProcessorInfo("", pi));
}

TEST(MachineInfo, ReadsMemoryInKilobytes) {
  UQUAD uqPhysical = 0;
  UQUAD uqSwap = 0;
  ASSERT_TRUE(sysParseMemoryStatus("MemTotal:       2048 kB\nMemFree:  1 kB\nSwapTotal:     1024 kB\n", uqPhysical,
                                   uqSwap));
  // The results are in bytes: 2048 kB gives 2,097,152.
  EXPECT_EQ(uqPhysical, 2048u * 1024u);
  EXPECT_EQ(uqSwap, 1024u * 1024u);
  // Without a swap line the swap space is 0; without the total the report is unknown.
  ASSERT_TRUE(sysParseMemoryStatus("MemTotal: 4 kB\n", uqPhysical, uqSwap));
  // The variable still held 1 MB from the call before, so the parser must have set it to 0 itself.
  EXPECT_EQ(uqSwap, 0u);
  EXPECT_FALSE(sysParseMemoryStatus("MemFree: 4 kB\n", uqPhysical, uqSwap));
}

TEST(MachineInfo, ReadsTheReleaseNumbers) {
  struct Case {
    const char *strRelease;
    INDEX iMajor, iMinor, iBuild;
  };
  // Only the first three dotted numbers count: the 45 after the dash and the fourth number, 1, are
  // dropped, and a missing number is 0.
  const Case cases[] = {
      {"6.8.0-45-generic", 6, 8, 0},
      {"5.15.153.1-microsoft-standard", 5, 15, 153},
      {"4.19", 4, 19, 0},
      {"unknown", 0, 0, 0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strRelease);
    CHostOSVersion hov;
    sysParseOSRelease(cs.strRelease, hov);
    EXPECT_EQ(hov.hov_iMajor, cs.iMajor);
    EXPECT_EQ(hov.hov_iMinor, cs.iMinor);
    EXPECT_EQ(hov.hov_iBuild, cs.iBuild);
  }
}

TEST(MachineReport, LogsTheSystemAndProcessorAndReadsTheSizes) {
  CLogWatch lw;
  // Zeroed so that the checks below can pass only on values written by this run.
  sys_iRAMPhys = 0;
  sys_iHDDSize = 0;
  corReportMachine();
  EXPECT_EQ(lw.Count(CMT_LOG, "Examining underlying OS..."), 1);
  EXPECT_EQ(lw.Count(CMT_LOG, "  Type: "), 2);
  EXPECT_EQ(lw.Count(CMT_LOG, "Detecting CPU..."), 1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Cannot detect CPU"), 0);
  EXPECT_GT(sys_iRAMPhys, 0);
  // The program's drive is the host's root here.
  EXPECT_GT(sys_iHDDSize, 0);
  EXPECT_GE(sys_iHDDSize, sys_iHDDFree);
}
