/*
 * Checks how types described in a file are matched with the types registered in the program. The
 * first two tests build single file types through the fixture and ask directly whether one can be
 * read into a current type, or which registered type it is linked to. The later tests take a sound
 * file model, change its type descriptions together with the stored data, and read the resulting
 * bytes as a whole. Descriptions and data must change in step, because the reader walks the data
 * by what the file says about its types.
 */
#include "core/meta/MetaFileTypes.h"

#include "core/meta/MetaFileReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaFileFixture.h"
#include "core/testing/LogWatch.h"
#include "core/base/CodeGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture owns every file type made through its helpers. A test may pass them to each other
// freely, but must not delete one itself.
class TypeMatchingTest : public testing::Test {
protected:
  void SetUp() override { fxSetUpTypes(); }
  void TearDown() override {
    // Linking makes a registered type point back at its file type, so the file types can't simply
    // be dropped: mdtDeleteType also takes that link back. They go in the order they were made, a
    // target before the pointer or typedef that refers to it.
    for (CDataType *pdt : tm_apdtFileTypes) mdtDeleteType(pdt);
  }

  // A file type as a description would make it, linked to the registered type of its name.
  CDataType *FileType(CDataType *pdt) {
    pdt->dt_ulFlags |= DTF_FROMFILE;
    mdLinkFileType(pdt);
    tm_apdtFileTypes.push_back(pdt);
    return pdt;
  }
  CDataType *Simple(const char *strName, SLONG slSize) {
    return FileType(memNew<CDataType_Simple>(strName, 1, nullptr, slSize, slSize, 0UL));
  }
  CDataType *Enum(const char *strName, SLONG slSize) {
    return FileType(memNew<CDataType_ValueField>(strName, 0, nullptr, FALSE, slSize, 0, nullptr, 0UL));
  }
  CDataType *Typedef(const char *strName, CDataType *pdtAliased) {
    return FileType(memNew<CDataType_Typedef>(strName, 1, CTypePtr(pdtAliased), 0UL, 4));
  }
  // Serves for any composite kind with one target, static arrays included. All of them carry the
  // name "stored", so a match with a type such as Ptr<CMfItem> has to come from the kind and the
  // target, not from the name. A null target stands for a pointer whose type could not be found.
  CDataType *Pointer(DataTypeKind eKind, CDataType *pdtTarget) {
    CDataType *pdt = mdtNewCompositeType(eKind, "stored", CTypePtr(pdtTarget), 4, 1, nullptr);
    pdt->dt_idName = IDENT("stored");
    return FileType(pdt);
  }

  std::vector<CDataType *> tm_apdtFileTypes;
};

CDataType *Registered(const char *strName) { return mdtFindTypeByName(strName); }

// The registered composite type of a member of a test class.
CDataType *MemberType(const char *strClass, const char *strMember) {
  // The chain is followed without checks, so the class must be registered and must have the
  // member.
  return mdtFindTypeByName(strClass)->AsStruct()->FindMember(strMember)->sm_tpType.GetType();
}

} // namespace

TEST_F(TypeMatchingTest, StoredTypesAreReadableAsTheTextAllows) {
  // SLONG comes first because the BOOL and INDEX typedefs below alias this very description.
  CDataType *pdtSlong = Simple("SLONG", 4);
  CDataType *pdtFloat = Simple("FLOAT", 4);
  CDataType *pdtString = Simple("CString", 4);
  CDataType *pdtBool = Typedef("BOOL", pdtSlong);
  CDataType *pdtMode = Enum("EMfMode", 4);
  // Described without members and with size -1: the question here is only whether the classes
  // correspond, not whether their layouts do.
  CDataType *pdtItem = FileType(memNew<CDataType_Struct>("CMfItem", 3, nullptr, CTypePtr(), 0, nullptr, 0, nullptr, 0UL,
                                                         0UL, -1, 0, nullptr));
  CDataType *pdtGone = FileType(memNew<CDataType_Struct>("CMfGone", 1, nullptr, CTypePtr(), 0, nullptr, 0, nullptr, 0UL,
                                                         0UL, -1, 0, nullptr));
  CDataType *pdtItemPointer = Pointer(DTT_POINTER, pdtItem);
  CDataType *pdtIndexArray = Pointer(DTT_STATICARRAY, Typedef("INDEX", pdtSlong));
  struct Case {
    const char *strName;
    CDataType *pdtStored;
    CDataType *pdtCurrent;
    BOOL bReadable;
  };
  // Each row goes from the stored type to the current one. Between enumerations the size may
  // differ, so the 4-byte EMfMode goes into EMfShort. A stored BOOL needs an enumeration of its
  // own size: it fits EMfMode but not EMfShort. SLONG and ULONG are kept apart although both are
  // plain integers.
  const Case cases[] = {
      {"the same scalar", pdtSlong, Registered("SLONG"), TRUE},
      {"a scalar into its typedef", pdtSlong, Registered("INDEX"), TRUE},
      {"SLONG into ULONG", pdtSlong, Registered("ULONG"), FALSE},
      {"FLOAT into INDEX", pdtFloat, Registered("INDEX"), FALSE},
      {"an enumeration into one of another size", pdtMode, Registered("EMfShort"), TRUE},
      {"BOOL into an enumeration of its size", pdtBool, Registered("EMfMode"), TRUE},
      {"BOOL into a smaller enumeration", pdtBool, Registered("EMfShort"), FALSE},
      {"CString into CTransString", pdtString, Registered("CTransString"), TRUE},
      {"a class into itself", pdtItem, Registered("CMfItem"), TRUE},
      {"a class into another", pdtItem, Registered("CMfNode"), FALSE},
      {"a class the program lost", pdtGone, Registered("CMfItem"), FALSE},
      {"a pointer into a counted reference", pdtItemPointer, Registered("Ptr<CMfItem>"), TRUE},
      {"a pointer to another class", pdtItemPointer, MemberType("CMfNode", "nd_pndChild"), FALSE},
      {"a static array into its like", pdtIndexArray, MemberType("CMfItem", "it_aiValues"), TRUE},
      {"a static array into a stack array", pdtIndexArray, MemberType("CMfItem", "it_afStack"), FALSE},
      {"nothing", nullptr, Registered("INDEX"), FALSE},
      {"a pointer to a type the program lacks", Pointer(DTT_POINTER, nullptr), Registered("Ptr<CMfItem>"), FALSE},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    ASSERT_NE(cs.pdtCurrent, nullptr);
    // What a file stores is no malfunction of the program, whatever it is.
    dbgRearmCodeGuards();
    // Made anew for each case, so that a guard report is charged to the case named in the trace.
    CLogWatch lw;
    // The current type is the first argument and the stored type the second, the reverse of their
    // order in the table.
    EXPECT_EQ(mdIsFileTypeCompatible(cs.pdtCurrent, cs.pdtStored), cs.bReadable);
    EXPECT_EQ(lw.CountContaining("Code guard was activated"), 0);
  }
}

TEST_F(TypeMatchingTest, LinkingTakesTheRegisteredSpellingOnlyWhenAllowed) {
  CDataType *pdtExact = Simple("FLOAT", 4);
  // The link goes both ways, so each side can be reached from the other.
  EXPECT_EQ(pdtExact->dt_pdtCounterpart, Registered("FLOAT"));
  EXPECT_EQ(Registered("FLOAT")->dt_pdtCounterpart, pdtExact);
  CDataType *pdtMiscased = Simple("float", 4);
  // A type that is its own counterpart is not linked to any registered type.
  EXPECT_EQ(pdtMiscased->dt_pdtCounterpart, pdtMiscased);
  // This switch is global. It is on for a single link and goes off before anything is checked, so
  // no other test sees it.
  md_bLoadMiscasedTypes = TRUE;
  CDataType *pdtAllowed = Simple("fLoAt", 4);
  md_bLoadMiscasedTypes = FALSE;
  EXPECT_EQ(pdtAllowed->dt_pdtCounterpart, Registered("FLOAT"));
  EXPECT_STREQ(pdtAllowed->GetNameText(), "FLOAT");
  // A stored type of another kind than the registered one of its name is another type now.
  CDataType *pdtOtherKind = Enum("FLOAT", 4);
  EXPECT_EQ(pdtOtherKind->dt_pdtCounterpart, pdtOtherKind);
}

// ---------------------------------------------------------------------------------------------------------
// Whole files whose CMfItem was saved by other versions of the class.

namespace {

// One saved form of CMfItem and what reading it must give. The members and the data describe the
// same bytes, so a change to one needs the matching change to the other.
struct CItemChange {
  const char *strName;
  INDEX iFormat;
  // Each pair holds the key under which the member was saved, a number as text or the member's
  // name, and the index of its type in the file's type table.
  std::vector<std::pair<std::string, INDEX>> aMembers; // after the standard ones are dropped
  std::string strData;
  const char *strError;    // "" when the file reads
  INDEX iCount, iAdded;    // expected values when it reads
  FLOAT fWeight;
};

// Swaps only the description of CMfItem and the data of the one object; every other type stays as
// in the standard file.
CFxFile ItemFile(const CItemChange &ic) {
  CFxFile ff = fxStandardItemFile();
  ff.ff_aTypes[FX_CMFITEM].ft_iFormat = ic.iFormat;
  ff.ff_aTypes[FX_CMFITEM].ft_aMembers = ic.aMembers;
  ff.ff_aData = {ic.strData};
  return ff;
}

// The stored data of the first five standard members, and the rest as the standard file has them.
std::string Head(INDEX iCount, FLOAT fWeight) { return CFxBytes().Int(iCount).Float(fWeight).Get(); }
// Head writes 4 bytes for the count and 4 for the weight, so the rest starts at byte 8, with the
// name.
std::string Tail() { return fxStandardItemData().substr(8); }
// Must follow the order of the fields in Tail, since the reader takes the bytes in the order of
// this list.
std::vector<std::pair<std::string, INDEX>> TailMembers() {
  return {{"3", FX_CSTRING}, {"4", FX_EMFMODE}, {"5", FX_INDEX},   {"6", FX_CMFPOINT},
          {"7", FX_INDEX4},  {"8", FX_STARINDEX}, {"9", FX_STARPOINT}, {"10", FX_SSARFLOAT}};
}
std::vector<std::pair<std::string, INDEX>> With(std::vector<std::pair<std::string, INDEX>> aHead) {
  for (const auto &m : TailMembers()) aHead.push_back(m);
  return aHead;
}

} // namespace

TEST_F(TypeMatchingTest, ClassesChangedSinceTheFileWasSavedAreMatchedMemberByMember) {
  const std::string strTailWithoutAdded = [] {
    // The tail without member "5" (the fourth field after the name and the mode).
    std::string str = Tail();
    // The name takes 7 bytes and the mode 4, so member "5" lies at bytes 11 to 14 and the copy
    // goes on at byte 15.
    return str.substr(0, 7 + 4) + str.substr(7 + 4 + 4);
  }();
  std::vector<std::pair<std::string, INDEX>> aWithoutAdded = With({{"1", FX_INDEX}, {"2", FX_FLOAT}});
  // The keys run "1", "2", "3", "4", "5", so index 4 is the member left out of the data above.
  aWithoutAdded.erase(aWithoutAdded.begin() + 4);
  const std::string strNumbering = "File '<memory stream>', type 'CMfItem', format 3:\nFormat numbering inconsistency, "
                                   "format must be incremented for changed types.";
  // The current format is 3. A file of format 2 may differ freely: unknown members are skipped,
  // and missing or retyped ones keep the value they had before reading, hence 42 and 0.5. At
  // format 3 a new order or a key by name is accepted, but a missing or retyped member is an
  // error. Format 4 reads only while its layout is the same. Head(1, 0) can stand for two INDEX
  // values because a FLOAT of 0 has all bits clear.
  const CItemChange changes[] = {
      {"a member added since", 2, aWithoutAdded, Head(1, 1.5f) + strTailWithoutAdded, "", 1, 42, 1.5f},
      {"a member removed since", 2, With({{"1", FX_INDEX}, {"99", FX_INDEX}, {"2", FX_FLOAT}}),
       CFxBytes().Int(1).Int(777).Float(1.5f).Get() + Tail(), "", 1, 5, 1.5f},
      {"members in another order", 3, With({{"2", FX_FLOAT}, {"1", FX_INDEX}}),
       CFxBytes().Float(1.5f).Int(1).Get() + Tail(), "", 1, 5, 1.5f},
      {"a member keyed by its name", 3, With({{"it_iCount", FX_INDEX}, {"2", FX_FLOAT}}), Head(1, 1.5f) + Tail(), "",
       1, 5, 1.5f},
      {"a member whose type changed", 2, With({{"1", FX_INDEX}, {"2", FX_INDEX}}), Head(1, 0) + Tail(), "", 1, 5, 0.5f},
      {"a member that is temporary now", 2, With({{"1", FX_INDEX}, {"11", FX_INDEX}, {"2", FX_FLOAT}}),
       CFxBytes().Int(1).Int(9).Float(1.5f).Get() + Tail(), "", 1, 5, 1.5f},
      {"a member removed at the same format", 3, aWithoutAdded, Head(1, 1.5f) + strTailWithoutAdded,
       strNumbering.c_str(), 0, 0, 0},
      {"a member whose type changed at the same format", 3, With({{"1", FX_INDEX}, {"2", FX_INDEX}}),
       Head(1, 0) + Tail(), strNumbering.c_str(), 0, 0, 0},
      {"a newer format with another layout", 4, aWithoutAdded, Head(1, 1.5f) + strTailWithoutAdded,
       "File '<memory stream>', type 'CMfItem', format 4:\nCurrent format is 3, the file was saved by a newer version "
       "of the application.",
       0, 0, 0},
      {"a newer format with the same layout", 4, With({{"1", FX_INDEX}, {"2", FX_FLOAT}}), Head(1, 1.5f) + Tail(), "",
       1, 5, 1.5f},
  };
  for (const CItemChange &ic : changes) {
    SCOPED_TRACE(ic.strName);
    const std::string strBytes = ItemFile(ic).Bytes();
    // This reads the whole file once for its error text. A case that should succeed is read again
    // below to get the object, so a wrong result has to stop the test here.
    ASSERT_EQ(fxReadError(strBytes), ic.strError);
    if (ic.strError[0] != 0) continue;
    const CMetaPointer mp = fxRead(strBytes);
    const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
    EXPECT_EQ(it.it_iCount, ic.iCount);
    EXPECT_EQ(it.it_fWeight, ic.fWeight);
    EXPECT_EQ(it.it_iAdded, ic.iAdded);
    // What follows the changed members is still read in step.
    EXPECT_STREQ(it.it_strName.ConstData(), "Box");
    EXPECT_EQ(it.it_afStack.Count(), 2);
    // Stays 5 also in the case where the file stores 9 under key "11", the member that is
    // temporary now.
    EXPECT_EQ(it.it_iScratch, 5);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST_F(TypeMatchingTest, EditorOnlyDataStoredByAnEditorIsDroppedWithoutAFormatCheck) {
  CFxFile ff = fxStandardItemFile();
  // Says that editor data is still in the file. The extra member is described last, so its 1234
  // goes at the very end of the data, and the object must keep its own 6.
  ff.ff_iEditDataStripped = 0;
  ff.ff_aTypes[FX_CMFITEM].ft_aMembers.push_back({"12", FX_INDEX});
  ff.ff_aData = {fxStandardItemData() + CFxBytes().Int(1234).Get()};
  const CMetaPointer mp = fxRead(ff.Bytes());
  EXPECT_EQ(static_cast<CMfItem *>(mp.mp_pObject)->it_iEditOnly, 6);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(TypeMatchingTest, PlainRecordsStoredInAnotherMemberOrderAreNotReadAsTheirMemoryImage) {
  // The point was saved with y before x: a raw run would swap every point's coordinates.
  CFxFile ff = fxStandardItemFile();
  ff.ff_aTypes[FX_CMFPOINT].ft_aMembers = {{"2", FX_FLOAT}, {"1", FX_FLOAT}};
  std::string strData = fxStandardItemData();
  // Count 4, weight 4, name 7, mode 4 and member "5" 4 bytes: the point starts at byte 23. Its
  // replacement is also 8 bytes long, so nothing after it moves.
  const size_t iSpot = 4 + 4 + 7 + 4 + 4;
  strData.replace(iSpot, 8, CFxBytes().Float(2.0f).Float(1.0f).Get());
  // Two static arrays are stored and the points come second, hence the search from the end. The 8
  // skips the four letters and the four bytes after them, up to the first element.
  const size_t iPoints = strData.rfind("STAR") + 8;
  strData.replace(iPoints, 8, CFxBytes().Float(4.0f).Float(3.0f).Get());
  ff.ff_aData = {strData};
  const CMetaPointer mp = fxRead(ff.Bytes());
  const CMfItem &it = *static_cast<CMfItem *>(mp.mp_pObject);
  EXPECT_EQ(it.it_ptSpot.pt_fX, 1.0f);
  EXPECT_EQ(it.it_ptSpot.pt_fY, 2.0f);
  ASSERT_EQ(it.it_aptPoints.sa_ctCount, 1);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fX, 3.0f);
  EXPECT_EQ(it.it_aptPoints.sa_pElements[0].pt_fY, 4.0f);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

// ---------------------------------------------------------------------------------------------------------
// Classes that moved in their hierarchy.

namespace {

// The values are positions in the type table that LeafFile builds, and types refer to each other
// by them, so both lists must keep the same order.
enum FxLeafIndex : INDEX {
  FL_INDEX = 0,
  FL_SLONG,
  FL_COBJECT,
  FL_BASE,
  FL_MIDDLE,
  FL_GONE,
  FL_LEAF,
  FL_COUNT,
};

// Every class is described whichever base is chosen; only the base index of CMfLeaf decides which
// of them have data in the object.
CFxFile LeafFile(INDEX iLeafBase, std::string strData) {
  CFxFile ff;
  ff.ff_aTypes = {
      fxRef(FL_INDEX, "INDEX", DTT_TYPEDEF, FL_SLONG),
      fxSimple(FL_SLONG, "SLONG", 4),
      fxStruct(FL_COBJECT, "CObject", 1, -1, {}),
      fxStruct(FL_BASE, "CMfBase", 1, FL_COBJECT, {{"1", FL_INDEX}}),
      fxStruct(FL_MIDDLE, "CMfMiddle", 1, FL_BASE, {{"1", FL_INDEX}}),
      fxStruct(FL_GONE, "CMfGone", 1, FL_MIDDLE, {{"1", FL_INDEX}, {"2", FL_INDEX}}),
      fxStruct(FL_LEAF, "CMfLeaf", 1, iLeafBase, {{"1", FL_INDEX}}),
  };
  ff.ff_aObjects = {{0, FL_LEAF}};
  ff.ff_aData = {strData};
  return ff;
}

} // namespace

TEST_F(TypeMatchingTest, ClassesThatMovedInTheirHierarchyKeepTheDataOfTheBasesTheyKept) {
  struct Case {
    const char *strName;
    INDEX iLeafBase;
    std::string strData;
    INDEX iBase, iMiddle, iLeaf;
  };
  // Data is stored from the root class down. With CMfGone in the chain, 8 and 9 are its two
  // members and must be skipped to reach the leaf's 3. Without CMfMiddle in the chain nothing is
  // stored for it, so its member stays 0.
  const Case cases[] = {
      {"as it is now", FL_MIDDLE, CFxBytes().Int(1).Int(2).Int(3).Get(), 1, 2, 3},
      {"saved before the middle class was put in between", FL_BASE, CFxBytes().Int(1).Int(3).Get(), 1, 0, 3},
      {"saved with a base class that is gone now", FL_GONE, CFxBytes().Int(1).Int(2).Int(8).Int(9).Int(3).Get(), 1, 2,
       3},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    const std::string strBytes = LeafFile(cs.iLeafBase, cs.strData).Bytes();
    ASSERT_EQ(fxReadError(strBytes), "");
    const CMetaPointer mp = fxRead(strBytes);
    // The cast below relies on this type, so a mismatch must end the test first.
    ASSERT_EQ(mp.mp_pdtDataType, CMfLeaf::md_pdtClassType);
    const CMfLeaf &le = *static_cast<CMfLeaf *>(mp.mp_pObject);
    EXPECT_EQ(le.ba_iBase, cs.iBase);
    EXPECT_EQ(le.mi_iMiddle, cs.iMiddle);
    EXPECT_EQ(le.le_iLeaf, cs.iLeaf);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}
