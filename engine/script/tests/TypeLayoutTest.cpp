// The types that declarations name (derived pointer, reference, handle, smart-pointer and array types) and
// the layout of a module's types: sizes, member offsets (numbers packed, what holds a pointer aligned), lazy
// references and circular nesting.

#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TypeLayoutTest : public CScriptCompileTest {
protected:
  // Compiles one source into the fixture's module; the compile errors, without "file(line) : error : ".
  std::vector<std::string> Compile(const std::string &strSource) {
    return CompileFiles({{"Scripts/Types.ssc", strSource}});
  }

  std::vector<CDataType *> TypesNamed(const char *strName) {
    std::vector<CDataType *> apdt;
    for (CDataType *pdt : sct_pscm->scm_adtTypes) {
      if (std::string(pdt->GetNameText()) == strName) apdt.push_back(pdt);
    }
    return apdt;
  }

  // A script class of the fixture's module with members of the named types (laid out later).
  CDataType_Struct *AddClass(const char *strName, const char *strBase,
                             const std::vector<std::pair<const char *, const char *>> &aMembers) {
    CDataType_Struct *pdts = memNew<CDataType_Struct>();
    pdts->dt_idName = strName;
    pdts->dt_ulFlags = DTF_SCRIPTCLASS;
    if (strBase != nullptr) pdts->dst_tpBase = CTypePtr(strBase);
    pdts->dst_ctMembers = INDEX(aMembers.size());
    pdts->dst_pMembers = ctrAllocateBlock<CDataType_StructMember>(pdts->dst_ctMembers);
    INDEX i = 0;
    for (const auto &[strMember, strType] : aMembers) {
      pdts->dst_pMembers[i++] = CDataType_StructMember(CTypePtr(strType), "", strMember, "", "", -1, 0);
    }
    sct_pscm->AddType(pdts);
    return pdts;
  }

  // The text of the compile error that laying out the module's types raises; empty when none.
  std::string LayOutError() {
    vm_pscmCurrent = sct_pscm;
    CLogWatch lw;
    try {
      scrFinishModuleTypes();
    } catch (const CException &ex) {
      std::string str = ex.GetMessage();
      const size_t i = str.find(" : error : ");
      if (i != std::string::npos) str = str.substr(i + 11);
      while (!str.empty() && str.back() == '\n')
        str.pop_back();
      return str;
    }
    return "";
  }
};

TEST_F(TypeLayoutTest, PointerTypesAreSharedAndEachArrayDeclarationMakesItsOwnType) {
  const std::vector<std::string> astrErrors = Compile("var SLONG a[10];\n"
                                                      "var SLONG *p;\n"
                                                      "var SLONG *q;\n"
                                                      "var SLONG b[10];\n"
                                                      "var UBYTE c[3];\n");
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  const std::vector<CDataType *> apdtPointers = TypesNamed("SLONG*");
  ASSERT_EQ(apdtPointers.size(), 1u);
  EXPECT_EQ(apdtPointers[0]->dt_eKind, DTT_POINTER);
  EXPECT_EQ(apdtPointers[0]->dt_slSize, SLONG(sizeof(void *)));
  EXPECT_EQ(scrGetBaseType(apdtPointers[0]), mdtFindTypeByName("SLONG"));

  const std::vector<CDataType *> apdtArrays = TypesNamed("SLONG&[]");
  ASSERT_EQ(apdtArrays.size(), 2u);
  EXPECT_NE(apdtArrays[0], apdtArrays[1]);
  for (CDataType *pdt : apdtArrays) {
    ASSERT_EQ(pdt->dt_eKind, DTT_ARRAY);
    const CDataType_Array *pda = static_cast<const CDataType_Array *>(pdt);
    ASSERT_EQ(pda->da_ctDimensions, 1);
    EXPECT_EQ(pda->da_piDimensions[0], 10);
    EXPECT_EQ(pdt->dt_slSize, 40);
  }
  const std::vector<CDataType *> apdtBytes = TypesNamed("UBYTE&[]");
  ASSERT_EQ(apdtBytes.size(), 1u);
  EXPECT_EQ(apdtBytes[0]->dt_slSize, 3);
}

TEST_F(TypeLayoutTest, TemplatesMakeHandleAndSmartPointerTypesOnce) {
  // Counted pointers need construction, which module-level variables never get: they are a function's locals.
  const std::vector<std::string> astrErrors = Compile("function void F() {\n"
                                                      "  var Ptr<CModule> r;\n"
                                                      "  var Ptr<CModule> s;\n"
                                                      "}\n"
                                                      "var Handle<CModule> h;\n");
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  const std::vector<CDataType *> apdtSmart = TypesNamed("Ptr<CModule>");
  ASSERT_EQ(apdtSmart.size(), 1u);
  EXPECT_EQ(apdtSmart[0]->dt_eKind, DTT_SMARTPOINTER);
  EXPECT_EQ(scrGetBaseType(apdtSmart[0]), mdtFindTypeByName("CModule"));
  const std::vector<CDataType *> apdtHandles = TypesNamed("Handle<CModule>");
  ASSERT_EQ(apdtHandles.size(), 1u);
  EXPECT_EQ(apdtHandles[0]->dt_eKind, DTT_HANDLE);
  EXPECT_EQ(apdtHandles[0]->dt_slSize, 4);
}

TEST_F(TypeLayoutTest, RefusedDeclarationsNameTheirFault) {
  struct Case {
    const char *strSource;
    const char *strError;
  };
  const Case aCases[] = {
      {"var SLONG m[2][3];\n", "Multi dimensional arays are not supported at the moment."},
      {"var Ptr<SLONG> x;\n",
       "type \"SLONG\" is not derived from \"CResource\", so Ptr<SLONG> can't be declared."},
      {"var Ptr<CNoSuchThing> y;\n", "unable to resolve type \"CNoSuchThing\"."},
  };
  for (const Case &c : aCases) {
    const std::vector<std::string> astrErrors = Compile(c.strSource);
    ASSERT_FALSE(astrErrors.empty()) << c.strSource;
    EXPECT_EQ(astrErrors[0], c.strError) << c.strSource;
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << c.strSource;
  }
}

TEST_F(TypeLayoutTest, NumbersArePackedAfterTheBaseAndAPointerIsAligned) {
  // CInner: UBYTE at 0, ULONG at 1, SWORD at 5: 7 bytes of numbers, which need no alignment. COuter derives
  // from it and holds a CInner (packed too: its 7 bytes need none) and a pointer to a class declared after it,
  // which goes from 15 to the next multiple of the pointer's width; the size is rounded up to that width.
  AddClass("COuter", "CInner", {{"o_ubFlag", "UBYTE"}, {"o_inner", "CInner"}, {"o_pLater", "CLater*"}});
  CDataType_Struct *pdtsInner =
      AddClass("CInner", nullptr, {{"i_ub", "UBYTE"}, {"i_ul", "ULONG"}, {"i_sw", "SWORD"}});
  CDataType_Struct *pdtsOuter = static_cast<CDataType_Struct *>(TypesNamed("COuter")[0]);
  // The pointer to the later class is made the way a declaration makes it: with the name only.
  vm_pscmCurrent = sct_pscm;
  pdtsOuter->dst_pMembers[2].sm_tpType = scrMakePointerType(CTypePtr("CLater"));
  AddClass("CLater", nullptr, {{"l_d", "DOUBLE"}});
  ASSERT_EQ(LayOutError(), "");
  const SLONG s = SLONG(sizeof(void *));
  struct Case {
    const CDataType_Struct *pdts;
    INDEX iMember;
    SLONG slOffset;
  };
  const Case aCases[] = {{pdtsInner, 0, 0}, {pdtsInner, 1, 1}, {pdtsInner, 2, 5},
                         {pdtsOuter, 0, 7}, {pdtsOuter, 1, 8}, {pdtsOuter, 2, 16}};
  for (const Case &c : aCases) {
    EXPECT_EQ(c.pdts->dst_pMembers[c.iMember].sm_slOffset, c.slOffset) << c.pdts->GetNameText() << c.iMember;
  }
  EXPECT_EQ(pdtsInner->dt_slSize, 7);
  EXPECT_EQ(pdtsOuter->dt_slSize, 16 + s);
  EXPECT_EQ(scrGetBaseType(pdtsOuter->dst_pMembers[2].sm_tpType.tp_pdtType), TypesNamed("CLater")[0]);
}

// Classes as the compiler declares them: the data-type word at 0 and the state word at 8 come first, so a
// root class's own members start at 12. Numbers stay packed; a string, an identifier, a pointer, a class and
// an array of strings or of classes start at a multiple of 8, and every class's size is a multiple of 8.
TEST_F(TypeLayoutTest, CompiledClassesAlignWhatHoldsAPointer) {
  if (VM_SLOT != 8) GTEST_SKIP() << "the offsets are worked out for 8-byte pointers";
  const std::vector<std::string> astrErrors = Compile("ver(1) struct CPtrFirst { var CString s; };\n"
                                                      "ver(1) struct CAfterByte { var UBYTE b; var CString s; };\n"
                                                      "ver(1) struct CAfterLong { var SLONG n; var CString s; var SLONG m; };\n"
                                                      "ver(1) struct CNested { var UBYTE b; var CPtrFirst inner; var UBYTE c; };\n"
                                                      "ver(1) struct CStrings { var UBYTE b; var CString as[3]; };\n"
                                                      "ver(1) struct CIdent { var SWORD w; var IDENT id; };\n"
                                                      "ver(1) struct CNumbers { var UBYTE b; var SLONG n; var SWORD w; };\n"
                                                      "ver(1) struct CDerived : CNumbers { var UBYTE c; var CDerived *p; };\n"
                                                      "ver(1) struct CObjects { var UBYTE b; var CNumbers an[2]; };\n");
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  struct Case {
    const char *strClass;
    std::vector<std::pair<const char *, SLONG>> aMembers;
    SLONG slSize;
  };
  const Case cases[] = {
      // 12 goes up to 16; 16 + 8 = 24.
      {"CPtrFirst", {{"s", 16}}, 24},
      {"CAfterByte", {{"b", 12}, {"s", 16}}, 24},
      // The SLONG fills 12 to 16; m behind the string at 24 ends at 28, rounded up to 32.
      {"CAfterLong", {{"n", 12}, {"s", 16}, {"m", 24}}, 32},
      // The inner class (24 bytes) at 16, c at 40; 41 rounded up to 48.
      {"CNested", {{"b", 12}, {"inner", 16}, {"c", 40}}, 48},
      // Three strings of 8 bytes from 16 to 40.
      {"CStrings", {{"b", 12}, {"as", 16}}, 40},
      {"CIdent", {{"w", 12}, {"id", 16}}, 24},
      // Numbers only: packed from 12 to 19, rounded up to 24 for the data-type word of the next element.
      {"CNumbers", {{"b", 12}, {"n", 13}, {"w", 17}}, 24},
      // Behind the base's 24 bytes: c at 24, the pointer from 25 up to 32; 40 in all.
      {"CDerived", {{"c", 24}, {"p", 32}}, 40},
      // Two 24-byte elements from 16 to 64.
      {"CObjects", {{"b", 12}, {"an", 16}}, 64},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strClass);
    ASSERT_EQ(TypesNamed(c.strClass).size(), 1u);
    const CDataType_Struct *pdts = TypesNamed(c.strClass)[0]->AsStruct();
    ASSERT_NE(pdts, nullptr);
    for (const auto &[strMember, slOffset] : c.aMembers) {
      const CDataType_StructMember *psm = pdts->FindMember(strMember);
      ASSERT_NE(psm, nullptr) << strMember;
      EXPECT_EQ(psm->sm_slOffset, slOffset) << strMember;
    }
    EXPECT_EQ(pdts->dt_slSize, c.slSize);
  }
}

TEST_F(TypeLayoutTest, AnArrayMemberOfALaterClassIsSizedByTheLayout) {
  vm_pscmCurrent = sct_pscm;
  CDataType_Struct *pdtsHolder = AddClass("CHolder", nullptr, {{"h_a", "SLONG"}});
  // Three elements of a class that has no size yet when the array type is made.
  const INDEX iThree = 3;
  CDataType_Array *pda = memNew<CDataType_Array>("CCell&[]", 1, CTypePtr("CCell"), 1, &iThree, ULONG(0), 0);
  sct_pscm->AddType(pda);
  pdtsHolder->dst_pMembers[0].sm_tpType = CTypePtr(pda);
  AddClass("CCell", nullptr, {{"c_sl", "SLONG"}, {"c_ub", "UBYTE"}});
  ASSERT_EQ(LayOutError(), "");
  EXPECT_EQ(pda->dt_slSize, 15);
  EXPECT_EQ(pdtsHolder->dt_slSize, 15);
}

TEST_F(TypeLayoutTest, LayoutFaultsAreReportedWithTheirNames) {
  struct Case {
    const char *strTitle;
    std::vector<std::vector<const char *>> aastrClasses; // name, base (or ""), then member name/type pairs
    const char *strError;
  };
  const Case aCases[] = {
      {"two classes holding each other",
       {{"CA", "", "a_b", "CB"}, {"CB", "", "b_a", "CA"}},
       "circular type nesting :\"CA\" -> \"CB\" -> \"CA\"."},
      {"a class holding itself",
       {{"CSelf", "", "s_self", "CSelf"}},
       "circular type nesting :\"CSelf\" -> \"CSelf\"."},
      {"a member of a type no one declares",
       {{"CLonely", "", "l_x", "CMissing"}},
       "unable to resolve data type : \"CMissing\"."},
      {"a base no one declares", {{"CChild", "CNoParent"}}, "unable to resolve data type : \"CNoParent\"."},
  };
  for (const Case &c : aCases) {
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    for (const std::vector<const char *> &astr : c.aastrClasses) {
      std::vector<std::pair<const char *, const char *>> aMembers;
      for (size_t i = 2; i + 1 < astr.size(); i += 2)
        aMembers.emplace_back(astr[i], astr[i + 1]);
      AddClass(astr[0], *astr[1] != 0 ? astr[1] : nullptr, aMembers);
    }
    EXPECT_EQ(LayOutError(), c.strError) << c.strTitle;
  }
}

TEST_F(TypeLayoutTest, ASelfPointerAndATypeLaidOutBeforeAreAccepted) {
  vm_pscmCurrent = sct_pscm;
  CDataType_Struct *pdtsNode = AddClass("CNode", nullptr, {{"n_pNext", "SLONG"}, {"n_hPrev", "SLONG"}});
  pdtsNode->dst_pMembers[0].sm_tpType = scrMakePointerType(CTypePtr("CNode"));
  pdtsNode->dst_pMembers[1].sm_tpType = scrMakeHandleType(CTypePtr("CNode"));
  ASSERT_EQ(LayOutError(), "");
  // The pointer and the 32-bit handle, rounded up to the pointer's width.
  EXPECT_EQ(pdtsNode->dt_slSize, 2 * SLONG(sizeof(void *)));
  // Laid out once: a second layout changes nothing even when the members were moved meanwhile.
  pdtsNode->dst_pMembers[1].sm_slOffset = 99;
  ASSERT_EQ(LayOutError(), "");
  EXPECT_EQ(pdtsNode->dst_pMembers[1].sm_slOffset, 99);
}

TEST_F(TypeLayoutTest, RecompilingAModuleDeclaresItsTypesAfresh) {
  // The second compilation of the same source would meet its own enumeration and pointer type of the
  // first one if they were kept.
  const char *strSource = "enum EDoorState { DS_OPEN, DS_SHUT };\nvar SLONG *p;\n";
  ASSERT_TRUE(Compile(strSource).empty());
  const CDataType *pdtFirstEnum = TypesNamed("EDoorState")[0];
  ASSERT_EQ(mdtFindTypeByName("EDoorState"), pdtFirstEnum);
  const std::vector<std::string> astrErrors = Compile(strSource);
  EXPECT_TRUE(astrErrors.empty()) << astrErrors[0];
  EXPECT_TRUE(sct_pscm->scm_bCompiled);
  ASSERT_EQ(TypesNamed("EDoorState").size(), 1u);
  ASSERT_EQ(TypesNamed("SLONG*").size(), 1u);
  EXPECT_EQ(mdtFindTypeByName("EDoorState"), TypesNamed("EDoorState")[0]);
  EXPECT_EQ(sct_pscm->scm_adtTypes.Count(), 2);
}

} // namespace
