// The licence agreement's text: the current language's variant of the file, read as UTF-8, and a file that
// cannot be read turned into a message for the page instead of an end of the installer.

#include "core/io/LocaleTables.h"
#include "installer/pages/LicenceText.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LicenceTextTest : public CInstallerTest {
protected:
  ~LicenceTextTest() override { str_strCurrentLocale = lt_strOldLocale; }
  CString lt_strOldLocale = str_strCurrentLocale;
};

std::string Load(const char *strFile, BOOL &bLoaded) {
  CString strText;
  bLoaded = insLoadLicenceText(strFile, strText);
  return strText.ConstData();
}

} // namespace

TEST_F(LicenceTextTest, TheCurrentLanguagesVariantIsReadAsUtf8) {
  WriteRoot("License_ENU.txt", "English terms\nline two");
  // "Bedingungen" with a u umlaut, in UTF-16 little-endian with its byte-order mark.
  WriteRoot("License_DEU.txt", std::string("\xFF\xFE" "B\0\xFC\0n\0\n\0x\0", 12));
  struct Case {
    const char *strLocale;
    const char *strExpected;
  };
  const Case aCases[] = {
      {"", "English terms\nline two"},
      {"Deu", "B\xC3\xBCn\nx"},
      // A language without its own file keeps the one that was named.
      {"Fra", "English terms\nline two"},
  };
  for (const Case &c : aCases) {
    str_strCurrentLocale = c.strLocale;
    BOOL bLoaded = FALSE;
    EXPECT_EQ(Load("License_ENU.txt", bLoaded), c.strExpected) << c.strLocale;
    EXPECT_TRUE(bLoaded) << c.strLocale;
  }
}

TEST_F(LicenceTextTest, AFileThatCannotBeReadGivesAMessageNamingIt) {
  BOOL bLoaded = TRUE;
  const std::string strMissing = Load("Missing_ENU.txt", bLoaded);
  EXPECT_FALSE(bLoaded);
  const std::string strHead = "The license agreement could not be read.\n\n";
  EXPECT_EQ(strMissing.substr(0, strHead.size()), strHead);
  EXPECT_NE(strMissing.find("Missing_ENU.txt"), std::string::npos) << strMissing;

  bLoaded = TRUE;
  EXPECT_EQ(Load("", bLoaded), strHead + "No license file is given.");
  EXPECT_FALSE(bLoaded);
}

TEST_F(LicenceTextTest, AnEmptyFileIsAnEmptyAgreement) {
  WriteRoot("Empty.txt", "");
  BOOL bLoaded = FALSE;
  EXPECT_EQ(Load("Empty.txt", bLoaded), "");
  EXPECT_TRUE(bLoaded);
}
