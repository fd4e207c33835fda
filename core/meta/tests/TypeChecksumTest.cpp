// Type checksums: equal for equal layouts, different for changed ones, and finite for types that refer to
// each other; format numbers in the descriptions that files store.

#include "core/meta/tests/MetaWriterFixture.h"

#include "core/base/ElementBlock.h"
#include "core/meta/TypeChecksum.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct CMember {
  const char *strType;
  const char *strName;
  SLONG slOffset;
  ULONG ulFlags;
};

// Descriptions made for one test and deleted with it; none of them is registered.
class CTypes {
public:
  CTypes() = default;
  CTypes(const CTypes &) = delete;
  CTypes &operator=(const CTypes &) = delete;
  ~CTypes() {
    for (CDataType *pdt : t_apdt) mdtDeleteType(pdt);
  }

  CDataType_Struct *Struct(const char *strName, INDEX iFormat, std::initializer_list<CMember> aMembers,
                           SLONG slSize, INDEX ctFunctions = 0) {
    const INDEX ctMembers = INDEX(aMembers.size());
    CDataType_StructMember *pMembers = ctMembers > 0 ? ctrAllocateBlock<CDataType_StructMember>(ctMembers) : nullptr;
    INDEX i = 0;
    for (const CMember &m : aMembers) {
      pMembers[i++] = CDataType_StructMember(CTypePtr(m.strType), nullptr, m.strName, nullptr, nullptr, m.slOffset,
                                             m.ulFlags);
    }
    CTypePtr *ptpFunctions = ctFunctions > 0 ? ctrAllocateBlock<CTypePtr>(ctFunctions) : nullptr;
    CDataType_Struct *pdts = memNew<CDataType_Struct>(strName, iFormat, nullptr, CTypePtr(), ctMembers, pMembers,
                                                      ctFunctions, ptpFunctions, 0UL, 0UL, slSize, 0, nullptr);
    t_apdt.push_back(pdts);
    return pdts;
  }
  CDataType_Function *Function(CDataType *pdtOwner, const char *strName) {
    CDataType_Function *pdtf = memNew<CDataType_Function>(CTypePtr(pdtOwner), strName, CTypePtr(), 0, nullptr, 0UL);
    t_apdt.push_back(pdtf);
    return pdtf;
  }

private:
  std::vector<CDataType *> t_apdt;
};

// The sample layout: an INDEX and a FLOAT.
CDataType_Struct *Sample(CTypes &t) {
  return t.Struct("CCkSample", 1, {{"INDEX", "ck_iCount", 0, 0}, {"FLOAT", "ck_fWeight", 4, 0}}, 8);
}

// The checksum computed afresh.
ULONG Recomputed(CDataType *pdt) {
  pdt->dt_ulFormatChecksum = 0;
  return mdtGetTypeChecksum(pdt);
}

} // namespace

class TypeChecksumTest : public CMetaWriterFixture {};

TEST_F(TypeChecksumTest, NoTypeHasTheChecksumZero) { EXPECT_EQ(mdtGetTypeChecksum(nullptr), 0u); }

TEST_F(TypeChecksumTest, EqualLayoutsHaveEqualChecksums) {
  CTypes t;
  CDataType_Struct *pdtsFirst = Sample(t);
  CDataType_Struct *pdtsSecond = Sample(t);
  const ULONG ulFirst = mdtGetTypeChecksum(pdtsFirst);
  EXPECT_NE(ulFirst, 0u);
  EXPECT_EQ(mdtGetTypeChecksum(pdtsSecond), ulFirst);
  // Cached, and the same when computed again.
  EXPECT_EQ(pdtsFirst->dt_ulFormatChecksum, ulFirst);
  EXPECT_EQ(Recomputed(pdtsFirst), ulFirst);
}

TEST_F(TypeChecksumTest, EveryChangeOfTheLayoutChangesTheChecksum) {
  struct Case {
    const char *strChange;
    const char *strName;
    INDEX iFormat;
    std::vector<CMember> aMembers;
    SLONG slSize;
  };
  const Case cases[] = {
      {"member type", "CCkSample", 1, {{"INDEX", "ck_iCount", 0, 0}, {"INDEX", "ck_fWeight", 4, 0}}, 8},
      {"member name", "CCkSample", 1, {{"INDEX", "ck_iTotal", 0, 0}, {"FLOAT", "ck_fWeight", 4, 0}}, 8},
      {"member order", "CCkSample", 1, {{"FLOAT", "ck_fWeight", 4, 0}, {"INDEX", "ck_iCount", 0, 0}}, 8},
      {"member offset", "CCkSample", 1, {{"INDEX", "ck_iCount", 0, 0}, {"FLOAT", "ck_fWeight", 8, 0}}, 8},
      {"member flags", "CCkSample", 1, {{"INDEX", "ck_iCount", 0, SMF_EDIT}, {"FLOAT", "ck_fWeight", 4, 0}}, 8},
      {"added member", "CCkSample", 1,
       {{"INDEX", "ck_iCount", 0, 0}, {"FLOAT", "ck_fWeight", 4, 0}, {"FLOAT", "ck_fMore", 8, 0}}, 12},
      {"size", "CCkSample", 1, {{"INDEX", "ck_iCount", 0, 0}, {"FLOAT", "ck_fWeight", 4, 0}}, 12},
      {"format", "CCkSample", 2, {{"INDEX", "ck_iCount", 0, 0}, {"FLOAT", "ck_fWeight", 4, 0}}, 8},
      {"class name", "CCkOther", 1, {{"INDEX", "ck_iCount", 0, 0}, {"FLOAT", "ck_fWeight", 4, 0}}, 8},
  };
  CTypes t;
  const ULONG ulSample = mdtGetTypeChecksum(Sample(t));
  for (const Case &c : cases) {
    CDataType_Struct *pdts = t.Struct(c.strName, c.iFormat, {}, c.slSize);
    // The members of the case replace the empty list.
    ctrFreeBlock(pdts->dst_pMembers, pdts->dst_ctMembers);
    pdts->dst_ctMembers = INDEX(c.aMembers.size());
    pdts->dst_pMembers = ctrAllocateBlock<CDataType_StructMember>(pdts->dst_ctMembers);
    for (size_t i = 0; i < c.aMembers.size(); i++) {
      const CMember &m = c.aMembers[i];
      pdts->dst_pMembers[i] = CDataType_StructMember(CTypePtr(m.strType), nullptr, m.strName, nullptr, nullptr,
                                                     m.slOffset, m.ulFlags);
    }
    EXPECT_NE(mdtGetTypeChecksum(pdts), ulSample) << c.strChange;
  }
}

TEST_F(TypeChecksumTest, AClassThatHoldsAChangedClassChangesToo) {
  CTypes t;
  CDataType_Struct *pdtsInnerA = t.Struct("CCkInner", 1, {{"INDEX", "in_iA", 0, 0}}, 4);
  CDataType_Struct *pdtsInnerB = t.Struct("CCkInner", 1, {{"FLOAT", "in_iA", 0, 0}}, 4);
  CDataType_Struct *pdtsOuterA = t.Struct("CCkOuter", 1, {{"INDEX", "ou_iFirst", 0, 0}}, 8);
  CDataType_Struct *pdtsOuterB = t.Struct("CCkOuter", 1, {{"INDEX", "ou_iFirst", 0, 0}}, 8);
  pdtsOuterA->dst_pMembers[0].sm_tpType = CTypePtr(pdtsInnerA);
  pdtsOuterB->dst_pMembers[0].sm_tpType = CTypePtr(pdtsInnerB);
  EXPECT_NE(mdtGetTypeChecksum(pdtsOuterA), mdtGetTypeChecksum(pdtsOuterB));
}

TEST_F(TypeChecksumTest, TheUpdateAndScriptMarksDoNotCountButOtherFlagsDo) {
  CTypes t;
  CDataType_Struct *pdts = Sample(t);
  const ULONG ulPlain = Recomputed(pdts);
  pdts->dt_ulFlags |= DTF_UPDATED | DTF_SCRIPTMARK;
  EXPECT_EQ(Recomputed(pdts), ulPlain);
  pdts->dt_ulFlags |= DTF_ABSTRACT;
  EXPECT_NE(Recomputed(pdts), ulPlain);
}

TEST_F(TypeChecksumTest, TypesThatReferToEachOtherEndAtTheTypeBeingComputed) {
  // A class and its member function, whose owner is the class.
  struct CCycle {
    CDataType_Struct *pdts;
    CDataType_Function *pdtf;
  };
  CTypes t;
  auto MakeCycle = [&t]() {
    CDataType_Struct *pdts = t.Struct("CCkCycle", 1, {{"INDEX", "cy_iValue", 0, 0}}, 4, 1);
    CDataType_Function *pdtf = t.Function(pdts, "Run");
    pdts->dst_ptpFunctions[0] = CTypePtr(pdtf);
    return CCycle{pdts, pdtf};
  };
  const CCycle cyClassFirst = MakeCycle();
  const CCycle cyFunctionFirst = MakeCycle();
  const CCycle cyClassFirstAgain = MakeCycle();
  const ULONG ulClass = mdtGetTypeChecksum(cyClassFirst.pdts);
  EXPECT_NE(cyClassFirst.pdtf->dt_ulFormatChecksum, 0u);
  mdtGetTypeChecksum(cyFunctionFirst.pdtf);
  EXPECT_NE(cyFunctionFirst.pdts->dt_ulFormatChecksum, 0u);
  // Which of the two is computed first decides the values of both.
  EXPECT_NE(cyFunctionFirst.pdts->dt_ulFormatChecksum, ulClass);
  // The same order gives the same values.
  EXPECT_EQ(mdtGetTypeChecksum(cyClassFirstAgain.pdts), ulClass);
  EXPECT_EQ(cyClassFirstAgain.pdtf->dt_ulFormatChecksum, cyClassFirst.pdtf->dt_ulFormatChecksum);
}

namespace {

// The published CRC-32 table, built here on its own.
const std::array<ULONG, 256> &TestCrcTable() {
  static const std::array<ULONG, 256> s_aul = [] {
    std::array<ULONG, 256> aul{};
    for (ULONG i = 0; i < 256; i++) {
      ULONG ul = i;
      for (int iBit = 0; iBit < 8; iBit++) ul = (ul & 1) ? (ul >> 1) ^ 0xEDB88320UL : ul >> 1;
      aul[i] = ul;
    }
    return aul;
  }();
  return s_aul;
}

ULONG Feed(ULONG ul, UBYTE ub) { return TestCrcTable()[(ul ^ ub) & 0xFF] ^ (ul >> 8); }

// A word, most significant byte first.
ULONG FeedWord(ULONG ul, ULONG ulWord) {
  for (int iByte = 3; iByte >= 0; iByte--) ul = Feed(ul, UBYTE(ulWord >> (8 * iByte)));
  return ul;
}

// The value before a byte, from the value after it.
ULONG Unfeed(ULONG ulAfter, UBYTE ub) {
  for (ULONG i = 0; i < 256; i++) {
    if ((TestCrcTable()[i] >> 24) != (ulAfter >> 24)) continue;
    return ((ulAfter ^ TestCrcTable()[i]) << 8) | ((i ^ ub) & 0xFF);
  }
  return 0;
}

// Four bytes that take the running value from one value to another; false when one of them would be 0.
// After four bytes the value is T[i4] ^ T[i3] >> 8 ^ T[i2] >> 16 ^ T[i1] >> 24, whatever it was before, and
// the top byte of each T[i] names its index.
bool ForgeBytes(ULONG ulFrom, ULONG ulTo, UBYTE aub[4]) {
  ULONG aiIndex[4] = {0, 0, 0, 0};
  ULONG ulRest = ulTo;
  for (int iStep = 3; iStep >= 0; iStep--) {
    const int iShift = 8 * (3 - iStep);
    const ULONG ulTop = (ulRest >> (24 - iShift)) & 0xFF;
    for (ULONG i = 0; i < 256; i++) {
      if ((TestCrcTable()[i] >> 24) == ulTop) aiIndex[iStep] = i;
    }
    ulRest ^= TestCrcTable()[aiIndex[iStep]] >> iShift;
  }
  ULONG ul = ulFrom;
  for (int i = 0; i < 4; i++) {
    aub[i] = UBYTE((ul ^ aiIndex[i]) & 0xFF);
    if (aub[i] == 0) return false;
    ul = Feed(ul, aub[i]);
  }
  return ul == ulTo;
}

} // namespace

TEST_F(TypeChecksumTest, ARunningValueOfZeroStillEndsTheCycle) {
  // A class whose running value is exactly 0 when its member function refers back to it: that value must
  // not pass for a checksum not yet computed, or the class would be started again inside itself and its
  // first computation would go on over the second one's result.
  CTypes t;
  CDataType_Struct *pdts = t.Struct("CCkZero", 1, {}, 4, 1);
  CDataType_Function *pdtf = t.Function(pdts, "Run");
  pdts->dst_ptpFunctions[0] = CTypePtr(pdtf);
  // What the class feeds after its name and before its function: kind, format, size, flags, the base's
  // checksum, the operation mask, the member count and the function count.
  const ULONG aulWords[] = {ULONG(DTT_STRUCT), 1, 4, 0, 0, 0, 0, 1};
  ULONG ulAfterName = 0;
  for (int iWord = 7; iWord >= 0; iWord--) {
    for (int iByte = 3; iByte >= 0; iByte--) ulAfterName = Unfeed(ulAfterName, UBYTE(aulWords[iWord] >> (8 * (3 - iByte))));
  }
  std::string strName;
  for (char chLast = 'A'; chLast <= 'Z' && strName.empty(); chLast++) {
    const std::string strPrefix = std::string("CCkZero") + chLast;
    ULONG ul = 0xFFFFFFFFUL;
    for (char ch : strPrefix) ul = Feed(ul, UBYTE(ch));
    UBYTE aub[4];
    if (ForgeBytes(ul, ulAfterName, aub)) strName = strPrefix + std::string(reinterpret_cast<char *>(aub), 4);
  }
  ASSERT_FALSE(strName.empty());
  pdts->dt_idName = IDENT(strName.c_str());

  // The function: its name, kind, format 0, size -1, flags 0, its owner's running value 0, no return type,
  // no arguments. The class then goes on from 0 with the function's checksum, no states, no latent
  // functions and three empty virtual tables.
  ULONG ulFunction = 0xFFFFFFFFUL;
  for (char ch : std::string("Run")) ulFunction = Feed(ulFunction, UBYTE(ch));
  const ULONG aulFunctionWords[] = {ULONG(DTT_FUNCTION), 0, 0xFFFFFFFF, 0, 0, 0, 0};
  for (ULONG ulWord : aulFunctionWords) ulFunction = FeedWord(ulFunction, ulWord);
  ulFunction = ~ulFunction;
  ULONG ulClass = FeedWord(0, ulFunction);
  for (int i = 0; i < 5; i++) ulClass = FeedWord(ulClass, 0);
  ulClass = ~ulClass;

  EXPECT_EQ(mdtGetTypeChecksum(pdts), ulClass);
  EXPECT_EQ(pdtf->dt_ulFormatChecksum, ulFunction);
}

TEST_F(TypeChecksumTest, TheFormatNumberGoesWithTheDescriptionIntoFiles) {
  CMwItem it;
  CDataType *pdtItem = CMwItem::md_pdtClassType;
  const INDEX iOldFormat = pdtItem->dt_iFormat;
  const ULONG ulOldChecksum = pdtItem->dt_ulFormatChecksum;
  const ULONG ulFormat1 = Recomputed(pdtItem);
  pdtItem->dt_iFormat = 7;
  const ULONG ulFormat7 = Recomputed(pdtItem);
  const std::string strFile = Write(it);
  pdtItem->dt_iFormat = iOldFormat;
  pdtItem->dt_ulFormatChecksum = ulOldChecksum;

  EXPECT_NE(ulFormat7, ulFormat1);
  CMwBytes mb;
  mb.ID("DTTY").Int(0).Str("CMwItem").Int(7).Int(DTT_STRUCT);
  EXPECT_NE(strFile.find(mb.Get()), std::string::npos);
}
