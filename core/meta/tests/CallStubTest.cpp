/*
 * Checks the stubs through which a generic call reaches a native function. Small functions of
 * different shapes are registered, and the tests that run one lay out its arguments by hand, call
 * the stub, then look at the result slot and the stack top. CTestStack makes its own buffer the
 * current call stack while it lives, so a stub takes no C++ arguments at all. The push order is
 * fixed: last parameter first, then the result slot if the function returns something, then the
 * object pointer.
 */
#include "core/meta/CallStub.h"

#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/Vector.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {
INDEX g_iLastDetail = 0;
} // namespace

// The parameters have different types, so a stub that took them in the wrong order would read the
// bits of a FLOAT as an INDEX and miss the expected product.
FLOAT mtScale(INDEX iSteps, FLOAT fFactor) { return FLOAT(iSteps) * fFactor; }
// Joins the second parameter before the first, so swapped arguments show in the text.
CString mtGreet(const CString &strName, const CString &strGreeting) { return strGreeting + " " + strName; }
// Returns nothing, so the global is the only trace that the argument arrived.
void mtSetDetail(INDEX iDetail) { g_iLastDetail = iDetail; }
// Values of four, one, eight and twelve bytes between the strings: packed, the strings would not be aligned.
CString mtLabel(INDEX iCount, const CString &strUnit, UBYTE ubWidth, DOUBLE dScale, const Vector3f &v,
                const CString &strSuffix) {
  // The last two places have no separator between them: v.z = 3 and the suffix "!" come out as
  // "3!".
  return strPrintF("%1 %2 %3 %4 %5,%6,%7%8", iCount, strUnit, INDEX(ubWidth), FLOAT(dScale), v.x, v.y, v.z, strSuffix);
}

MD_MODULE("MetaTestFunctions");
// The 2 comes back as mg_ulFlags; the optional third argument below is the alias under which
// mtGreet is also found.
MD_FUNCTION(mtScale, 2);
MD_FUNCTION(mtGreet, 2, "greet");
MD_FUNCTION(mtSetDetail, 2);
MD_FUNCTION(mtLabel, 2);

namespace {

// A data stack laid out as the generic call lays it out before it calls a native entry: each value in a slot
// of its size padded to 8 bytes.
class CTestStack {
public:
  CTestStack() {
    ts_cs.cs_pubData = ts_aubData;
    ts_cs.cs_iTop = 0;
    // The previous stack is kept for the destructor, so the redirection ends with the scope even
    // when a test returns early.
    ts_pcsOld = mdSetCallStack(&ts_cs);
  }
  ~CTestStack() { mdSetCallStack(ts_pcsOld); }
  // Returns the slot's address, so a test can read the result or destroy the value later. The
  // pushes of a test must fit in the 256 bytes.
  template <class T> UBYTE *Push(const T &value) {
    UBYTE *pub = ts_aubData + ts_cs.cs_iTop;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(pub, &value, sizeof(T));
    } else {
      // A string needs a real copy in its slot. The stack never destroys what was pushed; the test
      // must call the destructor itself, once for each such value.
      new (pub) T(value);
    }
    ts_cs.cs_iTop += INDEX(mdStackSlotSize(sizeof(T)));
    return pub;
  }
  INDEX Top() const { return ts_cs.cs_iTop; }
  UBYTE *At(INDEX iOffset) { return ts_aubData + iOffset; }
  void SetTop(INDEX iTop) { ts_cs.cs_iTop = iTop; }

private:
  // With the base on a 16-byte boundary, offsets that are multiples of 8 are also addresses that
  // are multiples of 8.
  alignas(16) UBYTE ts_aubData[256] = {};
  CCallStack ts_cs;
  CCallStack *ts_pcsOld;
};

class CallStubTest : public testing::Test {
protected:
  void SetUp() override {
    mtSetUpTypes();
    mdRunRegistrations("MetaTestFunctions");
  }
  // For a function, mg_pAddress is the entry that works on the call stack, not the C++ function.
  // The name must already be registered.
  static FMetaCallStub StubOf(const char *strName) {
    return reinterpret_cast<FMetaCallStub>(mdFindGlobal(strName)->mg_pAddress);
  }
};

} // namespace

// The order of df_pArguments is the order of the pushes, so record 0 describes the deepest slot.
TEST_F(CallStubTest, AFunctionTypeListsItsParametersLastFirst) {
  const CMetaGlobal *pmg = mdFindGlobal("mtScale");
  ASSERT_NE(pmg, nullptr);
  EXPECT_EQ(pmg->mg_ulFlags, 2u);
  CDataType *pdt = pmg->mg_tpType.GetType();
  ASSERT_NE(pdt, nullptr);
  ASSERT_EQ(pdt->dt_eKind, DTT_FUNCTION);
  const CDataType_Function *pdtf = static_cast<CDataType_Function *>(pdt);
  EXPECT_STREQ(pdtf->GetNameText(), "mtScale");
  EXPECT_TRUE(pdtf->df_tpOwner.IsEmpty());
  EXPECT_STREQ(pdtf->df_tpReturn.GetName().ConstData(), "FLOAT");
  ASSERT_EQ(pdtf->df_ctArguments, 2);
  EXPECT_STREQ(pdtf->df_pArguments[0].fa_tpType.GetName().ConstData(), "FLOAT") << "the last parameter";
  EXPECT_STREQ(pdtf->df_pArguments[1].fa_tpType.GetName().ConstData(), "INDEX") << "the first parameter";
  EXPECT_EQ(mdtFindTypeByName("mtScale"), nullptr) << "function types stay out of the type table";
  EXPECT_EQ(mdFindGlobalByAliasName("greet"), mdFindGlobal("mtGreet"));
  const CDataType_Function *pdtfVoid = static_cast<CDataType_Function *>(mdFindGlobal("mtSetDetail")->mg_tpType.tp_pdtType);
  EXPECT_STREQ(pdtfVoid->df_tpReturn.GetName().ConstData(), "void");
}

TEST_F(CallStubTest, AStubReadsItsParametersAndFillsTheResultSlot) {
  CTestStack ts;
  ts.Push(FLOAT(2.5f)); // record 0: the last parameter, deepest
  ts.Push(INDEX(4));    // record 1: the first parameter, nearest the top
  UBYTE *pubResult = ts.Push(FLOAT(0));
  ts.Push(static_cast<void *>(nullptr));
  const INDEX iTopBefore = ts.Top();
  // Slots at 0, 8, 16 and 24 put the top at 32. The stub computes 4 * 2.5 = 10 into the slot at 16
  // and leaves the top at 24.
  StubOf("mtScale")();
  FLOAT fResult;
  std::memcpy(&fResult, pubResult, sizeof(fResult));
  EXPECT_FLOAT_EQ(fResult, 10.0f);
  EXPECT_EQ(ts.Top(), iTopBefore - INDEX(sizeof(void *))) << "the object pointer is taken off";
}

TEST_F(CallStubTest, StringsAreUsedWhereTheyWereConstructed) {
  CTestStack ts;
  CString *pstrGreeting = reinterpret_cast<CString *>(ts.Push(CString("Hello")));
  CString *pstrName = reinterpret_cast<CString *>(ts.Push(CString("Telmora")));
  // The result slot holds a constructed empty string before the call, and the test destroys it
  // afterwards like the arguments.
  CString *pstrResult = reinterpret_cast<CString *>(ts.Push(CString()));
  ts.Push(static_cast<void *>(nullptr));
  StubOf("mtGreet")();
  EXPECT_STREQ(pstrResult->ConstData(), "Hello Telmora");
  pstrResult->~CString();
  pstrName->~CString();
  pstrGreeting->~CString();
}

TEST_F(CallStubTest, AStubWithoutAResultLeavesTheTop) {
  CTestStack ts;
  ts.Push(INDEX(77));
  ts.Push(static_cast<void *>(nullptr));
  const INDEX iTopBefore = ts.Top();
  StubOf("mtSetDetail")();
  EXPECT_EQ(g_iLastDetail, 77);
  // Without a result the object pointer stays on the stack: the top is 16 before and after.
  EXPECT_EQ(ts.Top(), iTopBefore);
}

TEST_F(CallStubTest, EveryValueTakesASlotOfEightBytesOrMore) {
  EXPECT_EQ(MD_STACK_ALIGNMENT, 8u);
  struct Case {
    size_t ctSize;
    size_t ctSlot;
  };
  // Sizes round up to the next multiple of 8, so 9 gives 16 and 28 gives 32, while 0 takes no
  // slot.
  const Case cases[] = {{0, 0}, {1, 8}, {4, 8}, {8, 8}, {9, 16}, {12, 16}, {16, 16}, {28, 32}};
  for (const Case &c : cases) EXPECT_EQ(mdStackSlotSize(c.ctSize), c.ctSlot) << c.ctSize;
}

TEST_F(CallStubTest, TheLayoutIsTheDocumentedOne) {
  // mtScale(iSteps, fFactor) with the top at 0: fFactor at 0, iSteps at 8, the result at 16, the object
  // pointer at 24. The padding bytes are filled with garbage, which the stub must not read.
  CTestStack ts;
  std::memset(ts.At(0), 0xCD, 32);
  const FLOAT fFactor = 1.5f;
  const INDEX iSteps = 6;
  std::memcpy(ts.At(0), &fFactor, sizeof(fFactor));
  std::memcpy(ts.At(8), &iSteps, sizeof(iSteps));
  const void *pObject = nullptr;
  std::memcpy(ts.At(24), &pObject, sizeof(pObject));
  // The values were written by offset, which does not move the top, so it is set by hand to just
  // past the object pointer.
  ts.SetTop(32);
  StubOf("mtScale")();
  FLOAT fResult;
  std::memcpy(&fResult, ts.At(16), sizeof(fResult));
  EXPECT_FLOAT_EQ(fResult, 9.0f);
  EXPECT_EQ(ts.Top(), 24);
}

TEST_F(CallStubTest, StringsBetweenValuesOfOtherSizesAreAligned) {
  // The last parameter deepest; a Vector3f takes 16 bytes, the UBYTE and the INDEX 8 each.
  CTestStack ts;
  CString *pstrSuffix = reinterpret_cast<CString *>(ts.Push(CString("!")));
  ts.Push(Vector3f(1, 2, 3));
  ts.Push(DOUBLE(0.5));
  ts.Push(UBYTE(7));
  CString *pstrUnit = reinterpret_cast<CString *>(ts.Push(CString("cm")));
  ts.Push(INDEX(42));
  CString *pstrResult = reinterpret_cast<CString *>(ts.Push(CString()));
  ts.Push(static_cast<void *>(nullptr));
  // The slots are 8 + 16 + 8 + 8 + 8 + 8 for the arguments, then 8 for the result and 8 for the
  // object pointer.
  EXPECT_EQ(ts.Top(), 72);
  for (const CString *pstr : {pstrSuffix, pstrUnit, pstrResult}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pstr) % alignof(CString), 0u);
  }
  StubOf("mtLabel")();
  EXPECT_STREQ(pstrResult->ConstData(), "42 cm 7 0.5 1,2,3!");
  EXPECT_EQ(ts.Top(), 64);
  pstrResult->~CString();
  pstrUnit->~CString();
  pstrSuffix->~CString();
}
