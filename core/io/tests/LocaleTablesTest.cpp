/*
 * Translation tables are written as files, loaded by name and queried through strTranslate, whose
 * literal carries a tag, a key, an equals sign and a default text. The default comes back when no
 * loaded table has the key, so a lookup tells which tables are in force. Loaded tables and the
 * global locale strings outlive a test, so the fixture clears the strings on both sides of it and
 * unloads the tables it registered. The later tests cover folder loading, mounted archives, the
 * choice of a language and localized file names.
 */
#include "core/io/LocaleTables.h"

#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/tests/ZipMountFixture.h"
#include "core/io/zipwriter/ZipWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char *SHIPPED = "Content/TelmoraKel2/Locales/";

std::string UTF8WithSignature(const std::string &strText) { return "\xEF\xBB\xBF" + strText; }

// UTF-16 with its byte-order mark, of text whose characters all lie below U+10000.
std::string LocaleUTF16(const std::string &strText, bool bBigEndian) {
  // The mark is U+FEFF in the byte order of the text: FE FF for big endian, FF FE for little
  // endian.
  std::string strOut = bBigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // The loop has no step of its own because strDecodeUTF8 moves iByte past the character it
  // decodes.
  for (INDEX iByte = 0; iByte < INDEX(strText.size());) {
    const ULONG ulCode = strDecodeUTF8(strText.c_str(), iByte);
    // The sharp s is U+00DF, so its high byte is 00 and its low byte DF; little endian writes DF
    // 00.
    const char chHigh = char(ulCode >> 8);
    const char chLow = char(ulCode & 0xFF);
    strOut += bBigEndian ? chHigh : chLow;
    strOut += bBigEndian ? chLow : chHigh;
  }
  return strOut;
}

// Remembers the names of the tables a test writes, so that cleanup also happens after a failed
// assertion, when TearDown still runs.
class LocaleTablesTest : public CZipMountTest {
protected:
  void SetUp() override {
    CZipMountTest::SetUp();
    str_strLocaleDir.Clear();
    str_strCurrentLocale.Clear();
    str_strTransPrefix.Clear();
  }
  void TearDown() override {
    // The list can hold a name twice or one that the test has already unloaded, so unloading must
    // accept names that are not loaded.
    for (const std::string &strTable : lt_astrTables) strUnloadTransTable(strTable.c_str());
    str_strLocaleDir.Clear();
    str_strCurrentLocale.Clear();
    str_strTransPrefix.Clear();
    CZipMountTest::TearDown();
  }

  // Writes a table file; the test's tables are unloaded when it ends.
  void WriteTable(const std::string &strName, const std::string &strBytes) {
    WriteFile(strName, strBytes);
    // Registered when written, not when loaded, so tables that a whole-folder load picks up later
    // are unloaded as well.
    lt_astrTables.push_back(strName);
  }
  void LoadTable(const std::string &strName, const std::string &strBytes) {
    WriteTable(strName, strBytes);
    strLoadTransTable(strName.c_str());
  }

  std::vector<std::string> lt_astrTables;
};

TEST_F(LocaleTablesTest, TablesInEveryEncodingTranslate) {
  // The first line is the entry count. Lines end in CR LF, and the expected texts below show that
  // no CR may stay in a value. The sharp s lies outside 7-bit text, so a wrong decoding changes
  // the result.
  const std::string strText = "2\r\nInstaller.Close=Schließen\r\nInstaller.CopyingFile=Kopiert %1...\r\n";
  struct Case {
    const char *strFile;
    std::string strBytes;
  };
  const Case cases[] = {
      {"UTF8.tbl", UTF8WithSignature(strText)},
      {"UTF16LE.tbl", LocaleUTF16(strText, false)},
      {"UTF16BE.tbl", LocaleUTF16(strText, true)},
  };
  for (const Case &c : cases) {
    LoadTable(c.strFile, c.strBytes);
    EXPECT_STREQ(strTranslate("VODOInstaller.Close=Close"), "Schließen") << c.strFile;
    EXPECT_STREQ(strTranslate("VODOInstaller.CopyingFile=Copying %1..."), "Kopiert %1...") << c.strFile;
    strUnloadTransTable(c.strFile);
    // Back to the default before the next file loads; otherwise the next encoding could pass on
    // the text left by this one.
    EXPECT_STREQ(strTranslate("VODOInstaller.Close=Close"), "Close") << c.strFile;
  }
  // 7-bit text without a signature.
  LoadTable("Plain.tbl", "1\nInstaller.Close=Zu\n");
  // The four-letter tag, with or without a colon after it, is not part of the key, so both
  // literals reach Installer.Close.
  EXPECT_STREQ(strTranslate("DTRSInstaller.Close=Close"), "Zu");
  EXPECT_STREQ(strTranslate("TTRS:Installer.Close=Close"), "Zu");
}

TEST_F(LocaleTablesTest, LinesAreSplitAtTheFirstEqualsSign) {
  // The prefix is put before translated texts only. An expected text with "@" was found in the
  // table, one without it is the literal's default.
  str_strTransPrefix = "@";
  // The count says 1, yet all five pairs below it must load. The doubled backslash puts a
  // backslash and an n into the file, which the lookup shows as a line feed.
  LoadTable("Rules.tbl", UTF8WithSignature("1\n"
                                           "Two.Lines=A\\nB\n"
                                           "Many.Equals=a=b=c\n"
                                           "Spaced= two \n"
                                           "No equals sign here\n"
                                           "Empty.Value=\n"
                                           "Last.Line=no line end"));
  struct Case {
    const char *strLiteral;
    const char *strShown;
  };
  // Spaces around a value are kept, and an empty value counts as a translation: it gives the bare
  // prefix, not the default.
  const Case cases[] = {
      {"VODOTwo.Lines=x", "@A\nB"},      {"VODOMany.Equals=x", "@a=b=c"}, {"VODOSpaced=x", "@ two "},
      {"VODOEmpty.Value=x", "@"},        {"VODOLast.Line=x", "@no line end"},
      {"VODONo equals sign here=x", "x"}, {"VODOMissing.Key=default", "default"},
  };
  for (const Case &c : cases) EXPECT_STREQ(strTranslate(c.strLiteral), c.strShown) << c.strLiteral;
}

TEST_F(LocaleTablesTest, ATableWithoutAnEntryCountIsSkippedAndNotRecorded) {
  // The pair stands where the count belongs, so the file gives no entries.
  LoadTable("NoCount.tbl", "Key.One=eins\n");
  EXPECT_STREQ(strTranslate("VODOKey.One=one"), "one");
  // Not recorded as loaded, so the mended file loads under the same name.
  LoadTable("NoCount.tbl", "1\nKey.One=eins\n");
  EXPECT_STREQ(strTranslate("VODOKey.One=one"), "eins");
}

// The count line sizes nothing beyond what the file holds: a count far above the pairs still loads them,
// and a count too long for its number is no count.
TEST_F(LocaleTablesTest, TheEntryCountCannotAskForMoreThanTheFileHolds) {
  struct Case {
    const char *strName;
    const char *strCount;
    const char *strShown;
  };
  // The first two counts are the ends of the signed 32-bit range and still load the one pair.
  // 4294967295 is the largest unsigned 32-bit number and does not fit the signed range, so that
  // file is skipped, like the one with fourteen digits.
  const Case cases[] = {
      {"Largest.tbl", "2147483647", "eins"},
      {"Negative.tbl", "-2147483648", "eins"},
      {"Wide.tbl", "4294967295", "one"},
      {"Long.tbl", "88888888888888", "one"},
  };
  for (const Case &c : cases) {
    LoadTable(c.strName, std::string(c.strCount) + "\nKey.One=eins\n");
    EXPECT_STREQ(strTranslate("VODOKey.One=one"), c.strShown) << c.strName;
    strUnloadTransTable(c.strName);
  }
}

TEST_F(LocaleTablesTest, AFileLoadsOnceAndAnEmptyTableIsATable) {
  // LoadTable rewrites the file before loading it. By the second call the disk holds Key.Two, and
  // only the record of the first load keeps it from being read.
  LoadTable("Empty.tbl", "0\n");
  // Recorded as loaded: the same name is not read again.
  LoadTable("Empty.tbl", "1\nKey.Two=zwei\n");
  EXPECT_STREQ(strTranslate("VODOKey.Two=two"), "two");

  LoadTable("Once.tbl", "1\nKey.Three=drei\n");
  LoadTable("Once.tbl", "1\nKey.Three=drei\n");
  // One unload is enough after two loads, since loads of the same name are not counted.
  strUnloadTransTable("Once.tbl");
  EXPECT_STREQ(strTranslate("VODOKey.Three=three"), "three");
}

TEST_F(LocaleTablesTest, TheNewestTableWinsAndUnloadingFallsBackToTheOlderOne) {
  LoadTable("Old.tbl", "2\nShared.Key=old\nOld.Only=o\n");
  LoadTable("New.tbl", "1\nShared.Key=new\n");
  struct Step {
    const char *strUnload; // null: load New.tbl again
    const char *strShared;
    const char *strOldOnly;
  };
  const Step steps[] = {
      {"New.tbl", "old", "o"},    // the older table's text comes back
      {nullptr, "new", "o"},      // loaded again: newest again
      {"Old.tbl", "new", "only"}, // the newer table keeps its key
      {"New.tbl", "shared", "only"},
  };
  EXPECT_STREQ(strTranslate("VODOShared.Key=shared"), "new");
  // The steps build on each other. The loaded tables go from Old and New to Old alone, then Old
  // and New again, then New alone, then none.
  for (const Step &s : steps) {
    if (s.strUnload != nullptr) {
      strUnloadTransTable(s.strUnload);
    } else {
      strLoadTransTable("New.tbl");
    }
    EXPECT_STREQ(strTranslate("VODOShared.Key=shared"), s.strShared) << (s.strUnload ? s.strUnload : "load");
    EXPECT_STREQ(strTranslate("VODOOld.Only=only"), s.strOldOnly) << (s.strUnload ? s.strUnload : "load");
  }
}

TEST_F(LocaleTablesTest, ATranslatedTextStaysValidAfterItsTableIsUnloaded) {
  LoadTable("Gone.tbl", "1\nGone.Key=" + std::string(200, 'g') + "\n");
  // The pointer is taken while the table is loaded and read after it is gone, so the text must not
  // live in storage that unloading frees.
  const char *strShown = strTranslate("VODOGone.Key=default");
  strUnloadTransTable("Gone.tbl");
  EXPECT_EQ(std::string(strShown), std::string(200, 'g'));
  EXPECT_STREQ(strTranslate("VODOGone.Key=default"), "default");
}

TEST_F(LocaleTablesTest, TranslatingFromSeveralThreadsWhileTablesLoadAndUnload) {
  constexpr int ctTables = 12;
  for (int i = 0; i < ctTables; i++) {
    // Each table gives Race.Key its own value and adds 400 keys of its own: 401 pairs under a
    // stated count of 13. With twelve tables sharing one key, every load changes its text.
    std::string strTable = std::to_string(ctTables + 1) + "\nRace.Key=v" + std::to_string(i) + "\n";
    // Many keys, so that the index grows and rehashes while the readers look keys up.
    for (int iKey = 0; iKey < 400; iKey++) {
      strTable += "Race.T" + std::to_string(i) + "K" + std::to_string(iKey) + "=x\n";
    }
    // Only written here; loading waits until the readers are running.
    WriteTable("Race" + std::to_string(i) + ".tbl", strTable);
  }

  constexpr int ctReaders = 4;
  std::atomic<bool> bDone{false};
  std::atomic<int> ctStarted{0};
  std::atomic<int> ctWrong{0};
  std::vector<std::thread> athr;
  for (int iReader = 0; iReader < ctReaders; iReader++) {
    athr.emplace_back([&] {
      bool bCounted = false;
      while (!bDone.load()) {
        const char *strShown = strTranslate("VODORace.Key=default");
        // Depending on the moment, a reader may see the default or "v" with a digit. Only the
        // first digit is looked at, so v10 and v11 pass too.
        const bool bValid =
            std::strcmp(strShown, "default") == 0 || (strShown[0] == 'v' && strShown[1] >= '0' && strShown[1] <= '9');
        if (!bValid) ctWrong++;
        // This key is in table 3 alone, which is loaded once and stays, so the lookup gives "y"
        // before that load and "x" after it.
        const char *strOther = strTranslate("VODORace.T3K17=y");
        if (std::strcmp(strOther, "x") != 0 && std::strcmp(strOther, "y") != 0) ctWrong++;
        // A reader counts itself once, after a full round of lookups, so the main thread knows
        // that it is past its start.
        if (!bCounted) {
          bCounted = true;
          ctStarted++;
        }
      }
    });
  }
  // Every reader is looking keys up before the tables change.
  while (ctStarted.load() < ctReaders) std::this_thread::yield();
  for (int i = 0; i < ctTables; i++) strLoadTransTable(("Race" + std::to_string(i) + ".tbl").c_str());
  // Unloads 0, 2, 4, 6, 8 and 10. The odd tables stay, with 11 the newest, which is why Race.Key
  // ends as v11, while table 2 falls back to the default and table 3 still answers.
  for (int i = 0; i < ctTables; i += 2) strUnloadTransTable(("Race" + std::to_string(i) + ".tbl").c_str());
  // Set after the last unload, so that the readers overlap the whole sequence. They must be joined
  // before the test returns: they use its locals by reference, and destroying a std::thread that
  // is still joinable ends the program.
  bDone = true;
  for (std::thread &thr : athr) thr.join();

  EXPECT_EQ(ctWrong.load(), 0);
  EXPECT_STREQ(strTranslate("VODORace.Key=default"), "v11");
  EXPECT_STREQ(strTranslate("VODORace.T2K5=y"), "y");
  EXPECT_STREQ(strTranslate("VODORace.T3K5=y"), "x");
}

TEST_F(LocaleTablesTest, TheShippedFolderIsListedAloneAnyOtherFolderAsATree) {
  WriteTable(std::string(SHIPPED) + "Base.tbl", "1\nBase.Key=base\n");
  WriteTable(std::string(SHIPPED) + "Deu/Content/TelmoraKel2/Locales/Installer.tbl", "1\nDeep.Key=tief\n");

  // SetUp left the locale folder empty, and an empty name then leads to the shipped folder. Its
  // own Base.tbl is loaded, while the table deeper down under Deu is not.
  strLoadTransTablesFrom("");
  EXPECT_STREQ(strTranslate("VODOBase.Key=b"), "base");
  EXPECT_STREQ(strTranslate("VODODeep.Key=deep"), "deep");

  // This folder is searched with its subfolders, so the table four levels further down is found.
  strLoadTransTablesFrom(std::string(SHIPPED).append("Deu/").c_str());
  EXPECT_STREQ(strTranslate("VODODeep.Key=deep"), "tief");
}

TEST_F(LocaleTablesTest, ReloadingReplacesTheTablesOfTheOldLanguage) {
  str_strLocaleDir = SHIPPED;
  WriteTable(std::string(SHIPPED) + "Deu/Content/TelmoraKel2/Locales/Installer.tbl", "1\nInstaller.Next=Weiter\n");
  WriteTable(std::string(SHIPPED) + "Fra/Content/TelmoraKel2/Locales/Installer.tbl", "1\nInstaller.Next=Suivant\n");
  WriteTable(std::string(SHIPPED) + "Fra/Extra.tbl", "1\nInstaller.Back=Retour\n");

  // The language is a folder name, appended to str_strLocaleDir with a slash.
  strReloadTransTables("Deu");
  EXPECT_EQ(std::string(strGetLocaleDir().ConstData()), std::string(SHIPPED) + "Deu/");
  EXPECT_STREQ(strTranslate("VODOInstaller.Next=Next"), "Weiter");
  strReloadTransTables("Fra");
  EXPECT_STREQ(strTranslate("VODOInstaller.Next=Next"), "Suivant");
  EXPECT_STREQ(strTranslate("VODOInstaller.Back=Back"), "Retour");
  // Extra.tbl exists only under Fra, so Installer.Back returning to its default shows that the
  // French tables are gone. Deu was dropped by the switch and must load again under the same name.
  strReloadTransTables("Deu");
  EXPECT_STREQ(strTranslate("VODOInstaller.Next=Next"), "Weiter");
  EXPECT_STREQ(strTranslate("VODOInstaller.Back=Back"), "Back");
}

TEST_F(LocaleTablesTest, TablesAreReadFromMountedArchives) {
  CZipWriter zw;
  zw.AddFile(std::string(SHIPPED) + "Packed.tbl", UTF8WithSignature("1\nPacked.Key=gepackt\n"));
  WriteFile("Locales.gro", zw.Build());
  ASSERT_EQ(Mount({"Locales.gro"}), "");
  // WriteTable did not make this file, so its name is registered by hand for unloading.
  lt_astrTables.push_back(std::string(SHIPPED) + "Packed.tbl");

  strLoadTransTablesFrom(SHIPPED);
  EXPECT_STREQ(strTranslate("VODOPacked.Key=packed"), "gepackt");
}

TEST_F(LocaleTablesTest, TheLanguageFolderFitsTheUsersLanguage) {
  str_strLocaleDir = "Locales/";
  // The language folders come into being through these files, each an empty table.
  for (const char *strDir : {"Deu", "Eng", "Enu", "Fra", "Itl"}) WriteFile(std::string("Locales/") + strDir + "/A.tbl", "0\n");
  // Its first letters would fit Japanese, but the candidates are folders, so ja_JP must end with
  // no language.
  WriteFile("Locales/Jpn.txt", "a file, not a language");

  struct Case {
    const char *strLocale;
    const char *strChosen;
  };
  // An exact code wins, so en_US takes Enu and en_GB takes Eng although both share EN. Without an
  // exact folder, the first two letters decide. If nothing fits, the current locale is left empty.
  const Case cases[] = {
      {"de_DE.UTF-8", "Deu"}, {"en_US.UTF-8", "Enu"}, {"en_GB.UTF-8", "Eng"},
      {"it_IT.UTF-8", "Itl"}, // no ITA: the first two letters
      {"fr_CH.UTF-8", "Fra"}, // FRS
      {"ja_JP.UTF-8", ""},
  };
  const char *strOld = std::getenv("LC_ALL");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string strSaved = strOld != nullptr ? strOld : "";
  for (const Case &c : cases) {
    // LC_ALL overrides the other locale variables, and the final 1 makes setenv replace a value
    // that is already there.
    setenv("LC_ALL", c.strLocale, 1);
    strSelectLocale();
    EXPECT_STREQ(str_strCurrentLocale.ConstData(), c.strChosen) << c.strLocale;
  }
  // An unset variable and an empty one both save as "", so the null pointer decides which of the
  // two is restored.
  if (strOld != nullptr) {
    setenv("LC_ALL", strSaved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST_F(LocaleTablesTest, AFileOfTheCurrentLanguageStandsForItsVariants) {
  for (const char *strFile : {"Docs/ReadMe_ENU.html", "Docs/ReadMe_DEU.html", "Docs/ReadMe_FRA.txt", "Docs/Guide.html",
                              "Docs/Guide_ITA.html", "Docs/Notes_ENG.html", "Docs/Notes_ENU.html"}) {
    WriteFile(strFile, "x");
  }
  struct Case {
    const char *strLocale;
    const char *strPath;
    const char *strLocalized;
  };
  // The language is compared without case and an exact suffix is preferred. A name without a
  // suffix, such as Guide.html, can gain one. When no better file exists the path comes back
  // unchanged, even if nothing is stored under it.
  const Case cases[] = {
      {"Deu", "Docs/ReadMe_ENU.html", "Docs/ReadMe_DEU.html"},
      {"deu", "Docs/ReadMe_ENU.html", "Docs/ReadMe_DEU.html"},
      {"Fra", "Docs/ReadMe_ENU.html", "Docs/ReadMe_ENU.html"}, // the French one has another extension
      {"Itl", "Docs/Guide.html", "Docs/Guide_ITA.html"},       // the first two letters fit
      {"Eng", "Docs/Notes_ENU.html", "Docs/Notes_ENG.html"},
      {"Enu", "Docs/Notes_ENG.html", "Docs/Notes_ENU.html"},
      // ENA: no exact file; ENG shares its first two letters with the file's own ENU, so it is no better.
      {"Ena", "Docs/Notes_ENU.html", "Docs/Notes_ENU.html"},
      {"Deu", "Docs/Missing_ENU.html", "Docs/Missing_ENU.html"},
  };
  for (const Case &c : cases) {
    str_strCurrentLocale = c.strLocale;
    EXPECT_STREQ(strLocalizeFileName(c.strPath).ConstData(), c.strLocalized) << c.strLocale << " " << c.strPath;
  }
}

TEST_F(LocaleTablesTest, ANewPairGetsAnEightDigitHexadecimalHeader) {
  const CTransString ts = CTransString::MakeNew();
  EXPECT_EQ(ts.ts_strHeader.Length(), 8);
  EXPECT_TRUE(strMatchesWildcardCase(ts.ts_strHeader, "????????"));
  // Only upper-case letters are accepted; the wildcard above checks no more than the length.
  for (INDEX i = 0; i < 8; i++) {
    const char ch = ts.ts_strHeader.GetChar(i);
    EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << ts.ts_strHeader.ConstData();
  }
  EXPECT_TRUE(ts.ts_strValue.IsEmpty());

  CTransString tsCopy("Key", "Value");
  CTransString tsOther = tsCopy;
  // Clearing the source must leave the copy's text alone.
  tsCopy.Clear();
  EXPECT_TRUE(tsCopy.ts_strHeader.IsEmpty() && tsCopy.ts_strValue.IsEmpty());
  EXPECT_EQ(tsOther.ts_strValue, "Value");
}

} // namespace
