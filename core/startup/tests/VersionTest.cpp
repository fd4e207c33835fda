/*
 * Checks the version text in both directions: records are printed, texts are parsed, and the
 * core's literal is read and printed back. Good and bad texts go through one helper that gives the
 * message of the exception, or an empty string when nothing was thrown, so each side needs only a
 * table of texts.
 */
#include "core/startup/Version.h"

#include "core/base/Exception.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Repeats the core's own literal: a change to that one needs the same change here and in the
// numbers expected below.
const char *const CORE_VERSION = "$Version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$";

std::string ParseError(const char *strText) {
  return tstMessageOf([strText] { verFromString(strText); });
}

} // namespace

TEST(Version, TheCoreVersionReadsBackFromItsLiteral) {
  const CVersion &ver = corGetCoreVersion();
  EXPECT_STREQ(ver.ver_strName, "Telmora Kel 2");
  EXPECT_EQ(ver.ver_iMajor, 2);
  EXPECT_EQ(ver.ver_iMinor, 64);
  EXPECT_EQ(ver.ver_iRelease, 0);
  EXPECT_EQ(ver.ver_iRevision, 57831);
  EXPECT_STREQ(ver.ver_strDescription, "2005-PATCH-2-064-inc");
  EXPECT_STREQ(verToString(ver), CORE_VERSION);
}

TEST(Version, PrintsMinorAndReleaseZeroPadded) {
  CVersion ver;
  ver.ver_strName = "Tool";
  ver.ver_iMajor = 1;
  ver.ver_iMinor = 5;
  ver.ver_iRelease = 7;
  ver.ver_iRevision = 0;
  ver.ver_strDescription = "first";
  // Minor 5 fills three digits and release 7 two; the major number and the revision are not
  // padded.
  EXPECT_STREQ(verToString(ver), "$Version: Tool; 1.005.07:0; first$");
}

// Zero would not do as the unset value, because it is a valid release and revision; -1 lies
// outside all four ranges.
TEST(Version, ADefaultRecordIsAllMinusOne) {
  const CVersion ver;
  EXPECT_EQ(ver.ver_iMajor, -1);
  EXPECT_EQ(ver.ver_iMinor, -1);
  EXPECT_EQ(ver.ver_iRelease, -1);
  EXPECT_EQ(ver.ver_iRevision, -1);
}

TEST(Version, AcceptsTheEdgesOfEachRange) {
  // The lowest minor, release and revision, then the highest minor and release. The third text has
  // an empty name and description, which pass because the printed form keeps the space before
  // each.
  const char *const astrGood[] = {
      "$Version: A; 1.001.00:0; d$",
      "$Version: A; 9.999.99:123456; a longer description$",
      "$Version: ; 3.100.10:5; $",
  };
  for (const char *strText : astrGood) {
    SCOPED_TRACE(strText);
    EXPECT_EQ(ParseError(strText), "");
  }
}

TEST(Version, RejectsEveryMalformedText) {
  // Different checks refuse these, but the message is the same. "2.64.00" passes the range checks
  // as minor 64 and fails only when it prints back as "2.064.00"; "$Version:$" is just long enough
  // but leaves no field to extract.
  const char *const astrBad[] = {
      "$Version: Telmora Kel 2; 2.64.00:57831; 2005-PATCH-2-064-inc$",   // minor not printed with 3 digits
      "$Version: Telmora Kel 2; 2.1000.00:57831; 2005-PATCH-2-064-inc$", // minor above 999
      "$Version: Telmora Kel 2; 2.000.00:57831; 2005-PATCH-2-064-inc$",  // minor below 1
      "$Version: Telmora Kel 2; 2.064.100:57831; 2005-PATCH-2-064-inc$", // release above 99
      "$Version: Telmora Kel 2; 0.064.00:57831; 2005-PATCH-2-064-inc$",  // major below 1
      "$Version: Telmora Kel 2; 2.064.00:-1; 2005-PATCH-2-064-inc$",     // negative revision
      "$Version: Telmora Kel 2; 2.064.00; 2005-PATCH-2-064-inc$",        // no revision
      "$Version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc",   // no trailing "$"
      "Version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$",   // no leading "$"
      "$version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$",  // prints back as "$Version:"
      "$Version:Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$",   // spacing differs
      "$Version:; 2.064.00:57831; d$",                                   // ";" right after the prefix
      "$Version: Telmora Kel 2; 2.064.00:57831$",                        // no description field
      "$Version: Telmora Kel 2$",
      "$Version:$",
      "",
  };
  for (const char *strText : astrBad) {
    SCOPED_TRACE(strText);
    EXPECT_EQ(ParseError(strText), "Version format error.");
  }
}
