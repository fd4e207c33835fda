/*
 * Feeds metadata files built in memory to mdReadMetaStream and checks the objects that come out,
 * or the message with which the read is refused. A test describes a file as a CFxFile, may damage
 * the description or the bytes it turns into, and reads them with fxRead, or with fxReadError
 * where a refusal is expected. An object that fxRead returns belongs to the test, which deletes it
 * with mdtDeleteValue; the fixture then compares the live counts of CMfItem and CMfNode with those
 * from before the test. Later tests install a small resource layer to follow objects that live in
 * other files, and the last one reads back what the program's own writer produced, in both binary
 * and text form.
 */
#include "core/meta/MetaFileReader.h"

#include "core/base/Exception.h"
#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/MetaReader.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/meta/tests/MetaFileFixture.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Guards each test against leaks and leftover reader state. The check works by difference, so
// objects that were alive before the test don't disturb it, but a test must have deleted what it
// was given by the time its body ends.
class MetaFileReaderTest : public testing::Test {
protected:
  // The types are registered before the counts are taken, so that anything registration itself
  // creates belongs to the starting point and isn't reported as a leak of the test.
  void SetUp() override {
    fxSetUpTypes();
    fr_ctItemsBefore = CMfItem::s_ctLive;
    fr_ctNodesBefore = CMfNode::s_ctLive;
  }
  void TearDown() override {
    // Nothing a read made may outlive it unless the caller got it.
    EXPECT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore);
    EXPECT_EQ(CMfNode::s_ctLive, fr_ctNodesBefore);
    // The current reader, the read stream and the load depth outlast a single read, so a read that
    // ends in an exception has to put them back too. Otherwise the next test would start with the
    // state of a failed one.
    EXPECT_EQ(mdGetCurrentReader(), nullptr);
    EXPECT_EQ(mdGetReadStream(), nullptr);
    EXPECT_EQ(mdGetLoadDepth(), 0);
  }

  INDEX fr_ctItemsBefore = 0;
  INDEX fr_ctNodesBefore = 0;
};

// The types of a CMfNode file: the standard types and the node's own.
enum FxNodeIndex : INDEX {
  // Numbering goes on where the standard table ends: 13 for FX_PNODE up to 16 for FX_CMFNODE. The
  // values serve both as the type indices written to the file and as positions in ff_aTypes, so
  // NodeFile must append its types in this same order.
  FX_PNODE = FX_STANDARD_COUNT,
  FX_PITEM,
  FX_CITEMS,
  FX_CMFNODE,
};

// Gives the type table alone; the caller fills in ff_aObjects and, in the same order, ff_aData.
// The pointer type FX_PNODE names FX_CMFNODE, which is described three entries later, so reading
// this table also needs references to types further on to work.
CFxFile NodeFile() {
  CFxFile ff;
  ff.ff_aTypes = fxStandardTypes();
  ff.ff_aTypes.push_back(fxRef(FX_PNODE, "CMfNode*", DTT_POINTER, FX_CMFNODE));
  ff.ff_aTypes.push_back(fxRef(FX_PITEM, "CMfItem*", DTT_POINTER, FX_CMFITEM));
  ff.ff_aTypes.push_back(fxRef(FX_CITEMS, "CDynamicContainer<CMfItem>", DTT_DYNAMICCONTAINER, FX_CMFITEM));
  ff.ff_aTypes.push_back(fxStruct(FX_CMFNODE, "CMfNode", 1, FX_COBJECT,
                                  {{"1", FX_INDEX}, {"2", FX_PNODE}, {"3", FX_PITEM}, {"4", FX_PITEM}, {"5", FX_CITEMS}}));
  return ff;
}

// The stored form of one CMfNode, in the order of the members that NodeFile describes: value,
// owned child, owned item, link that doesn't own, owned container. References are object indices
// and -1 stands for null. NodeData(1, 1, 2, 3, {3, 4}) gives four integers, the DCON mark, the
// count 2 and the indices 3 and 4, 32 bytes together.
std::string NodeData(INDEX iValue, INDEX iChild, INDEX iItem, INDEX iLink, std::vector<INDEX> aiItems) {
  CFxBytes fb;
  fb.Int(iValue).Int(iChild).Int(iItem).Int(iLink).ID("DCON").Int(INDEX(aiItems.size()));
  for (INDEX i : aiItems) fb.Int(i);
  return fb.Get();
}

} // namespace

TEST_F(MetaFileReaderTest, ReadsEveryKindOfValueIntoARegisteredObject) {
  const CMetaPointer mp = fxRead(fxStandardItemFile().Bytes());
  // This has to stop the test on failure, because the cast from void * below is only valid for a
  // CMfItem. The counts further down are asserted for a similar reason: the elements are accessed
  // right after them.
  ASSERT_EQ(mp.mp_pdtDataType, CMfItem::md_pdtClassType);
  const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
  EXPECT_EQ(it.it_iCount, 11);
  EXPECT_EQ(it.it_fWeight, 2.5f);
  EXPECT_STREQ(it.it_strName.ConstData(), "Box");
  EXPECT_EQ(it.it_eMode, MFM_AUTO);
  EXPECT_EQ(it.it_iAdded, 5);
  EXPECT_EQ(it.it_ptSpot.pt_fX, 1.0f);
  EXPECT_EQ(it.it_ptSpot.pt_fY, 2.0f);
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(it.it_aiFour[i], 10 + i);
  ASSERT_EQ(it.it_aiValues.sa_ctCount, 2);
  EXPECT_EQ(it.it_aiValues.sa_pElements[0], 100);
  EXPECT_EQ(it.it_aiValues.sa_pElements[1], 200);
  ASSERT_EQ(it.it_aptPoints.sa_ctCount, 1);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fX, 3.0f);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fY, 4.0f);
  ASSERT_EQ(it.it_afStack.Count(), 2);
  EXPECT_EQ(it.it_afStack[0], 0.25f);
  EXPECT_EQ(it.it_afStack[1], 0.75f);
  // Members that are never stored keep what the constructor gave them.
  EXPECT_EQ(it.it_iScratch, 5);
  EXPECT_EQ(it.it_iEditOnly, 6);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, ObjectGraphIsLinkedAndUnusedObjectsAreDeleted) {
  // 0: the root node, owning node 1 and item 2, linking item 3, owning items 3 and 4 in its container;
  // 5: an item that nothing refers to.
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFNODE}, {2, FX_CMFITEM}, {3, FX_CMFITEM}, {4, FX_CMFITEM}, {5, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, 1, 2, 3, {3, 4}), NodeData(2, -1, -1, -1, {}), fxStandardItemData(),
                 fxStandardItemData(), fxStandardItemData(), fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  ASSERT_EQ(mp.mp_pdtDataType, CMfNode::md_pdtClassType);
  CMfNode *pnd = static_cast<CMfNode *>(mp.mp_pObject);
  EXPECT_EQ(pnd->nd_iValue, 1);
  ASSERT_NE(pnd->nd_pndChild, nullptr);
  EXPECT_EQ(pnd->nd_pndChild->nd_iValue, 2);
  EXPECT_EQ(pnd->nd_pndChild->nd_pitItem, nullptr);
  ASSERT_NE(pnd->nd_pitItem, nullptr);
  EXPECT_EQ(pnd->nd_pitItem->it_iCount, 11);
  ASSERT_EQ(pnd->nd_citItems.Count(), 2);
  EXPECT_NE(pnd->nd_citItems[0], pnd->nd_citItems[1]);
  // Item 3 is named twice in the data, as the link and as the first container entry, and both must
  // lead to the same object rather than to two copies.
  EXPECT_EQ(pnd->nd_pitLink, pnd->nd_citItems[0]);
  // Two nodes and three items are in use; the fourth item was deleted by the read.
  EXPECT_EQ(CMfNode::s_ctLive, fr_ctNodesBefore + 2);
  EXPECT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore + 3);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, NullReferencesStayNullAndContainersDropThem) {
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFITEM}};
  ff.ff_aData = {NodeData(3, -1, -1, -1, {-1, 1, -1}), fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  CMfNode *pnd = static_cast<CMfNode *>(mp.mp_pObject);
  EXPECT_EQ(pnd->nd_pndChild, nullptr);
  EXPECT_EQ(pnd->nd_pitItem, nullptr);
  // Of the three stored entries -1, 1, -1 only the middle one is kept, so the container ends up
  // shorter than its stored count.
  ASSERT_EQ(pnd->nd_citItems.Count(), 1);
  ASSERT_NE(pnd->nd_citItems[0], nullptr);
  EXPECT_EQ(pnd->nd_citItems[0]->it_iCount, 11);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, HeaderFaultsAreNamed) {
  struct Case {
    const char *strName;
    std::string strBytes;
    const char *strMessage;
  };
  const std::string strGood = fxStandardItemFile().Bytes();
  // Overwrites as many bytes as the new text has, so everything behind it keeps its offset. Bytes
  // 0 to 3 are the first signature word, 4 to 7 the second and 8 to 11 the cookie, which a good
  // file stores as CD AB 34 12. The swapped case turns these four bytes around, while 78 56 34 12
  // reads as 12345678, which is neither order of the right value.
  auto Replaced = [&](size_t iAt, const std::string &strNew) {
    std::string str = strGood;
    str.replace(iAt, strNew.size(), strNew);
    return str;
  };
  const Case cases[] = {
      {"no signature", "Hello, world!", "This is not a metadata file. (<memory stream>)"},
      {"too short to tell", "KR", "This is not a metadata file. (<memory stream>)"},
      {"byte-swapped cookie", Replaced(8, std::string("\x12\x34\xAB\xCD", 4)), "<memory stream>: Unsupported endianness"},
      {"other cookie", Replaced(8, std::string("\x78\x56\x34\x12", 4)),
       "<memory stream>: Wrong endianness cookie 12345678."},
      {"second signature word", Replaced(4, "ATEM"), "<memory stream>: Expected META but found ATEM."},
      {"unprintable chunk ID", Replaced(strGood.find("INFO"), std::string("IN\x01O", 4)),
       "<memory stream>: Expected INFO but found IN\x1FO."},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    EXPECT_EQ(fxReadError(cs.strBytes), cs.strMessage);
  }
}

// Each case breaks one thing in a fresh copy of the standard file, which has 13 types and one
// object. Many cases change only the count in INFO or only the list it speaks of, so that the two
// disagree. The edit-object case works that way too: Bytes doesn't add the edit list to the object
// count, so INFO still says 1 while one internal and one edit object are listed.
TEST_F(MetaFileReaderTest, InconsistentFilesGiveTheirMessages) {
  struct Case {
    const char *strName;
    // A plain function pointer, so the lambdas in the table can't capture anything; whatever a
    // case needs must come from ff or from constants.
    void (*pfBreak)(CFxFile &ff);
    const char *strMessage;
  };
  const Case cases[] = {
      {"fewer files listed than counted", [](CFxFile &ff) { ff.ff_ctFiles = 3; }, "Inconsistent number of files"},
      {"files numbered out of order",
       [](CFxFile &ff) {
         // The first file is written with number 0 + 1 = 1, although numbering starts at 0.
         ff.ff_aFiles = {{"A.rsc", 0}};
         ff.ff_iFirstFileNumber = 1;
       },
       "Inconsistent numbering of dependent resource files."},
      {"fewer idents listed than counted", [](CFxFile &ff) { ff.ff_ctIdents = 1; }, "Inconsistent number of idents"},
      {"types beyond the lists", [](CFxFile &ff) { ff.ff_ctTypes = FX_STANDARD_COUNT + 1; },
       "Inconsistent number of datatypes"},
      {"more external types than types",
       [](CFxFile &ff) {
         // Left to itself INFO would count 2 + 13 = 15 types. It is told 1, which is fewer than
         // the external types alone.
         ff.ff_aExternalTypes = {{0, "A"}, {1, "B"}};
         ff.ff_ctTypes = 1;
       },
       "Inconsistent number of datatypes"},
      {"more external objects than objects",
       [](CFxFile &ff) {
         ff.ff_aExternalObjects = {{1, -1, 0, FX_CMFITEM}, {2, -1, 0, FX_CMFITEM}};
         ff.ff_ctObjects = 1;
       },
       "Inconsistent number of objects"},
      {"more internal objects than objects", [](CFxFile &ff) { ff.ff_ctObjects = 0; },
       "Invalid number of internal objects"},
      {"more edit objects than objects", [](CFxFile &ff) { ff.ff_aEditObjects = {{1, FX_CMFITEM}}; },
       "Invalid number of edit objects"},
      {"object data counted differently", [](CFxFile &ff) { ff.ff_ctInternalObjects = 0; },
       "Inconsistent number of internal objects"},
      {"no objects",
       [](CFxFile &ff) {
         ff.ff_aObjects.clear();
         ff.ff_aData.clear();
       },
       "File with no objects"},
      {"typedef of itself", [](CFxFile &ff) { ff.ff_aTypes[FX_INDEX].ft_iA = FX_INDEX; },
       "Type 'INDEX' contains itself."},
      {"struct containing itself", [](CFxFile &ff) { ff.ff_aTypes[FX_CMFPOINT].ft_aMembers[1].second = FX_CMFPOINT; },
       "Type 'CMfPoint' contains itself."},
      {"base chain in a loop", [](CFxFile &ff) { ff.ff_aTypes[FX_COBJECT].ft_iA = FX_CMFITEM; }, "contains itself."},
      {"reference beyond the type table", [](CFxFile &ff) { ff.ff_aTypes[FX_STARINDEX].ft_iA = 500; },
       "Invalid type index 500."},
      {"one type index twice", [](CFxFile &ff) { ff.ff_aTypes[FX_FLOAT].ft_iIndex = FX_SLONG; },
       "Type index 0 is used twice."},
      {"stored size disagrees with the type", [](CFxFile &ff) { ff.ff_aTypes[FX_SLONG].ft_iA = 2; },
       "Type 'SLONG' is stored with 2 bytes, but has 4."},
      {"two dimensions", [](CFxFile &ff) { ff.ff_aTypes[FX_INDEX4].ft_ctDimensions = 2; },
       "Multi-dimensional arrays are not currently supported"},
      {"unknown kind", [](CFxFile &ff) { ff.ff_aTypes[FX_CMFPOINT].ft_iKind = 14; }, "Invalid kind 14 of type 'CMfPoint'."},
      {"object index beyond the table", [](CFxFile &ff) { ff.ff_aObjects = {{7, FX_CMFITEM}}; }, "Invalid object index 7."},
      {"object of an external type",
       [](CFxFile &ff) {
         // INFO counts 1 + 13 = 14 types here, so index 13 lies inside the table. The object is
         // refused because its type is merely named as external and not described in this file,
         // not because the index is out of range.
         ff.ff_aExternalTypes = {{FX_STANDARD_COUNT, "CMfItem"}};
         ff.ff_aObjects = {{0, FX_STANDARD_COUNT}};
       },
       "Invalid type index"},
      {"external object of a file that is not listed",
       [](CFxFile &ff) { ff.ff_aExternalObjects = {{1, 0, 5, FX_CMFITEM}}; }, "Invalid resource file index 0."},
      {"external object without the resource layer",
       [](CFxFile &ff) {
         // The file is listed this time, so index 0 is valid and the read gets as far as looking
         // for resource 5. No resource hooks are installed in this test, so the lookup itself must
         // end in an error.
         ff.ff_aFiles = {{"Textures/Wall.tex", 0}};
         ff.ff_aExternalObjects = {{1, 0, 5, FX_CMFITEM}};
       },
       "Resource Textures/Wall.tex:5 (CMfItem) not found."},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CFxFile ff = fxStandardItemFile();
    cs.pfBreak(ff);
    const std::string strError = fxReadError(ff.Bytes());
    // Only a part is compared, since the full message also carries the stream's name, and the loop
    // in the base chain may be reported for either of the types in it. The name is checked
    // separately below.
    EXPECT_TRUE(fxContains(strError, cs.strMessage)) << strError;
    EXPECT_TRUE(fxContains(strError, "<memory stream>")) << strError;
  }
}

// An object's type is stated twice, in OBTY and again in front of its data in OBJS. Only the
// second statement is changed, and to a type that the file does describe, so the disagreement
// between the two is all there is to refuse.
TEST_F(MetaFileReaderTest, ObjectDataUnderAnotherTypeIsRefused) {
  const std::string strGood = fxStandardItemFile().Bytes();
  const size_t iObjs = strGood.find("OBJS");
  std::string strBytes = strGood;
  // OBJS, count 1, object 0, type: the point's description instead of the item's.
  strBytes.replace(iObjs + 12, 4, CFxBytes().Int(FX_CMFPOINT).Get());
  EXPECT_EQ(fxReadError(strBytes), "<memory stream>: Invalid type index");
}

TEST_F(MetaFileReaderTest, NamesTheFileItReadsFrom) {
  CTempDir td;
  // The first 300 bytes end inside the description of CMfPoint, the seventh type, long before any
  // object data.
  const std::string strHost = td.Write("Items.dat", fxStandardItemFile().Bytes().substr(0, 300));
  CStream strm;
  strm.OpenFromHostPath("Items.dat", strHost.c_str(), "r");
  try {
    const CMetaPointer mp = mdReadMetaStream(strm);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    FAIL() << "a truncated file was read";
  } catch (const CException &ex) {
    EXPECT_TRUE(fxContains(ex.GetMessage(), "Items.dat")) << ex.GetMessage();
  }
}

// Tries each length from the empty file up to the last byte before EDOB, so that the read is
// interrupted once in every field and at every stage, including between the creation of the
// objects and the linking of their references.
TEST_F(MetaFileReaderTest, FileCutAtAnyByteFailsCleanly) {
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFITEM}, {2, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, -1, 1, 2, {2}), fxStandardItemData(), fxStandardItemData()};
  const std::string strBytes = ff.Bytes();
  // Reading stops after the object data: the edit-object list and the trailer are not needed.
  const size_t ctNeeded = strBytes.find("EDOB");
  for (size_t ct = 0; ct < ctNeeded; ct++) {
    SCOPED_TRACE(ct);
    EXPECT_NE(fxReadError(strBytes.substr(0, ct)), "");
    // These checks stop the test at the first length that leaves something behind, since every
    // later round would then fail against the same wrong count and hide which cut was the cause.
    ASSERT_EQ(mdGetCurrentReader(), nullptr);
    ASSERT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore);
  }
  // And the reader is fit for the next file.
  EXPECT_EQ(fxReadError(strBytes), "");
}

// Overwrites one to three bytes per round and accepts either outcome: a read that still succeeds,
// or a CException. Another kind of exception isn't caught here and fails the test, and in both
// accepted cases the live counts must be back at their start before the next round.
TEST_F(MetaFileReaderTest, DamagedBytesAnywhereNeverCrashTheReader) {
  // After a successful read the loops below delete everything in the two live sets, without asking
  // who made it. Objects left over from elsewhere would be deleted with the rest, so the sets must
  // be empty at the start.
  ASSERT_TRUE(CMfNode::s_setLive.empty() && CMfItem::s_setLive.empty());
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFNODE}, {2, FX_CMFITEM}, {3, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, 1, 2, 3, {3}), NodeData(2, -1, -1, 2, {}), fxStandardItemData(), fxStandardItemData()};
  const std::string strGood = ff.Bytes();
  // The fixed seed makes a failing round repeatable with the same library. The distributions may
  // give other values with another standard library, which is why the changed positions and values
  // are gathered in strChanges and printed with a failure.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<size_t> dsAt(0, strGood.size() - 1);
  const UBYTE aubValues[] = {0x00, 0x01, 0x02, 0x04, 0x7F, 0x80, 0xFF};
  std::uniform_int_distribution<size_t> dsValue(0, sizeof(aubValues) - 1);
  for (INDEX iRound = 0; iRound < 3000; iRound++) {
    std::string strBytes = strGood;
    std::string strChanges;
    // Round 0 changes one byte, round 1 two, round 2 three, and then it starts over. A position
    // may be drawn twice or be given the value it already had, so a round can change fewer bytes
    // than it draws.
    for (INDEX i = 0; i < 1 + iRound % 3; i++) {
      const size_t iAt = dsAt(rng);
      strBytes[iAt] = char(aubValues[dsValue(rng)]);
      strChanges += " " + std::to_string(iAt) + "=" + std::to_string(UBYTE(strBytes[iAt]));
    }
    try {
      const CMetaPointer mp = fxRead(strBytes);
      mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
      // A damaged reference may leave an object referred to only by a pointer that does not own it: the
      // reader keeps such objects (their referrer may own them in ways the metadata does not describe).
      while (!CMfNode::s_setLive.empty()) memDeleteObject(*CMfNode::s_setLive.begin());
      while (!CMfItem::s_setLive.empty()) memDeleteObject(*CMfItem::s_setLive.begin());
    } catch (const CException &) {
    }
    // A failed read leaves nothing behind.
    ASSERT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore) << iRound << strChanges;
    ASSERT_EQ(CMfNode::s_ctLive, fr_ctNodesBefore) << iRound << strChanges;
  }
}

TEST_F(MetaFileReaderTest, AbsurdCountsAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    const char *strName;
    std::string strBytes;
  };
  const std::string strGood = fxStandardItemFile().Bytes();
  // Replaces one stored integer and leaves the length of the file alone, so offsets found in
  // strGood stay valid.
  auto WithIntAt = [&](size_t iAt, INDEX iValue) {
    std::string str = strGood;
    str.replace(iAt, 4, CFxBytes().Int(iValue).Get());
    return str;
  };
  // All offsets here point just behind a chunk ID. After INFO come the edit-data flag at 0 and
  // then the counts of files at 4, idents at 8, types at 12 and objects at 16; after STAR, SSAR
  // and STMB the count follows at once. Each search finds the first occurrence, so the member
  // count that gets changed is that of CMfPoint.
  const size_t iInfo = strGood.find("INFO") + 4;
  const size_t iStar = strGood.find("STAR") + 4;
  const size_t iSsar = strGood.find("SSAR") + 4;
  const size_t iStmb = strGood.find("STMB") + 4;
  // The values aim at different limits. 0x20000000 elements of 4 bytes are 0x80000000 bytes, one
  // more than a signed 32-bit size can hold; negative counts would turn into huge ones if taken as
  // unsigned; and 64001 members is one more than StructOf64000MembersIsAccepted reads
  // successfully.
  const Case cases[] = {
      {"objects", WithIntAt(iInfo + 16, 0x7FFFFFFF)},
      {"types", WithIntAt(iInfo + 12, 0x40000000)},
      {"negative idents", WithIntAt(iInfo + 8, -5)},
      {"static array elements", WithIntAt(iStar, 0x20000000)},
      {"negative stack array elements", WithIntAt(iSsar, -1)},
      {"members", WithIntAt(iStmb, 64001)},
      {"negative members", WithIntAt(iStmb, -1)},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    const std::string strError = fxReadError(cs.strBytes);
    EXPECT_TRUE(fxContains(strError, "<memory stream>: Invalid number of")) << strError;
  }
}

// A stream that claims more bytes than it holds (an archive entry whose size lies), and notes the most bytes
// of untyped blocks (a list's room among them) that are live while the reader takes bytes from it.
class CLyingSizeStream : public CMemoryStream {
public:
  explicit CLyingSizeStream(SQUAD sqExtra) : ls_sqExtra(sqExtra) {}
  SQUAD GetSize() override { return CMemoryStream::GetSize() + ls_sqExtra; }
  // The memory in use is noted before the bytes are taken, so room that the reader made ahead of
  // this read is already included. The peak is kept because a failed read frees the room again,
  // and a measurement afterwards would show nothing.
  void Read(void *pvBuffer, SLONG slSize) override {
    ls_slMostLive = std::max(ls_slMostLive, SLONG(memStatsOf<void>()->as_slBytes));
    CMemoryStream::Read(pvBuffer, slSize);
  }
  SQUAD ls_sqExtra;
  SLONG ls_slMostLive = 0;
};

// A list's count is backed by no more than the stream's size: when the size lies, the room made for the
// list grows with the entries actually read, and the read fails at the end of the bytes.
TEST_F(MetaFileReaderTest, ListRoomGrowsWithTheEntriesReadNotWithTheirCount) {
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFITEM}};
  ff.ff_aData = {NodeData(3, -1, -1, -1, {1}), fxStandardItemData()};
  std::string strBytes = ff.Bytes();
  // 4 Mi entries would be 32 MiB of room; the stream claims 64 MiB beyond its bytes, enough for their count.
  constexpr INDEX CT_CLAIMED = 4 * 1024 * 1024;
  const size_t iCount = strBytes.find("DCON") + 4;
  // Only the count is raised; the data still holds a single entry for this list, so the entries
  // that the count promises run out with the stream.
  strBytes.replace(iCount, 4, CFxBytes().Int(CT_CLAIMED).Get());
  CStream strm;
  CLyingSizeStream *pls = new CLyingSizeStream(SQUAD(CT_CLAIMED) * 16);
  strm.SetImplementation(pls);
  strm.Write(strBytes.data(), SLONG(strBytes.size()));
  strm.SetPos(0);
  // Taken right before the read and subtracted from the peak later, so blocks that were already in
  // use don't count against the reader.
  const SLONG slLiveBefore = SLONG(memStatsOf<void>()->as_slBytes);
  const std::string strError = tstMessageOf([&] {
    const CMetaPointer mp = mdReadMetaStream(strm);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  });
  EXPECT_FALSE(strError.empty());
  // One MiB leaves ample room for the rest of the read, but is far below the 32 MiB that reserving
  // for the whole count would take.
  EXPECT_LT(pls->ls_slMostLive - slLiveBefore, 1024 * 1024);
}

// The accepted side of the limit whose refused side, 64001, is in
// AbsurdCountsAreRefusedBeforeAnythingIsAllocated. The wide type is only described: no object in
// the file has it and its name belongs to no test class, so the test is about reading the
// description alone.
TEST_F(MetaFileReaderTest, StructOf64000MembersIsAccepted) {
  CFxFile ff = fxStandardItemFile();
  CFxType ftWide = fxStruct(FX_STANDARD_COUNT, "CMfNoSuchClass", 1, -1, {});
  for (INDEX i = 0; i < 64000; i++) ftWide.ft_aMembers.push_back({"m", FX_INDEX});
  ff.ff_aTypes.push_back(ftWide);
  EXPECT_EQ(fxReadError(ff.Bytes()), "");
}

TEST_F(MetaFileReaderTest, OlderVersionsAreReadWithoutTheirLaterFields) {
  // Version 2: no trailer, no edit objects, members keyed by numeric IDs, no file flags, no edit-data flag;
  // fixed arrays were a counted list. Without the edit-data flag the editor-only member was stored too,
  // and is dropped.
  CFxFile ff = fxStandardItemFile();
  ff.ff_iVersion = 2;
  ff.ff_aTypes[FX_CMFITEM].ft_aMembers.push_back({"12", FX_INDEX});
  // The editor-only member was appended last to the description, so its value 77 must also come
  // last in the data. Members are stored one after another without any mark, and a value in
  // another place would shift all those behind it.
  std::string strData = fxStandardItemData() + CFxBytes().Int(77).Get();
  // After the count, weight, name, mode, added and spot.
  const size_t iArray = 4 + 4 + (4 + 3) + 4 + 4 + (4 + 4);
  strData.insert(iArray, CFxBytes().ID("ARRY").Int(4).Get());
  ff.ff_aData = {strData};
  // Read once only for its message, so that a failure shows the reader's reason; the second read
  // then gets the object to look at.
  ASSERT_EQ(fxReadError(ff.Bytes()), "");
  const CMetaPointer mp = fxRead(ff.Bytes());
  const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
  EXPECT_EQ(it.it_iCount, 11);
  EXPECT_EQ(it.it_aiFour[3], 13);
  EXPECT_EQ(it.it_afStack.Count(), 2);
  // The file holds 77 for this member, so the constructor's 6 proves that the stored value was
  // read past and not assigned.
  EXPECT_EQ(it.it_iEditOnly, 6);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

// The reader must refuse ownership that isn't a tree, because deleting the result would then
// delete an object twice or never end. The root may have no owner, any other object at most one,
// and a chain of owners may not close. Whether a loop is reachable from the root decides the
// message: node 1 that owns itself counts as owned twice if the root owns it too, and as owning
// itself if the root doesn't.
TEST_F(MetaFileReaderTest, ReferencesThatWouldCorruptTheGraphAreRefused) {
  struct Case {
    const char *strName;
    std::vector<std::pair<INDEX, INDEX>> aObjects;
    std::vector<std::string> aData;
    const char *strMessage;
  };
  const std::string strItem = fxStandardItemData();
  const Case cases[] = {
      {"an object owned twice",
       {{0, FX_CMFNODE}, {1, FX_CMFITEM}},
       {NodeData(1, -1, 1, -1, {1}), strItem},
       "Object 1 is owned twice."},
      {"the root owned by its child",
       {{0, FX_CMFNODE}, {1, FX_CMFNODE}},
       {NodeData(1, 1, -1, -1, {}), NodeData(2, 0, -1, -1, {})},
       "Object 0 can't be owned by another object."},
      {"an item where a node belongs",
       {{0, FX_CMFNODE}, {1, FX_CMFITEM}},
       {NodeData(1, 1, -1, -1, {}), strItem},
       "Object 1 of type 'CMfItem' can't be referred to as 'CMfNode'."},
      {"a reference beyond the objects", {{0, FX_CMFNODE}}, {NodeData(1, -1, 9, -1, {})}, "Invalid object index 9."},
      {"a node owning itself",
       {{0, FX_CMFNODE}, {1, FX_CMFNODE}},
       {NodeData(1, 1, -1, -1, {}), NodeData(2, 1, -1, -1, {})},
       "Object 1 is owned twice."},
      {"two nodes owning each other",
       {{0, FX_CMFNODE}, {1, FX_CMFNODE}, {2, FX_CMFNODE}},
       {NodeData(1, -1, -1, -1, {}), NodeData(2, 2, -1, -1, {}), NodeData(3, 1, -1, -1, {})},
       "Object 1 would own itself."},
      {"a node that is its own child",
       {{0, FX_CMFNODE}, {1, FX_CMFNODE}},
       {NodeData(1, -1, -1, -1, {}), NodeData(2, 1, -1, -1, {})},
       "Object 1 would own itself."},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CFxFile ff = NodeFile();
    ff.ff_aObjects = cs.aObjects;
    ff.ff_aData = cs.aData;
    const std::string strError = fxReadError(ff.Bytes());
    EXPECT_TRUE(fxContains(strError, cs.strMessage)) << strError;
  }
}

TEST_F(MetaFileReaderTest, ObjectsTheRootDoesNotReachAreDeleted) {
  // Node 1 is referred to by nothing; the item it links to without owning it goes with it.
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFNODE}, {2, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, -1, -1, -1, {}), NodeData(2, -1, -1, 2, {}), fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  // Counted while the root is still alive, so the one remaining node is the root, and node 1 and
  // its linked item must already have been deleted by the read.
  EXPECT_EQ(CMfNode::s_ctLive, fr_ctNodesBefore + 1);
  EXPECT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, DescriptionThatReadsTwoStoredMembersIntoOneIsRefused) {
  // Each description keeps the registered member count, so that no format check speaks first. Read twice,
  // an owned place would delete the object that the first read stored, and item 1's data would then be
  // written into freed memory.
  struct Case {
    const char *strName;
    std::vector<std::pair<std::string, INDEX>> aMembers;
    std::string strData;
    const char *strMessage;
  };
  // Follows the description in which the item pointer appears twice: value 1, no child, item 1,
  // then item 2 for the same place, then an empty container. Both items exist in the file, so
  // neither reference is wrong by itself.
  const std::string strOwnedTwice = CFxBytes().Int(1).Int(-1).Int(1).Int(2).ID("DCON").Int(0).Get();
  // Here the last two members both lead to the container, first with item 1 and then with item 2,
  // while the child and the item pointer are null.
  const std::string strListedTwice =
      CFxBytes().Int(1).Int(-1).Int(-1).ID("DCON").Int(1).Int(1).ID("DCON").Int(1).Int(2).Get();
  // The first two cases share this message because the persistent ID \"3\" and the name nd_pitItem
  // lead to the same member. Duplicates must therefore be found by the member they are read into;
  // comparing the stored names would miss the second case.
  const char *strPointerMessage = "Type 'CMfNode' is damaged: two of its stored members are read into member 'nd_pitItem'.";
  const Case cases[] = {
      {"an owned pointer named twice",
       {{"1", FX_INDEX}, {"2", FX_PNODE}, {"3", FX_PITEM}, {"3", FX_PITEM}, {"5", FX_CITEMS}},
       strOwnedTwice,
       strPointerMessage},
      {"an owned pointer named by its persistent ID and by its name",
       {{"1", FX_INDEX}, {"2", FX_PNODE}, {"3", FX_PITEM}, {"nd_pitItem", FX_PITEM}, {"5", FX_CITEMS}},
       strOwnedTwice,
       strPointerMessage},
      {"an owned container named twice",
       {{"1", FX_INDEX}, {"2", FX_PNODE}, {"3", FX_PITEM}, {"5", FX_CITEMS}, {"nd_citItems", FX_CITEMS}},
       strListedTwice,
       "Type 'CMfNode' is damaged: two of its stored members are read into member 'nd_citItems'."},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CFxFile ff = NodeFile();
    ff.ff_aTypes[FX_CMFNODE].ft_aMembers = cs.aMembers;
    ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFITEM}, {2, FX_CMFITEM}};
    ff.ff_aData = {cs.strData, fxStandardItemData(), fxStandardItemData()};
    const std::string strError = fxReadError(ff.Bytes());
    EXPECT_TRUE(fxContains(strError, cs.strMessage)) << strError;
  }
}

TEST_F(MetaFileReaderTest, ArrayNamedTwiceInADescriptionIsRefused) {
  // The static array of points stands in for the array of values: its storage would be made twice.
  CFxFile ff = fxStandardItemFile();
  // Position 8 holds the ninth member, the array of points. It now names member \"8\", as the
  // entry before it does, and takes that member's type, so nothing but the repetition is wrong.
  ff.ff_aTypes[FX_CMFITEM].ft_aMembers[8] = {"8", FX_STARINDEX};
  std::string strData = fxStandardItemData();
  const std::string strPoints = CFxBytes().ID("STAR").Int(1).Float(3.0f).Float(4.0f).Get();
  // The data has to follow the changed description: one point of two floats becomes one integer,
  // 300. Otherwise the stream would be out of step from here on and another error might come
  // first.
  strData.replace(strData.find(strPoints), strPoints.size(), CFxBytes().ID("STAR").Int(1).Int(300).Get());
  ff.ff_aData = {strData};
  const std::string strError = fxReadError(ff.Bytes());
  EXPECT_TRUE(fxContains(strError, "Type 'CMfItem' is damaged: two of its stored members are read into member "
                                   "'it_aiValues'.")) << strError;
}

TEST_F(MetaFileReaderTest, ObjectsThatOnlyPointersThatDoNotOwnThemReachAreDeletedAndForgotten) {
  // The root links item 1, which nothing owns; nothing else holds it, so it would never be deleted.
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, -1, -1, 1, {}), fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  CMfNode *pnd = static_cast<CMfNode *>(mp.mp_pObject);
  // The link must be cleared along with the deletion of the item, or the root would keep a pointer
  // to freed memory.
  EXPECT_EQ(pnd->nd_pitLink, nullptr);
  EXPECT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, LinkToAnObjectThatGoesWithItsOwnerIsForgotten) {
  // Node 1 is referred to by nothing and owns item 2, which the root links: the item goes with the node.
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFNODE}, {2, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, -1, -1, 2, {}), NodeData(2, -1, 2, -1, {}), fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  CMfNode *pnd = static_cast<CMfNode *>(mp.mp_pObject);
  // Unlike in the test before, the item does have an owner, but that owner isn't reachable from
  // the root. Having an owner is thus not enough for an object to stay: the chain of owners has to
  // lead up to the root.
  EXPECT_EQ(pnd->nd_pitLink, nullptr);
  EXPECT_EQ(CMfNode::s_ctLive, fr_ctNodesBefore + 1);
  EXPECT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, ListsThatDoNotOwnTheirEntriesLoseTheEntriesThatNothingOwns) {
  enum : INDEX { FX_CLIST = FX_CMFNODE + 1 };
  CFxFile ff = NodeFile();
  ff.ff_aTypes.push_back(fxStruct(FX_CLIST, "CMfList", 1, FX_COBJECT, {{"1", FX_CITEMS}, {"2", FX_CITEMS}, {"3", FX_CITEMS}}));
  // Item 1 is owned by the third list; items 2 and 3 are only listed by the other two.
  auto List = [](std::vector<INDEX> aiItems) {
    CFxBytes fb;
    fb.ID("DCON").Int(INDEX(aiItems.size()));
    for (INDEX i : aiItems) fb.Int(i);
    return fb.Get();
  };
  ff.ff_aObjects = {{0, FX_CLIST}, {1, FX_CMFITEM}, {2, FX_CMFITEM}, {3, FX_CMFITEM}};
  ff.ff_aData = {List({1, 2, 3, 1}) + List({2, 1, 3}) + List({1}), fxStandardItemData(), fxStandardItemData(),
                 fxStandardItemData()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  ASSERT_EQ(mp.mp_pdtDataType, CMfList::md_pdtClassType);
  CMfList *pli = static_cast<CMfList *>(mp.mp_pObject);
  ASSERT_EQ(pli->li_citOwned.Count(), 1);
  CMfItem *pitKept = pli->li_citOwned[0];
  // The stored entries 1, 2, 3, 1 shrink to 1, 1: items 2 and 3 are dropped, while the repeated
  // entry for item 1 stays, because a list that doesn't own its entries may name one more than
  // once.
  ASSERT_EQ(pli->li_citLinks.Count(), 2);
  EXPECT_EQ(pli->li_citLinks[0], pitKept);
  EXPECT_EQ(pli->li_citLinks[1], pitKept);
  // A list whose entries may be null keeps the places of the entries it loses.
  ASSERT_EQ(pli->li_citSlots.Count(), 3);
  EXPECT_EQ(pli->li_citSlots[0], nullptr);
  EXPECT_EQ(pli->li_citSlots[1], pitKept);
  EXPECT_EQ(pli->li_citSlots[2], nullptr);
  EXPECT_EQ(CMfItem::s_ctLive, fr_ctItemsBefore + 1);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, ObjectListedTwiceInTheDataIsRefused) {
  CFxFile ff = NodeFile();
  ff.ff_aObjects = {{0, FX_CMFNODE}, {1, FX_CMFITEM}};
  ff.ff_aData = {NodeData(1, -1, 1, -1, {}), fxStandardItemData()};
  std::string strBytes = ff.Bytes();
  // The second OBJS entry names object 0 again.
  const size_t iSecond = strBytes.find("OBJS") + 8 + 8 + ff.ff_aData[0].size();
  strBytes.replace(iSecond, 8, CFxBytes().Int(0).Int(FX_CMFNODE).Get());
  const std::string strError = fxReadError(strBytes);
  EXPECT_TRUE(fxContains(strError, "Object 0 is read twice.")) << strError;
}

namespace {

// A resource layer that knows one file with one resource.
CMfItem *g_pitResource = nullptr;
// The names that the reader asked for, in order. Both records are emptied by CResourceHooksScope,
// so each test sees its own calls only.
std::vector<std::string> g_astrObtained;
INDEX g_ctReleased = 0;

// Notes the name before it may throw, so a failed request is recorded too. The address returned is
// just a handle that isn't null; ResolveExternal compares it with null and never looks behind it.
void *ObtainFile(const CString &strName) {
  g_astrObtained.push_back(strName.ConstData());
  if (strName == "Missing.rsc") errThrowF("Cannot open file '%1'", strName);
  return &g_astrObtained;
}
void *MakeReplacement(const CString &) { return nullptr; }
// Knows resource 5 and nothing else, and insists on flags of 0, so a wrong file, ID or flag passed
// on by the reader shows up as an error. A null file, which is what MakeReplacement gives, ends
// the same way.
CMetaPointer ResolveExternal(void *pFile, const CString &strFile, ULONG ulFlags, INDEX iResID, CDataType *pdtExpected) {
  if (pFile == nullptr || iResID != 5 || ulFlags != 0) mdReadErrorF("Resource %1:%2 (%3) not found.", strFile, iResID, pdtExpected->dt_idName);
  return CMetaPointer(CMfItem::md_pdtClassType, g_pitResource);
}
void ReleaseExternal(CDataType *, void *) { g_ctReleased++; }

// Installs the hooks for the length of a test and takes them out in the destructor, also when an
// assertion leaves the test early. Without that, tests that expect no resource layer would depend
// on the order in which they run.
class CResourceHooksScope {
public:
  CResourceHooksScope() {
    CMetaResourceHooks mrh = {};
    mrh.mrh_pfObtainFile = &ObtainFile;
    mrh.mrh_pfMakeReplacementFile = &MakeReplacement;
    mrh.mrh_pfResolveExternal = &ResolveExternal;
    mrh.mrh_pfReleaseExternal = &ReleaseExternal;
    mdSetResourceHooks(&mrh);
    g_astrObtained.clear();
    g_ctReleased = 0;
  }
  ~CResourceHooksScope() { mdSetResourceHooks(nullptr); }
};

} // namespace

TEST_F(MetaFileReaderTest, ExternalObjectsComeFromTheResourceLayer) {
  CResourceHooksScope rhs;
  CMfItem itResource;
  g_pitResource = &itResource;
  CFxFile ff = NodeFile();
  ff.ff_aFiles = {{"Items.rsc", 0}, {"Lazy.rsc", INDEX(MDR_PROXY)}};
  ff.ff_aExternalObjects = {{1, 0, 5, FX_CMFITEM}};
  ff.ff_aObjects = {{0, FX_CMFNODE}};
  ff.ff_aData = {NodeData(1, -1, -1, 1, {})};
  const CMetaPointer mp = fxRead(ff.Bytes());
  // The link must hold the resource's own address and not a copy. The resource is a local
  // variable, so neither the read nor the deletion of the root may delete it.
  EXPECT_EQ(static_cast<CMfNode *>(mp.mp_pObject)->nd_pitLink, &itResource);
  // The proxy file is not loaded.
  EXPECT_EQ(g_astrObtained, std::vector<std::string>({"Items.rsc"}));
  // Checked before the root is deleted, so the one release comes from the read itself, which gives
  // back what it obtained for the external object.
  EXPECT_EQ(g_ctReleased, 1);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

// Follows a failure through the hooks: ObtainFile throws, the reader logs the message and asks for
// a replacement, MakeReplacement returns null, and ResolveExternal then refuses the resource for
// want of a file. The missing file alone doesn't end the read; the object needed from it does.
TEST_F(MetaFileReaderTest, DependentFileThatFailsIsLoggedAndItsResourcesAreNotFound) {
  CResourceHooksScope rhs;
  CLogWatch cr;
  CFxFile ff = NodeFile();
  ff.ff_aFiles = {{"Missing.rsc", 0}};
  ff.ff_aExternalObjects = {{1, 0, 5, FX_CMFITEM}};
  ff.ff_aObjects = {{0, FX_CMFNODE}};
  ff.ff_aData = {NodeData(1, -1, -1, 1, {})};
  EXPECT_EQ(fxReadError(ff.Bytes()), "<memory stream>: Resource Missing.rsc:5 (CMfItem) not found.");
  EXPECT_EQ(cr.CountContaining("Cannot open file 'Missing.rsc'. Creating replacement file."), 1);
}

// A dependent file is only ever a resource file below the root: a file that names anything else is refused
// with its own name in the message, and nothing is asked of the resource layer.
TEST_F(MetaFileReaderTest, DependentFilesOutsideTheRootOrModulesAreRefused) {
  struct Case {
    const char *strName;
    INDEX iFlags;
  };
  // Covers endings in any letter case, steps upwards with either kind of slash, absolute paths and
  // names that begin with a dollar sign. Some entries carry the proxy or on-demand flag, because a
  // name must be refused even where the file wouldn't be loaded at once.
  const Case cases[] = {
      {"Bin/Evil.module", 0},     {"Bin/EVIL.MODULE", INDEX(MDR_PROXY)}, {"../x.rsc", 0},
      {"Data/../../x.rsc", 0},    {"Data\\..\\..\\x.rsc", 0},            {"$C:/x.rsc", 0},
      {"$/x.rsc", INDEX(MDR_ONDEMAND)}, {"/etc/x.rsc", 0},             {"C:\\x.rsc", 0},
  };
  CResourceHooksScope rhs;
  CTempDir td;
  for (const Case &c : cases) {
    CFxFile ff = NodeFile();
    ff.ff_aFiles = {{c.strName, c.iFlags}};
    ff.ff_aObjects = {{0, FX_CMFNODE}};
    ff.ff_aData = {NodeData(7, -1, -1, -1, {})};
    const std::string strHost = td.Write("Scene.rsc", ff.Bytes());
    CStream strm;
    // The stream gets the name Data/Scene.rsc although the file on disk lies elsewhere, and the
    // message must start with that name. One step up from Data would still be inside the root, so
    // \"Data/../../x.rsc\" takes two.
    strm.OpenFromHostPath("Data/Scene.rsc", strHost.c_str(), "r");
    std::string strError;
    try {
      const CMetaPointer mp = mdReadMetaStream(strm);
      mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    } catch (const CException &ex) {
      strError = ex.GetMessage();
    }
    EXPECT_EQ(strError, std::string("Data/Scene.rsc: The file names ") + c.strName +
                            " as a file it depends on, which is not a resource file below the root directory; it "
                            "is refused.");
  }
  EXPECT_TRUE(g_astrObtained.empty());
}

// The counterpart to the refusals, with names that merely look like them: \"..x\" is an ordinary
// directory name that happens to start with two dots, and \"Bin.module.rsc\" contains .module but
// ends in .rsc.
TEST_F(MetaFileReaderTest, DependentFilesBelowTheRootAreObtained) {
  CResourceHooksScope rhs;
  CFxFile ff = NodeFile();
  ff.ff_aFiles = {{"Data/..x/Items.rsc", 0}, {"Models/Bin.module.rsc", 0}};
  ff.ff_aObjects = {{0, FX_CMFNODE}};
  ff.ff_aData = {NodeData(7, -1, -1, -1, {})};
  const CMetaPointer mp = fxRead(ff.Bytes());
  EXPECT_EQ(g_astrObtained, std::vector<std::string>({"Data/..x/Items.rsc", "Models/Bin.module.rsc"}));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(MetaFileReaderTest, FilesOfTheProgramsOwnWriterReadBackEqual) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    // The values differ from what the other tests store, and the fractions are exact in binary
    // with short decimal forms, so comparing with == is fair for the text form as well.
    CMfNode *pndRoot = memNew<CMfNode>();
    pndRoot->nd_iValue = 4;
    pndRoot->nd_pndChild = memNew<CMfNode>();
    pndRoot->nd_pndChild->nd_iValue = 5;
    CMfItem *pit = memNew<CMfItem>();
    pit->it_iCount = 12;
    pit->it_fWeight = -1.25f;
    pit->it_strName = "Crate";
    pit->it_eMode = MFM_ON;
    pit->it_ptSpot.pt_fY = 8.0f;
    pit->it_aiFour[2] = 33;
    pit->it_aiValues.New(3);
    pit->it_aiValues.sa_pElements[2] = -9;
    pit->it_aptPoints.New(2);
    pit->it_aptPoints.sa_pElements[1].pt_fX = 6.5f;
    pit->it_afStack.Push(0.125f);
    pndRoot->nd_pitItem = pit;
    pndRoot->nd_pitLink = pit;
    pndRoot->nd_citItems.Add(memNew<CMfItem>());
    pndRoot->nd_citItems[0]->it_iCount = 77;

    // The text switch is global and affects later writes too, so the old value is put back as soon
    // as the file is written.
    const BOOL bOldText = md_bSaveAsText;
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, CMfNode::md_pdtClassType, pndRoot);
    md_bSaveAsText = bOldText;
    // The original graph is deleted before the read. What is compared below can therefore only
    // come from the stream, and the originals don't show up in the live counts at the end.
    memDeleteObject(pndRoot);
    strm.SetPos(0);

    const CMetaPointer mp = mdReadMetaStream(strm);
    ASSERT_EQ(mp.mp_pdtDataType, CMfNode::md_pdtClassType);
    const CMfNode &nd = *static_cast<CMfNode *>(mp.mp_pObject);
    EXPECT_EQ(nd.nd_iValue, 4);
    ASSERT_NE(nd.nd_pndChild, nullptr);
    EXPECT_EQ(nd.nd_pndChild->nd_iValue, 5);
    ASSERT_NE(nd.nd_pitItem, nullptr);
    // The item is stored once and referred to twice, so after reading both pointers must again
    // lead to one object.
    EXPECT_EQ(nd.nd_pitLink, nd.nd_pitItem);
    const CMfItem &it = *nd.nd_pitItem;
    EXPECT_EQ(it.it_iCount, 12);
    EXPECT_EQ(it.it_fWeight, -1.25f);
    EXPECT_STREQ(it.it_strName.ConstData(), "Crate");
    EXPECT_EQ(it.it_eMode, MFM_ON);
    EXPECT_EQ(it.it_ptSpot.pt_fY, 8.0f);
    EXPECT_EQ(it.it_aiFour[2], 33);
    ASSERT_EQ(it.it_aiValues.sa_ctCount, 3);
    EXPECT_EQ(it.it_aiValues.sa_pElements[2], -9);
    ASSERT_EQ(it.it_aptPoints.sa_ctCount, 2);
    EXPECT_EQ(it.it_aptPoints.sa_pElements[1].pt_fX, 6.5f);
    ASSERT_EQ(it.it_afStack.Count(), 1);
    EXPECT_EQ(it.it_afStack[0], 0.125f);
    ASSERT_EQ(nd.nd_citItems.Count(), 1);
    EXPECT_EQ(nd.nd_citItems[0]->it_iCount, 77);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}
