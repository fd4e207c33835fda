// The code check's layouts: the object words (pointers, strings, identifiers, class pointers) of a value of a
// type, and the checks of memory that a type lays out (the object the code runs on, an engine global, what a
// pointer points into where the code shows it), whose object words are read and written only as what they are.

#include "engine/script/ScriptVerifierInternal.h"

#include <algorithm>

namespace vfi {

namespace {

// The object words of a value of the type laid at sqAt, as far as sqLimit (the bytes past it are of no
// concern to the caller: no frame or push reaches them). Pointers and references are pointer words, counted
// pointers, CString and IDENT their own kinds; the containers hold pointers in every word; a struct
// has its base's words and its members'; an array its elements'.
void ObjectWordsIn(CDataType *pdt, SQUAD sqAt, SQUAD sqLimit, std::vector<CTypedWord> &atw, INDEX ctDepth,
                   SQUAD &ctParts) {
  pdt = scrStripTypedefs(pdt);
  const SQUAD sqSize = ValueBytesOf(pdt);
  if (pdt == nullptr || sqAt >= sqLimit || sqSize <= 0) return;
  if (ctDepth > VF_MAX_TYPE_DEPTH) {
    errThrowF("Script module code is invalid: type %1 nests deeper than %2 levels.", CString(pdt->GetNameText()),
              VF_MAX_TYPE_DEPTH);
  }
  if (++ctParts > VF_MAX_TYPE_PARTS) {
    errThrowF("Script module code is invalid: type %1 lies inside a type of more than %2 parts.",
              CString(pdt->GetNameText()), VF_MAX_TYPE_PARTS);
  }
  switch (pdt->dt_eKind) {
  case DTT_POINTER:
  case DTT_REFERENCE: atw.push_back({sqAt, WK_POINTER}); return;
  case DTT_SMARTPOINTER: atw.push_back({sqAt, WK_COUNTED}); return;
  case DTT_SIMPLE:
    if (pdt->dt_idName == IDENT("CString")) atw.push_back({sqAt, WK_STRING});
    else if (pdt->dt_idName == IDENT("IDENT")) atw.push_back({sqAt, WK_IDENT});
    return;
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
    for (SQUAD sq = 0; sq + VM_SLOT <= sqSize && sqAt + sq < sqLimit; sq += VM_SLOT) atw.push_back({sqAt + sq, WK_POINTER});
    return;
  case DTT_STRUCT: {
    const auto *pdts = static_cast<const CDataType_Struct *>(pdt);
    ObjectWordsIn(pdts->dst_tpBase.GetType(), sqAt, sqLimit, atw, ctDepth + 1, ctParts);
    static const IDENT s_idClassMember("ena_ulDataType");
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      if (sm.sm_slOffset < 0 || sm.sm_slOffset >= sqSize) continue;
      // A script object's class, which a virtual call and a state operation read at its type offset.
      if (sm.sm_idName == s_idClassMember) {
        if (sqAt + sm.sm_slOffset < sqLimit) atw.push_back({sqAt + sm.sm_slOffset, WK_CLASS});
        continue;
      }
      ObjectWordsIn(sm.sm_tpType.GetType(), sqAt + sm.sm_slOffset, sqLimit, atw, ctDepth + 1, ctParts);
    }
    return;
  }
  case DTT_ARRAY: {
    const auto *pda = static_cast<const CDataType_Array *>(pdt);
    CDataType *pdtElement = scrStripTypedefs(pda->da_tpElement.GetType());
    const SQUAD sqElement = ValueBytesOf(pdtElement);
    if (sqElement <= 0) return;
    std::vector<CTypedWord> atwElement;
    ObjectWordsIn(pdtElement, 0, std::min<SQUAD>(sqElement, sqLimit - sqAt), atwElement, ctDepth + 1,
                  ctParts);
    if (atwElement.empty()) return;
    for (SQUAD sq = 0; sq + sqElement <= sqSize && sqAt + sq < sqLimit; sq += sqElement) {
      for (const CTypedWord &tw : atwElement) atw.push_back({sqAt + sq + tw.tw_sqAt, tw.tw_ubKind});
    }
    return;
  }
  default: return;
  }
}

} // namespace

bool EarlierWord(const CTypedWord &a, const CTypedWord &b) {
  return a.tw_sqAt < b.tw_sqAt || (a.tw_sqAt == b.tw_sqAt && a.tw_ubKind < b.tw_ubKind);
}

// The words of a sorted list that may overlap the bytes sqFrom to sqTo (none is wider than a slot).
std::pair<std::vector<CTypedWord>::const_iterator, std::vector<CTypedWord>::const_iterator>
WordsNear(const std::vector<CTypedWord> &atw, SQUAD sqFrom, SQUAD sqTo) {
  const auto itFrom = std::lower_bound(atw.begin(), atw.end(), CTypedWord{sqFrom - VM_SLOT, 0}, EarlierWord);
  const auto itTo = std::lower_bound(itFrom, atw.end(), CTypedWord{sqTo, 0}, EarlierWord);
  return {itFrom, itTo};
}

// Whether a sorted list holds a word at the offset that may be read as the kind.
bool HoldsWord(const std::vector<CTypedWord> &atw, SQUAD sqAt, UBYTE ubKind) {
  const auto fnHolds = [&](UBYTE ubHeld) {
    return std::binary_search(atw.begin(), atw.end(), CTypedWord{sqAt, ubHeld}, EarlierWord);
  };
  return fnHolds(ubKind) || (ubKind == WK_POINTER && fnHolds(WK_COUNTED));
}

void ObjectWordsOf(CDataType *pdt, SQUAD sqAt, SQUAD sqLimit, std::vector<CTypedWord> &atw) {
  SQUAD ctParts = 0;
  ObjectWordsIn(pdt, sqAt, sqLimit, atw, 0, ctParts);
}

// Where an object of the class keeps its own class pointer (the member of its own or of a base's that a virtual
// call and a state operation read), -1 for a type that has none.
SQUAD ClassPointerOffsetOf(CDataType *pdt) {
  static const IDENT s_idClassMember("ena_ulDataType");
  pdt = scrStripTypedefs(pdt);
  const CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  for (INDEX iDepth = 0; pdts != nullptr && iDepth <= VF_MAX_TYPE_DEPTH; iDepth++, pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (pdts->dst_pMembers[i].sm_idName == s_idClassMember) return pdts->dst_pMembers[i].sm_slOffset;
    }
  }
  return -1;
}

// The layout of a type that a pointer points at.
const CLayout &CVerifier::TypeLayout(CDataType *pdt) {
  const auto it = vf_mapTypeLayouts.find(pdt);
  if (it != vf_mapTypeLayouts.end()) return it->second;
  CLayout &ly = vf_mapTypeLayouts[pdt];
  ly.ly_strOwner = strPrintF("the type %1", CString(pdt->GetNameText()));
  ly.ly_sqFollowed = std::min<SQUAD>(ValueBytesOf(pdt), VF_MAX_LAYOUT);
  ObjectWordsOf(pdt, 0, ly.ly_sqFollowed, ly.ly_atw);
  std::sort(ly.ly_atw.begin(), ly.ly_atw.end(), EarlierWord);
  ly.ly_bKnown = true;
  return ly;
}

// The layout of an engine global's variable, by its type; a script global (a module's variable lives in its
// module's data) or one without a type has none.
const CLayout &CVerifier::GlobalLayout(ULONG ulGlobal, const CMetaGlobal *pmg) {
  const auto it = vf_mapGlobals.find(ulGlobal);
  if (it != vf_mapGlobals.end()) return it->second;
  CLayout &ly = vf_mapGlobals[ulGlobal];
  ly.ly_strPlace = "global";
  ly.ly_strOwner = strPrintF("the global %1", CString(pmg->mg_idName.ConstData()));
  CDataType *pdt = scrStripTypedefs(pmg->mg_tpType.GetType());
  if (ValueBytesOf(pdt) > 0) {
    ly.ly_sqFollowed = std::min<SQUAD>(ValueBytesOf(pdt), VF_MAX_LAYOUT);
    ObjectWordsOf(pdt, 0, ly.ly_sqFollowed, ly.ly_atw);
    std::sort(ly.ly_atw.begin(), ly.ly_atw.end(), EarlierWord);
    ly.ly_bKnown = true;
  }
  return ly;
}

// An operand in memory whose layout is known (the object the code runs on, by its class; an engine global, by
// its type): the object words there (pointers, strings, identifiers) are read only as what they are and
// written only with whole words of their kind, zero bytes, copies of such words, or a call's result that
// holds one there; no object word is made of numbers.
void CVerifier::NoteLaidOutWord(const CLayout &ly, const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth) {
  const COperandRule &orr = RuleOf(in.in_uwOpcode).ocr_aor[iOperand];
  if (!ly.ly_bKnown || sqWidth <= 0) return;
  if (sqFrom + sqWidth > ly.ly_sqFollowed) {
    Fail(in.in_ulAt, "operand %1 reaches %2 bytes %3 to %4 of %5, past the %6 whose words the check follows", iOperand,
         CString(ly.ly_strPlace), sqFrom, sqFrom + sqWidth, ly.ly_strOwner, ly.ly_sqFollowed);
  }
  if (!orr.or_strType.empty()) {
    const UBYTE ubKind = OperandKindOf(in.in_uwOpcode, iOperand, orr.or_strType);
    if (orr.or_bWritten) CheckLaidOutWrite(ly, in, sqFrom, sqFrom + sqWidth, ubKind);
    if (ubKind != WK_NUMBER && (!orr.or_bWritten || !WrittenBlind(ubKind))) CheckLaidOutRead(ly, in, sqFrom, ubKind);
    return;
  }
  switch (in.in_uwOpcode) {
  case OP_STORE_AT_1:
  case OP_STORE_AT_4:
    if (iOperand == 0) CheckLaidOutWrite(ly, in, sqFrom, sqFrom + sqWidth, WK_NUMBER);
    break;
  case OP_MOVN:
    if (iOperand != 0) break;
    for (auto [it, itEnd] = WordsNear(ly.ly_atw, sqFrom, sqFrom + sqWidth); it != itEnd; ++it) {
      const CTypedWord &tw = *it;
      const SQUAD sqWordTo = tw.tw_sqAt + WordBytesOf(tw.tw_ubKind);
      if (sqWordTo <= sqFrom || tw.tw_sqAt >= sqFrom + sqWidth) continue;
      if (tw.tw_sqAt < sqFrom || sqWordTo > sqFrom + sqWidth) {
        Fail(in.in_ulAt, "it copies %1 bytes %2 to %3 across %4 that %5 holds at %1 offset %6", CString(ly.ly_strPlace),
             sqFrom, sqFrom + sqWidth, CString(WordKindName(tw.tw_ubKind)), ly.ly_strOwner, tw.tw_sqAt);
      }
      RequireObjectWord(in, 1, tw.tw_sqAt - sqFrom, tw.tw_ubKind);
    }
    break;
  case OP_STOSB: CheckLaidOutWrite(ly, in, sqFrom, sqFrom + sqWidth, FillKindOf(in)); break;
  case OP_CONSTRUCT_EXTERN:
  case OP_DESTRUCT_EXTERN: {
    const std::vector<CTypedWord> atw = ElementWordsOf(in, sqWidth);
    CheckLaidOutValue(ly, in, sqFrom, sqFrom + sqWidth, atw, in.in_uwOpcode == OP_CONSTRUCT_EXTERN);
    break;
  }
  default: break;
  }
}

void CVerifier::CheckLaidOutWrite(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo, UBYTE ubKind) {
  for (auto [it, itEnd] = WordsNear(ly.ly_atw, sqFrom, sqTo); it != itEnd; ++it) {
    const CTypedWord &tw = *it;
    const SQUAD sqWordTo = tw.tw_sqAt + WordBytesOf(tw.tw_ubKind);
    if (sqWordTo <= sqFrom || tw.tw_sqAt >= sqTo) continue;
    if (ubKind == tw.tw_ubKind && sqFrom == tw.tw_sqAt && sqTo == sqWordTo) continue;
    if (ubKind == WK_NULL && sqFrom <= tw.tw_sqAt && sqTo >= sqWordTo) continue;
    Fail(in.in_ulAt, "it writes %1 at %2 bytes %3 to %4 over %5 that %6 holds at %2 offset %7",
         CString(WordKindName(ubKind)), CString(ly.ly_strPlace), sqFrom, sqTo, CString(WordKindName(tw.tw_ubKind)),
         ly.ly_strOwner, tw.tw_sqAt);
  }
}

void CVerifier::CheckLaidOutRead(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, UBYTE ubKind) {
  if (!ly.ly_bKnown) return;
  if (!HoldsWord(ly.ly_atw, sqFrom, ubKind)) {
    Fail(in.in_ulAt, "it takes %1 from %2 offset %3, where %4 holds none", CString(WordKindName(ubKind)),
         CString(ly.ly_strPlace), sqFrom, ly.ly_strOwner);
  }
}

// A value laid out as the words say, made (constructed) or used (destructed) in laid-out memory: its object
// words are the layout's there, and a construction writes no number over another object word of the layout.
void CVerifier::CheckLaidOutValue(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo,
                                  const std::vector<CTypedWord> &atw, bool bWritten) {
  for (const CTypedWord &tw : atw) CheckLaidOutRead(ly, in, sqFrom + tw.tw_sqAt, tw.tw_ubKind);
  if (!bWritten) return;
  std::vector<CTypedWord> atwSorted = atw;
  std::sort(atwSorted.begin(), atwSorted.end(), EarlierWord);
  for (auto [it, itEnd] = WordsNear(ly.ly_atw, sqFrom, sqTo); it != itEnd; ++it) {
    const CTypedWord &twHeld = *it;
    const SQUAD sqWordTo = twHeld.tw_sqAt + WordBytesOf(twHeld.tw_ubKind);
    if (sqWordTo <= sqFrom || twHeld.tw_sqAt >= sqTo) continue;
    if (!HoldsWord(atwSorted, twHeld.tw_sqAt - sqFrom, twHeld.tw_ubKind)) {
      Fail(in.in_ulAt, "it constructs %1 bytes %2 to %3 over %4 that %5 holds at %1 offset %6", CString(ly.ly_strPlace),
           sqFrom, sqTo, CString(WordKindName(twHeld.tw_ubKind)), ly.ly_strOwner, twHeld.tw_sqAt);
    }
  }
}

} // namespace vfi
