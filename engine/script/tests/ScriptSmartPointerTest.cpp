// A smart pointer left of '.' and '->' reaches the members and functions of the object it holds, whether it
// is a local or a member of this, and its reference goes back when it is set to NULL or its scope ends.

#include "engine/script/tests/ScriptCompileFixture.h"

#include "core/meta/Globals.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"

#include <cstring>
#include <string>
#include <vector>

// A resource with a counter that scripts read and write through smart pointers; script classes over it keep
// their class and state in the two words that objects of script classes have.
class CSpTally : public CResource {
  MD_DECLARE_CLASS(CSpTally)
public:
  SLONG st_slCount = 0;
  CDataType *ena_ulDataType = nullptr;
  INDEX ena_iCurrentState = 0;
};
MD_MODULE("ScriptSmartPointerTestTypes");
MD_BEGIN_CLASS(CSpTally, CResource, 1, MDO_CREATABLE)
MD_MEMBER(st_slCount, "1")
MD_MEMBER(ena_ulDataType, "2")
MD_MEMBER(ena_iCurrentState, "3")
MD_FLAGS(DTF_ADAPTER)
MD_END_CLASS();

namespace {

const char *const g_strSources =
    "ver(1) struct CSpScripted : CSpTally {\n"
    "  function SLONG Twice() { return st_slCount * 2; }\n"
    "};\n"
    "ver(1) struct CSpHolder {\n"
    "  var Ptr<CSpTally> h_pTally;\n"
    "  function SLONG Hold(CSpTally *pt) {\n"
    "    h_pTally = pt;\n"
    "    h_pTally->st_slCount += 1;\n"
    "    return h_pTally.st_slCount;\n"
    "  }\n"
    "};\n"
    "function SLONG ThroughLocal(CSpTally *pt) {\n"
    "  var Ptr<CSpTally> p;\n"
    "  p = pt;\n"
    "  p->st_slCount = p.st_slCount + 5;\n"
    "  return p->st_slCount * 10 + p.st_slCount;\n"
    "}\n"
    "function SLONG ThroughMember(CSpTally *pt) {\n"
    "  var CSpHolder h;\n"
    "  return h.Hold(pt) * 100 + h.Hold(pt);\n"
    "}\n"
    "function SLONG Cleared(CSpTally *pt) {\n"
    "  var Ptr<CSpTally> p;\n"
    "  p = pt;\n"
    "  p = NULL;\n"
    "  return 1;\n"
    "}\n"
    "function SLONG CallThrough(CSpScripted *ps) {\n"
    "  var Ptr<CSpScripted> p;\n"
    "  p = ps;\n"
    "  return p->Twice() * 10 + p.Twice();\n"
    "}\n";

class ScriptSmartPointerTest : public CScriptCompileTest {
protected:
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdRunRegistrations("ScriptSmartPointerTestTypes");
      return true;
    }();
    (void)s_bDone;
  }

  // Runs a global function of the module on one pointer argument and returns its SLONG result.
  SLONG Call(const char *strFunction, void *pArgument) {
    return sctRunRecord(strFunction, {pArgument}, nullptr, sct_pscm);
  }
};

TEST_F(ScriptSmartPointerTest, MembersAndFunctionsAreReachedThroughSmartPointers) {
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Smart.ssc", g_strSources}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  CDataType *pdtScripted = mdtFindTypeByName("CSpScripted");
  ASSERT_NE(pdtScripted, nullptr);
  struct Case {
    const char *strFunction;
    bool bScripted; // an object of the script class over the resource
    SLONG slCount;  // the counter before the call
    SLONG slResult;
    SLONG slCountAfter;
  };
  const Case aCases[] = {
      {"ThroughLocal", false, 2, 77, 7},    // 2 + 5, read through '->' and '.'
      {"ThroughMember", false, 2, 304, 4},  // 3 * 100 + 4: the member of this, incremented twice
      {"CallThrough", true, 4, 88, 4},      // Twice() through '->' and '.': 8 * 10 + 8
      // NULL gives the reference back: a whole null pointer, not the 32-bit constant and what lies behind it.
      {"Cleared", false, 2, 1, 2},
  };
  for (const Case &c : aCases) {
    CDataType *pdt = c.bScripted ? pdtScripted : mdtFindTypeByName("CSpTally");
    CMetaPointer mp = pdt->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdt, -1);
    ASSERT_NE(mp.mp_pObject, nullptr) << c.strFunction;
    auto *pst = static_cast<CSpTally *>(mp.mp_pObject);
    pst->st_slCount = c.slCount;
    // The test's own reference: the script's last release must not delete the object.
    CSmartObject::AddRef(pst);
    EXPECT_EQ(Call(c.strFunction, pst), c.slResult) << c.strFunction;
    EXPECT_EQ(pst->st_slCount, c.slCountAfter) << c.strFunction;
    EXPECT_EQ(pst->so_slReferences, 1) << c.strFunction << ": the script's references are given back";
    // The test's reference goes without the release that would delete the object: its class deletes it.
    pst->so_slReferences = 0;
    pdt->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdt, pst, -1);
  }
}

} // namespace
