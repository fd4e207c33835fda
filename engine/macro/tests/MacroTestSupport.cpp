#include "MacroTestSupport.h"

#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "core/resources/MetaHandle.h"

// mactSetUp passes this same name to mdRunRegistrations, so the two strings must stay equal.
MD_MODULE("MacroTest");

MD_BEGIN_CLASS(CMacroTestThing, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtt_iTag, "1")
MD_END_CLASS();

CMacroLatentID g_mlidTestAction;
// Nothing in this file resets the count, so a test should set it to zero or compare against an
// earlier value.
INDEX g_ctTestActionCalls = 0;

// A native function that begins a latent operation on the calling macro thread, as an engine function
// that takes time would.
void mactBeginLatent() {
  g_ctTestActionCalls++;
  g_mlidTestAction.Begin();
}
MD_FUNCTION(mactBeginLatent, 2);

namespace {

// The hooks carry no context argument, so they find the world here. Keep one world alive at a
// time: each constructor overwrites this pointer and each destructor clears it.
CMacroTestWorld *_ptwCurrent = nullptr;

CMacroDomain *GetDomain() { return _ptwCurrent != nullptr ? &_ptwCurrent->tw_md : nullptr; }
Time GetTime() { return _ptwCurrent != nullptr ? _ptwCurrent->tw_tmNow : Time(); }
BOOL IsClientSide() { return _ptwCurrent != nullptr && _ptwCurrent->tw_bClientSide; }
// Looks the object up by address. On FALSE, with no world or no entry, qv is left untouched.
BOOL GetPlacement(CObject *pob, QuatVect &qv) {
  if (_ptwCurrent == nullptr) return FALSE;
  auto it = _ptwCurrent->tw_mapPlacements.find(pob);
  if (it == _ptwCurrent->tw_mapPlacements.end()) return FALSE;
  qv = it->second;
  return TRUE;
}

} // namespace

void mactSetUp() {
  // The initialiser of a function-local static runs once per process, so later calls do no work.
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("MacroTest");
    hdlStartup();
    return true;
  }();
  (void)s_bDone;
}

CMacroTestWorld::CMacroTestWorld() {
  // The clock starts at 100 seconds, not zero; Advance(2) then takes it to 102.
  tw_tmNow.value = Time::FromSeconds(100.0f).value;
  _ptwCurrent = this;
  CMacroWorldHooks mwh;
  mwh.mwh_pfGetDomain = &GetDomain;
  mwh.mwh_pfGetSimulationTime = &GetTime;
  mwh.mwh_pfIsClientSide = &IsClientSide;
  macSetWorldHooks(mwh);
  macSetPlacementQuery(&GetPlacement);
}

CMacroTestWorld::~CMacroTestWorld() {
  _ptwCurrent = nullptr;
  macSetWorldHooks(CMacroWorldHooks());
  macSetPlacementQuery(nullptr);
}

// Parse errors are not checked here: the program is returned either way, and a test reads
// mp_bHasErrors itself.
CMactProgram mactParse(const std::string &strText) {
  CMactProgram pmp(memNew<CMacroProgram>());
  pmp->ParseText(strText.c_str(), "test.mac");
  return pmp;
}

std::string mactWritten(CMacroProgram &mp) { return mp.mp_msProgramSource.msrc_strSource.ConstData(); }

// Cuts after the first line break and keeps all the rest, braces and any later functions included.
// Text without a line break is returned whole.
std::string mactBody(CMacroProgram &mp) {
  const std::string str = mactWritten(mp);
  const size_t iLineEnd = str.find('\n');
  return iLineEnd == std::string::npos ? str : str.substr(iLineEnd + 1);
}

// An empty entry becomes a bare line break without indentation. Lines inside a nested block must
// bring their own extra spaces, since each gets just two here.
std::string mactProgram(const std::vector<std::string> &astrLines) {
  std::string str = "Macro Main ?\n{\n";
  for (const std::string &strLine : astrLines) str += (strLine.empty() ? "" : "  ") + strLine + "\n";
  return str + "}\n ";
}

CMacroTestThings::~CMacroTestThings() {
  for (CMacroTestThing *p : tt_apThings) memDeleteObject(p);
}

// The pointer is borrowed: the holder deletes the object in its destructor, so the caller must
// not.
CMacroTestThing *CMacroTestThings::New(INDEX iTag) {
  CMacroTestThing *p = memNew<CMacroTestThing>();
  p->mtt_iTag = iTag;
  tt_apThings.push_back(p);
  return p;
}

// The object is asked for its type, so pob must not be null.
CVariant CMacroTestThings::HandleOf(CObject *pob) {
  return CVariant::FromHandle(CMetaHandle(pob, pob->mdGetDataType()));
}

CVariant CMacroTestThings::GroupOf(const std::vector<CObject *> &apob) {
  CStaticStackArray<CObject *> a;
  for (CObject *pob : apob) a.Push(pob);
  return CVariant::FromObjects(a);
}

// Keeps log lines that begin with Macro and returns what follows the first colon and space:
// "Macro1: a: b" gives "a: b". Lines lacking that separator are skipped.
std::vector<std::string> mactPrints(const CLogWatch &lw) {
  std::vector<std::string> astr;
  for (const std::string &str : lw.TextsWithoutLineEnds()) {
    if (str.rfind("Macro", 0) != 0) continue;
    const size_t iColon = str.find(": ");
    if (iColon == std::string::npos) continue;
    astr.push_back(str.substr(iColon + 2));
  }
  return astr;
}

// Compared character for character, so edits must use the writer's own form, such as 2.00 for a
// wait time, brackets only where shown, and the single space after the last line break.
const char *const mact_strEveryKind =
    "Macro Main ?\n"
    "{\n"
    "  // a comment\n"
    "  \n"
    "  var CMacroTestThing thing\n"
    "  global var CMacroTestThing shared\n"
    "  x=1+2*3\n"
    "  ?=?\n"
    "  Print \"text\"\n"
    "  Print ?\n"
    "  Wait (2.00 sec)\n"
    "  Wait ((a) and then ((b) or (Not (c))))\n"
    "  Wait (3 times (event any(thing.Hit, This.Done)))\n"
    "  Wait ((once (x>1)) and (every (event all(NULL.A, g.B))))\n"
    "  Wait ((True) or (False))\n"
    "  Wait (t sec)\n"
    "  Wait (a<b)\n"
    "  Wait (a<=b)\n"
    "  Wait (a>=b)\n"
    "  Wait (a!=b)\n"
    "  Send event thing.Hit\n"
    "  Send event ?.?\n"
    "  Run thing.Other\n"
    "  Run each group.Other\n"
    "  RunAsync ?.?\n"
    "  Action f(1,\"s\",-2.50,TRUE,NULL,This,?,v)\n"
    "  ActionAsync thing.Go()\n"
    "  If (x==1) {\n"
    "    Break\n"
    "  } else If (x!=2) {\n"
    "    ExitThread\n"
    "  } else {\n"
    "    ExitAllThreads\n"
    "  }\n"
    "  foreach it in group {\n"
    "    Print it\n"
    "  }\n"
    "  for (i=0; i<3; i=i+1) {\n"
    "    Print -i\n"
    "  }\n"
    "  {\n"
    "    Print x/2-(y-1)*This.Size(\"a\\\"b\\nc\")\n"
    "  } On (event(thing.Hit)) do {\n"
    "    Print 1.50\n"
    "  }\n"
    "}\n"
    "Macro Other CMacroTestThing\n"
    "{\n"
    "}\n"
    "// trailing comment\n"
    "\n"
    "Macro ? ?\n"
    "{\n"
    "}\n"
    " ";
