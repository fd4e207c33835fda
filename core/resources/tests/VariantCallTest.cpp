/*
 * Exercises calling registered functions by name with variants as arguments. The small global
 * functions at the top are registered with MD_FUNCTION. A test packs CVariant values into a list,
 * vmGenericFunctionCall converts them to the parameter types and runs the function on the data
 * stack, and the result comes back as a CVariant. Call also checks that the stack top is back
 * where it was, whether the function returned or threw, and ErrorOf turns a thrown CException into
 * text to compare. The last part plugs a small script runner into the same path through hooks.
 */
#include "VariantTestClasses.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/GenericFunctionCall.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/Variant.h"
#include "core/resources/VariantImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {
// vtPair returns just its first parameter, so it leaves both here for the tests to see what the
// second one received.
INDEX g_iFirst = 0;
INDEX g_iSecond = 0;
// Counts how often the body of vtIdent ran; a count that stays 0 shows that a call was refused
// before the function was entered.
INDEX g_ctUnsupportedRuns = 0;
// What vtFirstShape returns. It is not cleared when its object is deleted, which gives the tests a
// stale handle to return.
Handle<CVtShape> g_hFirstShape;
} // namespace

INDEX vtPair(INDEX iFirst, INDEX iSecond) {
  g_iFirst = iFirst;
  g_iSecond = iSecond;
  return iFirst;
}
// Mixes a number, a float, a string, a vector and a handle in one frame, so a value read from the
// wrong offset shows up in the text. A null handle prints -1; a square with 4 sides ends the text
// with "|4".
CString vtDescribe(INDEX i, FLOAT f, const CString &str, const Vector3f &v, Handle<CVtShape> hShape) {
  const CVtShape *pShape = hShape.Get();
  return strPrintF("%1|%2|%3|%4, %5, %6|%7", i, f, str, v.x, v.y, v.z, pShape != nullptr ? pShape->sh_iSides : -1);
}
INDEX vtTakeINDEX(INDEX i) { return i; }
FLOAT vtTakeFLOAT(FLOAT f) { return f; }
DOUBLE vtTakeDOUBLE(DOUBLE d) { return d; }
CString vtTakeString(const CString &str) { return str; }
ULONG vtTakeULONG(ULONG ul) { return ul; }
UBYTE vtTakeUBYTE(UBYTE ub) { return ub; }
SWORD vtTakeSWORD(SWORD sw) { return sw; }
Vector3f vtTakeV3f(const Vector3f &v) { return v; }
EPlatform vtTakePlatform(EPlatform ePlatform) { return ePlatform; }
// Returns a CString and not the IDENT itself, because a function with an IDENT result is refused,
// as vtIdent shows.
CString vtTakeIdent(IDENT id) { return id.ConstData(); }
// A null or stale handle gives -1, which no real side count in these tests equals.
INDEX vtSides(Handle<CVtShape> hShape) {
  const CVtShape *pShape = hShape.Get();
  return pShape != nullptr ? pShape->sh_iSides : -1;
}
INDEX vtPointedSides(CVtShape *pShape) { return pShape != nullptr ? pShape->sh_iSides : -1; }
// Its parameter is itself a CVariant, so the argument's kind has to arrive unchanged, void
// included.
CVariant vtEcho(const CVariant &vnt) { return vnt; }
Ptr<CResource> vtKeepResource(const Ptr<CResource> &prs) { return prs; }
Handle<CVtShape> vtFirstShape() { return g_hFirstShape; }
// 200 does not fit a signed byte: read back sign-extended it is 200 - 256 = -56, the value the
// tests expect.
UBYTE vtByte() { return 200; }
// FLOAT ends near 3.4e38, so this result cannot be held in a FLOAT variant and becomes infinity.
DOUBLE vtHuge() { return 1e300; }
// Packed, its frame would put the string parameter and the string result four bytes apart.
CString vtJoin(INDEX i, const CString &str) { return strPrintF("%1%2", i, str); }
// The counter goes up before the return, so even a call whose result was then rejected would be
// noticed.
IDENT vtIdent() {
  g_ctUnsupportedRuns++;
  return IDENT("x");
}
// Takes a string so that there is a parameter with a destructor on the frame when the error leaves
// the function.
INDEX vtFail(const CString &str) { errThrowF("Refused %1", str); }

MD_MODULE("VariantTest");
// The tests find functions by these registered names, so a new test function needs an entry here
// before Call can reach it.
MD_FUNCTION(vtPair, 2);
MD_FUNCTION(vtDescribe, 2);
MD_FUNCTION(vtTakeINDEX, 2);
MD_FUNCTION(vtTakeFLOAT, 2);
MD_FUNCTION(vtTakeDOUBLE, 2);
MD_FUNCTION(vtTakeString, 2);
MD_FUNCTION(vtTakeULONG, 2);
MD_FUNCTION(vtTakeUBYTE, 2);
MD_FUNCTION(vtTakeSWORD, 2);
MD_FUNCTION(vtTakeV3f, 2);
MD_FUNCTION(vtTakePlatform, 2);
MD_FUNCTION(vtTakeIdent, 2);
MD_FUNCTION(vtSides, 2);
MD_FUNCTION(vtPointedSides, 2);
MD_FUNCTION(vtEcho, 2);
MD_FUNCTION(vtKeepResource, 2);
MD_FUNCTION(vtFirstShape, 2);
MD_FUNCTION(vtByte, 2);
MD_FUNCTION(vtHuge, 2);
MD_FUNCTION(vtJoin, 2);
MD_FUNCTION(vtIdent, 2);
MD_FUNCTION(vtFail, 2);

namespace {

// Registered as a variable, so a lookup of the name succeeds although there is nothing to call.
INDEX g_iVtSetting = 3;
MD_VARIABLE(g_iVtSetting, 0);

class VariantCallTest : public ::testing::Test {
protected:
  // StackTop reads through mdGetCallStack() without a null check, so a stack must be in place
  // before a test takes its first reading. vtByte suits this first call because a function without
  // parameters accepts a null list.
  void SetUp() override {
    vtSetUp();
    // The first call installs the default data stack.
    vmGenericFunctionCall(nullptr, nullptr, "vtByte", nullptr, TRUE);
  }

  static INDEX StackTop() { return mdGetCallStack()->cs_iTop; }

  // A global function called with the arguments; the stack must be as before, also after an error.
  static CVariant Call(const char *strFunction, std::initializer_list<CVariant> avntArguments) {
    CVariantList vl;
    for (const CVariant &vnt : avntArguments) vl.Add(vnt);
    const INDEX iTop = StackTop();
    try {
      CVariant vnt = vmGenericFunctionCall(nullptr, nullptr, strFunction, &vl, TRUE);
      EXPECT_EQ(StackTop(), iTop);
      return vnt;
    } catch (...) {
      EXPECT_EQ(StackTop(), iTop);
      // Rethrown so that ErrorOf still sees the message after the stack has been checked.
      throw;
    }
  }

  // The message of the error a call throws, "" when it throws none.
  static std::string ErrorOf(const std::function<void()> &pfCall) {
    try {
      pfCall();
    } catch (const CException &ex) {
      return ex.GetMessage();
    }
    return "";
  }
};

// The type is asked of the object, so a CVtSquare is recorded as CVtSquare even through a CObject
// pointer. The object must be alive and not null here.
CVariant HandleTo(CObject *pObject) { return CVariant::FromHandle(CMetaHandle(pObject, pObject->mdGetDataType())); }

} // namespace

TEST_F(VariantCallTest, AFunctionOfSeveralKindsIsCalledByName) {
  // The variant made from this object does not own it, so the test deletes it itself, after the
  // last use of the result.
  CVtSquare *pSquare = memNew<CVtSquare>();
  const CVariant vnt = Call("vtDescribe", {CVariant::FromINDEX(3), CVariant::FromFLOAT(2.5f), CVariant::FromString("abc"),
                                           CVariant::FromV3f(Vector3f{1, 2, 3}), HandleTo(pSquare)});
  EXPECT_TRUE(vnt.IsString());
  EXPECT_STREQ(vnt.GetString().ConstData(), "3|2.5|abc|1, 2, 3|4");
  memDeleteObject(pSquare);
}

TEST_F(VariantCallTest, ArgumentsFillTheFirstParametersAndDefaultsTheRest) {
  EXPECT_EQ(Call("vtPair", {CVariant::FromINDEX(3), CVariant::FromFLOAT(2.7f)}).GetINDEX(), 3);
  EXPECT_EQ(g_iFirst, 3);
  EXPECT_EQ(g_iSecond, 2) << "a FLOAT is truncated";
  // One argument for two parameters: iFirst becomes 5 and iSecond gets the default 0. The call
  // before left 2 in g_iSecond, so the 0 must come from this call.
  Call("vtPair", {CVariant::FromINDEX(5)});
  EXPECT_EQ(g_iFirst, 5);
  EXPECT_EQ(g_iSecond, 0);
  EXPECT_EQ(ErrorOf([] { Call("vtPair", {CVariant::FromINDEX(1), CVariant::FromINDEX(2), CVariant::FromINDEX(3)}); }),
            "Function \"vtPair\" takes 2 arguments, not 3.");
  // A null list is refused when the function has parameters, while an empty list is accepted and
  // leaves them to their defaults.
  EXPECT_EQ(ErrorOf([] { vmGenericFunctionCall(nullptr, nullptr, "vtPair", nullptr, TRUE); }),
            "Invalid argument array for generic function call on function \"vtPair\".");
  EXPECT_EQ(vmGenericFunctionCall(nullptr, nullptr, "vtByte", nullptr, TRUE).GetINDEX(), -56)
      << "a function without parameters takes a null list";
}

TEST_F(VariantCallTest, ArgumentsAreConvertedToTheirParameterTypes) {
  // One call with one argument. Results of every type are compared as text, so a single table can
  // cover them all.
  struct Case {
    const char *strFunction;
    CVariant vntArgument;
    const char *strResult; // the result as text, when no error is expected
    const char *strError;  // "" for none
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  CVtSquare *pSquare = memNew<CVtSquare>();
  CDummyResource *prs = memNew<CDummyResource>();
  // Keeps the resource alive for the whole table. It is declared before the table, so it is
  // destroyed after the variants that refer to the same resource.
  const Ptr<CResource> prsHeld(prs);
  // Floats to INDEX are truncated towards zero and clamped: 1e20 gives 2147483647, and NaN gives
  // 0. Narrower integers keep the low bits: 300 - 256 = 44 for a UBYTE and 70000 - 65536 = 4464
  // for a SWORD. Unsigned results read back signed, so 3e9 as ULONG shows 3000000000 - 4294967296
  // = -1294967296. A void argument gives the type's default, and the enum takes an integer but no
  // float.
  const Case cases[] = {
      {"vtTakeINDEX", CVariant::FromINDEX(7), "7", ""},
      {"vtTakeINDEX", CVariant::FromFLOAT(2.7f), "2", ""},
      {"vtTakeINDEX", CVariant::FromFLOAT(-2.7f), "-2", ""},
      {"vtTakeINDEX", CVariant::FromFLOAT(1e20f), "2147483647", ""},
      {"vtTakeINDEX", CVariant::FromFLOAT(-1e20f), "-2147483648", ""},
      {"vtTakeINDEX", CVariant::FromFLOAT(fNaN), "0", ""},
      {"vtTakeINDEX", CVariant(), "0", ""},
      {"vtTakeINDEX", CVariant::FromString("5"), "",
       "Function argument 0 for function \"vtTakeINDEX\" is of type \"INDEX\" and can't receive a string value."},
      {"vtTakeINDEX", CVariant::FromV3f(Vector3f{1, 2, 3}), "",
       "Function argument 0 for function \"vtTakeINDEX\" is of unknown type \"INDEX\"."},
      {"vtTakeINDEX", HandleTo(pSquare), "",
       "Function argument 0 for function \"vtTakeINDEX\" is of type \"INDEX\" and can't receive a handle value."},
      {"vtTakeINDEX", CVariant::FromMetaPointer(CMetaPointer(CVtSquare::md_pdtClassType, pSquare)), "",
       "Function argument 0 for function \"vtTakeINDEX\" is of type \"INDEX\" and can't receive a pointer value."},
      {"vtTakeINDEX", CVariant::FromResourcePointer(prsHeld), "",
       "Function argument 0 for function \"vtTakeINDEX\" is of type \"INDEX\" and can't receive a resource pointer."},
      {"vtTakeFLOAT", CVariant::FromINDEX(3), "3", ""},
      {"vtTakeFLOAT", CVariant::FromFLOAT(2.5f), "2.5", ""},
      {"vtTakeDOUBLE", CVariant::FromFLOAT(0.5f), "0.5", ""},
      {"vtTakeDOUBLE", CVariant::FromINDEX(-4), "-4", ""},
      {"vtTakeString", CVariant::FromString("abc"), "abc", ""},
      {"vtTakeString", CVariant(), "", ""},
      {"vtTakeString", CVariant::FromINDEX(5), "",
       "Function argument 0 for function \"vtTakeString\" is of type \"CString\" and can't receive an integer value."},
      {"vtTakeString", CVariant::FromFLOAT(0.5f), "",
       "Function argument 0 for function \"vtTakeString\" is of type \"CString\" and can't receive a float value."},
      {"vtTakeULONG", CVariant::FromFLOAT(-1.0f), "-1", ""},
      {"vtTakeULONG", CVariant::FromFLOAT(3e9f), "-1294967296", ""},
      {"vtTakeUBYTE", CVariant::FromINDEX(200), "-56", ""},
      {"vtTakeUBYTE", CVariant::FromINDEX(300), "44", ""},
      {"vtTakeUBYTE", CVariant::FromFLOAT(300.7f), "44", ""},
      {"vtTakeSWORD", CVariant::FromINDEX(70000), "4464", ""},
      {"vtTakeV3f", CVariant::FromV3f(Vector3f{1, 2, 3}), "1, 2, 3", ""},
      {"vtTakeV3f", CVariant(), "0, 0, 0", ""},
      {"vtTakeV3f", CVariant::FromQ(Quaternion4f::Identity()), "0, 0, 0", ""},
      {"vtTakeV3f", CVariant::FromINDEX(5), "",
       "Function argument 0 for function \"vtTakeV3f\" is of type \"Vector3f\" and can't receive an integer value."},
      {"vtTakePlatform", CVariant::FromINDEX(2), "2", ""},
      {"vtTakePlatform", CVariant::FromFLOAT(1.0f), "",
       "Function argument 0 for function \"vtTakePlatform\" is of type \"EPlatform\" and can't receive a float value."},
      {"vtTakeIdent", CVariant::FromString("Alpha"), "Alpha", ""},
      {"vtTakeIdent", CVariant(), "", ""},
      {"vtTakeIdent", CVariant::FromINDEX(1), "",
       "Function argument 0 for function \"vtTakeIdent\" is an IDENT and can't receive an integer value."},
      {"vtEcho", CVariant::FromFLOAT(2.5f), "2.5", ""},
      {"vtEcho", CVariant::FromString("kept"), "kept", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.strFunction) + " with " + c.vntArgument.ToString().ConstData());
    // Stays void when the call throws, so its text means something only for the cases that expect
    // no error.
    CVariant vntResult;
    const std::string strError = ErrorOf([&] { vntResult = Call(c.strFunction, {c.vntArgument}); });
    EXPECT_EQ(strError, c.strError);
    if (c.strError[0] == 0) {
      EXPECT_STREQ(vntResult.ToString().ConstData(), c.strResult);
    }
  }
  // The table still holds a handle and a raw pointer to this object, so nothing may read those
  // entries after this point.
  memDeleteObject(pSquare);
}

TEST_F(VariantCallTest, ResultsComeBackAsTheirKinds) {
  EXPECT_EQ(Call("vtByte", {}).GetINDEX(), -56) << "an unsigned byte comes back sign-extended";
  EXPECT_TRUE(std::isinf(Call("vtHuge", {}).GetFLOAT())) << "a DOUBLE beyond FLOAT's range";
  // The void variant is passed on as a value here; it does not stand for a missing argument.
  EXPECT_TRUE(Call("vtEcho", {CVariant()}).IsVoid());
  // Vectors have no kind test of their own, so the value type of the implementation tells what
  // came back.
  EXPECT_TRUE(Call("vtTakeV3f", {CVariant::FromV3f(Vector3f{1, 2, 3})}).GetImplementation()->GetValueType() ==
              mdtFindTypeByName("Vector3f"));

  CVtSquare *pSquare = memNew<CVtSquare>();
  // The handle type names CVtShape but the object is a CVtSquare; the result must carry the class
  // of the object and not that of the declaration.
  g_hFirstShape = pSquare;
  const CMetaHandle mh = Call("vtFirstShape", {}).GetHandle();
  EXPECT_EQ(mh.GetObject(), pSquare);
  EXPECT_EQ(mh.GetDataType(), CVtSquare::md_pdtClassType) << "the object's own class";
  memDeleteObject(pSquare);
  // The object is gone, so there is no class to ask it for. The result falls back to the declared
  // class and a handle value of 0.
  const CMetaHandle mhStale = Call("vtFirstShape", {}).GetHandle();
  EXPECT_EQ(mhStale.GetHandle(), 0UL);
  EXPECT_EQ(mhStale.GetDataType(), CVtShape::md_pdtClassType) << "the class the handle type refers to";
}

TEST_F(VariantCallTest, AResourcePassesThroughWithItsReferencesKept) {
  CDummyResource *prs = memNew<CDummyResource>();
  const Ptr<CResource> prsHeld(prs);
  {
    const CVariant vnt = Call("vtKeepResource", {CVariant::FromResourcePointer(prsHeld)});
    EXPECT_TRUE(vnt.IsResourcePointer());
    EXPECT_EQ(vnt.GetResourcePointer().Get(), prs);
    // The argument list, the parameter and the result slot held references during the call; a
    // count above 2 would mean one of them was not released.
    EXPECT_EQ(prs->so_slReferences, 2) << "the test's and the result's";
  }
  EXPECT_EQ(prs->so_slReferences, 1);
  EXPECT_TRUE(Call("vtKeepResource", {CVariant()}).IsResourcePointer());
  EXPECT_FALSE(Call("vtKeepResource", {CVariant()}).IsValid()) << "a void argument passes a null pointer";
}

TEST_F(VariantCallTest, HandlesAndPointersMustNameRelatedClasses) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  // CVtColour and CVtShape share just CObject as a base, and that is not enough to count as
  // related. CVtSquare derives from CVtShape and is accepted.
  CVtColour *pColour = memNew<CVtColour>();
  EXPECT_EQ(Call("vtSides", {HandleTo(pSquare)}).GetINDEX(), 4);
  EXPECT_EQ(ErrorOf([&] { Call("vtSides", {HandleTo(pColour)}); }),
            "Function argument 0 for function \"vtSides\" is of type \"Handle<CVtShape>\" and can't receive a "
            "\"CVtColour\" value - types are not related.");
  EXPECT_EQ(Call("vtPointedSides", {CVariant::FromMetaPointer(CMetaPointer(CVtSquare::md_pdtClassType, pSquare))})
                .GetINDEX(),
            4);
  EXPECT_EQ(ErrorOf([&] {
              Call("vtPointedSides", {CVariant::FromMetaPointer(CMetaPointer(CVtColour::md_pdtClassType, pColour))});
            }),
            "Function argument 0 for function \"vtPointedSides\" is of type \"CVtShape*\" and can't receive a "
            "\"CVtColour\" value - types are not related.");
  // A pointer parameter has no default value. A void argument asks for one and is refused by
  // argument number, while the empty list below gives the bare message.
  EXPECT_EQ(ErrorOf([] { Call("vtPointedSides", {CVariant()}); }),
            "Function argument 0 for function \"vtPointedSides\" is of type \"CVtShape*\" and can't receive a default "
            "value.");
  EXPECT_EQ(ErrorOf([] { Call("vtPointedSides", {}); }),
            "is of type \"CVtShape*\" and can't receive a default value.")
      << "a parameter that no argument reaches reports its default value unwrapped";

  // A stale handle is not a usable value: the parameter gets the null handle.
  const CVariant vntStale = HandleTo(pColour);
  memDeleteObject(pColour);
  EXPECT_EQ(Call("vtSides", {vntStale}).GetINDEX(), -1);
  memDeleteObject(pSquare);
}

TEST_F(VariantCallTest, AMemberFunctionIsFoundUpTheBaseChain) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  const INDEX iTop = StackTop();
  // The type says where the search for the name starts, and the pointer is the object the function
  // runs on; both are needed for a member function.
  EXPECT_EQ(vmGenericFunctionCall(CVtSquare::md_pdtClassType, pSquare, "GetSides", nullptr, TRUE).GetINDEX(), 4);
  EXPECT_EQ(StackTop(), iTop);
  EXPECT_EQ(ErrorOf([&] { vmGenericFunctionCall(CVtSquare::md_pdtClassType, pSquare, "Nope", nullptr, TRUE); }),
            "Function \"Nope\" is unknown for an object of type \"CVtSquare\".");
  // With FALSE as the last argument a missing function is no error and gives a void variant.
  EXPECT_TRUE(vmGenericFunctionCall(CVtSquare::md_pdtClassType, pSquare, "Nope", nullptr, FALSE).IsVoid());
  memDeleteObject(pSquare);
}

TEST_F(VariantCallTest, AFunctionThatIsNotThereIsAnErrorOrNothing) {
  const INDEX iTop = StackTop();
  EXPECT_EQ(ErrorOf([] { vmGenericFunctionCall(nullptr, nullptr, "vtNope", nullptr, TRUE); }),
            "Unknown global function \"vtNope\".");
  EXPECT_TRUE(vmGenericFunctionCall(nullptr, nullptr, "vtNope", nullptr, FALSE).IsVoid());
  EXPECT_EQ(StackTop(), iTop);
  // A variable of that name is no function to call.
  ASSERT_NE(mdFindGlobal("g_iVtSetting"), nullptr);
  // The name is registered, so the lookup has to check for a function too; the message is the same
  // as for an unknown name.
  EXPECT_EQ(ErrorOf([] { vmGenericFunctionCall(nullptr, nullptr, "g_iVtSetting", nullptr, TRUE); }),
            "Unknown global function \"g_iVtSetting\".");
}

TEST_F(VariantCallTest, StringsBesideValuesOfOtherSizesAreCalledAligned) {
  // The number lies beside a string of another size and alignment. Both must arrive whole: -20 and
  // "bc" give "-20bc", sign and text intact.
  EXPECT_STREQ(Call("vtJoin", {CVariant::FromINDEX(1), CVariant::FromString("a")}).GetString().ConstData(), "1a");
  EXPECT_STREQ(Call("vtJoin", {CVariant::FromINDEX(-20), CVariant::FromString("bc")}).GetString().ConstData(), "-20bc");
}

TEST_F(VariantCallTest, CallsThatCannotBeMadeSafelyAreRefused) {
  // The counter is global, so it is reset for the check below to count this call alone.
  g_ctUnsupportedRuns = 0;
  EXPECT_EQ(ErrorOf([] { Call("vtIdent", {}); }), "Function \"vtIdent\" returns the an unsupported result type (\"IDENT\").");
  EXPECT_EQ(g_ctUnsupportedRuns, 0) << "refused before it runs";
}

TEST_F(VariantCallTest, AnErrorInsideTheFunctionLeavesTheStackAsItWas) {
  // Other strings may be alive already, so the test compares with this starting count and not with
  // zero. ErrorOf hands back a std::string, which adds nothing to the count.
  const ULONG ctStrings = memStatsOf<CString>()->as_ctObjects;
  EXPECT_EQ(ErrorOf([] { Call("vtFail", {CVariant::FromString("this")}); }), "Refused this");
  EXPECT_EQ(memStatsOf<CString>()->as_ctObjects, ctStrings) << "the string parameter is destroyed";
  // A failed conversion clears the values placed before it: the string of argument 2 here.
  EXPECT_EQ(ErrorOf([] {
              // Just argument 0 is wrong here. Whatever string was already converted for the frame
              // has to be destroyed before the error leaves the call, or the count below stays too
              // high.
              Call("vtDescribe", {CVariant::FromString("bad"), CVariant::FromFLOAT(1.0f), CVariant::FromString("abc")});
            }),
            "Function argument 0 for function \"vtDescribe\" is of type \"INDEX\" and can't receive a string value.");
  EXPECT_EQ(memStatsOf<CString>()->as_ctObjects, ctStrings);
}

TEST_F(VariantCallTest, TheFrameIsAlignedWhereverTheStackTopIs) {
  // With the buffer itself aligned to 16, the stack top alone decides how far off the frame
  // starts.
  alignas(16) UBYTE aubData[1024];
  CCallStack cs{aubData, 0};
  // Makes the local buffer the current stack and keeps the previous one. It has to be put back
  // before this function ends, since later calls would otherwise write to a buffer that no longer
  // exists.
  CCallStack *pcsOld = mdSetCallStack(&cs);
  // Starts 0 to 7 cover every remainder modulo 8, so the call has to add any padding itself.
  for (INDEX iStart = 0; iStart < 8; iStart++) {
    SCOPED_TRACE(iStart);
    cs.cs_iTop = iStart;
    EXPECT_STREQ(Call("vtDescribe", {CVariant::FromINDEX(1), CVariant::FromFLOAT(0.5f), CVariant::FromString("s")})
                     .GetString()
                     .ConstData(),
                 "1|0.5|s|0, 0, 0|-1");
    EXPECT_STREQ(Call("vtEcho", {CVariant::FromString("e")}).GetString().ConstData(), "e");
    // The padding must be dropped with the frame: a call started at 3 ends at 3, not at 8.
    EXPECT_EQ(cs.cs_iTop, iStart);
  }
  mdSetCallStack(pcsOld);
}

namespace {

// Null until the script test registers the function, after which FindScriptFunction can hand it
// out.
CMetaGlobal *g_pmgScriptDouble = nullptr;
void *g_pScriptObjectSeen = nullptr;
// Starts at 1 so that reading 0 later proves the slot was really copied.
ULONG g_ulScriptZeroSeen = 1;

// Looks at the name alone. Null for any other name lets the search go on to the native classes.
CMetaGlobal *FindScriptFunction(CDataType *, void *, const char *strFunction) {
  return std::strcmp(strFunction, "Double") == 0 ? g_pmgScriptDouble : nullptr;
}

// A stand-in for the script machine: doubles its one INDEX parameter and leaves the stack as a native entry
// with a result does. Every value takes 8 bytes.
void RunScriptFunction(CMetaGlobal *) {
  CCallStack &cs = *mdGetCallStack();
  UBYTE *pubZero = cs.cs_pubData + cs.cs_iTop - 8;
  UBYTE *pubObject = pubZero - 8;
  UBYTE *pubResult = pubObject - 8;
  UBYTE *pubParameter = pubResult - 8;
  std::memcpy(&g_ulScriptZeroSeen, pubZero, sizeof(ULONG));
  std::memcpy(&g_pScriptObjectSeen, pubObject, sizeof(void *));
  INDEX iValue;
  std::memcpy(&iValue, pubParameter, sizeof(iValue));
  iValue *= 2;
  std::memcpy(pubResult, &iValue, sizeof(iValue));
  cs.cs_iTop -= 16;
}

} // namespace

TEST_F(VariantCallTest, AScriptClassAsksTheScriptMachineFirst) {
  // Runs once per process, because the type and the function go into global tables and must not be
  // registered again when the test is repeated.
  static CDataType_Struct *s_pdtsScripted = [] {
    // The class derives from CVtShape and has its size, so a plain CVtShape can serve as the
    // object in the calls below.
    CDataType_Struct *pdts = memNew<CDataType_Struct>("CVtScripted", 1, nullptr, CTypePtr("CVtShape"), 0, nullptr, 0,
                                                      nullptr, 0UL, DTF_SCRIPTCLASS, SLONG(sizeof(CVtShape)), 0, nullptr);
    mdtRegisterType(pdts);
    CDataType_Function *pdtf = mdtNewFunctionType("Double", CTypePtr("INDEX"), {CTypePtr("INDEX")});
    // Registered without an address: there is no native code behind it, so it can run through the
    // script hooks alone.
    g_pmgScriptDouble = mdDeclareGlobal("CVtScripted::Double", nullptr, CTypePtr(pdtf), MGF_SCRIPT);
    return pdts;
  }();
  CVtShape shape;
  shape.sh_iSides = 3;
  CVariantList vl;
  vl.Add(CVariant::FromINDEX(21));

  EXPECT_EQ(ErrorOf([&] { vmGenericFunctionCall(s_pdtsScripted, &shape, "Double", &vl, TRUE); }),
            "Function \"Double\" is unknown for an object of type \"CVtScripted\".")
      << "without the machine a script class has no functions of its own";
  // By its full name the function is found without the hooks, but it still cannot run.
  EXPECT_EQ(ErrorOf([&] { vmGenericFunctionCall(nullptr, nullptr, "CVtScripted::Double", &vl, TRUE); }),
            "Function \"Double\" is a script function and there is no script machine to run it.");

  const CScriptCallHooks sch = {&FindScriptFunction, &RunScriptFunction};
  // The same member call that failed above now succeeds, so the order of the two halves matters.
  vmSetScriptCallHooks(&sch);
  const INDEX iTop = StackTop();
  // The parameter 21 is doubled to 42 by RunScriptFunction, which also records the object and the
  // zero it found on the stack.
  EXPECT_EQ(vmGenericFunctionCall(s_pdtsScripted, &shape, "Double", &vl, TRUE).GetINDEX(), 42);
  EXPECT_EQ(g_pScriptObjectSeen, &shape);
  EXPECT_EQ(g_ulScriptZeroSeen, 0UL);
  EXPECT_EQ(StackTop(), iTop);
  // Past the script classes the native classes' functions are found.
  EXPECT_EQ(vmGenericFunctionCall(s_pdtsScripted, &shape, "GetSides", nullptr, TRUE).GetINDEX(), 3);
  // Removes the hooks so that other tests, and a repeat of this one, start without a script
  // machine.
  vmSetScriptCallHooks(nullptr);
}
