// The DirectX version from the emulated registry: the release that the stored version reaches, its number
// and its text, and the bounded text buffer.

#include "core/platform/Registry.h"
#include "core/testing/TempDir.h"
#include "installer/DirectXVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks how a dotted version string under one registry value becomes a status, a packed number
// and a text, and how two file versions are ordered. The registry tests write the value first and
// then call insGetDirectXVersion, which takes no version argument, so the stored value is the
// input. The comparison test needs no registry and therefore no fixture.
const char *const g_strDirectXKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX\\Version";

class DirectXVersionTest : public testing::Test {
protected:
  // No test reads this member; it is held for its lifetime, which gtest ties to a single test,
  // from before the body until after it.
  CTempDir dt_prefix{true};
};

} // namespace

TEST_F(DirectXVersionTest, TheRegistryValueNamesTheRelease) {
  struct Case {
    const char *strValue; // null: no value
    ULONG ulResult;
    ULONG ulNumber;
    const char *strText;
  };
  // A version between two releases counts as the lower one: 0903 lies above 0902 and below 0904,
  // so it gives 9.0b.
  const Case cases[] = {
      // ((major * 256) + minor) * 256 + letter
      {"4.09.00.0904", INS_S_OK, 0x00090003, "9.0c"},
      {"4.09.00.0902", INS_S_OK, 0x00090002, "9.0b"},
      {"4.09.00.0900", INS_S_OK, 0x00090000, "9.0"},
      {"4.09.00.0903", INS_S_OK, 0x00090002, "9.0b"},
      {"4.09.00.1000", INS_S_OK, 0x00090003, "9.0c"},
      {"4.08.02.0134", INS_S_OK, 0x00080200, "8.2"},
      {"4.08.01.0901", INS_S_OK, 0x00080101, "8.1a"},
      {"4.08.01.0881", INS_S_OK, 0x00080100, "8.1"},
      {"4.06.03.0518", INS_S_OK, 0x00060101, "6.1a"},
      {"4.06.02.0436", INS_S_OK, 0x00060100, "6.1"},
      {"4.04.00.0070", INS_S_OK, 0x00030001, "3.0a"},
      {"4.02.00.0095", INS_S_OK, 0x00010000, "1.0"},
      // Older than every release: a version that was read, 0.0.
      {"4.02.00.0094", INS_S_OK, 0, "0.0"},
      {"0.0.0.0", INS_S_OK, 0, "0.0"},
      // Not a version: unknown.
      {nullptr, INS_E_FAIL, 0, ""},
      {"", INS_E_FAIL, 0, ""},
      {"4.09", INS_E_FAIL, 0, ""},
      {"4.09.00.0904.1", INS_E_FAIL, 0, ""},
      {"4.09.00.0904 ", INS_E_FAIL, 0, ""},
      {"4.09.-1.0904", INS_E_FAIL, 0, ""},
      {"4.65536.00.0904", INS_E_FAIL, 0, ""},
      {"9.0c", INS_E_FAIL, 0, ""},
  };
  for (const Case &c : cases) {
    if (c.strValue != nullptr) {
      ASSERT_TRUE(regWriteString(g_strDirectXKey, c.strValue));
    } else {
      regDeleteValue(g_strDirectXKey);
    }
    // 12345 is no row's expected number, so a failing call must itself set the number to 0.
    ULONG ulNumber = 12345;
    char achText[256];
    // The fill leaves no terminator, so the function has to write one, even for the empty text of
    // a failure.
    std::memset(achText, 'x', sizeof(achText));
    EXPECT_EQ(insGetDirectXVersion(ulNumber, achText, 255), c.ulResult) << (c.strValue ? c.strValue : "(none)");
    EXPECT_EQ(ulNumber, c.ulNumber) << (c.strValue ? c.strValue : "(none)");
    EXPECT_STREQ(achText, c.strText) << (c.strValue ? c.strValue : "(none)");
  }
}

TEST_F(DirectXVersionTest, TheTextKeepsToTheBuffer) {
  ASSERT_TRUE(regWriteString(g_strDirectXKey, "4.09.00.0904"));
  struct Case {
    INDEX ctCapacity;
    const char *strText; // what the buffer then holds
  };
  // The capacity counts the terminator: 3 leaves room for "9.", 5 for all of "9.0c". With 0 not
  // even a terminator is written. A cut text still returns INS_S_OK.
  const Case cases[] = {
      {0, "########"}, {1, ""}, {3, "9."}, {4, "9.0"}, {5, "9.0c"}, {6, "9.0c"},
  };
  for (const Case &c : cases) {
    char achText[9] = "########";
    ULONG ulNumber = 0;
    EXPECT_EQ(insGetDirectXVersion(ulNumber, achText, c.ctCapacity), INS_S_OK);
    // 9 * 65536 + 3, the full number whatever the capacity.
    EXPECT_EQ(ulNumber, 589827u);
    EXPECT_STREQ(achText, c.strText) << c.ctCapacity;
  }
}

TEST(FileVersions, CompareHighWordsFirstUnsigned) {
  struct Case {
    CFileVersion fvA;
    CFileVersion fvB;
    INDEX iExpected;
  };
  // The low word decides only when the high words are equal. Compared as signed, 0x80000000 would
  // be negative and sort below 0x7FFFFFFF.
  const Case cases[] = {
      {{0x00040009, 0x00000384}, {0x00040009, 0x00000384}, 0},
      {{0x00040009, 0x00000000}, {0x00040008, 0xFFFFFFFF}, 1},
      {{0x00040008, 0xFFFFFFFF}, {0x00040009, 0x00000000}, -1},
      {{0x00040009, 0x80000000}, {0x00040009, 0x7FFFFFFF}, 1},
      {{0x80000000, 0}, {0x7FFFFFFF, 0}, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(insCompareFileVersions(c.fvA, c.fvB), c.iExpected);
}
