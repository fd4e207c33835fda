#pragma once
// What the macro tests share: the registrations the macro code calls through (core types, the built-ins and
// a test object class), a small double of the world the interpreter runs in (its macro domain, a simulation
// clock the test sets, the client-side switch and entity placements), and parse helpers.

#include "engine/macro/MacroBuiltins.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/macro/MacroParse.h"
#include "engine/macro/MacroProgram.h"

#include "core/base/Time.h"
#include "core/meta/Object.h"
#include "core/testing/LogWatch.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMacroTestThing : public CObject {
  MD_DECLARE_CLASS(CMacroTestThing)
public:
  INDEX mtt_iTag = 0;
};

// The latent operation that the registered test function "mactBeginLatent" begins, and its calls.
extern CMacroLatentID g_mlidTestAction;
extern INDEX g_ctTestActionCalls;

// Registers everything once per process.
void mactSetUp();

// The world double: installed while it lives.
class CMacroTestWorld {
public:
  CMacroDomain tw_md;
  Time tw_tmNow;
  BOOL tw_bClientSide = FALSE;
  std::map<CObject *, QuatVect> tw_mapPlacements;

  CMacroTestWorld();
  ~CMacroTestWorld();
  CMacroTestWorld(const CMacroTestWorld &) = delete;
  CMacroTestWorld &operator=(const CMacroTestWorld &) = delete;

  void Advance(FLOAT fSeconds) { tw_tmNow.value += Time::FromSeconds(fSeconds).value; }
};

// Canonical text holding every statement kind and every expression kind; it is written back unchanged, and
// the written text reads back to the same program. (A blank line in a block keeps its indentation.)
extern const char *const mact_strEveryKind;

// A program on the engine heap held by a counted reference, as a host holds one: threads keep their own.
class CMactProgram : public Ptr<CMacroProgram> {
public:
  using Ptr<CMacroProgram>::Ptr;
  CMacroProgram *get() const { return Get(); }
};
CMactProgram mactParse(const std::string &strText);
std::string mactWritten(CMacroProgram &mp);
// The text of the program's first function's body as written, without the header line.
std::string mactBody(CMacroProgram &mp);
// "Macro Main ?\n{\n" + each line indented by two + "}\n ": a one-function program in canonical form.
std::string mactProgram(const std::vector<std::string> &astrLines);

// Objects made for a test, deleted with it.
class CMacroTestThings {
public:
  std::vector<CMacroTestThing *> tt_apThings;
  ~CMacroTestThings();
  CMacroTestThing *New(INDEX iTag);
  static CVariant HandleOf(CObject *pob);
  static CVariant GroupOf(const std::vector<CObject *> &apob);
};

// The "Macro%1: %2" lines printed while a record lives, without the counter.
std::vector<std::string> mactPrints(const CLogWatch &lw);
