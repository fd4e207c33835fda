// Script classes compiled from two sources: a base and a derived class with members and their metadata,
// constructors and a destructor, an override reached through the class's table; objects made and deleted
// through the metadata; the layout's offsets and the class checks' messages.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/tests/ScriptTestActor.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Script source texts are compiled into a module, and the results are then looked up by name:
// types through mdtFindTypeByName, function records through mdFindGlobal. Objects are raw memory
// to the C++ side, so members are read by offset with At and script code is run on them with
// CallMember. Script destructors report back by adding to the global counter below, which the
// tests compare before and after a delete. Objects have to be deleted while the module holding
// their destructor code still exists. The tests for refused sources compare just the first logged
// error with an exact text.
SLONG scls_ctDestroyed = 0;
// The name has to match the string that RegisterOnce passes to mdRunRegistrations; otherwise the
// counter isn't registered and script destructors that name it don't compile.
MD_MODULE("ScriptClassTestGlobals");
// Registers the C++ counter under its own name and as an SLONG, so that "scls_ctDestroyed += 1" in
// script code changes this very variable.
MD_VARIABLE_AS(scls_ctDestroyed, "SLONG", 2);

// An engine class known to the metadata, which the script class CSvMadeBase in g_strMaker takes as
// its base.
MD_BEGIN_CLASS(CSvActor, CObject, 1, MDO_CREATABLE)
MD_MEMBER(ena_ulDataType, "1")
MD_MEMBER(ena_iCurrentState, "2")
MD_FLAGS(DTF_ADAPTER)
MD_END_CLASS();

namespace {

// Describe calls Kind without naming a class, so the result depends on the object's class: 1 * 10
// + 5 = 15 for a plain CSvBase. The _(7) gives b_ubFlag its ID, and the separate _("Flag" Min="0")
// line after it attaches a label and a hint to that same member. The order of the two variables
// fixes the offsets that the layout test expects.
const char *const g_strClassBase = "ver(1) struct CSvBase {\n"
                              "  var SLONG b_slCount;\n"
                              "  var _(7) UBYTE b_ubFlag;\n"
                              "  _(\"Flag\" Min=\"0\")\n"
                              "  function SLONG Kind() { return 1; }\n"
                              "  function SLONG Describe() { return Kind() * 10 + b_slCount; }\n"
                              "  constructor { b_slCount = 5; }\n"
                              "};\n";
// The constructor doesn't call the base's, yet it reads b_slCount: the base constructor has
// already set 5 by then, so the count becomes 6. If the order were reversed, the base would
// overwrite it with 5. d_slMask is left unset on purpose of the arithmetic in later cases, which
// count on it starting at 0.
const char *const g_strDerived = "ver(2) struct CSvDerived : CSvBase {\n"
                                 "  var FLOAT d_fScale;\n"
                                 "  var SLONG d_slMask; flags(SMF_NONE | SMF_BROWSE)\n"
                                 "  function SLONG Kind() { return 2; }\n"
                                 "  constructor { d_fScale = 1.5; b_slCount = b_slCount + 1; }\n"
                                 "  destructor { scls_ctDestroyed += 1; }\n"
                                 "};\n";

// Adds to the compile fixture the counter's registration, numbered source names and raw access to
// script objects. The module, the temporary directory and the compiler's start and stop come from
// the base class.
class ScriptClassTest : public CScriptCompileTest {
protected:
  // SetUp calls this after the core types are registered and before the compiler starts, so the
  // counter is known by the time a source is compiled.
  void RegisterOnce() override {
    // SetUp runs for each test, but a function-local static is initialised once per process, so
    // the lambda registers the names a single time.
    static const bool s_bDone = [] {
      mdRunRegistrations("ScriptClassTestGlobals");
      return true;
    }();
    (void)s_bDone;
  }

  // Compiles the sources, one file each; the compile errors without "file(line) : error : ".
  std::vector<std::string> Compile(const std::vector<std::string> &astrSources, CScriptModule *pscm = nullptr,
                                   const char *strPrefix = "Class") {
    std::vector<std::pair<std::string, std::string>> aFiles;
    // The index makes the names predictable: the third source of a default call is
    // Scripts/Class2.ssc, which the stack dump test searches for in the log. A second module in
    // the same test needs another prefix, because both write to the fixture's one temporary
    // directory and would otherwise use the same paths.
    for (size_t i = 0; i < astrSources.size(); i++)
      aFiles.emplace_back("Scripts/" + std::string(strPrefix) + std::to_string(i) + ".ssc", astrSources[i]);
    // CompileFiles clears the module's source list first, so a second call on the same module
    // replaces its sources instead of adding to them. A null pscm selects the fixture's module.
    return CompileFiles(aFiles, pscm);
  }

  // Runs a member function record on an object, in the record's module, and returns its SLONG result.
  SLONG CallMember(const char *strRecord, void *pObject) { return sctRunRecord(strRecord, {}, pObject); }

  // Copies the bytes out, since no C++ type describes a script object and a cast pointer would
  // break the aliasing rules. T must be trivially copyable, and slOffset counts bytes from the
  // object's start.
  template <class T> static T At(const void *pObject, SLONG slOffset) {
    T v;
    std::memcpy(&v, static_cast<const UBYTE *>(pObject) + slOffset, sizeof(T));
    return v;
  }
};

// Compiles the two classes once and checks what the metadata says about them without making an
// object: base link, versions, member offsets, IDs, flags, sizes and the virtual function tables.
TEST_F(ScriptClassTest, TwoSourcesDeclareClassesThatLayOutInOrder) {
  const std::vector<std::string> astrErrors = Compile({g_strClassBase, g_strDerived});
  // The streamed text is evaluated just when the assertion fails, so astrErrors[0] is read only if
  // there is an error to show.
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  ASSERT_TRUE(sct_pscm->scm_bCompiled);
  CDataType_Struct *pdtsBase = mdtFindTypeByName("CSvBase")->AsStruct();
  CDataType_Struct *pdtsDerived = mdtFindTypeByName("CSvDerived")->AsStruct();
  ASSERT_NE(pdtsBase, nullptr);
  ASSERT_NE(pdtsDerived, nullptr);
  EXPECT_EQ(pdtsDerived->GetBase(), pdtsBase);
  EXPECT_EQ(pdtsBase->dt_iFormat, 1);
  EXPECT_EQ(pdtsDerived->dt_iFormat, 2);
  EXPECT_NE(pdtsBase->dt_ulFlags & DTF_SCRIPTCLASS, 0u);
  // The base: the data-type word (a pointer), the state word, then its members packed.
  struct Case {
    const CDataType_Struct *pdts;
    const char *strMember;
    SLONG slOffset;
    const char *strID;
    ULONG ulFlags;
  };
  // The first word of an object is a pointer and fills one slot. With 8-byte slots the base's
  // members lie at 0, 8, 12 and 16.
  const SLONG s = VM_SLOT;
  const Case aCases[] = {
      {pdtsBase, "ena_ulDataType", 0, "16777216", SMF_TEMPORARY},
      {pdtsBase, "ena_iCurrentState", s, "16777217", 0x4000},
      {pdtsBase, "b_slCount", s + 4, "", 0},
      {pdtsBase, "b_ubFlag", s + 8, "7", 0},
      // The base's s + 9 bytes rounded up to the pointer's width (24 bytes), which the class needs for its
      // data-type word.
      {pdtsDerived, "d_fScale", 24, "", 0},
      {pdtsDerived, "d_slMask", 28, "", 0xA},
  };
  // FindMember is asked on the class that declares the member, and the assertion stops the test
  // before a missing one is dereferenced.
  for (const Case &c : aCases) {
    const CDataType_StructMember *psm = c.pdts->FindMember(c.strMember);
    ASSERT_NE(psm, nullptr) << c.strMember;
    EXPECT_EQ(psm->sm_slOffset, c.slOffset) << c.strMember;
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.strID) << c.strMember;
    EXPECT_EQ(psm->sm_ulFlags, c.ulFlags) << c.strMember;
  }
  // b_ubFlag ends at byte 17 with 8-byte slots, which rounds up to 24. The derived class adds two
  // 4-byte members, 24 + 4 + 4 = 32, already a multiple of 8, so nothing is added at its end.
  EXPECT_EQ(pdtsBase->dt_slSize, 24);
  EXPECT_EQ(pdtsDerived->dt_slSize, 32);
  const CDataType_StructMember *psmFlag = pdtsBase->FindMember("b_ubFlag");
  EXPECT_STREQ(psmFlag->GetLabel(), "Flag");
  EXPECT_EQ(std::string(psmFlag->GetHint("Min").ConstData()), "0");

  // Each class has its functions and a constructor and destructor record; the override keeps the base's slot.
  for (const char *strRecord :
       {"CSvBase::Kind", "CSvBase::Describe", "CSvBase::Constructor", "CSvBase::Destructor",
        "CSvDerived::Kind", "CSvDerived::Constructor", "CSvDerived::Destructor"}) {
    // CSvBase writes no destructor, but a record with a code position is still expected for it.
    // CSvDerived::Describe isn't in the list because that function is inherited.
    const CMetaGlobal *pmg = mdFindGlobal(strRecord);
    ASSERT_NE(pmg, nullptr) << strRecord;
    EXPECT_GE(pmg->mg_iCodePosition, 0) << strRecord;
  }
  // Two functions plus the constructor and the destructor make four entries. The derived class has
  // the same number because its Kind, constructor and destructor take over existing slots.
  ASSERT_EQ(pdtsBase->dst_ctVirtualFunctions, 4);
  ASSERT_EQ(pdtsDerived->dst_ctVirtualFunctions, 4);
  EXPECT_EQ(pdtsBase->dst_ppmgVirtualFunctions[0], mdFindGlobal("CSvBase::Kind"));
  EXPECT_EQ(pdtsDerived->dst_ppmgVirtualFunctions[0], mdFindGlobal("CSvDerived::Kind"));
  // A function that isn't overridden keeps the base's record in the derived table, so slot 1 holds
  // the same pointer in both classes.
  EXPECT_EQ(pdtsDerived->dst_ppmgVirtualFunctions[1], mdFindGlobal("CSvBase::Describe"));
  EXPECT_EQ(pdtsDerived->dst_ppmgVirtualFunctions[2], mdFindGlobal("CSvDerived::Constructor"));
}

// Creates and deletes one object of each class through the type's function table, which is how C++
// code handles a class it has no declaration for, and checks the constructors' effects directly in
// the object's memory.
TEST_F(ScriptClassTest, ObjectsMadeThroughTheMetadataRunTheirConstructorsAndOverrides) {
  const std::vector<std::string> astrErrors = Compile({g_strClassBase, g_strDerived});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  CDataType *pdtBase = mdtFindTypeByName("CSvBase");
  CDataType *pdtDerived = mdtFindTypeByName("CSvDerived");
  const SLONG s = VM_SLOT;

  CMetaPointer mpBase = pdtBase->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtBase, -1);
  ASSERT_NE(mpBase.mp_pObject, nullptr);
  // The first word tells the object's class, and the virtual calls below depend on it. It must be
  // the type the object was created with.
  EXPECT_EQ(At<CDataType *>(mpBase.mp_pObject, 0), pdtBase);
  EXPECT_EQ(At<SLONG>(mpBase.mp_pObject, s), -1) << "no state yet";
  EXPECT_EQ(At<SLONG>(mpBase.mp_pObject, s + 4), 5);

  CMetaPointer mpDerived = pdtDerived->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtDerived, -1);
  ASSERT_NE(mpDerived.mp_pObject, nullptr);
  EXPECT_EQ(At<CDataType *>(mpDerived.mp_pObject, 0), pdtDerived) << "the derived constructor ran last";
  EXPECT_EQ(At<SLONG>(mpDerived.mp_pObject, s + 4), 6) << "the base part first, then the derived body";
  EXPECT_EQ(At<FLOAT>(mpDerived.mp_pObject, 24), 1.5f) << "behind the base's 24 bytes";

  // Describe is the base's code; its call of Kind reaches the class of the object: 1 * 10 + 5, 2 * 10 + 6.
  EXPECT_EQ(CallMember("CSvBase::Describe", mpBase.mp_pObject), 15);
  // The record named here is the base's, but the object passed is a CSvDerived, so slot 0 of its
  // table leads to the Kind that returns 2.
  EXPECT_EQ(CallMember("CSvBase::Describe", mpDerived.mp_pObject), 26);

  // The counter is shared by the whole process and isn't reset between tests, so the checks use
  // the difference from this value.
  const SLONG ctBefore = scls_ctDestroyed;
  pdtDerived->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtDerived, mpDerived.mp_pObject, -1);
  EXPECT_EQ(scls_ctDestroyed, ctBefore + 1);
  pdtBase->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtBase, mpBase.mp_pObject, -1);
  // The base's destructor doesn't touch the counter, so the total stays at one more than before.
  EXPECT_EQ(scls_ctDestroyed, ctBefore + 1);
}

// Each case is a set of sources that must be refused. The first logged error has to match the text
// exactly, so changing the wording of a compiler message means changing it here as well.
TEST_F(ScriptClassTest, ClassChecksNameTheirFault) {
  struct Case {
    std::vector<std::string> astrSources;
    const char *strError;
  };
  // Some rows fix details of the checks. Names are compared without regard to case: P_X clashes
  // with the base's p_x, and M1 counts as an override of m1, leaving just m2 in the list of
  // missing components. Argument numbers start at 0, so a difference in Mix's second argument is
  // reported as argument 1.
  const Case aCases[] = {
      {{"ver(1) struct CTwice { constructor {} constructor {} };\n"},
       "Class contains more then one constructor."},
      {{"ver(1) struct CTwiceD { destructor {} destructor {} };\n"},
       "Class contains more then one destructor."},
      {{"ver(1) struct CLoop : CLoop { };\n"}, "Class can't be derived from itself."},
      {{"ver(1) struct CDup { };\nver(1) struct CDup { };\n"}, "redeclaration of type \"CDup\"."},
      {{"ver(1) struct CBoth { var _(3) SLONG x; alias(ex) };\n"},
       "a struct member x has both a meta ID and an alias specified."},
      {{"ver(1) struct CBadFlag { var SLONG x; flags(SMF_WHATEVER) };\n"}, "invalid meta flag in 'flags()'."},
      {{"ver(1) struct CSame { var SLONG x; var FLOAT x; };\n"},
       "two member variables of class CSame share the same name: x"},
      {{"ver(1) struct CP { var SLONG p_x; };\nver(1) struct CQ : CP { var SLONG P_X; };\n"},
       "member variable P_X of class CQ share the same name with a member of it's base class CP."},
      // The second record of one name is refused when it is declared, before the class checks run.
      {{"ver(1) struct CM { function void Go() {} function void Go() {} };\n"},
       "redefinition of function CM::Go."},
      {{"ver(1) struct CA { function SLONG Mix(SLONG a, SLONG b) { return a; } };\n",
        "ver(1) struct CB : CA { function SLONG Mix(SLONG a, FLOAT b) { return a; } };\n"},
       "function override for function CB::Mix differs in argument type for argument 1."},
      {{"ver(1) struct CR { function SLONG Get() { return 1; } };\n"
        "ver(1) struct CS : CR { function FLOAT Get() { return 1; } };\n"},
       "function override for function Get differs in return type."},
      {{"ver(1) struct CC1 { components { CNoSuchType c1 = \"a.tex\"; } };\n"},
       "unknown component type: CNoSuchType."},
      {{"ver(1) struct CC2 { components { CService c1 = \"a.tex\"; } };\n"},
       "component type is not a resource: CService."},
      {{"ver(1) struct CC3 { components { CModule m1 = \"a.mod\"; CModule m2 = \"b.mod\"; } };\n"
        "ver(1) struct CC4 : CC3 { components { CModule M1 = \"c.mod\"; } };\n"},
       // Each missing name is appended as " name, " to the list, which starts empty.
       "some components from class CC3 are not overriden in the derived class CC4. Component names are:  "
       "m2."},
      {{"ver(1) struct CC5 { components { CModule m1 = \"a.mod\"; } };\n"
        "ver(1) struct CC6 : CC5 { components { CResourceFileType m1 = \"c.mod\"; } };\n"},
       "component override doesn't match the type of the base class component for component m1 in class "
       "CC6."},
      {{"ver(1) struct CN { function void Put(SLONG a) {} };\n"
        "ver(1) struct CO : CN { function void Put(SLONG a, SLONG b) {} };\n"},
       "function override for function CO::Put differs in number of arguments."},
  };
  for (const Case &c : aCases) {
    // Each case starts with a new module. sct_pscm has to point to a live one again right away,
    // because Compile uses it by default and TearDown deletes it.
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    const std::vector<std::string> astrErrors = Compile(c.astrSources);
    ASSERT_FALSE(astrErrors.empty()) << c.strError;
    EXPECT_EQ(astrErrors[0], c.strError);
    // Logging an error isn't enough: the module must also stay marked as not compiled.
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << c.strError;
  }
}


// A class that reaches its own members through this, its array member, another object through a pointer
// member, a new object through a handle and a cast, and its base's own function through super.
const char *const g_strUser = "ver(1) struct CSvUser : CSvDerived {\n"
                              "  var SLONG u_aslValues[3];\n"
                              "  var CSvBase *u_pOther;\n"
                              "  function SLONG Kind() { return 3; }\n"
                              "  function SLONG BaseKind() { return super.Kind(); }\n"
                              "  function SLONG ThroughThis() { return this->Describe(); }\n"
                              "  function SLONG Members() {\n"
                              "    this->d_slMask = 4;\n"
                              "    u_aslValues[1] = 7;\n"
                              "    u_aslValues[2] = d_slMask + u_aslValues[1];\n"
                              "    return u_aslValues[2] * 10 + u_aslValues[0];\n"
                              "  }\n"
                              "  function SLONG Other() { return u_pOther->Describe() + u_pOther->b_slCount; }\n"
                              "  function SLONG LocalObject() { var CSvDerived d; return d.Describe() * 10 + d.d_slMask; }\n"
                              "  function SLONG LocalArray() {\n"
                              "    var CSvDerived ad[3];\n"
                              "    return ad[0].b_slCount + ad[1].b_slCount * 10 + ad[2].Describe() * 100;\n"
                              "  }\n"
                              "};\n";
// Objects that handles refer to: script classes over an engine class.
const char *const g_strMaker = "ver(1) struct CSvMadeBase : CSvActor {\n"
                               "  function SLONG Kind() { return 1; }\n"
                               "};\n"
                               "ver(1) struct CSvMade : CSvMadeBase {\n"
                               "  var SLONG m_slMask;\n"
                               "  function SLONG Kind() { return 2; }\n"
                               "  destructor { scls_ctDestroyed += 1; }\n"
                               "};\n"
                               "ver(1) struct CSvMaker : CSvMadeBase {\n"
                               "  function SLONG Made() {\n"
                               "    var Handle<CSvMadeBase> h;\n"
                               "    h = memNew(CSvMade);\n"
                               "    var SLONG sl = h.Kind();\n"
                               "    var CSvMade *p = cast(CSvMade, h);\n"
                               "    p->m_slMask = 9;\n"
                               "    sl = sl * 100 + p->m_slMask;\n"
                               "    memDelete(h);\n"
                               "    return sl;\n"
                               "  }\n"
                               "};\n";

// Runs the member functions of CSvUser on one object, then a CSvMaker function that creates and
// deletes an object itself, all with the four sources in a single module. The destructor count at
// the end shows that script code cleans up its local objects.
TEST_F(ScriptClassTest, MembersArraysObjectsAndSuperCalls) {
  const std::vector<std::string> astrErrors = Compile({g_strClassBase, g_strDerived, g_strUser, g_strMaker});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  CDataType *pdtUser = mdtFindTypeByName("CSvUser");
  CDataType *pdtBase = mdtFindTypeByName("CSvBase");
  ASSERT_NE(pdtUser, nullptr);
  CMetaPointer mpUser = pdtUser->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtUser, -1);
  CMetaPointer mpBase = pdtBase->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtBase, -1);
  const SLONG slOther = pdtUser->AsStruct()->FindMember("u_pOther")->sm_slOffset;
  // Stores the address of the base object in u_pOther from outside, since no script code sets it.
  // CSvUser::Other follows this pointer, so it must be filled in before the cases run. The user
  // object doesn't own the target, which is deleted separately at the end.
  std::memcpy(static_cast<UBYTE *>(mpUser.mp_pObject) + slOther, &mpBase.mp_pObject, sizeof(void *));

  // Taken after the objects are made and before script code runs, so that just the objects
  // destroyed by the calls are counted.
  const SLONG ctDestroyed = scls_ctDestroyed;
  struct Case {
    const char *strRecord;
    SLONG slResult;
  };
  // LocalObject also shows that a local object's memory starts zeroed: d_slMask has no initialiser
  // and adds 0 to 26 * 10. For the array the sum is 6 + 60 + 2600.
  const Case aCases[] = {
      {"CSvUser::BaseKind", 2},     // the base's own Kind, not the override
      {"CSvUser::ThroughThis", 36}, // Kind() of the object's class: 3 * 10 + 6
      {"CSvUser::Members", 110},    // (4 + 7) * 10 + the zeroed first element
      {"CSvUser::Other", 20},       // the other object's Describe (1 * 10 + 5) and its count 5
      {"CSvUser::LocalObject", 260}, // a local object constructed (2 * 10 + 6) and destructed at the return
      // Each element constructed (5 from the base, + 1 from the class): 6 + 6 * 10 + (2 * 10 + 6) * 100.
      {"CSvUser::LocalArray", 2666},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(CallMember(c.strRecord, mpUser.mp_pObject), c.slResult) << c.strRecord;
  }
  // A new object through a handle: its Kind 2, then the mask set through the cast pointer; then deleted.
  CDataType *pdtMaker = mdtFindTypeByName("CSvMaker");
  ASSERT_NE(pdtMaker, nullptr);
  CMetaPointer mpMaker = pdtMaker->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtMaker, -1);
  // Kind through the handle gives 2 although the handle's type is CSvMadeBase, and the cast
  // pointer sets 9, so the result is 2 * 100 + 9.
  EXPECT_EQ(CallMember("CSvMaker::Made", mpMaker.mp_pObject), 209);
  // CSvMaker derives from CSvMadeBase and not from CSvMade, so no counting destructor runs here
  // and the delete can come before the count is checked.
  pdtMaker->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtMaker, mpMaker.mp_pObject, -1);
  EXPECT_EQ(scls_ctDestroyed, ctDestroyed + 5)
      << "the local object, the three elements of the local array and the one made through the handle";
  // The offset is taken from CSvDerived, which declares the member, and used on a CSvUser object:
  // inherited members keep their offsets. The 4 was written by CSvUser::Members and has to outlast
  // that call.
  EXPECT_EQ(At<SLONG>(mpUser.mp_pObject, mdtFindTypeByName("CSvDerived")->AsStruct()->FindMember("d_slMask")->sm_slOffset), 4);

  pdtUser->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtUser, mpUser.mp_pObject, -1);
  pdtBase->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtBase, mpBase.mp_pObject, -1);
}

// A second module's classes over the first module's: calls go from one module's code into the other's and
// back (plain, virtual, base-class, constructor and destructor calls, and a global function).
const char *const g_strGlobals = "function SLONG Twice(SLONG a) { return a * 2; }\n"
                                 "function SLONG Zero(SLONG a) {\n"
                                 "  return a / (a - a);\n"
                                 "}\n";
const char *const g_strFar = "ver(1) struct CSvFar : CSvDerived {\n"
                             "  function SLONG Doubled() { return Twice(Describe()); }\n"
                             "  function SLONG Divides() {\n"
                             "    return Zero(7) + 1;\n"
                             "  }\n"
                             "  destructor { scls_ctDestroyed += 10; }\n"
                             "};\n";

// Splits the classes over two modules and repeats the calls of the single-module test. Running a
// function in the wrong module would read other code at the same position, so equal results show
// that the module is switched on each call and put back on each return.
TEST_F(ScriptClassTest, ClassesDerivedFromAnotherModulesClassesRunEachFunctionInItsOwnModule) {
  ASSERT_TRUE(Compile({g_strClassBase, g_strDerived, g_strGlobals}).empty());
  // This module belongs to the test, not to the fixture, so the test deletes it itself at the end.
  CScriptModule *pscmFar = memNew<CScriptModule>();
  const std::vector<std::string> astrErrors = Compile({g_strUser, g_strMaker, g_strFar}, pscmFar, "Far");
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  ASSERT_TRUE(pscmFar->scm_bCompiled);
  // sctRunRecord starts a run in the record's own module when it is given none, so the cases below
  // depend on this link.
  for (const char *strRecord : {"CSvUser::BaseKind", "CSvFar::Doubled"})
    EXPECT_EQ(mdFindGlobal(strRecord)->mg_pmodModule, pscmFar) << strRecord;

  CDataType *pdtUser = mdtFindTypeByName("CSvUser");
  CDataType *pdtBase = mdtFindTypeByName("CSvBase");
  CDataType *pdtFar = mdtFindTypeByName("CSvFar");
  ASSERT_NE(pdtUser, nullptr);
  ASSERT_NE(pdtFar, nullptr);
  // The constructors of both modules ran: the base's 5, the derived's + 1 and 1.5, the type the user's.
  CMetaPointer mpUser = pdtUser->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtUser, -1);
  CMetaPointer mpBase = pdtBase->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtBase, -1);
  CMetaPointer mpFar = pdtFar->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtFar, -1);
  const SLONG s = VM_SLOT;
  EXPECT_EQ(At<CDataType *>(mpUser.mp_pObject, 0), pdtUser);
  EXPECT_EQ(At<SLONG>(mpUser.mp_pObject, s + 4), 6);
  EXPECT_EQ(At<FLOAT>(mpUser.mp_pObject, 24), 1.5f) << "behind the base's 24 bytes";
  const SLONG slOther = pdtUser->AsStruct()->FindMember("u_pOther")->sm_slOffset;
  std::memcpy(static_cast<UBYTE *>(mpUser.mp_pObject) + slOther, &mpBase.mp_pObject, sizeof(void *));

  // The same results as in one module: each function ran in the module whose code it is.
  const SLONG ctDestroyed = scls_ctDestroyed;
  struct Case {
    const char *strRecord;
    void *pObject;
    SLONG slResult;
  };
  // One of the rows starts in the first module with an object of the second. CSvFar has no Kind of
  // its own, so Describe finds CSvDerived's: 2 * 10 + 6 = 26, and Doubled returns twice that.
  const Case aCases[] = {
      {"CSvUser::BaseKind", mpUser.mp_pObject, 2},       // the first module's CSvDerived::Kind through super
      {"CSvUser::ThroughThis", mpUser.mp_pObject, 36},   // into the first module's Describe, back for Kind: 3
      {"CSvUser::Members", mpUser.mp_pObject, 110},
      {"CSvUser::Other", mpUser.mp_pObject, 20},
      {"CSvUser::LocalObject", mpUser.mp_pObject, 260},  // a first-module object made and destroyed here
      {"CSvUser::LocalArray", mpUser.mp_pObject, 2666},
      {"CSvFar::Doubled", mpFar.mp_pObject, 52},         // Twice(2 * 10 + 6) of the first module
      {"CSvBase::Describe", mpFar.mp_pObject, 26},       // started in the first module, Kind of the derived
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(CallMember(c.strRecord, c.pObject), c.slResult) << c.strRecord;
  }
  EXPECT_EQ(scls_ctDestroyed, ctDestroyed + 4) << "the local object and the three elements";

  // An error in the first module's code shows the stack through both modules' sources.
  const BOOL bDumpSaved = dbg_bDumpStackOnError;
  // Makes a script error write the call stack to the log. The flag is global, so it is restored
  // below, and the checks in between are EXPECTs because an ASSERT would return from the test with
  // it still set.
  dbg_bDumpStackOnError = TRUE;
  {
    CLogWatch lw;
    // The division by zero doesn't end the run: it is logged, gives 0, and the caller goes on to
    // add 1.
    EXPECT_EQ(CallMember("CSvFar::Divides", mpFar.mp_pObject), 1) << "the quotient 0, plus 1";
    // The globals were the third source of the first compile and CSvFar the third of the second,
    // hence Class2 and Far2. Each stack line must appear exactly once.
    EXPECT_EQ(lw.Find("Class2.ssc(3) : Zero").size(), 1u);
    EXPECT_EQ(lw.Find("Far2.ssc(4) : CSvFar::Divides").size(), 1u);
  }
  dbg_bDumpStackOnError = bDumpSaved;

  // The second module's destructor, then the first module's.
  pdtFar->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtFar, mpFar.mp_pObject, -1);
  // CSvFar's destructor adds 10 and CSvDerived's adds 1, which makes 11. The 4 comes from the
  // local objects destroyed earlier.
  EXPECT_EQ(scls_ctDestroyed, ctDestroyed + 4 + 11);
  pdtUser->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtUser, mpUser.mp_pObject, -1);
  EXPECT_EQ(scls_ctDestroyed, ctDestroyed + 4 + 11 + 1);
  pdtBase->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtBase, mpBase.mp_pObject, -1);
  // Comes after the deletes above, because the destructors of CSvFar and CSvUser objects run code
  // that this module holds.
  memDelete(pscmFar);
}

// Each case is one function body with a wrong member access, index, cast or memNew, and the first
// error must name exactly that.
TEST_F(ScriptClassTest, ObjectExpressionsNameTheirFault) {
  struct Case {
    const char *strBody; // a function body of a class derived from CSvBase
    const char *strError;
  };
  const Case aCases[] = {
      {"var SLONG a; return a.b_slCount;",
       "left part of member access expression must be class/struct or pointer/handle to class/struct."},
      {"return this->b_slMissing;", "b_slMissing is not a member of class/struct \"CSvObj\"."},
      {"var SLONG a; return a[0];", "array access on a non-array."},
      {"var SLONG a[2][2]; return a[0];", "Multi dimensional arays are not supported at the moment."},
      {"var CSvBase *p = cast(CNoSuchClass, this); return 0;", "unknown type in a type cast: CNoSuchClass."},
      {"var CSvBase *p = cast(SLONG, this); return 0;",
       "destination type for a type cast must be a struct/class and type \"SLONG\" is not a struct/class."},
      {"var SLONG a; var CSvBase *p = cast(CSvBase, a); return 0;",
       "source type for a type cast must be a handle or a pointer,and type \"SLONG\" is not."},
      {"var Handle<CSvBase> h = memNew(SLONG); return 0;",
       "creation of handles to anything except struct/class types is not allowed."},
  };
  for (const Case &c : aCases) {
    // The body becomes function F of a class derived from CSvBase, so "this" has a class type and
    // the messages can name CSvObj.
    const std::string strObj =
        std::string("ver(1) struct CSvObj : CSvBase {\n  function SLONG F() { ") + c.strBody + " }\n};\n";
    const std::vector<std::string> astrErrors = Compile({g_strClassBase, strObj});
    ASSERT_FALSE(astrErrors.empty()) << c.strBody;
    EXPECT_EQ(astrErrors[0], c.strError) << c.strBody;
  }
}

// Tries reads, writes and calls through reference arguments, then shows that the same accesses
// compile and run when the argument is a pointer.
TEST_F(ScriptClassTest, MemberAccessThroughAReferenceIsRefused) {
  // '.' and '->' take a class, a pointer or a handle; a reference-typed left side is refused with its type
  // named, whether the reference is to an engine struct or to a script class, read, written or called.
  struct Case {
    const char *strFunction;
    const char *strError;
  };
  const char *const strEngineRef =
      "left part of member access expression (\"Vector2f&\") must be class/struct or pointer/handle to class/struct.";
  const char *const strScriptRef =
      "left part of member access expression (\"CRefHolder&\") must be class/struct or pointer/handle to "
      "class/struct.";
  // In h.h_vPos.x the first access is already refused, so the message names CRefHolder& and not
  // the type of h_vPos.
  const Case aCases[] = {
      {"function void F(Vector2f &a) { conLog(a.x); }", strEngineRef},
      {"function void F(Vector2f &a) { a.x = 1.0f; }", strEngineRef},
      {"function void F(Vector2f &a) { a->y = 2.0f; }", strEngineRef},
      {"function SLONG F(CRefHolder &h) { return h.h_slCount; }", strScriptRef},
      {"function void F(CRefHolder &h) { h.h_slCount = 3; }", strScriptRef},
      {"function FLOAT F(CRefHolder &h) { return h.h_vPos.x; }", strScriptRef},
      {"function void F(CRefHolder &h) { h.h_vPos.y = 2.0f; }", strScriptRef},
      {"function SLONG F(CRefHolder &h) { return h.Count(); }", strScriptRef},
  };
  // Put in front of each case's function, including those that use Vector2f alone, so a single
  // source holds all the case needs.
  const std::string strHolder = "ver(1) struct CRefHolder {\n"
                                "  var SLONG h_slCount;\n"
                                "  var Vector2f h_vPos;\n"
                                "  function SLONG Count() { return h_slCount; }\n"
                                "};\n";
  for (const Case &c : aCases) {
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    const std::vector<std::string> astrErrors = Compile({strHolder + c.strFunction + "\n"});
    ASSERT_FALSE(astrErrors.empty()) << c.strFunction;
    EXPECT_EQ(astrErrors[0], c.strError) << c.strFunction;
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << c.strFunction;
  }
  // The object is reached through a pointer instead.
  memDelete(sct_pscm);
  sct_pscm = memNew<CScriptModule>();
  // Set changes the caller's local object through its address, and Use reads the values back from
  // that object, so the result shows that the writes reached it.
  const std::vector<std::string> astrErrors =
      Compile({strHolder + "function void Set(CRefHolder *h) { h->h_slCount = 4; h->h_vPos.y = 2.5f; }\n"
                           "function SLONG Use() { var CRefHolder o; Set(&o); return o.Count() * 10 + o.h_vPos.y * 2; }\n"});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  // 4 * 10 + 2.5 * 2.
  EXPECT_EQ(sctRunRecord("Use", {}, nullptr, sct_pscm), 45);
}

} // namespace
