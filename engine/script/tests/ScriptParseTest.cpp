// Whole sources parse to trees that were worked out by hand from the grammar: structures with every member
// attribute, functions with every statement, states, latents, enums and entity classes.

#include "core/testing/TempDir.h"
#include "engine/script/tests/ScriptParserSupport.h"

#include <gtest/gtest.h>

namespace {

// Besides one of each member kind, this packs in the optional forms: attributes that follow a
// variable's ';' and still belong to it, an empty flags(), a trailing comma in Walk's argument
// list, and latent parts given out of order with Run left out. The cut-off test below also parses
// each prefix of this text, so a construct added here is tried there at each point where it can
// break off.
const char *const STRUCTURE_SOURCE = R"(ver(2) class CThing : CBase {
  _("Thing" icon = "t.png")
  alias(Thing)
  var _(7) owned temp Ptr<CMesh> m_pMesh[2][3]; _("Mesh" hidden) flags(A | B) alias(Mesh) context(Ctx)
  var net SLONG m_i;
  var CFoo *&* m_p; flags()
  function void Tick(void) { }
  native reliable function void Net() { }
  constructor { }
  destructor { m_i = 0; }
  components { CModel Body = "body.mdl"; CSound Voice = "voice.wav"; }
  group("Stuff");
  state Idle : Base {
    function void OnEnter() { }
    server function void OnLeave() { }
    { Start: yield; }
  }
  state Empty { }
  latent Walk(SLONG a,) { Abort { } Begin { } }
};
)";

// The word after BLOCK or ARGUMENTLIST is the token that follows the opening bracket, so an empty
// block reads "BLOCK }" and an empty list "ARGUMENTLIST )". A member's DECLARATION takes 7 from
// _(7), otherwise the first word after 'var', such as net or CFoo. Modifiers need not come out as
// written: "owned temp" gives temp before owned, while "native reliable" keeps its order. The
// empty flags() still leaves a MODIFIERLIST without children.
const char *const STRUCTURE_TREE = R"(STRUCT CThing
  METAVERSION 2
  BASE CBase
  EDITORNAME "Thing"
  HINT icon
    HINTVALUE "t.png"
  ALIAS Thing
  DECLARATION 7
    MODIFIER temp
    MODIFIER owned
    TYPE Ptr
      TEMPLATE Ptr
        TYPE CMesh
    VARIABLE m_pMesh
      DIMENSION 2
      DIMENSION 3
      EDITORNAME "Mesh"
      HINT hidden
      MODIFIERLIST flags
        MODIFIER A
        MODIFIER B
      ALIAS Mesh
      CONTEXT Ctx
  DECLARATION net
    MODIFIER net
    TYPE SLONG
    VARIABLE m_i
  DECLARATION CFoo
    TYPE CFoo
      TYPE *
      TYPE &
      TYPE *
    VARIABLE m_p
      MODIFIERLIST flags
  FUNCTION Tick
    TYPE void
    ARGUMENTLIST )
    BLOCK }
  FUNCTION Net
    MODIFIERLIST -
      MODIFIER native
      MODIFIER reliable
    TYPE void
    ARGUMENTLIST )
    BLOCK }
  CONSTRUCTOR constructor
    BLOCK }
  DESTRUCTOR destructor
    BLOCK m_i
      OPERATOR = [op 11]
        IDENTIFIER m_i
        CONSTANT 0
  COMPONENTS components
    COMPONENT CModel
      IDENTIFIER Body
      CONSTANT "body.mdl"
    COMPONENT CSound
      IDENTIFIER Voice
      CONSTANT "voice.wav"
  GROUP "Stuff"
  STATE Idle
    BASE Base
    FUNCTION OnEnter
      TYPE void
      ARGUMENTLIST )
      BLOCK }
    FUNCTION OnLeave
      MODIFIERLIST -
        MODIFIER server
      TYPE void
      ARGUMENTLIST )
      BLOCK }
    BLOCK Start
      LABEL Start
      STATEMENT yield
  STATE Empty
    BLOCK }
  LATENT Walk
    ARGUMENTLIST SLONG
      ARGUMENT a
        TYPE SLONG
    LATENTABORT Abort
      BLOCK }
    LATENTBEGIN Begin
      BLOCK }
)";

// Both kinds of 'for' start are here, a declaration and a plain expression, and the 'if' chain
// runs through 'else if' to 'else'. The lone ';' after sleep is valid and has no node in the tree.
const char *const FUNCTION_SOURCE = R"(function SLONG f(SLONG a, CFoo *b context(Ctx)) {
  var SLONG i = a + 1;
  var FLOAT v[3];
  if (i) { i = 1; } else if (a) { } else { i = 2; }
  while (i < 3) { i += 1; }
  do { i--; } while (i);
  for (var SLONG j = 0; j < 2; j++) { }
  for (i = 0; i; i = i - 1) { }
  switch (i) { case 1: { break; } default: { continue; } }
  conInfo("x", i);
  memDelete(b);
  copy(v, i);
  gotostate Idle;
  sleep(1.5);
  ;
  PROFILE(" Section ");
  vm_traceon vm_compile;
  vm_break;
  return i;
}
)";

// Child order is part of what is tested. Arguments come out last to first, so (a, b) lists b
// before a. A 'for' holds start, condition, block and then step, although the step is written
// before the block; a 'do' holds its block before its condition. An 'else if' is an 'if' nested as
// the outer one's third child. An initialiser becomes an assignment to the variable: "i = a + 1"
// hangs under VARIABLE i as '=' with i and the sum. The [op N] numbers are compared as text too,
// so renumbering operators changes this string.
const char *const FUNCTION_TREE = R"(FUNCTION f
  TYPE SLONG
  ARGUMENTLIST SLONG
    ARGUMENT b
      TYPE CFoo
        TYPE *
      CONTEXT Ctx
    ARGUMENT a
      TYPE SLONG
  BLOCK var
    DECLARATION var
      TYPE SLONG
      VARIABLE i
        OPERATOR = [op 11]
          IDENTIFIER i
          OPERATOR + [op 0]
            IDENTIFIER a
            CONSTANT 1
    DECLARATION var
      TYPE FLOAT
      VARIABLE v
        DIMENSION 3
    STATEMENT if
      IDENTIFIER i
      BLOCK i
        OPERATOR = [op 11]
          IDENTIFIER i
          CONSTANT 1
      STATEMENT if
        IDENTIFIER a
        BLOCK }
        BLOCK i
          OPERATOR = [op 11]
            IDENTIFIER i
            CONSTANT 2
    STATEMENT while
      OPERATOR < [op 21]
        IDENTIFIER i
        CONSTANT 3
      BLOCK i
        OPERATOR += [op 12]
          IDENTIFIER i
          CONSTANT 1
    STATEMENT do
      BLOCK i
        OPERATOR -- [op 10]
          IDENTIFIER i
      IDENTIFIER i
    STATEMENT for
      DECLARATION var
        TYPE SLONG
        VARIABLE j
          OPERATOR = [op 11]
            IDENTIFIER j
            CONSTANT 0
      OPERATOR < [op 21]
        IDENTIFIER j
        CONSTANT 2
      BLOCK }
      OPERATOR ++ [op 9]
        IDENTIFIER j
    STATEMENT for
      OPERATOR = [op 11]
        IDENTIFIER i
        CONSTANT 0
      IDENTIFIER i
      BLOCK }
      OPERATOR = [op 11]
        IDENTIFIER i
        OPERATOR - [op 1]
          IDENTIFIER i
          CONSTANT 1
    STATEMENT switch
      IDENTIFIER i
      CASE case
        CASECONSTANT 1
        BLOCK break
          STATEMENT break
      DEFAULT default
        BLOCK continue
          STATEMENT continue
    PRINT conInfo
      CONSTANT "x"
      IDENTIFIER i
    STATEMENT memDelete
      IDENTIFIER b
    STATEMENT copy
      IDENTIFIER v
      IDENTIFIER i
    STATEMENT gotostate
      IDENTIFIER Idle
    STATEMENT sleep
      CONSTANT 1.5
    PROFILE " Section "
    VMTRACE vm_traceon
      VMTRACEOPTION vm_compile
    VMBREAK vm_break
    STATEMENT return
      IDENTIFIER i
)";

// The leading ';' and the lone '}' after EPlain must be skipped without an error or a node. The
// text _("The red") stands after the comma that ends Red's entry, and still belongs to Red, not to
// Green. EColor also ends its list with a comma.
const char *const MODULE_SOURCE = R"(;
enum EColor _(BFLAGS) { Red = 1, _("The red") Green = 4, Blue, };
enum EPlain { A };
}
entityclass(12, CDoor, CDoorProperties);
var STRING s = "a" "b";
macro function void M() { }
x = 1; y = 2;
if (x) { }
z = 3;
)";

// An entry has a value child only where the source gives one: Green carries 4, but Blue has none,
// as the parser does not count on to 5. EPlain has no _(...) part and shows '-' as its bit field.
// The neighbouring strings "a" "b" arrive as the single constant "ab".
const char *const MODULE_TREE = R"(ENUM EColor
  ENUMBITFIELD BFLAGS
  ENUMENTRY Red
    OPERATOR 1
    EDITORNAME "The red"
  ENUMENTRY Green
    OPERATOR 4
  ENUMENTRY Blue
ENUM EPlain
  ENUMBITFIELD -
  ENUMENTRY A
ENTITYCLASS entityclass
  CONSTANT 12
  IDENTIFIER CDoor
  IDENTIFIER CDoorProperties
DECLARATION var
  TYPE STRING
  VARIABLE s
    OPERATOR = [op 11]
      IDENTIFIER s
      CONSTANT "ab"
FUNCTION M
  MODIFIERLIST -
    MODIFIER macro
  TYPE void
  ARGUMENTLIST )
  BLOCK }
OPERATOR = [op 11]
  IDENTIFIER x
  CONSTANT 1
OPERATOR = [op 11]
  IDENTIFIER y
  CONSTANT 2
STATEMENT if
  IDENTIFIER x
  BLOCK }
OPERATOR = [op 11]
  IDENTIFIER z
  CONSTANT 3
)";

// A row describes a source that must parse without any error.
struct ParseCase {
  // Shown with a failed check, so it has to tell the rows apart.
  const char *strWhat;
  const char *strSource;
  // Must not be null, since the loop compares it unconditionally; a source without items uses ""
  // instead.
  const char *strTree;
};

// A tree here has no line for the module root: tstParse joins the dumps of the root's children, so
// two functions in one source give two FUNCTION trees one after the other, both starting at column
// zero.
const ParseCase s_aParseCases[] = {
    {"a structure with every kind of member", STRUCTURE_SOURCE, STRUCTURE_TREE},
    {"a function with every statement", FUNCTION_SOURCE, FUNCTION_TREE},
    {"module-level items between stray ';' and '}'", MODULE_SOURCE, MODULE_TREE},
    {"an empty source", "", ""},
    {"a nested block, another trace option and a bare return",
     "function void g() { { i = 4; } vm_traceoff vm_decode; return; }",
     "FUNCTION g\n  TYPE void\n  ARGUMENTLIST )\n  BLOCK {\n    BLOCK i\n      OPERATOR = [op 11]\n"
     "        IDENTIFIER i\n        CONSTANT 4\n    VMTRACE vm_traceoff\n      VMTRACEOPTION vm_decode\n"
     "    STATEMENT return\n"},
    {"'ver' with 'struct' is 'ver' with 'class'", "ver(1) struct S { };", "STRUCT S\n  METAVERSION 1\n"},
    {"'(void)' and '()' both make an empty list", "function void f(void) { } function void g() { }",
     "FUNCTION f\n  TYPE void\n  ARGUMENTLIST )\n  BLOCK }\nFUNCTION g\n  TYPE void\n  ARGUMENTLIST )\n  "
     "BLOCK }\n"},
    {"an unrelated keyword among the modifiers is ignored",
     "ver(1) class S { server const function void f() { } };",
     "STRUCT S\n  METAVERSION 1\n  FUNCTION f\n    MODIFIERLIST -\n      MODIFIER server\n    TYPE void\n"
     "    ARGUMENTLIST )\n    BLOCK }\n"},
    {"a latent with only a Run part", "ver(1) class S { latent L() { Run { yield; } } };",
     "STRUCT S\n  METAVERSION 1\n  LATENT L\n    ARGUMENTLIST )\n    LATENTRUN Run\n      BLOCK yield\n"
     "        STATEMENT yield\n"},
    {"a template type", "var Ptr<CFoo> p;",
     "DECLARATION var\n  TYPE Ptr\n    TEMPLATE Ptr\n      TYPE CFoo\n  VARIABLE p\n"},
};

TEST(ScriptParseTest, SourcesParseToTheirTrees) {
  for (const ParseCase &c : s_aParseCases) {
    SCOPED_TRACE(c.strWhat);
    // A new compiler for each row keeps roots and error state of one source out of the next.
    CScriptCompiler sc;
    const CParseOutcome po = tstParse(sc, c.strSource);
    EXPECT_TRUE(po.po_bOK);
    // Checked apart from the flag, so that a logged error shows up with its text.
    EXPECT_EQ(po.po_astrErrors, std::vector<std::string>());
    EXPECT_EQ(po.po_strDump, c.strTree);
  }
}

// Each source of a compilation gets its own root, in parse order, until the reset.
TEST(ScriptParseTest, EverySourceGetsItsOwnRootUntilTheReset) {
  // One compiler serves all three sources, because the test is about what piles up between parses.
  CScriptCompiler sc;
  tstParse(sc, "a = 1;", "one.ssc");
  // An empty source still adds a root, one without children, so positions in the list keep
  // matching the order of the parses.
  tstParse(sc, "", "two.ssc");
  tstParse(sc, "b; c;", "three.ssc");
  // Stops the test on a wrong count, as the lines below index the list up to 2.
  ASSERT_EQ(sc.sc_apnParseResults.Count(), 3);
  EXPECT_EQ(sc.sc_apnParseResults[0]->CountChildren(), 1);
  EXPECT_EQ(sc.sc_apnParseResults[1]->CountChildren(), 0);
  EXPECT_EQ(sc.sc_apnParseResults[2]->CountChildren(), 2);
  sc.ResetParser();
  EXPECT_EQ(sc.sc_apnParseResults.Count(), 0);
}

// Every prefix of a valid source is a source cut off somewhere: each must end its parse (failing, or for the
// few whole prefixes succeeding) without a hang, and every node built on the error paths must be freed.
TEST(ScriptParseTest, EveryCutOffSourceEndsItsParse) {
  CScriptCompiler sc;
  // Most cuts log syntax errors, so the console stays muted until the test ends.
  CConsoleMute mute;
  for (const char *strSource : {STRUCTURE_SOURCE, FUNCTION_SOURCE, MODULE_SOURCE}) {
    const std::string strWhole = strSource;
    // The bound is inclusive: "abc" would be tried as "", "a", "ab" and "abc". Each length is
    // parsed from the start, so the work grows with the square of the source's length.
    for (size_t ctChars = 0; ctChars <= strWhole.size(); ctChars++) {
      // A named copy, so the characters stay alive until the parse of this round is over.
      const std::string strCut = strWhole.substr(0, ctChars);
      sc.LoadSourceText(strCut.data(), INDEX(strCut.size()), "cut.ssc");
      // Same order as in tstParse: load the source, set the lexer's tables, then parse.
      scrSetLexerTables(*sc.sc_plexLexer);
      // The result is ignored on purpose, since either outcome is right depending on where the cut
      // falls.
      sc.ParseModule();
      // Drops this round's root, also after a failed parse; otherwise one would be kept for each
      // prefix.
      sc.ResetParser();
    }
  }
  EXPECT_EQ(sc.sc_apnParseResults.Count(), 0);
  // The whole sources still parse after all that.
  EXPECT_TRUE(tstParse(sc, STRUCTURE_SOURCE).po_bOK);
}

} // namespace
