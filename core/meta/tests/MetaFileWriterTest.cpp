// The metadata file writer: the binary form byte for byte, the collected tables, resources of other files,
// edit objects, the save hooks, and what a failed write leaves behind.

#include "core/meta/tests/MetaWriterFixture.h"

#include "core/base/Console.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/io/tests/FileSystemFixture.h"
#include "core/meta/CollectionResourceHooks.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaReader.h"
#include "core/meta/MetaWriterHooks.h"
#include "core/meta/tests/MetaFileBytes.h"
#include "core/platform/FaultHook.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

bool Contains(const std::string &str, const std::string &strPart) { return str.find(strPart) != std::string::npos; }

// The bytes from a chunk ID up to (not including) the next one given.
std::string Section(const std::string &strFile, const char *strFrom, const char *strTo) {
  const size_t iFrom = strFile.find(strFrom);
  const size_t iTo = strFile.find(strTo, iFrom == std::string::npos ? 0 : iFrom);
  if (iFrom == std::string::npos || iTo == std::string::npos) return "<missing>";
  return strFile.substr(iFrom, iTo - iFrom);
}

// Two items that point at each other: A (10) and B (20).
struct CItemPair {
  CMwItem ip_itA;
  CMwItem ip_itB;
  CItemPair() {
    ip_itA.it_iValue = 10;
    ip_itA.it_pitNext = &ip_itB;
    ip_itB.it_iValue = 20;
    ip_itB.it_pitNext = &ip_itA;
  }
};

} // namespace

class MetaFileWriterTest : public CMetaWriterFixture {};

TEST_F(MetaFileWriterTest, TwoItemsPointingAtEachOtherMakeThisFile) {
  CItemPair ip;
  CMwBytes mb = Header();
  mb.ID("INFO").Int(1).Int(0).Int(0).Int(5).Int(2);
  mb.ID("RFIL").Int(0);
  mb.ID("IDNT").Int(0);
  mb.ID("EXTY").Int(0);
  // The root's class first, then the types in the order its data meets them.
  mb.ID("INTY").Int(5);
  mb.ID("DTTY").Int(0).Str("CMwItem").Int(1).Int(DTT_STRUCT).Int(1).ID("STMB").Int(2).Str("1").Int(2).Str("2").Int(4);
  mb.ID("DTTY").Int(1).Str("CObject").Int(1).Int(DTT_STRUCT).Int(-1).ID("STMB").Int(0);
  mb.ID("DTTY").Int(2).Str("INDEX").Int(1).Int(DTT_TYPEDEF).Int(3);
  mb.ID("DTTY").Int(3).Str("SLONG").Int(1).Int(DTT_SIMPLE).Int(4).Int(4);
  mb.ID("DTTY").Int(4).Str("CMwItem*").Int(0).Int(DTT_POINTER).Int(0);
  mb.ID("EXOB").Int(0);
  mb.ID("OBTY").Int(2).Int(0).Int(0).Int(1).Int(0);
  mb.ID("EDTY").Int(0);
  mb.ID("OBJS").Int(2);
  mb.Int(0).Int(0).Int(10).Int(1);
  mb.Int(1).Int(0).Int(20).Int(0);
  mb.ID("EDOB").Int(0);
  mb.ID("META").ID("END ");
  EXPECT_EQ(Write(ip.ip_itA), mb.Get());
}

TEST_F(MetaFileWriterTest, EveryKindOfValueIsWrittenInItsEncoding) {
  CMwSceneGraph sg;
  const std::string strFile = Write(sg.sg_sc);

  // One ident, sixteen types, and each item once however often it is referred to.
  CMwBytes mbInfo;
  mbInfo.ID("INFO").Int(1).Int(0).Int(1).Int(16).Int(3);
  EXPECT_EQ(Section(strFile, "INFO", "RFIL"), mbInfo.Get());
  CMwBytes mbIdents;
  mbIdents.ID("IDNT").Int(1).Int(0).Str("Box");
  EXPECT_EQ(Section(strFile, "IDNT", "EXTY"), mbIdents.Get());

  CMwBytes mb;
  mb.ID("OBJS").Int(3);
  mb.Int(0).Int(0);
  mb.Int(3);                                   // ba_iCount, the base's member first
  mb.Float(1.5f);                              // sc_fScale
  mb.Str("Hi");                                // sc_strTitle
  mb.Int(0);                                   // sc_idKind: ident 0
  mb.Int(MWM_AUTO);                            // sc_eMode
  mb.Float(1.0f).Float(-2.0f);                 // sc_ptOrigin
  mb.Int(5).Int(-1);                           // sc_aiFixed
  mb.ID("STAR").Int(1).Float(0.5f).Float(0.0f); // sc_aptPath: plain data in one run
  mb.ID("SSAR").Int(1).Int(7);                 // sc_aiStack
  mb.Int(1);                                   // sc_pitFirst: A
  mb.Int(2);                                   // sc_pitShared: B
  mb.ID("DCON").Int(2).Int(2).Int(1);          // sc_citItems; sc_fScratch is temporary
  mb.Int(1).Int(14).Int(10).Int(2);
  mb.Int(2).Int(14).Int(20).Int(1);
  EXPECT_EQ(Section(strFile, "OBJS", "EDOB"), mb.Get());
}

TEST_F(MetaFileWriterTest, StaticArraysOfPlainDataAreOneRun) {
  struct Case {
    std::vector<FLOAT> afValues;
  };
  const Case cases[] = {{{1.0f, 2.0f, 3.0f}}, {{}}};
  for (const Case &c : cases) {
    CMwFloats fl;
    if (!c.afValues.empty()) fl.fl_afValues.New(INDEX(c.afValues.size()));
    for (size_t i = 0; i < c.afValues.size(); i++) fl.fl_afValues[INDEX(i)] = c.afValues[i];
    CMwBytes mb;
    mb.ID("OBJS").Int(1).Int(0).Int(0).ID("STAR").Int(INDEX(c.afValues.size()));
    for (FLOAT f : c.afValues) mb.Float(f);
    EXPECT_EQ(Section(Write(fl), "OBJS", "EDOB"), mb.Get()) << c.afValues.size() << " elements";
  }
}

TEST_F(MetaFileWriterTest, EditObjectsAreListedUnlessEditDataIsStripped) {
  CMwAnnotated an;
  CMwNote no;
  an.an_iValue = 4;
  an.an_pnoNote = &no;
  no.no_iLine = 12;
  // Types: CMwAnnotated 0, CObject 1, INDEX 2, SLONG 3, CMwNote* 4, CMwNote 5.
  CMwBytes mbKept;
  mbKept.ID("OBTY").Int(1).Int(0).Int(0);
  mbKept.ID("EDTY").Int(1).Int(1).Int(5);
  mbKept.ID("OBJS").Int(1).Int(0).Int(0).Int(4).Int(1);
  mbKept.ID("EDOB").Int(1).Int(1).Int(5).Int(12);
  CMwBytes mbStripped;
  mbStripped.ID("OBTY").Int(1).Int(0).Int(0);
  mbStripped.ID("EDTY").Int(0);
  mbStripped.ID("OBJS").Int(1).Int(0).Int(0).Int(4).Int(1);
  mbStripped.ID("EDOB").Int(0);

  struct Case {
    BOOL bStrip;
    std::string strExpected;
  };
  const Case cases[] = {{FALSE, mbKept.Get()}, {TRUE, mbStripped.Get()}};
  for (const Case &c : cases) {
    md_bStripEditData = c.bStrip;
    const std::string strFile = Write(an);
    EXPECT_EQ(Section(strFile, "OBTY", "META"), c.strExpected) << "strip " << c.bStrip;
    // The edit object keeps its index either way.
    CMwBytes mbInfo;
    mbInfo.ID("INFO").Int(1).Int(0).Int(0).Int(6).Int(2);
    EXPECT_EQ(Section(strFile, "INFO", "RFIL"), mbInfo.Get());
  }
}

TEST_F(MetaFileWriterTest, SaveHooksRunAroundTheWrite) {
  CMwHooked ho;
  ho.ho_iValue = 4;
  CMwHooked::Calls().clear();
  Write(ho);
  EXPECT_EQ(CMwHooked::Calls(), (std::vector<std::string>{"pre 4", "post 4"}));
}

TEST_F(MetaFileWriterTest, AfterAWriteNoTypeKeepsAnIndex) {
  CMwSceneGraph sg;
  Write(sg.sg_sc);
  for (const char *strName : {"CMwScene", "CMwItem", "CString", "IDENT", "SLONG", "CObject"}) {
    EXPECT_EQ(mdtFindTypeByName(strName)->dt_iSaveIndex, -1) << strName;
  }
  // A second write numbers afresh: the same bytes.
  EXPECT_EQ(Write(sg.sg_sc), Write(sg.sg_sc));
}

TEST_F(MetaFileWriterTest, AValueThatIsNotPlainDataNeedsAWriterOfItsOwn) {
  CMwSceneGraph sg;
  CDataType *pdtString = mdtFindTypeByName("CString");
  const FTypeFunction pfWrite = pdtString->dt_pdtfFunctions->GetOperation(DTFN_WRITE);
  pdtString->dt_pdtfFunctions->Set(DTFN_WRITE, nullptr);
  // Its memory image would store an address.
  const std::string strError = WriteError(sg.sg_sc);
  pdtString->dt_pdtfFunctions->Set(DTFN_WRITE, pfWrite);
  EXPECT_EQ(strError, "Cannot write a value of type CString: it is not plain data and has no writer of its own.");
  // The failed write ended cleanly: the next one works.
  EXPECT_EQ(WriteError(sg.sg_sc), "");
}

TEST_F(MetaFileWriterTest, WrittenFilesReadBackInBothForms) {
  // The reader's own operations of the string and ident types.
  CDataType *pdtString = mdtFindTypeByName("CString");
  CDataType *pdtIdent = mdtFindTypeByName("IDENT");
  const FTypeFunction apfOld[4] = {pdtString->GetOperation(DTFN_READ), pdtString->GetOperation(DTFN_SKIP),
                                   pdtIdent->GetOperation(DTFN_READ), pdtIdent->GetOperation(DTFN_SKIP)};
  pdtString->dt_pdtfFunctions->Set(DTFN_READ, reinterpret_cast<FTypeFunction>(&mdReadStringValue));
  pdtString->dt_pdtfFunctions->Set(DTFN_SKIP, reinterpret_cast<FTypeFunction>(&mdSkipStringValue));
  pdtIdent->dt_pdtfFunctions->Set(DTFN_READ, reinterpret_cast<FTypeFunction>(&mdReadIdentValue));
  pdtIdent->dt_pdtfFunctions->Set(DTFN_SKIP, reinterpret_cast<FTypeFunction>(&mdSkipIdentValue));

  // The text form is read here without the static arrays: its reader takes them element by element.
  struct Case {
    BOOL bText;
    BOOL bArrays;
  };
  const Case cases[] = {{FALSE, TRUE}, {TRUE, FALSE}};
  for (const Case &c : cases) {
    const BOOL bText = c.bText;
    CMwSceneGraph sg;
    if (!c.bArrays) {
      sg.sg_sc.sc_aptPath.Clear();
      sg.sg_sc.sc_aiStack.Clear();
    }
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, CMwScene::md_pdtClassType, &sg.sg_sc);
    strm.SetPos(0);
    CMetaPointer mp;
    try {
      mp = mdReadMetaStream(strm);
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage() << " (text " << bText << ")";
    }
    ASSERT_EQ(mp.mp_pdtDataType, CMwScene::md_pdtClassType) << "text " << bText;
    const CMwScene &sc = *static_cast<CMwScene *>(mp.mp_pObject);
    EXPECT_EQ(sc.ba_iCount, 3);
    EXPECT_EQ(sc.sc_fScale, 1.5f);
    EXPECT_STREQ(sc.sc_strTitle.ConstData(), "Hi");
    EXPECT_EQ(sc.sc_idKind, IDENT("Box"));
    EXPECT_EQ(sc.sc_eMode, MWM_AUTO);
    EXPECT_EQ(sc.sc_ptOrigin.pt_fY, -2.0f);
    EXPECT_EQ(sc.sc_aiFixed[1], -1);
    if (c.bArrays) {
      EXPECT_EQ(sc.sc_aptPath.Count(), 1);
      EXPECT_EQ(sc.sc_aptPath.Count() == 1 ? sc.sc_aptPath[0].pt_fX : 0.0f, 0.5f);
      EXPECT_EQ(sc.sc_aiStack.Count(), 1);
      EXPECT_EQ(sc.sc_aiStack.Count() == 1 ? sc.sc_aiStack[0] : 0, 7);
    }
    ASSERT_NE(sc.sc_pitFirst, nullptr);
    EXPECT_EQ(sc.sc_pitFirst->it_iValue, 10);
    EXPECT_EQ(sc.sc_pitShared, sc.sc_pitFirst->it_pitNext);
    EXPECT_EQ(sc.sc_pitShared->it_pitNext, sc.sc_pitFirst);
    ASSERT_EQ(sc.sc_citItems.Count(), 2);
    EXPECT_EQ(sc.sc_citItems[0], sc.sc_pitShared);
    EXPECT_EQ(sc.sc_fScratch, 0.0f);
    // The scene's class declares the items owned but leaves deleting them to its holder.
    CMwItem *pitA = sc.sc_pitFirst;
    CMwItem *pitB = sc.sc_pitShared;
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    memDeleteObject(pitA);
    memDeleteObject(pitB);
  }

  pdtString->dt_pdtfFunctions->Set(DTFN_READ, apfOld[0]);
  pdtString->dt_pdtfFunctions->Set(DTFN_SKIP, apfOld[1]);
  pdtIdent->dt_pdtfFunctions->Set(DTFN_READ, apfOld[2]);
  pdtIdent->dt_pdtfFunctions->Set(DTFN_SKIP, apfOld[3]);
}

// ---------------------------------------------------------------------------------------------------------
// A graph shaped like an installation record: an owned list of entries with texts (empty and not ASCII
// among them) that share folder items, a null reference, a stack array; small, and large enough that the
// file runs to hundreds of kilobytes.

namespace {

// The list's types in the order the walk meets them: the list and its base, the container and its element
// class, the title's string, the marks' array, INDEX and SLONG behind it, then from the first entry its
// folder pointer and the item class behind that.
enum EListType : INDEX {
  LT_LIST, LT_OBJECT, LT_CONTAINER, LT_ENTRY, LT_STRING, LT_MARKS, LT_INDEX, LT_SLONG, LT_ITEMPTR, LT_ITEM,
  LT_COUNT
};

CMwBytes &DescribeStruct(CMwBytes &mb, INDEX iType, const char *strName, INDEX iBase,
                         std::initializer_list<std::pair<const char *, INDEX>> aMembers) {
  mb.ID("DTTY").Int(iType).Str(strName).Int(1).Int(DTT_STRUCT).Int(iBase);
  mb.ID("STMB").Int(INDEX(aMembers.size()));
  for (const auto &pr : aMembers) mb.Str(pr.first).Int(pr.second);
  return mb;
}

// The bytes of a list file after its header up to and including its OBTY, EDTY and the OBJS count: every
// object internal.
CMwBytes ListFileHead(CMwBytes mb, INDEX ctEntries, INDEX ctItems) {
  const INDEX ctObjects = 1 + ctEntries + ctItems;
  mb.ID("INFO").Int(1).Int(0).Int(0).Int(LT_COUNT).Int(ctObjects);
  mb.ID("RFIL").Int(0).ID("IDNT").Int(0).ID("EXTY").Int(0);
  mb.ID("INTY").Int(LT_COUNT);
  DescribeStruct(mb, LT_LIST, "CMwList", LT_OBJECT, {{"1", LT_CONTAINER}, {"2", LT_STRING}, {"3", LT_MARKS}});
  DescribeStruct(mb, LT_OBJECT, "CObject", -1, {});
  mb.ID("DTTY").Int(LT_CONTAINER).Str("CDynamicContainer<CMwEntry>").Int(0);
  mb.Int(DTT_DYNAMICCONTAINER).Int(LT_ENTRY);
  DescribeStruct(mb, LT_ENTRY, "CMwEntry", LT_OBJECT,
                 {{"1", LT_STRING}, {"2", LT_STRING}, {"3", LT_ITEMPTR}, {"4", LT_INDEX}});
  // A string's size is a pointer's, which the file counts as 4 bytes on every build.
  mb.ID("DTTY").Int(LT_STRING).Str("CString").Int(1).Int(DTT_SIMPLE).Int(4).Int(4);
  mb.ID("DTTY").Int(LT_MARKS).Str("CStaticStackArray<INDEX>").Int(0).Int(DTT_STATICSTACKARRAY).Int(LT_INDEX);
  mb.ID("DTTY").Int(LT_INDEX).Str("INDEX").Int(1).Int(DTT_TYPEDEF).Int(LT_SLONG);
  mb.ID("DTTY").Int(LT_SLONG).Str("SLONG").Int(1).Int(DTT_SIMPLE).Int(4).Int(4);
  mb.ID("DTTY").Int(LT_ITEMPTR).Str("CMwItem*").Int(0).Int(DTT_POINTER).Int(LT_ITEM);
  DescribeStruct(mb, LT_ITEM, "CMwItem", LT_OBJECT, {{"1", LT_INDEX}, {"2", LT_ITEMPTR}});
  mb.ID("EXOB").Int(0);
  mb.ID("OBTY").Int(ctObjects).Int(0).Int(LT_LIST);
  for (INDEX i = 1; i <= ctEntries; i++) mb.Int(i).Int(LT_ENTRY);
  for (INDEX i = 0; i < ctItems; i++) mb.Int(1 + ctEntries + i).Int(LT_ITEM);
  mb.ID("EDTY").Int(0);
  mb.ID("OBJS").Int(ctObjects);
  return mb;
}

// A list of entries and the folder items they share; the test fills them.
struct CListGraph {
  CMwList lg_li;
  std::vector<std::unique_ptr<CMwEntry>> lg_apen;
  std::vector<std::unique_ptr<CMwItem>> lg_apit;
  CListGraph(INDEX ctEntries, INDEX ctItems) {
    for (INDEX i = 0; i < ctItems; i++) lg_apit.push_back(std::make_unique<CMwItem>());
    for (INDEX i = 0; i < ctEntries; i++) {
      lg_apen.push_back(std::make_unique<CMwEntry>());
      lg_li.li_cenEntries.Add(lg_apen.back().get());
    }
  }
  ~CListGraph() { lg_li.li_cenEntries.Clear(); }
  CListGraph(const CListGraph &) = delete;
  CListGraph &operator=(const CListGraph &) = delete;
};

} // namespace

TEST_F(MetaFileWriterTest, ARecordShapedGraphMakesThisFile) {
  CListGraph lg(3, 1);
  lg.lg_li.li_strTitle = "D\xC3\xA9j\xC3\xA0 \xE2\x9C\x93"; // "Déjà ✓"
  lg.lg_li.li_aiMarks.Push(3);
  lg.lg_li.li_aiMarks.Push(4);
  CMwItem &itFolder = *lg.lg_apit[0];
  itFolder.it_iValue = 7;
  const struct {
    const char *strName;
    const char *strNote;
    CMwItem *pitFolder;
    INDEX iSize;
  } aEntries[] = {
      {"a.txt", "", &itFolder, 1}, {"B\xC3\xBC" "cher/b.txt", "x", &itFolder, 2}, {"", "", nullptr, -1}};
  for (INDEX i = 0; i < 3; i++) {
    CMwEntry &en = *lg.lg_apen[size_t(i)];
    en.en_strName = aEntries[i].strName;
    en.en_strNote = aEntries[i].strNote;
    en.en_pitFolder = aEntries[i].pitFolder;
    en.en_iSize = aEntries[i].iSize;
  }

  CMwBytes mb = ListFileHead(Header(), 3, 1);
  // The list: its entries by index, the title's UTF-8 bytes, the marks.
  mb.Int(0).Int(LT_LIST).ID("DCON").Int(3).Int(1).Int(2).Int(3).Str("D\xC3\xA9j\xC3\xA0 \xE2\x9C\x93");
  mb.ID("SSAR").Int(2).Int(3).Int(4);
  // The entries; the folder item, met first through the first entry, is object 4 for both that share it.
  mb.Int(1).Int(LT_ENTRY).Str("a.txt").Str("").Int(4).Int(1);
  mb.Int(2).Int(LT_ENTRY).Str("B\xC3\xBC" "cher/b.txt").Str("x").Int(4).Int(2);
  mb.Int(3).Int(LT_ENTRY).Str("").Str("").Int(-1).Int(-1);
  mb.Int(4).Int(LT_ITEM).Int(7).Int(-1);
  mb.ID("EDOB").Int(0).ID("META").ID("END ");
  EXPECT_EQ(Write(lg.lg_li), mb.Get());
}

TEST_F(MetaFileWriterTest, ALargeRecordShapedGraphIsWrittenEntryByEntry) {
  // 6,000 entries in 60 folders, every seventh without one: more objects than the collection's tables hold
  // at first, and a file of hundreds of kilobytes.
  constexpr INDEX ctEntries = 6000, ctFolders = 60, ctPerFolder = ctEntries / ctFolders;
  CListGraph lg(ctEntries, ctFolders);
  lg.lg_li.li_aiMarks.Push(ctEntries);
  for (INDEX k = 0; k < ctFolders; k++) lg.lg_apit[size_t(k)]->it_iValue = k;
  const auto Name = [](INDEX i) {
    return "Data/Set" + std::to_string(i / ctPerFolder) + "/F\xC3\xAFle" + std::to_string(i) + ".txt";
  };
  const auto Note = [](INDEX i) { return i % 2 == 0 ? std::string() : "n" + std::to_string(i); };
  const auto HasFolder = [](INDEX i) { return i % 7 != 3; };
  for (INDEX i = 0; i < ctEntries; i++) {
    CMwEntry &en = *lg.lg_apen[size_t(i)];
    en.en_strName = Name(i).c_str();
    en.en_strNote = Note(i).c_str();
    en.en_pitFolder = HasFolder(i) ? lg.lg_apit[size_t(i / ctPerFolder)].get() : nullptr;
    en.en_iSize = i;
  }

  CMwBytes mb = ListFileHead(Header(), ctEntries, ctFolders);
  mb.Int(0).Int(LT_LIST).ID("DCON").Int(ctEntries);
  for (INDEX i = 1; i <= ctEntries; i++) mb.Int(i);
  mb.Str("").ID("SSAR").Int(1).Int(ctEntries);
  // Folder k is met first in its own run of entries, after every folder before it: object 1 + entries + k.
  for (INDEX i = 0; i < ctEntries; i++) {
    mb.Int(1 + i).Int(LT_ENTRY).Str(Name(i)).Str(Note(i));
    mb.Int(HasFolder(i) ? 1 + ctEntries + i / ctPerFolder : -1).Int(i);
  }
  for (INDEX k = 0; k < ctFolders; k++) mb.Int(1 + ctEntries + k).Int(LT_ITEM).Int(k).Int(-1);
  mb.ID("EDOB").Int(0).ID("META").ID("END ");
  const std::string strFile = Write(lg.lg_li);
  ASSERT_EQ(strFile.size(), mb.Get().size());
  const auto itFirst = std::mismatch(strFile.begin(), strFile.end(), mb.Get().begin()).first;
  EXPECT_TRUE(strFile == mb.Get()) << "the first difference is at byte " << itFirst - strFile.begin();
}

TEST_F(MetaFileWriterTest, ALargeRecordShapedGraphReadsBack) {
  // The reader's own operation of the string type, for this test.
  CDataType *pdtString = mdtFindTypeByName("CString");
  const FTypeFunction pfOldRead = pdtString->GetOperation(DTFN_READ);
  pdtString->dt_pdtfFunctions->Set(DTFN_READ, reinterpret_cast<FTypeFunction>(&mdReadStringValue));
  constexpr INDEX ctEntries = 3000, ctFolders = 30;
  CListGraph lg(ctEntries, ctFolders);
  for (INDEX i = 0; i < ctEntries; i++) {
    CMwEntry &en = *lg.lg_apen[size_t(i)];
    en.en_strName = ("F" + std::to_string(i)).c_str();
    en.en_pitFolder = i % 7 == 3 ? nullptr : lg.lg_apit[size_t(i % ctFolders)].get();
    en.en_iSize = i;
  }
  std::string strError;
  const CMetaPointer mp = mdtestReadBack(CMwList::md_pdtClassType, &lg.lg_li, strError);
  pdtString->dt_pdtfFunctions->Set(DTFN_READ, pfOldRead);
  ASSERT_EQ(mp.mp_pdtDataType, CMwList::md_pdtClassType) << strError;

  // Every entry in its place, entries of one folder sharing one item read, the others none.
  CMwList *pli = static_cast<CMwList *>(mp.mp_pObject);
  ASSERT_EQ(pli->li_cenEntries.Count(), ctEntries);
  std::vector<CMwItem *> apitRead(size_t(ctFolders), nullptr);
  for (INDEX i = 0; i < ctEntries; i++) {
    const CMwEntry &en = *pli->li_cenEntries[i];
    EXPECT_STREQ(en.en_strName.ConstData(), ("F" + std::to_string(i)).c_str());
    EXPECT_EQ(en.en_iSize, i);
    if (i % 7 == 3) {
      EXPECT_EQ(en.en_pitFolder, nullptr) << i;
      continue;
    }
    CMwItem *&pitFolder = apitRead[size_t(i % ctFolders)];
    if (pitFolder == nullptr) pitFolder = en.en_pitFolder;
    EXPECT_EQ(en.en_pitFolder, pitFolder) << i;
  }
  for (CMwEntry *pen : pli->li_cenEntries) memDeleteObject(pen);
  pli->li_cenEntries.Clear();
  for (CMwItem *pit : apitRead) memDeleteObject(pit);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileWriterTest, AWriteThatFailsLeavesWhatWasWrittenBeforeTheFailure) {
  CListGraph lg(3, 1);
  for (INDEX i = 0; i < 3; i++) lg.lg_apen[size_t(i)]->en_pitFolder = lg.lg_apit[0].get();
  lg.lg_li.li_aiMarks.Push(3);
  CDataType *pdtString = mdtFindTypeByName("CString");
  const FTypeFunction pfWrite = pdtString->dt_pdtfFunctions->GetOperation(DTFN_WRITE);
  pdtString->dt_pdtfFunctions->Set(DTFN_WRITE, nullptr);
  CStream strm;
  strm.OpenMemory();
  const std::string strError =
      tstMessageOf([&] { mdWriteMetaFile(strm, CMwList::md_pdtClassType, &lg.lg_li); });
  pdtString->dt_pdtfFunctions->Set(DTFN_WRITE, pfWrite);
  EXPECT_EQ(strError, "Cannot write a value of type CString: it is not plain data and has no writer of its own.");
  // Everything up to the title, the first string of the file.
  CMwBytes mb = ListFileHead(Header(), 3, 1);
  mb.Int(0).Int(LT_LIST).ID("DCON").Int(3).Int(1).Int(2).Int(3);
  EXPECT_EQ(tstMemoryBytes(strm), mb.Get());
}

namespace {

// Records the calls of a save hook installed by a test.
std::vector<std::string> &PointHookCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
void RecordPointPreSave(CDataType *, void *pObject) {
  const CMwPoint &pt = *static_cast<const CMwPoint *>(pObject);
  PointHookCalls().push_back(std::to_string(pt.pt_fX));
}

} // namespace

TEST_F(MetaFileWriterTest, ASaveHookGivenToATypeBetweenTwoWritesRunsInTheSecond) {
  CMwSceneGraph sg;
  CDataType *pdtPoint = CMwPoint::md_pdtClassType;
  ASSERT_NE(pdtPoint->dt_pdtfFunctions, nullptr);
  PointHookCalls().clear();
  const std::string strBefore = Write(sg.sg_sc);
  EXPECT_TRUE(PointHookCalls().empty());

  pdtPoint->dt_pdtfFunctions->Set(DTFN_PRESAVE, reinterpret_cast<FTypeFunction>(&RecordPointPreSave));
  const std::string strWith = Write(sg.sg_sc);
  pdtPoint->dt_pdtfFunctions->Set(DTFN_PRESAVE, nullptr);
  // The embedded origin and the path's element; the items behind pointers have no points.
  EXPECT_EQ(PointHookCalls(), (std::vector<std::string>{std::to_string(1.0f), std::to_string(0.5f)}));
  EXPECT_EQ(strWith, strBefore);

  PointHookCalls().clear();
  Write(sg.sg_sc);
  EXPECT_TRUE(PointHookCalls().empty());
}

// ---------------------------------------------------------------------------------------------------------
// Resources of other files, through stand-in hooks: a CMwResource with a file is a resource of that file.

namespace {

struct CResourceHookState {
  std::vector<void *> rhs_apUnnamed;
  std::vector<void *> rhs_apNotReferable;
  std::vector<std::string> rhs_astrSaved;
};

CResourceHookState &HookState() {
  static CResourceHookState s_rhs;
  return s_rhs;
}

BOOL IsResourceClass(CDataType *pdt) { return mdtIsDerivedFrom(pdt, CMwResource::md_pdtClassType); }
BOOL IsProxyClass(CDataType *) { return FALSE; }
CMwResource *ResourceOf(const CMetaPointer &mp) { return static_cast<CMwResource *>(mp.mp_pObject); }
BOOL IsInFile(const CMetaPointer &mp) { return ResourceOf(mp)->rs_pFile != nullptr; }
CResourceFile *OwnerFile(const CMetaPointer &mp) { return static_cast<CResourceFile *>(ResourceOf(mp)->rs_pFile); }

void GetReference(const CMetaPointer &mp, CString &strFileName, CResourceFile *&prfFile, INDEX &iResourceID) {
  strFileName = ResourceOf(mp)->rs_strFile;
  prfFile = OwnerFile(mp);
  iResourceID = ResourceOf(mp)->rs_iID;
}

bool Listed(const std::vector<void *> &ap, void *p) {
  for (void *pListed : ap) {
    if (pListed == p) return true;
  }
  return false;
}
BOOL IsFileUnnamed(CResourceFile *prf) { return Listed(HookState().rhs_apUnnamed, prf); }
BOOL CanBeReferenced(CResourceFile *prf) { return !Listed(HookState().rhs_apNotReferable, prf); }
void MarkSaved(const CMetaPointer &mp) { HookState().rhs_astrSaved.push_back(mp.mp_pdtDataType->GetNameText()); }

} // namespace

class MetaFileWriterResourceTest : public CMetaWriterFixture {
protected:
  void SetUp() override {
    CMetaWriterFixture::SetUp();
    HookState() = CResourceHookState();
    CCollectionResourceHooks crh{};
    crh.crh_pfIsResource = &IsResourceClass;
    crh.crh_pfIsProxy = &IsProxyClass;
    crh.crh_pfIsInFile = &IsInFile;
    crh.crh_pfGetOwnerFile = &OwnerFile;
    mdSetCollectionResourceHooks(&crh);
    CMetaWriterHooks mwh{};
    mwh.mwh_pfGetReference = &GetReference;
    mwh.mwh_pfIsFileUnnamed = &IsFileUnnamed;
    mwh.mwh_pfCanFileBeReferenced = &CanBeReferenced;
    mwh.mwh_pfMarkSaved = &MarkSaved;
    mdSetWriterHooks(&mwh);

    // Two resources of one file, one of another.
    SetResource(rt_rsWall, 5, "Textures/Wall.rsc", &rt_iFileX);
    SetResource(rt_rsFloor, 6, "textures/wall.RSC", &rt_iFileX);
    SetResource(rt_rsTheme, 7, "Music/Theme.ogg", &rt_iFileY);
    rt_us.us_prsFirst = &rt_rsWall;
    rt_us.us_prsSecond = &rt_rsFloor; // through MDR_PROXY, in a file also referenced plainly
    rt_us.us_prsThird = &rt_rsTheme;  // through MDR_PROXY only
  }
  void TearDown() override {
    mdSetCollectionResourceHooks(nullptr);
    mdSetWriterHooks(nullptr);
    CMetaWriterFixture::TearDown();
  }
  static void SetResource(CMwResource &rs, INDEX iID, const char *strFile, void *pFile) {
    rs.rs_iID = iID;
    rs.rs_strFile = strFile;
    rs.rs_pFile = pFile;
  }

  CMwResource rt_rsWall, rt_rsFloor, rt_rsTheme;
  CMwUser rt_us;
  INDEX rt_iFileX = 0, rt_iFileY = 0; // their addresses stand for the two files
};

TEST_F(MetaFileWriterResourceTest, ResourcesOfOtherFilesAreReferencesIntoThoseFiles) {
  const std::string strFile = Write(rt_us);
  // Types: CMwUser 0, CObject 1, CMwResource* 2, CMwResource 3 (named only).
  CMwBytes mb;
  mb.ID("INFO").Int(1).Int(2).Int(0).Int(4).Int(4);
  // One entry per file, whatever the case of its name; a file is left unloaded only when every reference
  // into it was a proxy reference.
  mb.ID("RFIL").Int(2);
  mb.Int(0).Int(0).Str("Textures/Wall.rsc");
  mb.Int(1).Int(INDEX(MDR_PROXY)).Str("Music/Theme.ogg");
  mb.ID("IDNT").Int(0);
  mb.ID("EXTY").Int(1).Int(3).Str("CMwResource");
  EXPECT_EQ(Section(strFile, "INFO", "INTY"), mb.Get());

  CMwBytes mbObjects;
  mbObjects.ID("EXOB").Int(3);
  mbObjects.Int(1).Int(0).Int(5).Int(3);
  mbObjects.Int(2).Int(0).Int(6).Int(3);
  mbObjects.Int(3).Int(1).Int(7).Int(3);
  mbObjects.ID("OBTY").Int(1).Int(0).Int(0);
  mbObjects.ID("EDTY").Int(0);
  mbObjects.ID("OBJS").Int(1).Int(0).Int(0).Int(1).Int(2).Int(3);
  EXPECT_EQ(Section(strFile, "EXOB", "EDOB"), mbObjects.Get());
  // Only what the file holds is marked saved.
  EXPECT_EQ(HookState().rhs_astrSaved, std::vector<std::string>{"CMwUser"});
}

TEST_F(MetaFileWriterResourceTest, OnlyTheXboxGetsOggNamesAsWma) {
  struct Case {
    INDEX iPlatform;
    const char *strStored;
  };
  const Case cases[] = {{0, "Music/Theme.ogg"}, {PLA_PC, "Music/Theme.ogg"}, {PLA_XBOX, "Music/Theme.wma"}};
  for (const Case &c : cases) {
    md_ePlatform = c.iPlatform;
    CMwBytes mb;
    mb.Int(1).Int(INDEX(MDR_PROXY)).Str(c.strStored);
    EXPECT_TRUE(Contains(Section(Write(rt_us), "RFIL", "IDNT"), mb.Get())) << c.iPlatform;
  }
}

TEST_F(MetaFileWriterResourceTest, AFileThatWasNeverSavedCannotBeReferenced) {
  HookState().rhs_apUnnamed.push_back(&rt_iFileY);
  EXPECT_EQ(WriteError(rt_us), "<memory stream> cannot be saved because it references unnamed file Music/Theme.ogg.\n");
  // Nothing of the failed write is left: the next one works and numbers types afresh.
  HookState().rhs_apUnnamed.clear();
  EXPECT_EQ(WriteError(rt_us), "");
  EXPECT_EQ(CMwUser::md_pdtClassType->dt_iSaveIndex, -1);
}

TEST_F(MetaFileWriterResourceTest, AFileWhoseDefaultResourceIsPrivateIsOnlyWarnedAbout) {
  HookState().rhs_apNotReferable.push_back(&rt_iFileX);
  CLogWatch cr;
  EXPECT_EQ(WriteError(rt_us), "");
  EXPECT_TRUE(cr.Has(CMT_WARNING, "Warning! File Textures/Wall.rsc is referenced from <memory stream>.\n"));
}

// ---------------------------------------------------------------------------------------------------------
// Saving to a file.

class MetaFileSaveTest : public CMetaWriterFixture {
protected:
  CTestFileSystem st_fs;
  const CTempDir &st_td = st_fs.Folder();
};

TEST_F(MetaFileSaveTest, ASavedFileHoldsTheWrittenBytes) {
  CItemPair ip;
  mdSaveObject("Data/Items.dat", CMetaPointer(CMwItem::md_pdtClassType, &ip.ip_itA));
  EXPECT_EQ(st_td.Read("Game/Data/Items.dat"), Write(ip.ip_itA));
}

TEST_F(MetaFileSaveTest, AFailedSaveLeavesTheOldFile) {
  st_td.Write("Game/Data/Scene.dat", "old contents");
  CMwSceneGraph sg;
  CDataType *pdtString = mdtFindTypeByName("CString");
  const FTypeFunction pfWrite = pdtString->dt_pdtfFunctions->GetOperation(DTFN_WRITE);
  pdtString->dt_pdtfFunctions->Set(DTFN_WRITE, nullptr);
  std::string strError;
  try {
    mdSaveObject("Data/Scene.dat", CMetaPointer(CMwScene::md_pdtClassType, &sg.sg_sc));
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  pdtString->dt_pdtfFunctions->Set(DTFN_WRITE, pfWrite);
  EXPECT_TRUE(Contains(strError, "Cannot write a value of type CString")) << strError;
  EXPECT_EQ(st_td.Read("Game/Data/Scene.dat"), "old contents");
}

TEST_F(MetaFileSaveTest, TheNewBytesAreFlushedBeforeTheyReplaceTheOldFile) {
  st_td.Write("Game/Data/Items.dat", "old contents");
  CItemPair ip;
  sysSetFaultRules("sync:1:io:*/Data/Items.dat.tmp");
  std::string strError;
  try {
    mdSaveObject("Data/Items.dat", CMetaPointer(CMwItem::md_pdtClassType, &ip.ip_itA));
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  sysSetFaultRules(nullptr);
  EXPECT_TRUE(Contains(strError, "Cannot flush file")) << strError;
  EXPECT_EQ(st_td.Read("Game/Data/Items.dat"), "old contents");
  EXPECT_FALSE(std::filesystem::exists(st_td.File("Game/Data/Items.dat.tmp")));
}
