// The parse of the declarations: structures with their members, types, functions, states, latents, enums and
// entity classes.

#include "core/base/Exception.h"
#include "core/base/Lexer.h"
#include "core/base/Memory.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptTokens.h"

#include <cstring>

namespace {

// How many `Handle` or `Ptr` type arguments are being parsed: templates don't nest.
INDEX _ctTemplateDepth = 0;

// The editor-hint marker "_", compared without regard to case.
BOOL IsHintMarker(const CToken *ptok) {
  return ptok->tok_iKind == TID_IDENTIFIER && std::strcmp(ptok->tok_strText.ConstData(), "_") == 0;
}

// The keywords that may stand before `function`. ParseStructure uses this to send a member to
// ParseFunction, ParseFunction to decide which keywords become modifier nodes, and ParseState to
// accept a function, though there `native` is excluded separately.
BOOL IsFunctionModifier(INDEX iKind) {
  switch (iKind) {
  case TID_KWD_NATIVE:
  case TID_KWD_RELIABLE:
  case TID_KWD_UNRELIABLE:
  case TID_KWD_COMPACTED:
  case TID_KWD_SERVER:
  case TID_KWD_CLIENT:
  case TID_KWD_MACRO:
  case TID_KWD_MACRO_LATENT:
    return TRUE;
  default:
    return FALSE;
  }
}

// A keyword after a member's `;` that starts the next member (or ends the structure).
BOOL StartsNextMember(INDEX iKind) {
  switch (iKind) {
  case TID_KWD_VAR:
  case TID_KWD_FUNCTION:
  case TID_KWD_CONSTRUCTOR:
  case TID_KWD_DESTRUCTOR:
  case TID_KWD_GROUP:
  case TID_KWD_LATENT:
  case TID_KWD_STATE:
  case '}':
  case TID_KWD_MACRO:
  case TID_KWD_MACRO_LATENT:
    return TRUE;
  default:
    return FALSE;
  }
}

} // namespace

// ---- structures and members
// ---------------------------------------------------------------------------------

CScriptNode *CScriptCompiler::ParseStructure() {
  // Expects the current token to be `ver` and ends on the `;` after the closing brace. The
  // children are added in source order: version, base, editor hints, alias, then the members. The
  // CNodePtr holders own the unfinished tree, so a ParseError that throws midway frees it;
  // release() hands a node over once it is complete.
  CNodePtr pnVersion(ParseMetaVersion());
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("type name expected after 'struct'.");
  CNodePtr pnStruct = NewNode(ptokName, SNK_STRUCT);
  pnStruct->AddChild(pnVersion.release());
  // Set before the members are read, so the class name is already in place while their parsers
  // run.
  sc_strCurrentClass = ptokName->tok_strText;

  // ParseBaseName and ParseEditorHints leave the current token one past what they read, while
  // ParseAlias stops on its `)`. That is why only the alias below needs an extra NextToken before
  // the member loop.
  if (NextToken()->tok_iKind == ':') pnStruct->AddChild(ParseBaseName());
  if (!IsCurrent('{')) ParseError("'{' expected after 'struct' type name.");
  if (IsHintMarker(NextToken())) ParseEditorHints(pnStruct.get());
  if (IsCurrent(TID_KWD_ALIAS)) {
    pnStruct->AddChild(ParseAlias());
    NextToken();
  }

  // Each member parser must stop on the last token of its member, because the NextToken at the
  // bottom of the loop steps over exactly that one. A parser that read one token further would
  // make the loop lose the start of the next member.
  for (;;) {
    const INDEX iKind = CurrentToken()->tok_iKind;
    if (iKind == '}') break;
    // Stray semicolons between members are accepted and add no node.
    if (iKind == ';') {
      NextToken();
      continue;
    }
    CScriptNode *pnMember = nullptr;
    if (iKind == TID_KWD_VAR) {
      pnMember = ParseMemberDeclaration();
    } else if (iKind == TID_KWD_FUNCTION || IsFunctionModifier(iKind)) {
      pnMember = ParseFunction();
    } else if (iKind == TID_KWD_COMPONENTS) {
      pnMember = ParseComponents();
    } else if (iKind == TID_KWD_STATE) {
      pnMember = ParseState();
    } else if (iKind == TID_KWD_LATENT) {
      pnMember = ParseLatent();
    } else if (iKind == TID_KWD_GROUP) {
      pnMember = ParseGroup();
    } else if (iKind == TID_KWD_CONSTRUCTOR || iKind == TID_KWD_DESTRUCTOR) {
      CNodePtr pnBody =
          NewNode(CurrentToken(), iKind == TID_KWD_CONSTRUCTOR ? SNK_CONSTRUCTOR : SNK_DESTRUCTOR);
      // Moves from the keyword to the `{` where ParseBlock begins. Neither a constructor nor a
      // destructor has an argument list here.
      NextToken();
      pnBody->AddChild(ParseBlock());
      pnMember = pnBody.release();
    } else {
      ParseError("'var' or 'function' expected in the class member list.");
    }
    pnStruct->AddChild(pnMember);
    NextToken();
  }
  if (NextToken()->tok_iKind != ';') ParseError("';' exxpected at the end of struct declaration");
  return pnStruct.release();
}

// Reads `ver(N)` and then also the `struct` or `class` keyword, which is left as the current
// token. ParseStructure relies on that when it takes the very next token as the type name.
CScriptNode *CScriptCompiler::ParseMetaVersion() {
  if (!IsCurrent(TID_KWD_VER)) ParseError("'ver' expected after 'meta', 'scripted' or 'adapter'.");
  ExpectNext('(', "'(' expected after 'ver'.");
  CToken *ptokVersion = NextToken();
  if (ptokVersion->tok_iKind != TID_CONST_INT)
    ParseError("format version number (integral) expected in 'ver()'.");
  CNodePtr pn = NewNode(ptokVersion, SNK_METAVERSION);
  ExpectNext(')', "')' expected after 'ver'.");
  const INDEX iKind = NextToken()->tok_iKind;
  if (iKind != TID_KWD_STRUCT && iKind != TID_KWD_CLASS) {
    ParseError("'struct' or 'class' expected after meta version number.");
  }
  return pn.release();
}

// Called with `:` as the current token. It ends one past the base name, so the callers can test
// for `{` directly with IsCurrent.
CScriptNode *CScriptCompiler::ParseBaseName() {
  CToken *ptokName = NextToken();
  CNodePtr pn = NewNode(ptokName, SNK_BASE);
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("base class name expected.");
  NextToken();
  return pn.release();
}

// Called on `var`. Reads an optional meta ID, modifiers, the type, the name and the dimensions up
// to the `;`, then the options that may follow it, as in `var _(5) owned INDEX x[4]; _("X")
// flags(a) alias(b) context(c)`. The options come after the semicolon, so the end of a member is
// only known by looking at the token behind it.
CScriptNode *CScriptCompiler::ParseMemberDeclaration() {
  CNodePtr pnDeclaration(ParseMetaID());
  CToken *ptok = NextToken();
  while (ptok->tok_iKind == TID_KWD_OWNED || ptok->tok_iKind == TID_KWD_TEMP ||
         ptok->tok_iKind == TID_KWD_NET) {
    // Modifiers go in front one at a time, so they end up in reverse order ahead of the type:
    // `owned temp` gives temp, owned, type, variable.
    pnDeclaration->AddChildInFront(memNew<CScriptNode>(ptok, SNK_MODIFIER));
    ptok = NextToken();
  }
  pnDeclaration->AddChild(ParseType());
  CToken *ptokName = CurrentToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("Identifier expected in declaration list.");
  CScriptNode *pnVariable = memNew<CScriptNode>(ptokName, SNK_VARIABLE);
  EnterVariableName(ptokName);
  pnDeclaration->AddChild(pnVariable);
  if (NextToken()->tok_iKind == '[') ParseDimensions(pnVariable);

  if (!IsCurrent(';')) {
    // The error is raised and caught on the spot, so the declaration built so far is kept and
    // parsing goes on with the next token.
    try {
      ParseError("';' expected at the end of declaration list.");
    } catch (const CSimpleException &) {
    }
    // The token in the place of the `;` is left for the member list to read: swallowing it would hide what
    // follows (often the next member) behind the one error.
    PutBack(1);
  }
  Commit();
  // Looks one token past the `;`. If it starts another member there are no options, and putting it
  // back lets the NextToken in ParseStructure read it again. A token outside that list still comes
  // through correctly, since the option checks below put back whatever they don't use.
  if (StartsNextMember(NextToken()->tok_iKind)) {
    PutBack(1);
    return pnDeclaration.release();
  }

  // The options have a fixed order: hints, flags, alias, context. ParseEditorHints ends one past
  // its `)`, so in both cases the current token is now the candidate for `flags`.
  if (IsHintMarker(CurrentToken())) ParseEditorHints(pnVariable);
  if (IsCurrent(TID_KWD_FLAGS)) {
    pnVariable->AddChild(ParseFlags());
  } else {
    // Undoes the look-ahead so that the next NextToken returns the same token for the `alias`
    // test. When flags were read, the current token is their `)` and must not be put back. The
    // alias and context steps follow the same pattern, which leaves the caller's NextToken on the
    // first token after the options.
    PutBack(1);
  }
  if (NextToken()->tok_iKind == TID_KWD_ALIAS) {
    pnVariable->AddChild(ParseAlias());
  } else {
    PutBack(1);
  }
  if (NextToken()->tok_iKind == TID_KWD_CONTEXT) {
    pnVariable->AddChild(ParseContext());
  } else {
    PutBack(1);
  }
  return pnDeclaration.release();
}

// Creates the declaration node whether or not an ID is given. With `_(5)` the node carries the
// token 5; without it, the node keeps the first token after `var`, and that token is put back for
// the modifier and type parsing.
CScriptNode *CScriptCompiler::ParseMetaID() {
  CToken *ptok = NextToken();
  CNodePtr pn = NewNode(ptok, SNK_DECLARATION);
  if (!IsHintMarker(ptok)) {
    PutBack(1);
    return pn.release();
  }
  ExpectNext('(', "'(' expected after '_'.");
  CToken *ptokID = NextToken();
  if (ptokID->tok_iKind != TID_CONST_INT) ParseError("meta ID expected after '_('.");
  pn->sn_ptokToken = ptokID;
  ExpectNext(')', "')' expected after the meta ID.");
  return pn.release();
}

// Adds one SNK_DIMENSION child per bracket pair, in source order: `[4][2]` gives 4, then 2. Ends
// on the first token after the last `]`. An empty `[]` is an error, as the size must be an integer
// constant.
void CScriptCompiler::ParseDimensions(CScriptNode *pnVariable) {
  while (IsCurrent('[')) {
    CToken *ptokSize = NextToken();
    if (ptokSize->tok_iKind != TID_CONST_INT) ParseError("integer constant expected as array dimension.");
    pnVariable->AddChild(memNew<CScriptNode>(ptokSize, SNK_DIMENSION));
    ExpectNext(']', "']' expected at the end of array declaration.");
    NextToken();
  }
}

// Called on the `_` marker and ends one past the closing `)`. Strings become editor names and
// identifiers become hints, with no separator between them: `_("Speed" hidden unit="m")` adds an
// editor name, a hint without a value and a hint with the value node "m" below it.
void CScriptCompiler::ParseEditorHints(CScriptNode *pnTarget) {
  ExpectNext('(', "open brace expected after '_'.");
  for (;;) {
    CToken *ptok = NextToken();
    if (ptok->tok_iKind == ')') {
      NextToken();
      return;
    }
    if (ptok->tok_iKind == TID_CONST_STRING) {
      pnTarget->AddChild(memNew<CScriptNode>(ptok, SNK_EDITORNAME));
      continue;
    }
    if (ptok->tok_iKind != TID_IDENTIFIER)
      ParseError("editor name or a hint expected inside the '_()' block.");
    CScriptNode *pnHint = memNew<CScriptNode>(ptok, SNK_HINT);
    // Attached before the value is read, so the hint already belongs to the tree if the value
    // turns out to be wrong and ParseError throws.
    pnTarget->AddChild(pnHint);
    if (NextToken()->tok_iKind != '=') {
      // A hint without `=` has read one token too many. It may be the closing `)` or the next
      // hint, so it goes back for the top of the loop.
      PutBack(1);
      continue;
    }
    CToken *ptokValue = NextToken();
    if (ptokValue->tok_iKind != TID_CONST_STRING) ParseError("hint value expected after hint name.");
    pnHint->AddChild(memNew<CScriptNode>(ptokValue, SNK_HINTVALUE));
  }
}

// Called on `flags` and ends on the `)`. Each name becomes one modifier child, so `flags(a | b)`
// gives two, and an empty pair of brackets gives a list without children.
CScriptNode *CScriptCompiler::ParseFlags() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_MODIFIERLIST);
  ExpectNext('(', "missing '(' ater 'flags'.");
  CToken *ptok = NextToken();
  while (ptok->tok_iKind == TID_IDENTIFIER) {
    pn->AddChild(memNew<CScriptNode>(ptok, SNK_MODIFIER));
    ptok = NextToken();
    if (ptok->tok_iKind == '|') ptok = NextToken();
  }
  if (!IsCurrent(')')) ParseError("missing ')' at the end of meta flags list.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseAlias() {
  // The node starts without a token and receives the name once it has been checked. The keyword
  // itself is not kept, because the node kind already tells what it is.
  CNodePtr pn = NewNode(nullptr, SNK_ALIAS);
  ExpectNext('(', "'(' expected after 'alias'.");
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("alias name expected in 'alias()'.");
  pn->sn_ptokToken = ptokName;
  ExpectNext(')', "')' expected after 'alias'.");
  Commit();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseContext() {
  CNodePtr pn = NewNode(nullptr, SNK_CONTEXT);
  ExpectNext('(', "'(' expected after 'ontext'.");
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("Context name expected in 'context()'.");
  pn->sn_ptokToken = ptokName;
  ExpectNext(')', "')' expected after 'context'.");
  Commit();
  return pn.release();
}

// Called on the keyword and ends on the `}`. An entry such as `Model body = "body.mdl";` becomes a
// component node on the token `Model`, with the name as its first child and the file string as its
// second. An empty list is allowed.
CScriptNode *CScriptCompiler::ParseComponents() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_COMPONENTS);
  ExpectNext('{', "'{' expected after 'components'.");
  CToken *ptok = NextToken();
  while (ptok->tok_iKind != '}') {
    if (ptok->tok_iKind != TID_IDENTIFIER) ParseError("component type expected in the component list.");
    CScriptNode *pnComponent = memNew<CScriptNode>(ptok, SNK_COMPONENT);
    pn->AddChild(pnComponent);
    CToken *ptokName = NextToken();
    if (ptokName->tok_iKind != TID_IDENTIFIER) {
      ParseError("component name expected after component type in the component list.");
    }
    pnComponent->AddChild(memNew<CScriptNode>(ptokName, SNK_IDENTIFIER));
    ExpectNext('=', "'=' expected after component name in the component list.");
    CToken *ptokFile = NextToken();
    if (ptokFile->tok_iKind != TID_CONST_STRING) {
      ParseError("component file name expected after component name in the component list.");
    }
    pnComponent->AddChild(memNew<CScriptNode>(ptokFile, SNK_CONSTANT));
    ExpectNext(';', "';' expected after component.");
    ptok = NextToken();
  }
  return pn.release();
}

// Reads its own `;` and ends on it, unlike the option parsers, which end on `)`. The group node
// has no children; it stands among the members at the place where it was declared.
CScriptNode *CScriptCompiler::ParseGroup() {
  ExpectNext('(', "'(' expected after 'group'.");
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_CONST_STRING) ParseError("group name expected in 'group()'.");
  CNodePtr pn = NewNode(ptokName, SNK_GROUP);
  ExpectNext(')', "')' expected after 'group'.");
  ExpectNext(';', "';' expected after member group declaration.");
  Commit();
  return pn.release();
}

// Starts on the first token of the type and ends one past it, so callers find the name in
// CurrentToken. For `Handle<CFoo> *` the result is a type node with a template child, which holds
// the type node of CFoo, followed by one more type child for the `*`.
CScriptNode *CScriptCompiler::ParseType() {
  CToken *ptokType = CurrentToken();
  CNodePtr pnType = NewNode(ptokType, SNK_TYPE);
  if (ptokType->tok_iKind == TID_KWD_HANDLE || ptokType->tok_iKind == TID_KWD_SMARTPOINTER) {
    // The depth is above zero only while the argument of an outer template is being read, so
    // `Handle<Ptr<CFoo>>` fails at the inner `Ptr`.
    if (_ctTemplateDepth > 0) ParseError("nested templates are not allowed.");
    CScriptNode *pnTemplate = memNew<CScriptNode>(ptokType, SNK_TEMPLATE);
    pnType->AddChildInFront(pnTemplate);
    ExpectNext('<', "'<' expected after container name.");
    NextToken();
    _ctTemplateDepth++;
    try {
      pnTemplate->AddChild(ParseType());
    } catch (...) {
      // The counter lives outside the compiler object and outlasts a failed parse. Without this
      // decrement, each later template would be refused as nested.
      _ctTemplateDepth--;
      throw;
    }
    _ctTemplateDepth--;
    // The recursive call has already moved past the argument type, including its `*` and `&`, so
    // the current token has to be the `>`.
    if (!IsCurrent('>')) ParseError("'>' expected after container type.");
  }
  CToken *ptok = NextToken();
  while (ptok->tok_iKind == '*' || ptok->tok_iKind == '&') {
    pnType->AddChild(memNew<CScriptNode>(ptok, SNK_TYPE));
    ptok = NextToken();
  }
  return pnType.release();
}

// ---- functions, states and latents
// ----------------------------------------------------------------------------

CScriptNode *CScriptCompiler::ParseFunction() {
  // Starts on the first modifier or on `function` and ends on the `}` of the body. The children
  // are the modifier list, the return type, the arguments and the block. The list is created at
  // the first modifier, so a function without any has its return type as the first child.
  CNodePtr pnModifiers;
  BOOL bNative = FALSE;
  for (CToken *ptok = CurrentToken(); ptok->tok_pKeyword != nullptr; ptok = NextToken()) {
    if (ptok->tok_iKind == TID_KWD_FUNCTION) break;
    if (!IsFunctionModifier(ptok->tok_iKind)) continue;
    if (pnModifiers == nullptr) pnModifiers = NewNode(nullptr, SNK_MODIFIERLIST);
    pnModifiers->AddChild(memNew<CScriptNode>(ptok, SNK_MODIFIER));
    if (ptok->tok_iKind == TID_KWD_NATIVE) bNative = TRUE;
  }
  if (!IsCurrent(TID_KWD_FUNCTION)) ParseError("'function' expected as a part of function declaration.");
  NextToken();
  CNodePtr pnReturnType(ParseType());
  CToken *ptokName = CurrentToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("function name expected after 'function'.");

  CNodePtr pnFunction = NewNode(ptokName, SNK_FUNCTION);
  if (pnModifiers != nullptr) pnFunction->AddChild(pnModifiers.release());
  pnFunction->AddChild(pnReturnType.release());
  // sc_strCurrentState is set only while ParseState is reading a state. ParseState itself refuses
  // a leading `native`, but one that follows another modifier, as in `reliable native function`,
  // is caught only here.
  if (bNative && sc_strCurrentState != CString()) {
    ParseError("native functions are not allowed within state declarations.");
  }
  pnFunction->AddChild(ParseArgumentList());
  if (NextToken()->tok_iKind != '{') ParseError("'{' expected after the argument list.");
  pnFunction->AddChild(ParseBlock());
  return pnFunction.release();
}

// Called with the token before the `(` as the current one, and ends on the `)`. Functions and
// latents share it.
CScriptNode *CScriptCompiler::ParseArgumentList() {
  ExpectNext('(', "argument list expected.");
  // A lone `void` means no arguments: the token after it is the `)`, and the loop below returns an
  // empty list at once. An operator there, as in `void *p`, is refused, so a void pointer can't be
  // the first argument.
  if (NextToken()->tok_iKind == TID_KWD_VOID) {
    CToken *ptok = NextToken();
    if (ptok->tok_pOperator != nullptr && ptok->tok_iKind != ')') {
      ParseError("Invalid use of \"void\" in function argument list.");
    }
  }
  CNodePtr pnList = NewNode(CurrentToken(), SNK_ARGUMENTLIST);
  for (;;) {
    if (IsCurrent(')')) return pnList.release();
    CNodePtr pnArgument = NewNode(nullptr, SNK_ARGUMENT);
    pnArgument->AddChild(ParseType());
    CToken *ptokName = CurrentToken();
    if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("identifier name expected in argument list.");
    pnArgument->sn_ptokToken = ptokName;
    CScriptNode *pnArgumentNode = pnArgument.release();
    // Arguments go in front, so the list is in reverse: `(INDEX a, FLOAT b)` gives b, then a. Code
    // that walks the children must allow for this. The raw pointer stays in use because an
    // optional `context(...)` after the name is still to be added to the same node.
    pnList->AddChildInFront(pnArgumentNode);
    if (NextToken()->tok_iKind == TID_KWD_CONTEXT) {
      pnArgumentNode->AddChild(ParseContext());
      NextToken();
    }
    if (IsCurrent(',')) {
      NextToken();
      continue;
    }
    if (!IsCurrent(')')) ParseError("closing bracket expected at the end of argument list.");
    return pnList.release();
  }
}

// Called on `state` and ends on its closing `}`. The functions come first and one optional code
// block closes the state.
CScriptNode *CScriptCompiler::ParseState() {
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("state name expected after 'state'.");
  CNodePtr pnState = NewNode(ptokName, SNK_STATE);
  // Must be set before the functions are read, since ParseFunction uses it to tell that it is
  // inside a state. Both normal exits clear it again, so that later members of the structure
  // aren't taken for part of this state.
  sc_strCurrentState = ptokName->tok_strText;
  if (NextToken()->tok_iKind == ':') pnState->AddChild(ParseBaseName());
  if (!IsCurrent('{')) ParseError("'{' expected after state name.");
  Commit();
  NextToken();
  for (;;) {
    const INDEX iKind = CurrentToken()->tok_iKind;
    if (iKind == '{') {
      // True only while the state's own code block is parsed, not for the functions before it. The
      // catch resets it, so an error inside the block doesn't leave the flag on for the code
      // parsed afterwards.
      sc_bInState = TRUE;
      CNodePtr pnCode;
      try {
        pnCode.reset(ParseBlock());
      } catch (...) {
        sc_bInState = FALSE;
        throw;
      }
      sc_bInState = FALSE;
      NextToken();
      pnState->AddChild(pnCode.release());
      sc_strCurrentState = CString();
      // The code block comes last; anything but the state's `}` after it is a state left open.
      if (!IsCurrent('}')) ParseError("'}' expected at the end of state declaration.");
      return pnState.release();
    }
    if (iKind == '}') {
      // A state without code gets a childless block node on its closing brace, so the last child
      // of a finished state stands for its code in either case.
      pnState->AddChild(memNew<CScriptNode>(CurrentToken(), SNK_BLOCK));
      sc_strCurrentState = CString();
      return pnState.release();
    }
    if (iKind != TID_KWD_FUNCTION && (iKind == TID_KWD_NATIVE || !IsFunctionModifier(iKind))) {
      ParseError("function definition expected.");
    }
    pnState->AddChild(ParseFunction());
    NextToken();
  }
}

// Called on `latent` and ends on the closing `}`. The parts may come in any order and may all be
// left out, but each may appear only once. The children are the argument list, then the parts in
// source order.
CScriptNode *CScriptCompiler::ParseLatent() {
  CNodePtr pnLatent = NewNode(nullptr, SNK_LATENT);
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("latent name expected in latent declaration.");
  pnLatent->sn_ptokToken = ptokName;
  pnLatent->AddChild(ParseArgumentList());
  if (NextToken()->tok_iKind != '{') ParseError("'{' expected after the argument list.");

  BOOL abSeen[3] = {FALSE, FALSE, FALSE};
  // The node kinds and the messages are indexed by the position of the part's name in
  // scr_astrLatentParts, so the three arrays must keep the same order.
  static const ESyntaxNodeKind aeKinds[3] = {SNK_LATENTBEGIN, SNK_LATENTRUN, SNK_LATENTABORT};
  static const char *const astrRepeated[3] = {"multiple 'Begin' parts in a latent.",
                                              "multiple 'Run' parts in a latent.",
                                              "multiple 'Abort' parts in a latent."};
  for (CToken *ptok = NextToken(); ptok->tok_iKind == TID_IDENTIFIER; ptok = NextToken()) {
    INDEX iPart = 0;
    while (iPart < 3 && std::strcmp(ptok->tok_strText.ConstData(), scr_astrLatentParts[iPart]) != 0)
      iPart++;
    // An index of 3 means that no name matched. ParseError has to leave the function here, because
    // 3 would be past the end of the arrays used next.
    if (iPart == 3) ParseError("'Begin', 'Run' or 'Abort' expected in latent.");
    if (abSeen[iPart]) ParseError(astrRepeated[iPart]);
    abSeen[iPart] = TRUE;
    CNodePtr pnPart = NewNode(ptok, aeKinds[iPart]);
    NextToken();
    pnPart->AddChild(ParseBlock());
    pnLatent->AddChild(pnPart.release());
  }
  // After the parts only the latent's `}` may stand.
  if (!IsCurrent('}')) ParseError("'}' expected at the end of latent declaration.");
  return pnLatent.release();
}

// ---- enums and entity classes
// -------------------------------------------------------------------------------

CScriptNode *CScriptCompiler::ParseEnum() {
  CToken *ptokName = NextToken();
  CNodePtr pnEnum = NewNode(ptokName, SNK_ENUM);
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("type name expected after 'enum'.");
  CToken *ptok = NextToken();
  // The bit-field node is always made and put first. Without a tag such as `_(bflags)` its token
  // stays null, which is how the two cases can be told apart.
  CNodePtr pnBitField = NewNode(nullptr, SNK_ENUMBITFIELD);
  if (IsHintMarker(ptok)) {
    ExpectNext('(', "'(' expected in the meta tag");
    CToken *ptokTag = NextToken();
    const INDEX iTag = ptokTag->tok_iKind;
    if (iTag != TID_KWD_BFLAGS && iTag != TID_KWD_WFLAGS && iTag != TID_KWD_LFLAGS) {
      ParseError("bitfield type expected after '('.");
    }
    pnBitField->sn_ptokToken = ptokTag;
    ExpectNext(')', "')' expected after bitfield type.");
    NextToken();
  }
  pnEnum->AddChildInFront(pnBitField.release());
  if (!IsCurrent('{')) ParseError("'{' expected after 'enum' type name.");

  ptok = NextToken();
  while (ptok->tok_iKind != '}') {
    if (ptok->tok_iKind != TID_IDENTIFIER) ParseError("enum entry name expected in entry list.");
    CScriptNode *pnEntry = memNew<CScriptNode>(ptok, SNK_ENUMENTRY);
    pnEnum->AddChild(pnEntry);
    ptok = NextToken();
    if (ptok->tok_iKind == '=') {
      CToken *ptokValue = NextToken();
      if (ptokValue->tok_iKind != TID_CONST_INT) ParseError("enum initializer must be constant integer.");
      // The value hangs below its entry as a node on the integer token. For `A = 4, B` the entry A
      // has the child 4 and B has none, so no implied value is worked out here.
      pnEntry->AddChildInFront(memNew<CScriptNode>(ptokValue, SNK_OPERATOR));
      ptok = NextToken();
    }
    if (ptok->tok_iKind == ',') {
      ptok = NextToken();
    } else if (ptok->tok_iKind != '}') {
      ParseError("missing ',' or '}' after enum entry.");
    }
    // Hints for an entry stand after its comma, as in `A = 1, _("First") B`. They are attached to
    // the entry just read, and ptok has to be fetched again because ParseEditorHints moves on to
    // the token after its `)`.
    if (IsHintMarker(ptok)) {
      ParseEditorHints(pnEntry);
      ptok = CurrentToken();
    }
  }
  // By now the entries are complete, so a missing `;` is raised as an error but caught here, and
  // the enum is still returned.
  try {
    if (!IsCurrent('}')) ParseError("missing '}' after enum declaration.");
    if (NextToken()->tok_iKind != ';') ParseError("';' expected after enum declaration.");
  } catch (const CSimpleException &) {
  }
  return pnEnum.release();
}

// Reads `entityclass(12, CFoo, CFooProperties);` and ends on the `;`. The children have fixed
// places: the integer ID, the entity class name, then the properties class name. Both names are
// identifiers of the same node kind, so only their order tells them apart.
CScriptNode *CScriptCompiler::ParseEntityClass() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_ENTITYCLASS);
  ExpectNext('(', "open bracket expected after 'entityclass'.");
  CToken *ptokID = NextToken();
  if (ptokID->tok_iKind != TID_CONST_INT) ParseError("entity class ID expected in 'entityclass'.");
  pn->AddChild(memNew<CScriptNode>(ptokID, SNK_CONSTANT));
  ExpectNext(',', "',' expected after properties class name.");
  CToken *ptokClass = NextToken();
  if (ptokClass->tok_iKind != TID_IDENTIFIER) ParseError("entity class name expected in 'entityclass'.");
  pn->AddChild(memNew<CScriptNode>(ptokClass, SNK_IDENTIFIER));
  ExpectNext(',', "',' expected after properties class name.");
  CToken *ptokProperties = NextToken();
  if (ptokProperties->tok_iKind != TID_IDENTIFIER)
    ParseError("properties class name expected after 'entityclass'.");
  pn->AddChild(memNew<CScriptNode>(ptokProperties, SNK_IDENTIFIER));
  ExpectNext(')', "closed bracket expected after entity class declaration.");
  ExpectNext(';', "';' expected after entity class declaration.");
  return pn.release();
}
