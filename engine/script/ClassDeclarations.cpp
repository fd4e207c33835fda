// Script classes: the declaration of a class declared by a script (its members with their metadata, the
// implicit members of a root class, its member functions, constructor and destructor) and its layout at the
// end of the declaration pass (the base first, the virtual function table with its override checks, the
// name checks, then the members after the base's bytes, each at its alignment).
//
// The slot width shows in the implicit members: the data-type word holds a pointer (VM_SLOT bytes, where
// the machine reads it), so the current-state word follows at VM_SLOT and a root class's own members start
// at VM_SLOT + 4 (a member that holds a pointer at the next multiple of VM_SLOT).

#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Globals.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptNode.h"
#include "engine/script/ScriptSymbolTable.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/VirtualMachine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// The member group: process-wide, it carries over from one class to the next until a group names another.
CString &CurrentGroup() {
  // Built on first use and returned by reference: scrDeclareClass assigns the text of a group node
  // through it, and DeclareMemberVariable reads it into sm_idDescription of the members that
  // follow.
  static CString s_str;
  return s_str;
}

// One name accepted inside 'flags()' and the bits it adds to the result.
struct CMetaFlagName {
  const char *mfn_strName;
  ULONG mfn_ulValue;
};
// Type flags and member flags share this one table, and their values overlap: DTF_SERVER and
// SMF_TEMPORARY are both 0x1000, DTF_SCRIPTED and SMF_REARRANGE both 0x20. A parsed value
// therefore has a meaning only through the field the caller stores it in; the lookup does not
// check that a name fits the place it was written in.
const CMetaFlagName g_amfnFlags[] = {
    {"DTF_ABSTRACT", 0x40},     {"DTF_SCRIPTED", 0x20},     {"DTF_ADAPTER", 0x10},      {"DTF_RPC", 0x400},
    {"DTF_RELIABLE", 0x800},    {"DTF_SERVER", 0x1000},     {"SMF_TEMPORARY", 0x1000},  {"SMF_OWNED", 0x2000},
    {"SMF_NETUPDATE", 0x4000},  {"SMF_EDIT", 0x100},        {"SMF_NEW", 0x1},           {"SMF_DELETE", 0x4},
    {"SMF_NONE", 0x2},          {"SMF_BROWSE", 0x8},        {"SMF_RESIZE", 0x10},       {"SMF_REARRANGE", 0x20},
    {"SMF_AUTOROUTED", 0x40},   {"SMF_DONTCOPY", 0x800},    {"SMF_NOCLIPBOARD", 0x8000}, {"SMF_SHOWOWNERNAME", 0x80},
    {"SMF_AUTOEXPAND", 0x200},  {"SMF_DONTSAVE", 0x400},    {"SMF_AUTOSHARE", 0x10000},
};

// A null node gives an empty text, so the result of GetChild can be passed in without a test, as
// scrDeclareComponents does for a component's name and its second text.
CString TextOf(const CScriptNode *pn) { return CString(pn != nullptr ? scrTokenText(pn->sn_ptokToken) : ""); }

// A missing node or token gives back the current scr_iSourceLine, so assigning the result to
// scr_iSourceLine leaves the last known line in place instead of losing it.
INDEX LineOf(const CScriptNode *pn) {
  return pn != nullptr && pn->sn_ptokToken != nullptr ? pn->sn_ptokToken->tok_iLine : scr_iSourceLine;
}

// The short name of a record "Class::Name".
const char *ShortName(const CMetaGlobal *pmg) {
  // The result points into the record's own name and is no copy. The search is for the last colon,
  // so a three-part name such as "Door::Open::OnTick" gives "OnTick", and a name without a colon
  // comes back whole.
  const char *str = pmg->mg_idName.ConstData();
  const char *strLast = std::strrchr(str, ':');
  return strLast != nullptr ? strLast + 1 : str;
}

// Integer division drops the remainder, so an offset already aligned stays where it is: with an
// alignment of 8, 13 becomes 20 / 8 * 8 = 16 and 16 becomes 23 / 8 * 8 = 16. The alignment must
// not be zero; it need not be a power of two.
SLONG AlignUp(SLONG slOffset, SLONG slAlignment) { return (slOffset + slAlignment - 1) / slAlignment * slAlignment; }

// Gives null both for a reference that has no type yet and for a type of another kind, so the
// table builders can skip such slots with one test.
CDataType_Function *FunctionOfRef(const CTypePtr &tp) {
  CDataType *pdt = tp.GetType();
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

} // namespace

// Combines the names listed under a 'flags()' node into one value. Names are matched exactly,
// including case; repeating a name changes nothing because the bits are ORed, and an empty list
// gives 0.
ULONG scrParseMetaFlags(CScriptNode *pnFlags) {
  ULONG ulFlags = 0;
  for (CScriptNode *pn = pnFlags->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    const CString strName = TextOf(pn);
    BOOL bFound = FALSE;
    for (const CMetaFlagName &mfn : g_amfnFlags) {
      if (std::strcmp(mfn.mfn_strName, strName.ConstData()) == 0) {
        ulFlags |= mfn.mfn_ulValue;
        bFound = TRUE;
        break;
      }
    }
    if (!bFound) scrError("invalid meta flag in 'flags()'.");
  }
  return ulFlags;
}

// Picks the operations table for a class from its base. It runs once while the class is declared
// and again in scrLayOutClass when the base is replaced by its adapter, since the adapter may have
// another table.
CDataTypeFunctions *scrMakeClassOperations(const CTypePtr &tpBase) {
  CDataType *pdtBase = tpBase.GetType();
  // During the declaration pass the base may be known by name and not yet resolved, so the type is
  // looked up by that name before the class is treated as having no usable base.
  if (pdtBase == nullptr) pdtBase = scrFindTypeByString(CString(tpBase.GetName().ConstData()));
  if (pdtBase == nullptr || pdtBase->dt_pdtfFunctions == nullptr) return scrGetScriptClassFunctions(TRUE);
  // One copy per base operations table: the most-derived-type operation is the base's own, so a class
  // derived from an engine class finds its objects' types as the engine does.
  static std::map<const CDataTypeFunctions *, std::unique_ptr<CDataTypeFunctions>> s_mapCopies;
  // The first lookup of a base table inserts an empty pointer, which the test below fills. Classes
  // whose bases share an operations table share the copy too, so a change made through one class's
  // dt_pdtfFunctions would reach the others. The map is static and owns the copies; classes hold
  // plain pointers to them.
  std::unique_ptr<CDataTypeFunctions> &pdtf = s_mapCopies[pdtBase->dt_pdtfFunctions];
  if (pdtf == nullptr) {
    pdtf = std::make_unique<CDataTypeFunctions>(*scrGetScriptClassFunctions(FALSE));
    pdtf->Set(DTFN_GETMOSTDERIVED, pdtBase->dt_pdtfFunctions->GetOperation(DTFN_GETMOSTDERIVED));
  }
  return pdtf.get();
}

namespace {

// The sizes of a class's blocks, taken in a first pass over its nodes. scrDeclareClass allocates
// from these counts and fills the blocks in later passes with running indices and no bounds test,
// so a node kind counted here must be filled under the same condition there.
struct CClassCounts {
  INDEX cc_ctComponents = 0;
  INDEX cc_ctStates = 0;
  INDEX cc_ctMembers = 0;
  INDEX cc_ctFunctions = 0;
  INDEX cc_ctHints = 0;
  INDEX cc_ctLatents = 0;
  BOOL cc_bConstructor = FALSE;
  BOOL cc_bDestructor = FALSE;
};

// The declarations in a state's statement blocks, depth first: its state variables.
void CollectStateVariables(CScriptNode *pn, CStaticStackArray<CScriptNode *> &apn) {
  // The descent goes through blocks and statements and stops at a declaration. The order is that
  // of the source, and both the counting and the filling of the member block rely on this same
  // walk.
  for (CScriptNode *pnChild = pn->FirstChild(); pnChild != nullptr; pnChild = pnChild->NextSibling()) {
    if (pnChild->sn_eKind == SNK_DECLARATION) {
      apn.Push(pnChild);
    } else if (pnChild->sn_eKind == SNK_BLOCK || pnChild->sn_eKind == SNK_STATEMENT) {
      CollectStateVariables(pnChild, apn);
    }
  }
}

// The result becomes part of the size of dst_pMembers, so it has to visit the same blocks as the
// loop in scrDeclareClass that creates the state variables.
INDEX CountStateVariables(CScriptNode *pnState) {
  CStaticStackArray<CScriptNode *> apn;
  for (CScriptNode *pn = pnState->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    if (pn->sn_eKind == SNK_BLOCK) CollectStateVariables(pn, apn);
  }
  return apn.Count();
}

// Reads what concerns the class as a whole (display name, alias, format, base) straight into the
// type and counts the rest into cc. Nothing is allocated here, and the base is stored by name
// alone, to be resolved later.
void ScanClassHeader(CScriptNode *pnClass, CDataType_Struct *pdts, CClassCounts &cc) {
  const CString strName = pdts->GetNameText();
  for (CScriptNode *pn = pnClass->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    switch (pn->sn_eKind) {
    case SNK_EDITORNAME: pdts->dst_idDisplayName = IDENT(TextOf(pn).ConstData()); break;
    case SNK_ALIAS: pdts->dst_idAlias = IDENT(TextOf(pn).ConstData()); break;
    case SNK_METAVERSION:
      // A version node without a token counts as format 1, the same value scrDeclareClass sets for
      // a class that has no version node.
      pdts->dt_iFormat = pn->sn_ptokToken != nullptr ? INDEX(pn->sn_ptokToken->tok_ulValue) : 1;
      break;
    case SNK_HINT: cc.cc_ctHints++; break;
    case SNK_DECLARATION: cc.cc_ctMembers++; break;
    case SNK_FUNCTION: cc.cc_ctFunctions++; break;
    case SNK_CONSTRUCTOR:
      if (cc.cc_bConstructor) scrError("Class contains more then one constructor.");
      cc.cc_bConstructor = TRUE;
      // The constructor and the destructor take slots in dst_ptpFunctions like other member
      // functions. A class with two functions and a constructor but no destructor counts 2 + 1
      // here and gets one more below for the default destructor, 4 slots in all.
      cc.cc_ctFunctions++;
      break;
    case SNK_DESTRUCTOR:
      if (cc.cc_bDestructor) scrError("Class contains more then one destructor.");
      cc.cc_bDestructor = TRUE;
      cc.cc_ctFunctions++;
      break;
    case SNK_BASE:
      if (TextOf(pn) == strName) scrError("Class can't be derived from itself.");
      pdts->dst_tpBase = CTypePtr(TextOf(pn).ConstData());
      break;
    case SNK_STATE:
      cc.cc_ctStates++;
      // State variables are stored in the object itself, as members of the class, so they enlarge
      // the member block and not anything in the state.
      cc.cc_ctMembers += CountStateVariables(pn);
      break;
    case SNK_COMPONENTS: cc.cc_ctComponents = pn->CountChildren(); break;
    case SNK_LATENT: cc.cc_ctLatents++; break;
    default: break;
    }
  }
  // Room for ena_ulDataType and ena_iCurrentState, which scrDeclareClass puts in slots 0 and 1
  // under the same test for an empty base. The two places must change together.
  if (pdts->dst_tpBase.IsEmpty()) cc.cc_ctMembers += 2;
  if (!cc.cc_bConstructor) cc.cc_ctFunctions++;
  if (!cc.cc_bDestructor) cc.cc_ctFunctions++;
}

// Fills one member slot from its declaration node, whose children are modifiers, then the type,
// then the variable; the variable's own children carry labels, hints, alias, flags and context.
// The offset is left to the caller.
void DeclareMemberVariable(CScriptNode *pnDeclaration, CDataType_StructMember &sm) {
  CScriptNode *pn = pnDeclaration->FirstChild();
  scr_iSourceLine = LineOf(pn);
  ULONG ulFlags = 0;
  // The loop stops at the first child that is no modifier, and that child is taken as the type.
  // This is why modifiers have to stand before the type.
  for (; pn != nullptr && pn->sn_eKind == SNK_MODIFIER; pn = pn->NextSibling()) {
    switch (pn->GetTokenKind()) {
    case TID_KWD_TEMP: ulFlags |= SMF_TEMPORARY; break;
    // The bare values here and for 'net' are the same bits that g_amfnFlags lists as SMF_OWNED and
    // SMF_NETUPDATE, so the keyword and the name inside 'flags()' have the same effect.
    case TID_KWD_OWNED: ulFlags |= 0x2000; break;
    case TID_KWD_NET: ulFlags |= 0x4000; break;
    default: scrError("unknown meta flag.");
    }
  }
  CScriptNode *pnType = pn;
  CScriptNode *pnVariable = pnType != nullptr ? pnType->NextSibling() : nullptr;
  if (pnVariable == nullptr) scrError("Invalid statement.");
  CTypePtr tp = scrResolveTypeNode(pnType);
  // A number on the declaration node itself is the member's ID, kept as decimal text in an
  // identifier. It has to be set before the variable's children are read, because the alias case
  // below tests sm_idID to find out that both were given.
  if (pnDeclaration->GetTokenKind() == TID_CONST_INT) {
    sm.sm_idID = IDENT(strPrintF("%1", ULONG(pnDeclaration->sn_ptokToken->tok_ulValue)).ConstData());
  }
  sm.sm_idName = IDENT(TextOf(pnVariable).ConstData());
  sm.sm_idDescription = IDENT(CurrentGroup().ConstData());
  sm.sm_ulFlags = ulFlags;
  INDEX ctHints = 0;
  // Hints are counted first so that their block is allocated once at its exact size; the switch
  // below fills it with iHint under the same node kind.
  for (CScriptNode *pnChild = pnVariable->FirstChild(); pnChild != nullptr; pnChild = pnChild->NextSibling())
    ctHints += pnChild->sn_eKind == SNK_HINT ? 1 : 0;
  if (ctHints > 0) {
    sm.sm_ctHints = ctHints;
    sm.sm_pHints = ctrAllocateBlock<CDataType_Hint>(ctHints);
  }
  tp = scrApplyDeclarators(tp, pnVariable);
  sm.sm_tpType = tp;
  INDEX iHint = 0;
  for (CScriptNode *pnChild = pnVariable->FirstChild(); pnChild != nullptr; pnChild = pnChild->NextSibling()) {
    switch (pnChild->sn_eKind) {
    case SNK_EDITORNAME: sm.sm_idLabel = IDENT(TextOf(pnChild).ConstData()); break;
    case SNK_ALIAS:
      // The alias and the number go into the same field. Without this test the alias would
      // silently replace the number, and a second alias on one variable is caught by it as well.
      if (!sm.sm_idID.IsEmpty()) {
        scrError("a struct member %1 has both a meta ID and an alias specified.", CString(sm.GetName()));
      }
      sm.sm_idID = IDENT(TextOf(pnChild).ConstData());
      break;
    case SNK_HINT: {
      // The value is optional: a hint without a child keeps whatever value its slot was allocated
      // with.
      CDataType_Hint &h = sm.sm_pHints[iHint++];
      h.h_strName = TextOf(pnChild);
      if (pnChild->FirstChild() != nullptr) h.h_strValue = TextOf(pnChild->FirstChild());
      break;
    }
    // ORed on top of the modifiers' flags, so keywords and 'flags()' add up and neither clears the
    // other.
    case SNK_MODIFIERLIST: sm.sm_ulFlags |= scrParseMetaFlags(pnChild); break;
    case SNK_CONTEXT: sm.sm_ubContext = scrParseMetaContext(pnChild); break;
    default: break;
    }
  }
  scrSymbols().InternName(sm.sm_idName);
}

// A constructor or destructor without a body of its own runs an empty one.
CScriptNode *MakeDefaultConstructorNode(CScriptNode *pnClass, INDEX iDestructor) {
  // A nonzero iDestructor asks for a destructor. The node is hung into the class's tree because
  // scrDeclareConstructor queues a pointer to its block as the function body, so the block has to
  // stay alive after this call. scrDeclareClass calls it after its loops over the class's
  // children, so they do not meet the added node.
  CScriptNode *pn = memNew<CScriptNode>(nullptr, iDestructor != 0 ? SNK_DESTRUCTOR : SNK_CONSTRUCTOR);
  pn->AddChild(memNew<CScriptNode>(nullptr, SNK_BLOCK));
  pnClass->AddChild(pn);
  return pn;
}

} // namespace

// Creates the function type and its "Class::Constructor" or "Class::Destructor" record, then
// queues the body to be compiled later. The type itself carries the short name alone, which is the
// same in different classes; the virtual function table relies on that to put a derived
// constructor in its base's slot.
void scrDeclareConstructor(CScriptNode *pn, CTypePtr *ptpSlot, const CString &strClassName) {
  vm_slSP = 0;
  scrSymbols().ForgetFreeTemporaries();
  scrSymbols().InternName(IDENT("#ReturnValue"));
  const BOOL bDestructor = pn->sn_eKind == SNK_DESTRUCTOR;
  const char *strName = bDestructor ? "Destructor" : "Constructor";
  const CString strFullName = strClassName + "::" + strName;
  CDataType_Function *pdtf = memNew<CDataType_Function>(CTypePtr(strClassName.ConstData()), strName,
                                                        CTypePtr(scr_sbtBasic.sbt_pdtVoid), 0, nullptr,
                                                        DTF_SCRIPTCLASS);
  CScriptModule *pscm = vm_pscmCurrent;
  pscm->AddType(pdtf);
  // The slot is optional; a caller that passes none still gets the type and the record registered
  // with the module.
  if (ptpSlot != nullptr) *ptpSlot = CTypePtr(pdtf);
  CMetaGlobal *pmg =
      memNew<CMetaGlobal>(strFullName.ConstData(), nullptr, -1, CTypePtr(pdtf), pscm, MGF_SCRIPT, nullptr);
  pscm->AddFunction(pmg);
  mdRegisterGlobal(pmg);
  // A body is the first child of the node, which is why a default constructor needs its empty
  // block. The source index goes along because the body is handled after the parser may have moved
  // on to another source.
  scrGetFunctionBodies().Push(
      {pmg, pn->FirstChild(), bDestructor ? FBK_DESTRUCTOR : FBK_CONSTRUCTOR, scr_iSourceIndex});
}

// Declares a class in passes over its nodes: count, allocate, members, then functions, states,
// latents, components and hints. Types may still be unresolved at the end, and offsets, size and
// virtual tables are provisional until scrLayOutClass has run.
void scrDeclareClass(CScriptNode *pnClass) {
  // scrDeclareLatent takes a non-empty current function as a sign that the latent stands inside a
  // function and rejects it, so a name left from earlier work must be cleared before the members
  // are declared.
  scr_strCurrentFunction = CString();
  const CString strName = TextOf(pnClass);
  if (scrFindTypeByString(strName) != nullptr) scrError("redeclaration of type %1.", scrQuotedName(strName));
  CScriptSymbolTable &sst = scrSymbols();
  sst.OpenScope();
  CDataType_Struct *pdts = memNew<CDataType_Struct>();
  pdts->dt_idName = IDENT(strName.ConstData());
  pdts->dt_iFormat = 1;
  pdts->dt_ulFlags = DTF_SCRIPTCLASS;
  // Registration comes before the members are read, so the type table already knows the class when
  // its own declarations mention it.
  mdtRegisterType(pdts);
  // The module owns the class from here on, so that a declaration that fails half way leaves nothing loose.
  vm_pscmCurrent->AddType(pdts);
  CClassCounts cc;
  ScanClassHeader(pnClass, pdts, cc);
  pdts->dt_pdtfFunctions = scrMakeClassOperations(pdts->dst_tpBase);
  pdts->dst_ulOperationMask = 0x0030000B;
  // The blocks get their final size here. The declare functions below receive pointers to slots
  // inside them, so the blocks must not be reallocated or moved while the class is being declared.
  pdts->dst_ctMembers = cc.cc_ctMembers;
  pdts->dst_pMembers = ctrAllocateBlock<CDataType_StructMember>(cc.cc_ctMembers);
  // An offset of -1 marks a member that has no place yet. State variables keep it until
  // scrLayOutClass; the other members get a provisional value below.
  for (INDEX i = 0; i < cc.cc_ctMembers; i++)
    pdts->dst_pMembers[i].sm_slOffset = -1;
  pdts->dst_ctFunctions = cc.cc_ctFunctions;
  pdts->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(cc.cc_ctFunctions);
  pdts->dst_ctComponents = cc.cc_ctComponents;
  pdts->dst_pComponents = cc.cc_ctComponents > 0 ? ctrAllocateBlock<CDataType_Component>(cc.cc_ctComponents) : nullptr;
  pdts->dst_ctStates = cc.cc_ctStates;
  pdts->dst_ptpStates = cc.cc_ctStates > 0 ? ctrAllocateBlock<CTypePtr>(cc.cc_ctStates) : nullptr;
  pdts->dst_ctLatents = cc.cc_ctLatents;
  pdts->dst_ptpLatents = cc.cc_ctLatents > 0 ? ctrAllocateBlock<CTypePtr>(cc.cc_ctLatents) : nullptr;
  pdts->dst_ctHints = cc.cc_ctHints;
  pdts->dst_pHints = cc.cc_ctHints > 0 ? ctrAllocateBlock<CDataType_Hint>(cc.cc_ctHints) : nullptr;

  // Members: the implicit ones of a root class first.
  INDEX iMember = 0;
  SLONG slSize = 0;
  if (pdts->dst_tpBase.IsEmpty()) {
    // scrGetDataTypeOffset finds this member by its name, so the name here and the identifier
    // there must stay the same. As the first member of a root class it lands at offset 0 in the
    // layout too.
    pdts->dst_pMembers[0] = CDataType_StructMember(CTypePtr(scr_sbtBasic.sbt_pdtVoidPointer), "", "ena_ulDataType",
                                                   "16777216", "", 0, SMF_TEMPORARY);
    pdts->dst_pMembers[1] = CDataType_StructMember(CTypePtr(scr_sbtBasic.sbt_apdtValues[SVT_SLONG]), "",
                                                   "ena_iCurrentState", "16777217", "", VM_SLOT, 0x4000);
    iMember = 2;
    slSize = VM_SLOT + 4;
  }
  for (CScriptNode *pn = pnClass->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    // The group applies to the members after this node, state variables included, until the next
    // group node.
    if (pn->sn_eKind == SNK_GROUP) CurrentGroup() = TextOf(pn);
    if (pn->sn_eKind == SNK_STATE) {
      // A state variable is a member named class__state__variable; the state's code finds it by that name.
      CStaticStackArray<CScriptNode *> apnVariables;
      for (CScriptNode *pnBlock = pn->FirstChild(); pnBlock != nullptr; pnBlock = pnBlock->NextSibling()) {
        if (pnBlock->sn_eKind == SNK_BLOCK) CollectStateVariables(pnBlock, apnVariables);
      }
      for (CScriptNode *pnVariableDeclaration : apnVariables) {
        CScriptNode *pnVariable = pnVariableDeclaration->GetChild(1);
        if (pnVariable == nullptr || pnVariable->sn_ptokToken == nullptr) scrError("Invalid statement.");
        // For a class Door with a state Open and a variable fTime this gives "Door__Open__fTime".
        // The text is written back into the token, because DeclareMemberVariable takes the
        // member's name from there; the class and state names keep equally named variables of two
        // states apart.
        const CString strMember = strName + "__" + TextOf(pn) + "__" + TextOf(pnVariable);
        pnVariable->sn_ptokToken->tok_strText = strMember;
        CDataType_StructMember &sm = pdts->dst_pMembers[iMember++];
        DeclareMemberVariable(pnVariableDeclaration, sm);
        CDataType *pdtVariable = sm.sm_tpType.tp_pdtType;
        // A pointer among the state variables is marked temporary whatever modifiers it was
        // written with.
        if (pdtVariable != nullptr && pdtVariable->dt_eKind == DTT_POINTER) sm.sm_ulFlags |= SMF_TEMPORARY;
      }
      continue;
    }
    if (pn->sn_eKind != SNK_DECLARATION) continue;
    CDataType_StructMember &sm = pdts->dst_pMembers[iMember++];
    DeclareMemberVariable(pn, sm);
    // slSize does not grow in this loop, so the members get the same provisional offset: VM_SLOT +
    // 4 in a root class, 0 in a derived one. The real offsets need the sizes of the member types,
    // which scrLayOutClass has.
    sm.sm_slOffset = slSize;
  }
  // Functions, the constructor and the destructor, and the class's hints.
  INDEX iFunction = 0;
  INDEX iHint = 0;
  INDEX iState = 0;
  INDEX iLatent = 0;
  // Functions come after the members in a pass of their own. Each kind has its own running index,
  // and slots are filled in source order; constructors and destructors share iFunction with the
  // ordinary functions.
  for (CScriptNode *pn = pnClass->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    scr_iSourceLine = LineOf(pn);
    switch (pn->sn_eKind) {
    case SNK_LATENT: scrDeclareLatent(pn, &pdts->dst_ptpLatents[iLatent++], strName); break;
    case SNK_FUNCTION: scrDeclareFunction(pn, &pdts->dst_ptpFunctions[iFunction++], strName); break;
    case SNK_CONSTRUCTOR:
    case SNK_DESTRUCTOR: scrDeclareConstructor(pn, &pdts->dst_ptpFunctions[iFunction++], strName); break;
    case SNK_STATE: scrDeclareState(pn, &pdts->dst_ptpStates[iState++], strName); break;
    case SNK_COMPONENTS: scrDeclareComponents(pn, pdts); break;
    case SNK_HINT: {
      CDataType_Hint &h = pdts->dst_pHints[iHint++];
      h.h_strName = TextOf(pn);
      if (pn->FirstChild() != nullptr) h.h_strValue = TextOf(pn->FirstChild());
      break;
    }
    default: break;
    }
  }
  // The default constructor and destructor take the last function slots, the ones ScanClassHeader
  // added for them.
  if (!cc.cc_bConstructor) {
    scrDeclareConstructor(MakeDefaultConstructorNode(pnClass, 0), &pdts->dst_ptpFunctions[iFunction++], strName);
  }
  if (!cc.cc_bDestructor) {
    scrDeclareConstructor(MakeDefaultConstructorNode(pnClass, 1), &pdts->dst_ptpFunctions[iFunction++], strName);
  }
  pdts->dt_slSize = slSize;
  // The class's name is declared after its scope is closed, so that it belongs to the surrounding
  // scope and outlives the class's own names.
  sst.CloseScope();
  sst.InternName(pdts->dt_idName);
  sst.DeclareSymbol(strName.ConstData(), 0, pdts);
}

// ---- components -------------------------------------------------------------------------------------------

void scrCheckComponentOverrides(CDataType_Struct *pdts) {
  // Each component of the base must appear in the derived class, compared without regard to case,
  // with the same type. A wrong type is reported at once, while missing names are gathered so that
  // one error lists them together.
  CDataType_Struct *pdtsBase = pdts->GetBase();
  if (pdtsBase == nullptr) return;
  CString strMissing;
  for (INDEX i = 0; i < pdtsBase->dst_ctComponents; i++) {
    const CDataType_Component &dcBase = pdtsBase->dst_pComponents[i];
    const CDataType_Component *pdc = nullptr;
    for (INDEX j = 0; j < pdts->dst_ctComponents && pdc == nullptr; j++) {
      if (pdts->dst_pComponents[j].dc_strFirst.EqualsNoCase(dcBase.dc_strFirst)) pdc = &pdts->dst_pComponents[j];
    }
    if (pdc == nullptr) {
      strMissing = strPrintF("%1 %2, ", strMissing, dcBase.dc_strFirst);
    } else if (pdc->dc_tpType.GetType() != dcBase.dc_tpType.GetType()) {
      scrError("component override doesn't match the type of the base class component for component %1 in class %2.",
               dcBase.dc_strFirst, CString(pdts->GetNameText()));
    }
  }
  if (strMissing.Length() == 0) return;
  // Each name was added with a comma and a space behind it; the last two characters are cut off.
  strMissing = CString(strMissing.ConstData(), strMissing.Length() - 2);
  scrError("some components from class %1 are not overriden in the derived class %2. Component names are: %3.",
           CString(pdtsBase->GetNameText()), CString(pdts->GetNameText()), strMissing);
}

// Fills the component block so that a component of the base keeps its index in the derived class.
// Scripts see a component's name as a constant holding that index, so the same name has to mean
// the same slot along the whole chain.
void scrDeclareComponents(CScriptNode *pnComponents, CDataType_Struct *pdts) {
  CDataType_Struct *pdtsBase = pdts->GetBase();
  // The base may be named but not yet resolved at this point; looking it up by name still gives
  // its slot numbers.
  if (pdtsBase == nullptr && !pdts->dst_tpBase.IsEmpty()) {
    CDataType *pdtBase = scrFindTypeByString(CString(pdts->dst_tpBase.GetName().ConstData()));
    pdtsBase = pdtBase != nullptr ? pdtBase->AsStruct() : nullptr;
  }
  // New components go after the base's. If the base has Mesh in slot 0 and Sound in slot 1, and
  // the class lists Sound, Light, Mesh, then Sound goes to 1, Light to 2 and Mesh to 0, whatever
  // the order in the source.
  INDEX iNext = pdtsBase != nullptr ? pdtsBase->dst_ctComponents : 0;
  CDataType *pdtResource = mdtFindTypeByName("CResource");
  for (CScriptNode *pn = pnComponents->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    if (pn->sn_eKind != SNK_COMPONENT) continue;
    const CString strType = TextOf(pn);
    CDataType *pdtType = mdtFindTypeByName(strType.ConstData());
    if (pdtType == nullptr) scrError("unknown component type: %1.", strType);
    if (!mdtIsDerivedFrom(pdtType, pdtResource)) scrError("component type is not a resource: %1.", strType);
    const CString strComponent = TextOf(pn->GetChild(0));
    INDEX iSlot = -1;
    for (INDEX i = 0; pdtsBase != nullptr && i < pdtsBase->dst_ctComponents && iSlot < 0; i++) {
      if (pdtsBase->dst_pComponents[i].dc_strFirst.EqualsNoCase(strComponent)) iSlot = i;
    }
    if (iSlot < 0) {
      // A component that finds no free place is dropped.
      if (iNext >= pdts->dst_ctComponents) continue;
      iSlot = iNext++;
    }
    // An inherited slot can lie outside the block when the class lists fewer components than its
    // base. With three in the base and just the third one listed, the block has one slot and the
    // wanted index is 2, so writing it would run past the end.
    if (iSlot >= pdts->dst_ctComponents) continue;
    CDataType_Component &dc = pdts->dst_pComponents[iSlot];
    dc.dc_tpType = CTypePtr(pdtType);
    dc.dc_strFirst = strComponent;
    dc.dc_strSecond = TextOf(pn->GetChild(1));
  }
  scrCheckComponentOverrides(pdts);
}

// ---- layout -------------------------------------------------------------------------------------------------

void scrCheckOverride(CDataType *pdtBase, CDataType *pdtDerived) {
  // Compares a function with the one it overrides. Calls go through a table index and both
  // functions are reached by the same call, so return type, number of arguments and argument types
  // have to agree. A null type or two different kinds is thrown right away.
  if (pdtBase == nullptr || pdtDerived == nullptr || pdtBase->dt_eKind != pdtDerived->dt_eKind) {
    scrThrowError("invalid function type.");
  }
  if (pdtBase->dt_eKind != DTT_FUNCTION) return;
  CDataType_Function *pdtfA = static_cast<CDataType_Function *>(pdtBase);
  CDataType_Function *pdtfD = static_cast<CDataType_Function *>(pdtDerived);
  // Types are compared by name here and for the arguments, so two type objects with the same name
  // count as equal.
  if (pdtfA->df_tpReturn.GetName() != pdtfD->df_tpReturn.GetName()) {
    scrError("function override for function %1 differs in return type.", CString(pdtfD->GetNameText()));
  }
  CDataType *pdtOwner = pdtfD->df_tpOwner.GetType();
  const CString strFull =
      CString(pdtOwner != nullptr ? pdtOwner->GetNameText() : "?") + "::" + pdtfD->GetNameText();
  if (pdtfA->df_ctArguments != pdtfD->df_ctArguments) {
    scrError("function override for function %1 differs in number of arguments.", strFull);
  }
  const INDEX ct = pdtfD->df_ctArguments;
  for (INDEX i = 0; i < ct; i++) {
    CDataType *pdtA = scrResolveTypePtr(pdtfA->df_pArguments[i].fa_tpType);
    CDataType *pdtD = scrResolveTypePtr(pdtfD->df_pArguments[i].fa_tpType);
    // The array runs from the last argument of the source to the first.
    if (mdtGetTypeName(pdtA) != mdtGetTypeName(pdtD)) {
      // With three arguments, index 0 of the array is reported as argument 2 and index 2 as
      // argument 0: the number in the message is the zero-based position in the source.
      scrError("function override for function %1 differs in argument type for argument %2.", strFull, ct - 1 - i);
    }
  }
}

// Builds the table in two passes: the first checks overrides and counts new functions, the second
// writes the records. An override takes its base's index and new functions follow behind, so an
// index found in a base class is valid for a derived one too.
void scrBuildVirtualFunctionTable(CDataType_Struct *pdts) {
  CDataType_Struct *pdtsBase = pdts->GetBase();
  // An adapter directly above the class is passed over, and the table of the adapter's own base is
  // inherited instead.
  if (pdtsBase != nullptr && (pdtsBase->dt_ulFlags & DTF_ADAPTER) != 0) pdtsBase = pdtsBase->GetBase();
  const INDEX ctInherited = pdtsBase != nullptr ? pdtsBase->dst_ctVirtualFunctions : 0;
  CMetaGlobal **ppmgInherited = pdtsBase != nullptr ? pdtsBase->dst_ppmgVirtualFunctions : nullptr;
  // Short names are compared, so "Base::OnTick" in the table matches a function called OnTick. The
  // search covers the inherited part alone; two new functions of the same name are found by
  // scrCheckClassNames.
  auto FindInherited = [&](const char *strName) -> INDEX {
    for (INDEX i = 0; i < ctInherited; i++) {
      if (ppmgInherited[i] != nullptr && std::strcmp(ShortName(ppmgInherited[i]), strName) == 0) return i;
    }
    return -1;
  };
  INDEX ctNew = 0;
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    CDataType_Function *pdtf = FunctionOfRef(pdts->dst_ptpFunctions[i]);
    if (pdtf == nullptr) continue;
    const INDEX iInherited = FindInherited(pdtf->GetNameText());
    if (iInherited >= 0) {
      scrCheckOverride(ppmgInherited[iInherited]->mg_tpType.GetType(), pdtf);
    } else {
      ctNew++;
    }
  }
  // With 4 inherited entries and 3 functions, 2 of them overrides, the table has 5 entries and the
  // new function gets index 4.
  const INDEX ctTable = ctInherited + ctNew;
  CMetaGlobal **ppmg = ctTable > 0 ? ctrAllocateBlock<CMetaGlobal *>(ctTable) : nullptr;
  for (INDEX i = 0; i < ctInherited; i++)
    ppmg[i] = ppmgInherited[i];
  INDEX iNext = ctInherited;
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    CDataType_Function *pdtf = FunctionOfRef(pdts->dst_ptpFunctions[i]);
    if (pdtf == nullptr) continue;
    // The record is found by its full name, "Class::Function", the name under which
    // scrDeclareConstructor registers it. The skip for a null function above must match the one in
    // the counting pass, otherwise iNext could leave the block.
    CMetaGlobal *pmg = scrFindGlobalByString(
        (CString(pdts->GetNameText()) + "::" + pdtf->GetNameText()).ConstData());
    const INDEX iInherited = FindInherited(pdtf->GetNameText());
    ppmg[iInherited >= 0 ? iInherited : iNext++] = pmg;
  }
  // A class laid out again gives up its earlier table. The block is freed with the old count, so
  // this has to come before dst_ctVirtualFunctions is overwritten. Only the array is freed; the
  // records in it are shared with other tables.
  if (pdts->dst_ppmgVirtualFunctions != nullptr) {
    ctrFreeBlock(pdts->dst_ppmgVirtualFunctions, pdts->dst_ctVirtualFunctions);
  }
  pdts->dst_ctVirtualFunctions = ctTable;
  pdts->dst_ppmgVirtualFunctions = ppmg;
}

// The search begins with pdts itself, so a caller interested in the bases alone passes the base,
// as scrCheckClassNames does. Names are compared without regard to case, and the limit of 64 steps
// ends the walk even if a chain of bases loops back on itself.
BOOL scrHasMemberInBases(const char *strName, CDataType_Struct *pdts) {
  for (INDEX ct = 0; pdts != nullptr && ct < 64; ct++, pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (CString(pdts->dst_pMembers[i].GetName()).EqualsNoCase(CString(strName))) return TRUE;
    }
  }
  return FALSE;
}

// Each pair of own members is compared once, since j starts behind i. Members are also checked
// against the bases, while functions are compared within the class alone because a function of the
// same name in a base is an override.
void scrCheckClassNames(CDataType_Struct *pdts) {
  const CString strClass = pdts->GetNameText();
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    for (INDEX j = i + 1; j < pdts->dst_ctMembers; j++) {
      if (sm.sm_idName == pdts->dst_pMembers[j].sm_idName) {
        scrError("two member variables of class %1 share the same name: %2", strClass, CString(sm.GetName()));
      }
    }
    CDataType_Struct *pdtsBase = pdts->GetBase();
    if (pdtsBase != nullptr && scrHasMemberInBases(sm.GetName(), pdtsBase)) {
      scrError("member variable %1 of class %2 share the same name with a member of it's base class %3.",
               CString(sm.GetName()), strClass, CString(pdtsBase->GetNameText()));
    }
  }
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    for (INDEX j = i + 1; j < pdts->dst_ctFunctions; j++) {
      if (pdts->dst_ptpFunctions[i].GetName() == pdts->dst_ptpFunctions[j].GetName()) {
        scrError("two member functions of class %1 share the same name: %2", strClass,
                 CString(pdts->dst_ptpFunctions[i].GetName().ConstData()));
      }
    }
  }
}

// Turns a declared class into a finished one. The order matters: the base, then the types of
// functions and latents, then the virtual tables, then the states that read those tables, and last
// the offsets, which need the final base.
void scrLayOutClass(CDataType_Struct *pdts) {
  if (pdts == nullptr) return;
  CDataType *pdtBase = nullptr;
  if (!pdts->dst_tpBase.IsEmpty()) {
    pdtBase = scrResolveTypePtr(pdts->dst_tpBase);
    // The base's virtual tables, size and alignment are read below, so its layout has to be
    // complete first.
    scrLayOutType(pdtBase);
  }
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    CDataType *pdtFunction = scrResolveTypePtr(pdts->dst_ptpFunctions[i]);
    scrLayOutType(pdtFunction);
  }
  for (INDEX i = 0; i < pdts->dst_ctLatents; i++) {
    CDataType *pdtLatent = scrResolveTypePtr(pdts->dst_ptpLatents[i]);
    scrLayOutType(pdtLatent);
  }
  // The three tables come before the states' layout: scrBuildStateFunctionTable numbers a state's
  // overrides by the class's virtual function table.
  scrBuildVirtualFunctionTable(pdts);
  scrBuildVirtualStateTable(pdts);
  scrBuildVirtualLatentTable(pdts);
  for (INDEX i = 0; i < pdts->dst_ctStates; i++) {
    CDataType *pdtState = scrResolveTypePtr(pdts->dst_ptpStates[i]);
    scrLayOutType(pdtState);
  }
  scrCheckClassNames(pdts);
  // A class does not sit directly on a base flagged DTF_SCRIPTED. For a base named Door the type
  // DoorAdapter must exist; it becomes the base, and its size, alignment and operations are the
  // ones used from here on. The tables and name checks above have already been made with the
  // original base.
  if (pdtBase != nullptr && (pdtBase->dt_ulFlags & DTF_SCRIPTED) != 0) {
    const CString strAdapter = CString(pdtBase->GetNameText()) + "Adapter";
    CDataType *pdtAdapter = scrFindTypeByString(strAdapter);
    if (pdtAdapter == nullptr) scrError("missing adapter class for class %1.", scrQuotedType(pdtBase));
    pdts->dst_tpBase = CTypePtr(pdtAdapter);
    pdtBase = pdtAdapter;
    pdts->dt_pdtfFunctions = scrMakeClassOperations(pdts->dst_tpBase);
  }
  // Numbers follow each other byte for byte; what holds a pointer (a string, an identifier, a pointer, a
  // class) starts at a multiple of the pointer's width, where the engine's code can use it in place, and the
  // size is rounded up to the widest alignment so that each element of an array of the class is aligned too.
  // A compiled module file keeps the offsets and sizes it was written with: its code was made for them.
  SLONG slOffset = pdtBase != nullptr ? pdtBase->dt_slSize : 0;
  SLONG slAlignment = pdtBase != nullptr ? scrGetTypeAlignment(pdtBase) : 1;
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    CDataType_StructMember &sm = pdts->dst_pMembers[i];
    CDataType *pdtMember = scrResolveTypePtr(sm.sm_tpType);
    // A member's size and alignment can be read after its own type has been laid out, which
    // matters for a member that is itself a class.
    scrLayOutType(pdtMember);
    const SLONG slMemberAlignment = scrGetTypeAlignment(pdtMember);
    slAlignment = std::max(slAlignment, slMemberAlignment);
    // Taking a VM_SLOT of 8, a root class has its data type at 0 and its state at 8. A one-byte
    // number then goes to 12, and a pointer after it to AlignUp(13, 8) = 16, which ends at 24.
    slOffset = AlignUp(slOffset, slMemberAlignment);
    sm.sm_slOffset = slOffset;
    slOffset += pdtMember->dt_slSize;
  }
  pdts->dt_slSize = AlignUp(slOffset, slAlignment);
}

// Looks in the class first and then up through its bases, because the member is created in the
// root class alone. The function has no return after the final error and so relies on scrError not
// coming back. The class must be laid out for the offset to be the real one.
SLONG scrGetDataTypeOffset(CDataType *pdt) {
  static const IDENT idMember("ena_ulDataType");
  CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  for (INDEX ct = 0; pdts != nullptr && ct < 64; ct++, pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (pdts->dst_pMembers[i].sm_idName == idMember) return pdts->dst_pMembers[i].sm_slOffset;
    }
  }
  scrError("class %1 has no data type member.", scrQuotedType(pdt));
}

// Makes the class's own states known under their short names, as labels carrying the state's type.
// States of the bases are added by scrOpenClassScope's calls for those bases.
void scrOpenClassScopeStates(CDataType_Struct *pdts) {
  CScriptSymbolTable &sst = scrSymbols();
  for (INDEX i = 0; i < pdts->dst_ctStates; i++) {
    CDataType *pdtState = pdts->dst_ptpStates[i].GetType();
    if (pdtState == nullptr) continue;
    const char *strShort = scrStateShortName(pdtState);
    sst.InternName(IDENT(strShort));
    sst.DeclareSymbol(strShort, SSK_LABEL, pdtState);
  }
}

// Enters the names a member function can use without qualification into the current scope: the
// bases' first, through recursion, then the class's own. It opens no scope itself, so the caller
// has to open one before and close it after.
void scrOpenClassScope(CDataType *pdt) {
  CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  if (pdts == nullptr) return;
  if (pdts->GetBase() != nullptr) scrOpenClassScope(pdts->GetBase());
  CScriptSymbolTable &sst = scrSymbols();
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    // A member whose name contains "::" can't be written as a plain name in a script and is left
    // out.
    if (std::strstr(sm.GetName(), "::") != nullptr) continue;
    sst.InternName(sm.sm_idName);
    // The offset is passed on as a number at this moment, so the class must have been laid out
    // before; earlier a state variable would still hand over -1.
    sst.DeclareMember(sm.GetName(), sm.sm_tpType.GetType(), ULONG(sm.sm_slOffset));
  }
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    CDataType *pdtFunction = pdts->dst_ptpFunctions[i].GetType();
    if (pdtFunction == nullptr) continue;
    sst.InternName(pdtFunction->dt_idName);
    const INDEX iSymbol = sst.DeclareSymbol(pdtFunction->GetNameText(), SSK_LABEL, pdtFunction);
    CMetaGlobal *pmg = scrFindGlobalByString(
        (CString(pdts->GetNameText()) + "::" + pdtFunction->GetNameText()).ConstData());
    // The symbol gets the code position its record holds now, or 0 when there is no record. A
    // negative index means that no symbol was made, and there is nothing to fill in.
    if (iSymbol >= 0) sst.GetSymbol(iSymbol).ss_ulValue = pmg != nullptr ? ULONG(pmg->mg_iCodePosition) : 0;
  }
  scrOpenClassScopeStates(pdts);
  for (INDEX i = 0; i < pdts->dst_ctLatents; i++) {
    CDataType *pdtLatent = pdts->dst_ptpLatents[i].GetType();
    if (pdtLatent == nullptr) continue;
    const char *strShort = scrStateShortName(pdtLatent);
    sst.InternName(IDENT(strShort));
    sst.DeclareSymbol(strShort, SSK_LABEL, pdtLatent);
  }
  for (INDEX i = 0; i < pdts->dst_ctComponents; i++) {
    const CDataType_Component &dc = pdts->dst_pComponents[i];
    if (dc.dc_strFirst.Length() == 0) continue;
    sst.InternName(IDENT(dc.dc_strFirst.ConstData()));
    // Inside the class a component's name is a constant with the value of its slot;
    // scrDeclareComponents keeps that slot the same in derived classes.
    sst.DeclareNamedConstant(dc.dc_strFirst.ConstData(), SLONG(i));
    CDataType *pdtComponent = dc.dc_tpType.GetType();
    // A component type that comes from the engine is registered as used; one declared by a script
    // is not.
    if (pdtComponent != nullptr && (pdtComponent->dt_ulFlags & DTF_SCRIPTCLASS) == 0) scrRegisterUsedType(pdtComponent);
  }
}

// Gives the index in the class's virtual table, which includes inherited functions. A missing name
// is an error here, unlike scrFindState and scrFindLatent, which return -1 and leave the decision
// to the caller.
INDEX scrFindVirtualFunction(CDataType *pdt, const char *strName) {
  CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  for (INDEX i = 0; pdts != nullptr && i < pdts->dst_ctVirtualFunctions; i++) {
    const CMetaGlobal *pmg = pdts->dst_ppmgVirtualFunctions[i];
    if (pmg != nullptr && std::strcmp(ShortName(pmg), strName) == 0) return i;
  }
  scrError("function not defined : %1", CString(strName));
}

// ---- states -------------------------------------------------------------------------------------------------

namespace {

// Null for a reference without a type or with one that is no state, which
// scrBuildStateFunctionTable treats as having no base state.
CDataType_ScriptState *StateOfRef(const CTypePtr &tp) {
  CDataType *pdt = tp.GetType();
  return pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE ? static_cast<CDataType_ScriptState *>(pdt) : nullptr;
}

// The labels of a state's code block that stand directly in it.
void CountBlockLabels(CScriptNode *pnBlock, INDEX &ct) {
  // Adds to the count it is given and does not descend into nested blocks. The loop in
  // scrDeclareState that stores the label names looks at the same direct children, so the two
  // agree.
  for (CScriptNode *pn = pnBlock->FirstChild(); pn != nullptr; pn = pn->NextSibling())
    ct += pn->sn_eKind == SNK_LABEL ? 1 : 0;
}

} // namespace

// Declares a state in two passes, one that counts functions and labels and finds the base state,
// and one that fills the blocks. The type, its "Class::State" record and the queued code block
// come after that.
void scrDeclareState(CScriptNode *pnState, CTypePtr *ptpSlot, const CString &strClassName) {
  const CString strState = TextOf(pnState);
  CScriptSymbolTable &sst = scrSymbols();
  sst.OpenScope();
  INDEX ctFunctions = 0;
  // Begins at 1 for the implicit label "#LabelStateStart", which takes index 0; a block with two
  // labels of its own gives three entries.
  INDEX ctLabels = 1;
  CTypePtr tpBase;
  CScriptNode *pnCode = nullptr;
  for (CScriptNode *pn = pnState->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    if (pn->sn_eKind == SNK_FUNCTION) ctFunctions++;
    if (pn->sn_eKind == SNK_BLOCK) {
      pnCode = pn;
      CountBlockLabels(pn, ctLabels);
    }
    if (pn->sn_eKind == SNK_BASE) {
      // The base state is one of the class's states (or of its bases) declared before.
      CDataType *pdtBase = scrFindType((strClassName + "::" + TextOf(pn)).ConstData());
      // A state of the class itself is preferred, and the bases are searched after it.
      if (pdtBase == nullptr) pdtBase = FindInheritedState(strClassName, TextOf(pn));
      if (pdtBase == nullptr) scrError("unknown base state.");
      tpBase = CTypePtr(pdtBase);
    }
  }
  CTypePtr *ptpFunctions = ctFunctions > 0 ? ctrAllocateBlock<CTypePtr>(ctFunctions) : nullptr;
  CDataType_StateLabel *pLabels = ctrAllocateBlock<CDataType_StateLabel>(ctLabels);
  pLabels[0].sl_strName = "#LabelStateStart";
  INDEX iFunction = 0;
  INDEX iLabel = 1;
  // Until the state's type is created, nothing but this function knows the two blocks. If a
  // function's declaration fails, they are freed here and the scope opened above is closed, so the
  // symbol table is balanced again when the error travels on.
  try {
    for (CScriptNode *pn = pnState->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
      // The owner name passed on includes the state, so a function OnTick of the state Open in
      // Door gets the record "Door::Open::OnTick". The state's layout looks it up by exactly that
      // name.
      if (pn->sn_eKind == SNK_FUNCTION) scrDeclareFunction(pn, &ptpFunctions[iFunction++], strClassName + "::" + strState);
      if (pn->sn_eKind != SNK_BLOCK) continue;
      for (CScriptNode *pnLabel = pn->FirstChild(); pnLabel != nullptr; pnLabel = pnLabel->NextSibling()) {
        if (pnLabel->sn_eKind == SNK_LABEL) pLabels[iLabel++].sl_strName = TextOf(pnLabel);
      }
    }
  } catch (...) {
    if (ptpFunctions != nullptr) ctrFreeBlock(ptpFunctions, ctFunctions);
    ctrFreeBlock(pLabels, ctLabels);
    sst.CloseScope();
    throw;
  }
  sst.CloseScope();
  // The state's type is named like its record, class::state, so that states of two classes never meet.
  const CString strFullName = strClassName + "::" + strState;
  CDataType_ScriptState *pdss = memNew<CDataType_ScriptState>(
      strFullName.ConstData(), 1, scrMakeClassOperations(CTypePtr(strClassName.ConstData())),
      CTypePtr(strClassName.ConstData()), tpBase, ctFunctions, ptpFunctions, ctLabels, pLabels, DTF_SCRIPTCLASS, 0, 0,
      nullptr);
  CScriptModule *pscm = vm_pscmCurrent;
  pscm->AddType(pdss);
  if (ptpSlot != nullptr) *ptpSlot = CTypePtr(pdss);
  // The state's functions run with the state as their owner.
  for (INDEX i = 0; i < ctFunctions; i++) {
    // The state's type did not exist yet when its functions were declared from a name, so their
    // owner can be set only now.
    CDataType *pdtf = ptpFunctions[i].GetType();
    if (pdtf != nullptr && pdtf->dt_eKind == DTT_FUNCTION) static_cast<CDataType_Function *>(pdtf)->df_tpOwner = CTypePtr(pdss);
  }
  CMetaGlobal *pmg = memNew<CMetaGlobal>(strFullName.ConstData(), nullptr, -1, CTypePtr(pdss), pscm, MGF_SCRIPT, nullptr);
  pscm->AddFunction(pmg);
  mdRegisterGlobal(pmg);
  // A state without a code block still has its type and record but queues no body.
  if (pnCode != nullptr) scrGetFunctionBodies().Push({pmg, pnCode, FBK_STATE, scr_iSourceIndex});
}

// Searches the bases from the nearest one up and leaves out the class's own states. It works by
// full type name because the virtual state tables are built later, during the layout.
CDataType *FindInheritedState(const CString &strClassName, const CString &strState) {
  CDataType *pdtClass = scrFindTypeByString(strClassName);
  CDataType_Struct *pdts = pdtClass != nullptr ? pdtClass->AsStruct() : nullptr;
  for (pdts = pdts != nullptr ? pdts->GetBase() : nullptr; pdts != nullptr; pdts = pdts->GetBase()) {
    CDataType *pdt = scrFindTypeByString(CString(pdts->GetNameText()) + "::" + strState);
    if (pdt != nullptr) return pdt;
  }
  return nullptr;
}

// The short name of a state type "Class::State".
const char *scrStateShortName(const CDataType *pdt) {
  // The result points into the type's own name, so it is valid as long as the type is. It serves
  // latents as well, which are named the same way.
  const char *str = pdt->GetNameText();
  const char *strLast = std::strrchr(str, ':');
  return strLast != nullptr ? strLast + 1 : str;
}

namespace {

using FNamedCount = INDEX CDataType_Struct::*;
using FNamedTable = CMetaGlobal **CDataType_Struct::*;

// The table of a class's states or latents: the base's entries first, each replaced by the class's own one
// of the same short name, then the class's new ones. An entry keeps its index in every derived class.
void BuildNamedTable(CDataType_Struct *pdts, DataTypeKind eKind, INDEX ctOwn, const CTypePtr *ptpOwn,
                     FNamedCount pctTable, FNamedTable pppmgTable) {
  // An adapter between the class and its base is passed over here as well, as it is for the
  // function table.
  CDataType_Struct *pdtsBase = pdts->GetBase();
  if (pdtsBase != nullptr && (pdtsBase->dt_ulFlags & DTF_ADAPTER) != 0) pdtsBase = pdtsBase->GetBase();
  const INDEX ctInherited = pdtsBase != nullptr ? pdtsBase->*pctTable : 0;
  CMetaGlobal **ppmgInherited = pdtsBase != nullptr ? pdtsBase->*pppmgTable : nullptr;
  auto FindInherited = [&](const char *strName) -> INDEX {
    for (INDEX i = 0; i < ctInherited; i++) {
      if (ppmgInherited[i] != nullptr && std::strcmp(ShortName(ppmgInherited[i]), strName) == 0) return i;
    }
    return -1;
  };
  // Filters out slots without a type or of another kind. Both passes below go through it, so the
  // number counted and the number stored are the same.
  auto OwnEntry = [&](INDEX i) -> CDataType * {
    CDataType *pdt = ptpOwn[i].GetType();
    return pdt != nullptr && pdt->dt_eKind == eKind ? pdt : nullptr;
  };
  INDEX ctNew = 0;
  for (INDEX i = 0; i < ctOwn; i++) {
    CDataType *pdt = OwnEntry(i);
    if (pdt != nullptr && FindInherited(scrStateShortName(pdt)) < 0) ctNew++;
  }
  const INDEX ctTable = ctInherited + ctNew;
  CMetaGlobal **ppmg = ctTable > 0 ? ctrAllocateBlock<CMetaGlobal *>(ctTable) : nullptr;
  for (INDEX i = 0; i < ctInherited; i++)
    ppmg[i] = ppmgInherited[i];
  INDEX iNext = ctInherited;
  for (INDEX i = 0; i < ctOwn; i++) {
    CDataType *pdt = OwnEntry(i);
    if (pdt == nullptr) continue;
    // The name of a state or latent type is already the full "Class::Name", so it serves directly
    // as the record's name; function types need the class put in front.
    CMetaGlobal *pmg = scrFindGlobalByString(pdt->GetNameText());
    const INDEX iInherited = FindInherited(scrStateShortName(pdt));
    ppmg[iInherited >= 0 ? iInherited : iNext++] = pmg;
  }
  // The old array is released with its old count before both fields are replaced, which lets a
  // class be laid out more than once.
  if (pdts->*pppmgTable != nullptr) ctrFreeBlock(pdts->*pppmgTable, pdts->*pctTable);
  pdts->*pctTable = ctTable;
  pdts->*pppmgTable = ppmg;
}

// Searches the finished table, inherited entries included, so it gives useful results only after
// the class's layout. A null type, one that is no class and an unknown name all give -1.
INDEX FindNamedEntry(CDataType *pdtClass, const char *strName, FNamedCount pctTable, FNamedTable pppmgTable) {
  CDataType_Struct *pdts = pdtClass != nullptr ? pdtClass->AsStruct() : nullptr;
  for (INDEX i = 0; pdts != nullptr && i < pdts->*pctTable; i++) {
    const CMetaGlobal *pmg = (pdts->*pppmgTable)[i];
    if (pmg != nullptr && std::strcmp(ShortName(pmg), strName) == 0) return i;
  }
  return -1;
}

} // namespace

void scrBuildVirtualStateTable(CDataType_Struct *pdts) {
  BuildNamedTable(pdts, DTT_SCRIPTSTATE, pdts->dst_ctStates, pdts->dst_ptpStates, &CDataType_Struct::dst_ctVirtualStates,
                  &CDataType_Struct::dst_ppmgVirtualStates);
}

INDEX scrFindState(CDataType *pdtClass, const char *strState) {
  return FindNamedEntry(pdtClass, strState, &CDataType_Struct::dst_ctVirtualStates,
                        &CDataType_Struct::dst_ppmgVirtualStates);
}

// Builds a state's table over the same numbering as the class's functions, so one index serves for
// the class and its states. New functions of the state go behind the inherited part.
void scrBuildStateFunctionTable(CDataType_ScriptState *pdss) {
  CDataType_Struct *pdtsClass = scrResolveTypePtr(pdss->dss_tpOwner)->AsStruct();
  CDataType_ScriptState *pdssBase = StateOfRef(pdss->dss_tpBaseState);
  // A derived state starts from its base state's table, overrides included: what the base state changed
  // stays changed in the derived state unless it changes it again. A state without a base starts from
  // empty entries over the class's table, where the machine falls back to the class's function.
  const INDEX ctInherited = pdssBase != nullptr ? pdssBase->dss_ctVirtualFunctions : pdtsClass->dst_ctVirtualFunctions;
  // Names a slot by the base state's entry if it has one, otherwise by the class's function at the
  // same index. An empty slot in the base state thus still has a name to be overridden by, while
  // one beyond the class's table without an entry gets an empty name that matches no function.
  auto NameAt = [&](INDEX i) -> const char * {
    if (pdssBase != nullptr && pdssBase->dss_ppmgVirtualFunctions[i] != nullptr) {
      return ShortName(pdssBase->dss_ppmgVirtualFunctions[i]);
    }
    if (i < pdtsClass->dst_ctVirtualFunctions && pdtsClass->dst_ppmgVirtualFunctions[i] != nullptr) {
      return ShortName(pdtsClass->dst_ppmgVirtualFunctions[i]);
    }
    return "";
  };
  // Called with an index that FindInherited has returned. Such a slot got its name from the base
  // state or from the class, so when the base state has no entry the class's record is there to be
  // read.
  auto TypeAt = [&](INDEX i) -> CDataType * {
    if (pdssBase != nullptr && pdssBase->dss_ppmgVirtualFunctions[i] != nullptr) {
      return pdssBase->dss_ppmgVirtualFunctions[i]->mg_tpType.GetType();
    }
    return pdtsClass->dst_ppmgVirtualFunctions[i]->mg_tpType.GetType();
  };
  auto FindInherited = [&](const char *strName) -> INDEX {
    for (INDEX i = 0; i < ctInherited; i++) {
      if (std::strcmp(NameAt(i), strName) == 0) return i;
    }
    return -1;
  };
  INDEX ctNew = 0;
  for (INDEX i = 0; i < pdss->dss_ctFunctions; i++) {
    CDataType_Function *pdtf = FunctionOfRef(pdss->dss_ptpFunctions[i]);
    if (pdtf == nullptr) continue;
    const INDEX iInherited = FindInherited(pdtf->GetNameText());
    if (iInherited >= 0) {
      // A state's function has to match the one it replaces just as a member function must match
      // its base's.
      scrCheckOverride(TypeAt(iInherited), pdtf);
    } else {
      ctNew++;
    }
  }
  // For a class with 5 virtual functions and a state without a base that overrides one and adds
  // one, the table has 6 entries: the override at its class index, the new function at 5, and 4
  // empty ones.
  const INDEX ctTable = ctInherited + ctNew;
  CMetaGlobal **ppmg = ctTable > 0 ? ctrAllocateBlock<CMetaGlobal *>(ctTable) : nullptr;
  for (INDEX i = 0; i < ctTable; i++)
    ppmg[i] = nullptr;
  for (INDEX i = 0; pdssBase != nullptr && i < ctInherited; i++)
    ppmg[i] = pdssBase->dss_ppmgVirtualFunctions[i];
  INDEX iNext = ctInherited;
  for (INDEX i = 0; i < pdss->dss_ctFunctions; i++) {
    CDataType_Function *pdtf = FunctionOfRef(pdss->dss_ptpFunctions[i]);
    if (pdtf == nullptr) continue;
    CMetaGlobal *pmg = scrFindGlobalByString((CString(pdss->GetNameText()) + "::" + pdtf->GetNameText()).ConstData());
    const INDEX iInherited = FindInherited(pdtf->GetNameText());
    ppmg[iInherited >= 0 ? iInherited : iNext++] = pmg;
  }
  if (pdss->dss_ppmgVirtualFunctions != nullptr) ctrFreeBlock(pdss->dss_ppmgVirtualFunctions, pdss->dss_ctVirtualFunctions);
  pdss->dss_ctVirtualFunctions = ctTable;
  pdss->dss_ppmgVirtualFunctions = ppmg;
}

// Replaces the state's function references by those of their records and then builds its table.
// The class's virtual function table and the base state must be ready before.
void scrLayOutState(CDataType_ScriptState *pdss) {
  if (pdss == nullptr) return;
  // The owner is only resolved: its layout is the one in progress (its virtual table is built by now).
  scrResolveTypePtr(pdss->dss_tpOwner);
  // The base state's table is copied by this one, so it has to be built first.
  if (!pdss->dss_tpBaseState.IsEmpty()) scrLayOutType(scrResolveTypePtr(pdss->dss_tpBaseState));
  for (INDEX i = 0; i < pdss->dss_ctFunctions; i++) {
    CDataType *pdtf = pdss->dss_ptpFunctions[i].GetType();
    const CString strRecord = CString(pdss->GetNameText()) + "::" + (pdtf != nullptr ? pdtf->GetNameText() : "");
    CMetaGlobal *pmg = scrFindGlobalByString(strRecord.ConstData());
    if (pmg == nullptr) scrError("function not defined : %1", strRecord);
    // Many functions can share a short name such as OnTick; going through the full record name
    // ties the slot to this state's own function.
    pdss->dss_ptpFunctions[i] = pmg->mg_tpType;
  }
  scrBuildStateFunctionTable(pdss);
}

// ---- latents ------------------------------------------------------------------------------------------------

namespace {

// The part of a latent a node stands for: 0 begin, 1 run, 2 abort.
INDEX LatentPartOf(const CScriptNode *pn) {
  // The result is an index into scr_astrLatentParts, and -1 tells that the node is no part of a
  // latent.
  switch (pn->sn_eKind) {
  case SNK_LATENTBEGIN: return 0;
  case SNK_LATENTRUN: return 1;
  case SNK_LATENTABORT: return 2;
  default: return -1;
  }
}

} // namespace

// Declares a latent as a type with a "Class::Latent" record, and then one function with its own
// record and queued body for each part that was written.
void scrDeclareLatent(CScriptNode *pnLatent, CTypePtr *ptpSlot, const CString &strClassName) {
  if (scr_strCurrentFunction.Length() > 0) scrError("local latent definitions are not allowed.");
  const CString strLatent = TextOf(pnLatent);
  CScriptNode *pnArguments = pnLatent->FirstChild();
  if (pnArguments == nullptr || pnArguments->sn_eKind != SNK_ARGUMENTLIST) scrError("Invalid latent part.");
  // The state manager runs a latent's parts on the object alone, with no argument words on the stack: a part
  // that read arguments would read words that nobody pushed.
  if (pnArguments->FirstChild() != nullptr) scrError("latent %1 can't take arguments.", strLatent);
  // The parts are checked before anything is registered. A bad one leaves no half-made latent
  // behind, and the second loop can use LatentPartOf as an array index without testing for -1.
  for (CScriptNode *pn = pnArguments->NextSibling(); pn != nullptr; pn = pn->NextSibling()) {
    if (LatentPartOf(pn) < 0) scrError("Invalid latent part.");
  }
  // Named like the class's states, class::latent, so that latents of two classes never meet.
  const CString strFullName = strClassName + "::" + strLatent;
  // The three parts start out marked as empty, so a latent may leave some of them out.
  const ULONG ulEmpty = SCR_LATENT_PART_EMPTY;
  CDataType_ScriptLatent *pdsl = memNew<CDataType_ScriptLatent>(CTypePtr(strClassName.ConstData()),
                                                                strFullName.ConstData(), 0, nullptr,
                                                                DTF_SCRIPTCLASS, ulEmpty, ulEmpty, ulEmpty);
  CScriptModule *pscm = vm_pscmCurrent;
  pscm->AddType(pdsl);
  if (ptpSlot != nullptr) *ptpSlot = CTypePtr(pdsl);
  CMetaGlobal *pmgLatent =
      memNew<CMetaGlobal>(strFullName.ConstData(), nullptr, -1, CTypePtr(pdsl), pscm, MGF_SCRIPT, nullptr);
  pscm->AddFunction(pmgLatent);
  mdRegisterGlobal(pmgLatent);
  // Each part is a function of the latent, compiled like a member function of the class.
  for (CScriptNode *pn = pnArguments->NextSibling(); pn != nullptr; pn = pn->NextSibling()) {
    const char *strPart = scr_astrLatentParts[LatentPartOf(pn)];
    // The function belongs to the latent's type and bears the part's name; its record puts the
    // latent's full name in front, which keeps equal parts of different latents apart.
    CDataType_Function *pdtf = memNew<CDataType_Function>(CTypePtr(pdsl), strPart, CTypePtr(scr_sbtBasic.sbt_pdtVoid),
                                                          0, nullptr, DTF_SCRIPTCLASS);
    pscm->AddType(pdtf);
    const CString strRecord = strFullName + "::" + strPart;
    CMetaGlobal *pmg = memNew<CMetaGlobal>(strRecord.ConstData(), nullptr, -1, CTypePtr(pdtf), pscm, MGF_SCRIPT, nullptr);
    pscm->AddFunction(pmg);
    mdRegisterGlobal(pmg);
    scrGetFunctionBodies().Push({pmg, pn->FirstChild(), FBK_LATENT, scr_iSourceIndex});
  }
}

// A derived class that declares a latent of the same short name takes over the base's index, as
// with states.
void scrBuildVirtualLatentTable(CDataType_Struct *pdts) {
  BuildNamedTable(pdts, DTT_SCRIPTLATENT, pdts->dst_ctLatents, pdts->dst_ptpLatents,
                  &CDataType_Struct::dst_ctVirtualLatents, &CDataType_Struct::dst_ppmgVirtualLatents);
}

// Returns the index in the virtual latent table, or -1 when neither the class nor its bases have
// such a latent.
INDEX scrFindLatent(CDataType *pdtClass, const char *strLatent) {
  return FindNamedEntry(pdtClass, strLatent, &CDataType_Struct::dst_ctVirtualLatents,
                        &CDataType_Struct::dst_ppmgVirtualLatents);
}
