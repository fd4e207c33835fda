// Text documents as resources: hard lines, the attribute table, markers and the colouriser's ownership; and
// the plain-text file type that reads text files into them.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/Text.h"
#include "core/resources/TextFileType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A colouriser that counts its calls and its destructions.
class CTtCountingColorizer : public CTextColorizer {
  MD_DECLARE_CLASS(CTtCountingColorizer)
public:
  // The counter lies outside the object because it is read after the object's destruction. It
  // stays null when the colouriser is made by class name or when a test does not count
  // destructions.
  INDEX *cc_pctDestroyed = nullptr;
  INDEX cc_ctCalls = 0;
  INDEX cc_iFirst = -2;
  INDEX cc_iLast = -2;

  ~CTtCountingColorizer() override {
    if (cc_pctDestroyed != nullptr) (*cc_pctDestroyed)++;
  }
  // Only records the range it was given and leaves the text's attributes as they are. The last
  // line is part of the range.
  void Colorize(CText &, INDEX iFirstLine, INDEX iLastLine) override {
    cc_ctCalls++;
    cc_iFirst = iFirstLine;
    cc_iLast = iLastLine;
  }
};

// A module name of its own, which the fixture's SetUp has to run in addition to the shared test
// classes.
MD_MODULE("ResourcesTextTest");

MD_BEGIN_CLASS(CTtCountingColorizer, CTextColorizer, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Copies the lines into standard strings so that a whole text can be compared at once. Line feeds
// and carriage returns stay in the strings, so the expected values must contain them.
std::vector<std::string> LinesOf(const CText &txt) {
  std::vector<std::string> astr;
  for (const CHardLine *phl : txt.txt_chlHardLines) astr.emplace_back(phl->hl_strLine.ConstData());
  return astr;
}

class TextResourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    // Needed for making the colouriser by its class name; it is registered under this module and
    // not by the macros of the shared classes.
    mdRunRegistrations("ResourcesTextTest");
  }
  void TearDown() override {
    // Deletes what NewText handed out. A test that deletes such a text itself must also take it
    // off the list, or it would be deleted twice.
    for (CText *ptxt : m_aptxt) memDeleteObject(ptxt);
  }

  CText *NewText() {
    m_aptxt.push_back(memNew<CText>());
    return m_aptxt.back();
  }
  // A text that belongs to a file of that path (the file is the test's to delete).
  CText *NewTextInFile(const char *strPath, CResourceFile *&prf) {
    prf = memNew<CResourceFile>();
    prf->SetFileName(strPath);
    CText *ptxt = memNew<CText>();
    // From here the text belongs to the file and goes when the file is deleted. That is why it is
    // not added to m_aptxt.
    prf->AddResource(ptxt, -1);
    return ptxt;
  }

  std::vector<CText *> m_aptxt;
};

TEST_F(TextResourceTest, ANewTextHasOneEmptyLineTheDefaultLookAndIsListed) {
  CText *ptxt = NewText();
  ASSERT_EQ(ptxt->txt_chlHardLines.Count(), 1);
  EXPECT_STREQ(ptxt->txt_chlHardLines[0]->hl_strLine.ConstData(), "");
  EXPECT_EQ(ptxt->txt_chlHardLines[0]->hl_aubAttributes.Count(), 0);
  EXPECT_TRUE(ptxt->IsEmpty());
  EXPECT_EQ(ptxt->txt_ptcTextColorizer, nullptr);
  ASSERT_EQ(ptxt->txt_aatAttributes.Count(), 1);
  const CAttributes &at = ptxt->txt_aatAttributes[0];
  EXPECT_EQ(at.at_colPaper, 0xFFFFFFFFu);
  EXPECT_EQ(at.at_colInk, 0xFF000000u);
  EXPECT_FALSE(at.at_bBold);
  EXPECT_FALSE(at.at_bItalic);
  EXPECT_STREQ(at.at_idFont.ConstData(), "Font.Default_Fixed");
  EXPECT_GE(txtGetTexts().GetIndex(ptxt), 0);
  memDeleteObject(ptxt);
  // The text was deleted by hand, so TearDown must not see it again. The lookup below uses the old
  // pointer only as an address to search for.
  m_aptxt.clear();
  EXPECT_LT(txtGetTexts().GetIndex(ptxt), 0);
}

TEST_F(TextResourceTest, TextsAndColourisersAreMadeByClassName) {
  const CMetaPointer mpText = mdtNewObject("CText");
  ASSERT_TRUE(mpText.IsValid());
  auto *ptxt = static_cast<CText *>(mpText.mp_pObject);
  // An object made through the metadata is the caller's to delete as well; the list hands that to
  // TearDown.
  m_aptxt.push_back(ptxt);
  EXPECT_TRUE(ptxt->IsEmpty());
  EXPECT_EQ(ptxt->mdGetDataType(), CText::mdGetStaticType());
  const CMetaPointer mpColorizer = mdtNewObject("CTtCountingColorizer");
  ASSERT_TRUE(mpColorizer.IsValid());
  // The text owns the colouriser from here and deletes it together with itself, so the test does
  // not.
  ptxt->SetColorizer(static_cast<CTextColorizer *>(mpColorizer.mp_pObject));
  // The abstract colouriser cannot be made.
  EXPECT_FALSE(mdtNewObject("CTextColorizer").IsValid());
}

TEST_F(TextResourceTest, SetTextSplitsAfterEachLineFeedAndKeepsCarriageReturns) {
  struct Case {
    const char *strText;
    std::vector<std::string> astrLines;
    bool bEmpty;
  };
  // A line feed ends its line without opening another: "a\n" is one line and "\n\n" is two. Only
  // the empty string gives an empty line, and a carriage return alone does not split.
  const Case cases[] = {
      {"", {""}, true},
      {"a\nb", {"a\n", "b"}, false},
      {"a\n", {"a\n"}, false},
      {"\n\n", {"\n", "\n"}, false},
      {"a\r\nb", {"a\r\n", "b"}, false},
      {"\r", {"\r"}, false},
      {"one two", {"one two"}, false},
  };
  CText *ptxt = NewText();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strText);
    // The text is reused by all cases, so the modification count is compared with its value just
    // before. One SetText adds exactly 1, however many lines it makes.
    const SQUAD sqBefore = ptxt->GetModification();
    ptxt->SetText(c.strText);
    EXPECT_EQ(LinesOf(*ptxt), c.astrLines);
    EXPECT_EQ(bool(ptxt->IsEmpty()), c.bEmpty);
    EXPECT_EQ(ptxt->GetModification(), sqBefore + 1);
    // Every byte gets one attribute byte, the default look.
    for (const CHardLine *phl : ptxt->txt_chlHardLines) {
      ASSERT_EQ(phl->hl_aubAttributes.Count(), phl->hl_strLine.Length());
      for (UBYTE ub : phl->hl_aubAttributes) EXPECT_EQ(ub, 0);
    }
  }
}

TEST_F(TextResourceTest, ALineHasItsAttributeBytesInStorageOfWholeSteps) {
  struct Case {
    INDEX ctBytes;
    INDEX ctAllocated;
  };
  // Storage is rounded up to whole steps of 16: 1 and 16 bytes need one step, 17 and 20 bytes need
  // two, which is 32, and an empty line allocates nothing.
  const Case cases[] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}, {20, 32}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ctBytes);
    const CHardLine hl(CString(c.ctBytes, 'x'));
    EXPECT_EQ(hl.hl_aubAttributes.Count(), c.ctBytes);
    EXPECT_EQ(hl.hl_aubAttributes.ssa_ctAllocated, c.ctAllocated);
  }
}

TEST_F(TextResourceTest, SetTextLeavesTheLooksTheMarkersAndTheColouriserAlone) {
  CText *ptxt = NewText();
  CAttributes atRed;
  atRed.at_colInk = 0xFFFF0000;
  ptxt->txt_aatAttributes.Push(atRed);
  auto *pcc = memNew<CTtCountingColorizer>();
  ptxt->SetColorizer(pcc);
  CTextMarker tm(ptxt);
  txtRegisterMarker(&tm);

  // Large enough that the line container grows by more than its usual step while splitting.
  std::string strBig;
  for (int i = 0; i < 3000; i++) strBig += "line\n";
  ptxt->SetText(strBig.c_str());

  EXPECT_EQ(ptxt->txt_chlHardLines.Count(), 3000);
  // Whatever step the split used, the container must be back at 16 afterwards, so that later small
  // edits do not allocate in large blocks.
  EXPECT_EQ(ptxt->txt_chlHardLines.ssa_ctGrowStep, 16);
  ASSERT_EQ(ptxt->txt_aatAttributes.Count(), 2);
  EXPECT_EQ(ptxt->txt_aatAttributes[1].at_colInk, 0xFFFF0000u);
  // Setting the text does not colour it; the colouriser waits for a call such as ColorizeAll.
  EXPECT_EQ(pcc->cc_ctCalls, 0);
  EXPECT_EQ(ptxt->txt_ptcTextColorizer, pcc);
  EXPECT_GE(ptxt->txt_ctmTextMarkers.GetIndex(&tm), 0);
  txtUnregisterMarker(&tm);
}

TEST_F(TextResourceTest, ColorizeAllColoursEveryLineThroughTheColouriser) {
  CText *ptxt = NewText();
  ptxt->ColorizeAll(); // without a colouriser nothing happens
  ptxt->SetText("a\nb\nc");
  auto *pcc = memNew<CTtCountingColorizer>();
  ptxt->SetColorizer(pcc);
  ptxt->ColorizeAll();
  EXPECT_EQ(pcc->cc_ctCalls, 1);
  EXPECT_EQ(pcc->cc_iFirst, 0);
  // The range is inclusive: three lines give 0 to 2, not 0 to 3.
  EXPECT_EQ(pcc->cc_iLast, 2);
}

TEST_F(TextResourceTest, TheColouriserGoesWithItsTextAndLeavesItsStatistics) {
  // The statistics count the living objects of one class. Other objects may already exist, so the
  // test compares with the count at its start instead of with fixed numbers.
  CAllocationStats *pStats = memStatsOf<CTtCountingColorizer>();
  const ULONG ctBefore = pStats->as_ctObjects;
  INDEX ctDestroyed = 0;
  // Made without NewText, because the test deletes the text itself to see the colouriser go with
  // it.
  CText *ptxt = memNew<CText>();
  auto *pcc1 = memNew<CTtCountingColorizer>();
  pcc1->cc_pctDestroyed = &ctDestroyed;
  ptxt->SetColorizer(pcc1);
  auto *pcc2 = memNew<CTtCountingColorizer>();
  pcc2->cc_pctDestroyed = &ctDestroyed;
  EXPECT_EQ(pStats->as_ctObjects, ctBefore + 2);

  ptxt->SetColorizer(pcc2); // the first one is released
  EXPECT_EQ(ctDestroyed, 1);
  EXPECT_EQ(pStats->as_ctObjects, ctBefore + 1);
  memDeleteObject(ptxt);
  EXPECT_EQ(ctDestroyed, 2);
  // The count comes back to its start only if the colouriser is deleted as the class it really is,
  // although the text takes it as a CTextColorizer.
  EXPECT_EQ(pStats->as_ctObjects, ctBefore);
}

TEST_F(TextResourceTest, AMarkerTakesItsTextsHandleAndFileName) {
  CResourceFile *prf = nullptr;
  CText *ptxtInFile = NewTextInFile("Data/Notes.txt", prf);
  CText *ptxtFree = NewText();

  const CTextMarker tmNull;
  // A marker made without a text has a null handle and no file name, while one made from a text
  // without a file has a working handle and an empty name.
  EXPECT_TRUE(tmNull.tm_htxtText.IsNull());
  EXPECT_STREQ(tmNull.tm_strFileName.ConstData(), "");
  const CTextMarker tmInFile(ptxtInFile);
  EXPECT_EQ(tmInFile.tm_htxtText.Get(), ptxtInFile);
  EXPECT_STREQ(tmInFile.tm_strFileName.ConstData(), "Data/Notes.txt");
  EXPECT_EQ(tmInFile.tm_iHardLine, 0);
  EXPECT_EQ(tmInFile.tm_iCharacter, 0);
  const CTextMarker tmFree(ptxtFree);
  EXPECT_EQ(tmFree.tm_htxtText.Get(), ptxtFree);
  EXPECT_STREQ(tmFree.tm_strFileName.ConstData(), "");
  // Takes the text in the file along. The markers were never registered, so no list has to be
  // tidied first.
  memDeleteObject(prf);
}

TEST_F(TextResourceTest, MarkersCompareByLineThenByCharacter) {
  struct Case {
    INDEX iLine1, iChar1, iLine2, iChar2;
    bool bLess, bGreater;
  };
  // The line decides first: 1:9 comes before 2:0 although its character is larger. Characters
  // count only on equal lines, and for equal positions neither comparison holds.
  const Case cases[] = {
      {1, 9, 2, 0, true, false},
      {2, 0, 1, 9, false, true},
      {3, 4, 3, 5, true, false},
      {3, 5, 3, 4, false, true},
      {3, 4, 3, 4, false, false},
  };
  for (const Case &c : cases) {
    CTextMarker tm1, tm2;
    tm1.tm_iHardLine = c.iLine1;
    tm1.tm_iCharacter = c.iChar1;
    tm2.tm_iHardLine = c.iLine2;
    tm2.tm_iCharacter = c.iChar2;
    EXPECT_EQ(tm1 < tm2, c.bLess) << c.iLine1 << ":" << c.iChar1 << " vs " << c.iLine2 << ":" << c.iChar2;
    EXPECT_EQ(tm1 > tm2, c.bGreater) << c.iLine1 << ":" << c.iChar1 << " vs " << c.iLine2 << ":" << c.iChar2;
  }
}

TEST_F(TextResourceTest, AMarkerIsRegisteredOnceAndUnregisteringAStrangerChangesNothing) {
  CText *ptxt = NewText();
  CTextMarker tm(ptxt);
  txtRegisterMarker(&tm);
  txtRegisterMarker(&tm);
  // The markers are counted in two places, the list of all markers and the list of the text,
  // because a second registration must not add an entry to either.
  const CDynamicContainer<CTextMarker> ctmAll = txtGetMarkers();
  EXPECT_EQ(std::count(ctmAll.begin(), ctmAll.end(), &tm), 1);
  EXPECT_EQ(std::count(ptxt->txt_ctmTextMarkers.begin(), ptxt->txt_ctmTextMarkers.end(), &tm), 1);

  // Making a marker for a text does not register it. Unregistering it must therefore leave the
  // entry of the other marker on the same text alone.
  CTextMarker tmStranger(ptxt);
  const INDEX ctAll = txtGetMarkers().Count();
  txtUnregisterMarker(&tmStranger);
  EXPECT_EQ(txtGetMarkers().Count(), ctAll);
  EXPECT_EQ(ptxt->txt_ctmTextMarkers.Count(), 1);

  txtUnregisterMarker(&tm);
  EXPECT_LT(txtGetMarkers().GetIndex(&tm), 0);
  EXPECT_EQ(ptxt->txt_ctmTextMarkers.Count(), 0);
}

TEST_F(TextResourceTest, AttachMarkersTakesTheMarkersOfItsFileNameWithoutCase) {
  CResourceFile *prf = nullptr;
  CText *ptxt = NewTextInFile("Data/Notes.txt", prf);
  // These markers know a file name at most and have no text yet, so registering them does not put
  // them into a text's list.
  CTextMarker tmSame, tmEmpty, tmOther;
  tmSame.tm_strFileName = "data/NOTES.TXT";
  tmSame.tm_iHardLine = 7;
  tmSame.tm_iCharacter = 3;
  tmOther.tm_strFileName = "Data/Other.txt";
  for (CTextMarker *ptm : {&tmSame, &tmEmpty, &tmOther}) txtRegisterMarker(ptm);

  ptxt->AttachMarkers();
  // Only the name that is equal apart from case matches. The marker with the empty name is left
  // out, as is the one that names another file.
  ASSERT_EQ(ptxt->txt_ctmTextMarkers.Count(), 1);
  EXPECT_EQ(ptxt->txt_ctmTextMarkers[0], &tmSame);
  EXPECT_EQ(tmSame.tm_htxtText.Get(), ptxt);
  // Positions are the users' to keep in range.
  EXPECT_EQ(tmSame.tm_iHardLine, 7);
  EXPECT_EQ(tmSame.tm_iCharacter, 3);
  EXPECT_TRUE(tmEmpty.tm_htxtText.IsNull());

  // A text of no file attaches nothing.
  CText *ptxtFree = NewText();
  // Added by hand to show that attaching rebuilds the list from nothing: a text without a file
  // ends with no markers, even if it had some before.
  ptxtFree->txt_ctmTextMarkers.Add(&tmOther);
  ptxtFree->AttachMarkers();
  EXPECT_EQ(ptxtFree->txt_ctmTextMarkers.Count(), 0);

  for (CTextMarker *ptm : {&tmSame, &tmEmpty, &tmOther}) txtUnregisterMarker(ptm);
  memDeleteObject(prf);
}

TEST_F(TextResourceTest, AMarkerOutlivesItsTextWithAHandleThatResolvesToNull) {
  CText *ptxt = memNew<CText>();
  CTextMarker tm(ptxt);
  txtRegisterMarker(&tm);
  memDeleteObject(ptxt);
  EXPECT_GE(txtGetMarkers().GetIndex(&tm), 0);
  // IsNull asks whether the handle was ever set, Get whether the object still exists. After the
  // deletion the handle is set but leads nowhere, so code must test the result of Get.
  EXPECT_FALSE(tm.tm_htxtText.IsNull());
  EXPECT_EQ(tm.tm_htxtText.Get(), nullptr);
  txtUnregisterMarker(&tm); // a stale handle changes only the list
  EXPECT_LT(txtGetMarkers().GetIndex(&tm), 0);
}

TEST_F(TextResourceTest, AMarkerThatGoesAwayWhileRegisteredLeavesBothLists) {
  CText *ptxt = NewText();
  CTextMarker *ptm = new CTextMarker(ptxt);
  txtRegisterMarker(ptm);
  ASSERT_EQ(ptxt->txt_ctmTextMarkers.Count(), 1);
  delete ptm;
  // The deleted marker's pointer serves only as an address to look for. An entry left in either
  // list would point to freed memory.
  EXPECT_LT(txtGetMarkers().GetIndex(ptm), 0);
  EXPECT_EQ(ptxt->txt_ctmTextMarkers.Count(), 0);
}

TEST_F(TextResourceTest, TheTextServiceRegistersTheTextResourceType) {
  // The registry is made for this test and deleted at its end, so the registration of the text
  // type does not reach other tests.
  resCreateResourceTypeRegistry();
  txtRegisterTextType();
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CText", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Text");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.txt;*.ssc");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CText");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Text");
  txtUnregisterTextType();
  // Unregistering must remove the entry while the registry itself still exists, hence the order of
  // these last calls.
  EXPECT_FALSE(resGetResourceTypeInfo("CText", rti, FALSE));
  resDeleteResourceTypeRegistry();
}

// ---- the plain-text file type ----------------------------------------------------------------------------

class TextFileTypeTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    m_pft = memNew<CTextFileType>();
  }
  void TearDown() override {
    // Only files under Data/ are deleted, the folder these tests write to, and that happens before
    // the file type goes.
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    memDeleteObject(m_pft);
  }

  // Overwrites one probe file and opens it anew, so each case is judged from the first byte on.
  BOOL Recognizes(const std::string &strBytes) {
    m_fs.Write("Data/probe.bin", strBytes);
    CStream strm;
    strm.Open("Data/probe.bin", "r");
    return m_pft->RecognizeStream(strm);
  }
  CText *Load(const char *strPath) {
    // The text belongs to the file, so the returned pointer is good only until that file is
    // deleted.
    CResourceFile *prf = resObtainFile(strPath);
    return static_cast<CText *>(prf->GetDefaultResource().Get());
  }

  CRtFileSystem m_fs;
  CTextFileType *m_pft = nullptr;
};

TEST_F(TextFileTypeTest, TakesEveryNameAfterEveryOtherHandler) {
  // This is one above the smallest 32-bit integer. The type accepts any name, even "c.tga", so
  // only its place at the end of the order lets more specific handlers go first.
  EXPECT_EQ(m_pft->GetLoadPriority(), -2147483647);
  EXPECT_EQ(m_pft->GetSavePriority(), -2147483647);
  for (const char *strName : {"a.txt", "b.ssc", "noextension", "c.tga"}) EXPECT_TRUE(m_pft->MatchesFileName(strName));
}

TEST_F(TextFileTypeTest, RecognizesTextByItsByteOrderMarkOrItsFirstBytes) {
  struct Case {
    const char *strWhat;
    std::string strBytes;
    bool bText;
  };
  // The look covers 256 bytes. With 255 letters before it, a three-byte character shows only its
  // first byte and is still accepted, and a control byte at offset 256 is not seen. A byte-order
  // mark settles the matter at once, even when control bytes or NULs follow it. Strings that
  // contain a NUL need their explicit length, and "a\x1f" stands apart from "b" because b would
  // otherwise be read as another hex digit.
  const Case cases[] = {
      {"empty", "", true},
      {"letters, tab, CR LF", "Hello,\tworld!\r\n", true},
      {"byte 31", "a\x1f" "b", true},
      {"UTF-16 LE mark", std::string("\xff\xfe\x01\x00\x02", 5), true},
      {"UTF-16 BE mark", std::string("\xfe\xff\x00\x01", 4), true},
      {"UTF-8 mark", std::string("\xef\xbb\xbf\x01", 4), true},
      {"UTF-8 without a mark", "caf\xc3\xa9 na\xc3\xafve", true},
      {"UTF-8 cut by the end of the look", std::string(255, 'a') + "\xe2\x82\xac", true},
      {"NUL", std::string("a\0b", 3), false},
      {"control byte 1", "ab\x01", false},
      {"stray continuation byte", "a\x80", false},
      {"lead byte without its continuation", "\xc3(", false},
      {"binary only after 256 bytes", std::string(256, 'a') + '\x01', true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    EXPECT_EQ(bool(Recognizes(c.strBytes)), c.bText);
  }
}

TEST_F(TextFileTypeTest, LoadsTheFileIntoATextOfThatFile) {
  m_fs.Write("Data/Notes.txt", "one\r\ntwo\n");
  CText *ptxt = Load("Data/Notes.txt");
  ASSERT_NE(ptxt, nullptr);
  EXPECT_EQ(LinesOf(*ptxt), (std::vector<std::string>{"one\r\n", "two\n"}));
  // Filling the text from its file does not count as a modification, whereas SetText called by a
  // user does.
  EXPECT_EQ(ptxt->GetModification(), 0);
  EXPECT_STREQ(ptxt->GetFileName().ConstData(), "Data/Notes.txt");
  EXPECT_EQ(ptxt->rs_iID, 1);
  EXPECT_TRUE(m_pft->CanSave(ptxt->GetFile()));
}

TEST_F(TextFileTypeTest, ReadsUTF16TextAsUTF8Lines) {
  // "é\n" then "x", little-endian with its mark.
  m_fs.Write("Data/Wide.txt", std::string("\xff\xfe\xe9\x00\x0a\x00x\x00", 8));
  CText *ptxt = Load("Data/Wide.txt");
  // The eight bytes are the mark and three 16-bit units. The unit E9 00 is U+00E9, which takes two
  // bytes in UTF-8, C3 A9; the line feed then splits the lines as usual.
  EXPECT_EQ(LinesOf(*ptxt), (std::vector<std::string>{"\xc3\xa9\n", "x"}));
}

TEST_F(TextFileTypeTest, AnEmptyFileIsOneEmptyLine) {
  m_fs.Write("Data/Empty.txt", "");
  CText *ptxt = Load("Data/Empty.txt");
  EXPECT_TRUE(ptxt->IsEmpty());
}

TEST_F(TextFileTypeTest, AReloadedFileTakesBackTheMarkersOfTheOldText) {
  m_fs.Write("Data/Notes.txt", "one\ntwo\n");
  CTextMarker tm;
  // The marker is registered before the file is loaded and knows it only by a name in different
  // case, so loading has to find it through the list of all markers.
  tm.tm_strFileName = "DATA/notes.TXT";
  tm.tm_iHardLine = 1;
  tm.tm_iCharacter = 2;
  txtRegisterMarker(&tm);

  CText *ptxtOld = Load("Data/Notes.txt");
  EXPECT_EQ(tm.tm_htxtText.Get(), ptxtOld);
  EXPECT_EQ(ptxtOld->txt_ctmTextMarkers.GetIndex(&tm), 0);

  // Deleting the file deletes its text, but the marker stays registered. That is what lets the
  // next load find it again.
  memDeleteObject(ptxtOld->GetFile());
  EXPECT_EQ(tm.tm_htxtText.Get(), nullptr);
  CText *ptxtNew = Load("Data/Notes.txt");
  EXPECT_EQ(tm.tm_htxtText.Get(), ptxtNew);
  EXPECT_EQ(ptxtNew->txt_ctmTextMarkers.GetIndex(&tm), 0);
  EXPECT_EQ(tm.tm_iHardLine, 1);
  EXPECT_EQ(tm.tm_iCharacter, 2);
  txtUnregisterMarker(&tm);
}

TEST_F(TextFileTypeTest, SavesOnlyFilesOfTextsAndSavingWritesNothing) {
  m_fs.Write("Data/Notes.txt", "keep\n");
  CText *ptxt = Load("Data/Notes.txt");
  // Changes the text in memory only, so that a Save that wrote anything would show in the file's
  // contents below.
  ptxt->SetText("changed\n");
  m_pft->Save(ptxt->GetFile());
  EXPECT_EQ(m_fs.Read("Data/Notes.txt"), "keep\n");

  CResourceFile *prfOther = memNew<CResourceFile>();
  // A resource that is not a text makes the file one that this type refuses, as it refuses a null
  // file.
  prfOther->AddResource(memNew<CRtResource>(), -1);
  EXPECT_FALSE(m_pft->CanSave(prfOther));
  EXPECT_FALSE(m_pft->CanSave(nullptr));
  memDeleteObject(prfOther);
}

TEST_F(TextFileTypeTest, BinaryFilesAreNotTakenForText) {
  m_fs.Write("Data/Blob.txt", std::string("\x00\x01\x02\x03", 4));
  // The name matches, but the first byte is a NUL and the contents are refused. As no handler
  // takes the file, obtaining it throws instead of giving an empty text.
  EXPECT_THROW(resObtainFile("Data/Blob.txt"), CFileException);
}

} // namespace
