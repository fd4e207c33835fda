// The types that declarations name, and the layout of a module's types at the end of the declaration pass.
//
// A declaration may name a type that a later declaration of the same compilation declares: the reference
// then holds the name only, and the layout resolves it once every declaration is known. Pointer, reference,
// handle and smart-pointer types are made once per name; every array declaration makes its own array type.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "core/resources/SmartObject.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptNode.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/VirtualMachine.h"

namespace {

// The names of the types whose layout is in progress, outermost first.
CStaticStackArray<IDENT> &NestingStack() {
  static CStaticStackArray<IDENT> s_aid;
  return s_aid;
}

BOOL IsOnNestingStack(IDENT id) {
  const CStaticStackArray<IDENT> &aid = NestingStack();
  for (INDEX i = 0; i < aid.Count(); i++) {
    if (aid[i] == id) return TRUE;
  }
  return FALSE;
}

CString NameOf(const CTypePtr &tp) {
  CDataType *pdt = tp.tp_pdtType;
  if (pdt != nullptr) return CString(pdt->GetNameText());
  return CString(tp.tp_idName.ConstData());
}

// The base of a type made here enters the module's numbering when the code may need it by number.
void NumberBase(const CTypePtr &tpBase) {
  CDataType *pdt = tpBase.tp_pdtType;
  if (pdt != nullptr && (pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0) scrRegisterUsedType(pdt);
}

CTypePtr MakeNamedType(const CTypePtr &tpBase, DataTypeKind eKind, const CString &strName) {
  CDataType *pdtOld = scrFindTypeByString(strName);
  if (pdtOld != nullptr) return CTypePtr(pdtOld);
  NumberBase(tpBase);
  CDataType *pdt = nullptr;
  // The module declares the types it makes: its compiled file writes them with its own types.
  switch (eKind) {
  case DTT_POINTER: pdt = memNew<CDataType_Pointer>(strName.ConstData(), 1, tpBase, DTF_SCRIPTCLASS); break;
  case DTT_REFERENCE: pdt = memNew<CDataType_Reference>(strName.ConstData(), 1, tpBase, DTF_SCRIPTCLASS); break;
  case DTT_HANDLE: pdt = memNew<CDataType_Handle>(strName.ConstData(), 1, tpBase, DTF_SCRIPTCLASS); break;
  default: pdt = memNew<CDataType_SmartPointer>(strName.ConstData(), 1, tpBase, DTF_SCRIPTCLASS); break;
  }
  // Pointers and references are machine addresses; a smart pointer is the engine's counted pointer, which
  // is one address wide too. A handle stays a 32-bit word.
  switch (eKind) {
  case DTT_POINTER:
  case DTT_REFERENCE: pdt->dt_slSize = SLONG(sizeof(void *)); break;
  case DTT_HANDLE: pdt->dt_slSize = 4; break;
  default: pdt->dt_slSize = SLONG(sizeof(Ptr<CSmartObject>)); break;
  }
  vm_pscmCurrent->AddType(pdt);
  return CTypePtr(pdt);
}

// The type a reference names, or null; a resolved lookup is kept in the reference.
CDataType *LookUp(CTypePtr &tp) {
  if (tp.tp_pdtType != nullptr) return tp.tp_pdtType;
  if (tp.tp_idName.IsEmpty()) return nullptr;
  CDataType *pdt = scrFindType(tp.tp_idName.ConstData());
  if (pdt != nullptr) tp.tp_pdtType = pdt;
  return pdt;
}

CDataType *ResolveAndLayOut(CTypePtr &tp) {
  CDataType *pdt = scrResolveTypePtr(tp);
  scrLayOutType(pdt);
  return pdt;
}

void ResolveArguments(INDEX ctArguments, CDataType_FunctionArgument *pArguments) {
  for (INDEX i = 0; i < ctArguments; i++)
    scrResolveTypePtr(pArguments[i].fa_tpType);
}

} // namespace

const char *scrTokenText(const CToken *ptok) {
  if (ptok == nullptr) return "";
  if (ptok->tok_strText.Length() > 0) return ptok->tok_strText.ConstData();
  if (ptok->tok_pKeyword != nullptr) return ptok->tok_pKeyword->lte_strText;
  if (ptok->tok_pOperator != nullptr) return ptok->tok_pOperator->lte_strText;
  return "";
}

CTypePtr scrMakePointerType(const CTypePtr &tpBase) {
  return MakeNamedType(tpBase, DTT_POINTER, NameOf(tpBase) + "*");
}

CTypePtr scrMakeReferenceType(const CTypePtr &tpBase) {
  return MakeNamedType(tpBase, DTT_REFERENCE, NameOf(tpBase) + "&");
}

CTypePtr scrMakeHandleType(const CTypePtr &tpBase) {
  return MakeNamedType(tpBase, DTT_HANDLE, "Handle<" + NameOf(tpBase) + ">");
}

CTypePtr scrMakeSmartPointerType(const CTypePtr &tpBase) {
  return MakeNamedType(tpBase, DTT_SMARTPOINTER, "Ptr<" + NameOf(tpBase) + ">");
}

CTypePtr scrMakeArrayType(const CTypePtr &tpBase, CScriptNode *&pnDimension) {
  CString strName = NameOf(tpBase) + "&";
  INDEX ctDimensions = 0;
  for (CScriptNode *pn = pnDimension; pn != nullptr && pn->sn_eKind == SNK_DIMENSION; pn = pn->NextSibling()) {
    strName += "[]";
    ctDimensions++;
  }
  if (ctDimensions > 1) scrError("Multi dimensional arays are not supported at the moment.");
  INDEX iDimension = pnDimension->sn_ptokToken != nullptr ? INDEX(pnDimension->sn_ptokToken->tok_ulValue) : 0;
  pnDimension = pnDimension->NextSibling();
  // A dimension that is not a positive size gives no storage the code could index.
  if (iDimension <= 0) scrError("invalid array dimension: %1.", iDimension);
  CDataType *pdtElement = tpBase.tp_pdtType;
  SLONG slSize = 0;
  if (pdtElement != nullptr) {
    if (SQUAD(pdtElement->dt_slSize) * iDimension > SQUAD(VM_STACK_SIZE) * 1024) {
      scrError("array of %1 too large.", scrQuotedType(pdtElement));
    }
    slSize = pdtElement->dt_slSize * SLONG(iDimension);
  }
  NumberBase(tpBase);
  CDataType_Array *pda =
      memNew<CDataType_Array>(strName.ConstData(), 1, tpBase, 1, &iDimension, DTF_SCRIPTCLASS, slSize);
  vm_pscmCurrent->AddType(pda);
  return CTypePtr(pda);
}

CTypePtr scrApplyDeclarators(const CTypePtr &tpBase, CScriptNode *pnNode) {
  CTypePtr tp = tpBase;
  CScriptNode *pn = pnNode != nullptr ? pnNode->FirstChild() : nullptr;
  while (pn != nullptr) {
    if (pn->sn_eKind == SNK_DIMENSION) {
      tp = scrMakeArrayType(tp, pn);
      continue;
    }
    if (pn->sn_eKind == SNK_TYPE) {
      const INDEX iToken = pn->GetTokenKind();
      if (iToken == TID_OP_MUL) tp = scrMakePointerType(tp);
      if (iToken == TID_OP_BIT_AND) tp = scrMakeReferenceType(tp);
    }
    pn = pn->NextSibling();
  }
  return tp;
}

CTypePtr scrResolveTypeNode(CScriptNode *pnType) {
  if (pnType == nullptr) return CTypePtr();
  const INDEX iToken = pnType->GetTokenKind();
  CTypePtr tp;
  if (iToken == TID_KWD_HANDLE || iToken == TID_KWD_SMARTPOINTER) {
    CScriptNode *pnTemplate = pnType->FirstChild();
    CScriptNode *pnInner = pnTemplate != nullptr && pnTemplate->sn_eKind == SNK_TEMPLATE ? pnTemplate->FirstChild()
                                                                                          : nullptr;
    if (pnInner == nullptr) scrError("unable to resolve type %1.", scrQuotedName(CString("")));
    CTypePtr tpInner = scrResolveTypeNode(pnInner);
    if (iToken == TID_KWD_HANDLE) {
      tp = scrMakeHandleType(tpInner);
    } else {
      CDataType *pdtInner = LookUp(tpInner);
      if (pdtInner == nullptr) scrError("unable to resolve type %1.", scrQuotedName(NameOf(tpInner)));
      if (!mdtIsDerivedFrom(pdtInner, mdtFindTypeByName("CResource"))) {
        scrError("type %1 is not derived from \"CResource\", so Ptr<%2> can't be declared.", scrQuotedType(pdtInner),
                 CString(pdtInner->GetNameText()));
      }
      tp = scrMakeSmartPointerType(tpInner);
    }
  } else {
    const CString strName = scrTokenText(pnType->sn_ptokToken);
    CDataType *pdt = scrFindType(strName.ConstData());
    if (pdt == nullptr) pdt = mdtFindTypeByAliasName(strName.ConstData());
    tp = pdt != nullptr ? CTypePtr(pdt) : CTypePtr(strName.ConstData());
  }
  return scrApplyDeclarators(tp, pnType);
}

CDataType *scrResolveTypePtr(CTypePtr &tp) {
  CDataType *pdt = LookUp(tp);
  if (pdt == nullptr) scrError("unable to resolve data type : %1.", scrQuotedName(NameOf(tp)));
  return pdt;
}

void scrLayOutType(CDataType *pdt) {
  if (pdt == nullptr) return;
  CStaticStackArray<IDENT> &aid = NestingStack();
  if (IsOnNestingStack(pdt->dt_idName)) {
    CString strMessage = "circular type nesting :";
    for (INDEX i = 0; i < aid.Count(); i++)
      strMessage += strPrintF("%1 -> ", scrQuotedName(CString(aid[i].ConstData())));
    strMessage += strPrintF("%1.", scrQuotedName(CString(pdt->GetNameText())));
    aid.ssa_ctUsed = 0;
    scrThrowError(strMessage.ConstData());
  }
  if ((pdt->dt_ulFlags & (DTF_UPDATED | DTF_SCRIPTMARK | DTF_ADAPTER | DTF_SCRIPTED)) != 0) return;
  pdt->dt_ulFlags |= DTF_SCRIPTMARK;
  aid.Push(pdt->dt_idName);
  switch (pdt->dt_eKind) {
  case DTT_STRUCT:
    if ((pdt->dt_ulFlags & DTF_SCRIPTCLASS) != 0) scrLayOutClass(static_cast<CDataType_Struct *>(pdt));
    break;
  case DTT_SCRIPTLATENT: {
    CDataType_ScriptLatent *pdsl = static_cast<CDataType_ScriptLatent *>(pdt);
    scrResolveTypePtr(pdsl->dsl_tpOwner);
    ResolveArguments(pdsl->dsl_ctArguments, pdsl->dsl_pArguments);
    break;
  }
  case DTT_SCRIPTSTATE: scrLayOutState(static_cast<CDataType_ScriptState *>(pdt)); break;
  case DTT_POINTER:
  case DTT_REFERENCE:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE:
  case DTT_TYPEDEF:
  case DTT_DYNAMICCONTAINER:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY: {
    // Only resolved: what a pointer refers to is not part of the referring type, so a class may point
    // to itself.
    CTypePtr *ptp = mdtGetTargetRef(pdt);
    if (ptp != nullptr) scrResolveTypePtr(*ptp);
    break;
  }
  case DTT_ARRAY: {
    CDataType_Array *pda = static_cast<CDataType_Array *>(pdt);
    CDataType *pdtElement = ResolveAndLayOut(pda->da_tpElement);
    SQUAD sqSize = pdtElement->dt_slSize;
    for (INDEX i = 0; i < pda->da_ctDimensions; i++)
      sqSize *= pda->da_piDimensions[i];
    pda->dt_slSize = SLONG(sqSize);
    break;
  }
  case DTT_FUNCTION: {
    CDataType_Function *pdtf = static_cast<CDataType_Function *>(pdt);
    if (!pdtf->df_tpOwner.IsEmpty()) scrResolveTypePtr(pdtf->df_tpOwner);
    scrResolveTypePtr(pdtf->df_tpReturn);
    ResolveArguments(pdtf->df_ctArguments, pdtf->df_pArguments);
    break;
  }
  case DTT_VOID:
    if (pdt != mdtFindTypeByName("void")) scrError("Second instance of void type found.");
    break;
  default: break;
  }
  if (aid.Count() > 0) aid.Delete(aid.Count() - 1);
}

namespace {

// The alignment that a value of the size can need at most: the largest power of two that divides the size, up to
// a pointer's width. A C++ object's size is a multiple of its alignment, so this is never less than that.
SLONG AlignmentBySize(SLONG slSize) {
  SLONG slAlignment = 1;
  while (slAlignment < VM_SLOT && slSize % (slAlignment * 2) == 0)
    slAlignment *= 2;
  return slAlignment;
}

} // namespace

SLONG scrGetTypeAlignment(CDataType *pdt) {
  for (INDEX ct = 0; pdt != nullptr && ct < 64; ct++) {
    switch (pdt->dt_eKind) {
    case DTT_TYPEDEF:
    case DTT_ARRAY: pdt = scrGetBaseType(pdt); continue;
    // Addresses, which the engine reads in place, and the engine's containers, which hold them.
    case DTT_POINTER:
    case DTT_REFERENCE:
    case DTT_SMARTPOINTER:
    case DTT_STATICARRAY:
    case DTT_STATICSTACKARRAY:
    case DTT_DYNAMICCONTAINER: return VM_SLOT;
    // A class is worked on in place, by the engine's code or the machine's; its size is a multiple of the
    // alignment its members need.
    case DTT_STRUCT: return AlignmentBySize(pdt->dt_slSize);
    // Numbers are plain bytes that the machine copies; a string or an identifier holds a pointer.
    case DTT_SIMPLE: return (pdt->dt_ulFlags & DTF_RAWDATA) != 0 ? 1 : AlignmentBySize(pdt->dt_slSize);
    default: return 1;
    }
  }
  // Deeper than any declaration makes it: the widest alignment is never wrong.
  return pdt != nullptr ? VM_SLOT : 1;
}

void scrFinishModuleTypes() {
  CScriptModule *pscm = vm_pscmCurrent;
  if (pscm == nullptr) return;
  NestingStack().ssa_ctUsed = 0;
  // The layout may make derived types (a state's "this" pointer); they are laid out too.
  for (INDEX i = 0; i < pscm->scm_adtTypes.Count(); i++)
    scrLayOutType(pscm->scm_adtTypes[i]);
}

CFormatArg scrQuotedName(const CString &strName) {
  static thread_local CString s_astrNames[8];
  static thread_local INDEX s_iNext = 0;
  CString &str = s_astrNames[s_iNext++ % 8];
  str = strName;
  return fmtSpec(str, "q");
}
