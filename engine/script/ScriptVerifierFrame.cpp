// The code check's walk of a function's frame: the frame words that hold object words and every write over
// them, the writes a call or a copy makes into its object, and the engine objects (strings among them) that a
// function constructs in its frame, followed along every way through its code.

#include "engine/script/ScriptVerifierInternal.h"

#include <algorithm>
#include <map>

namespace vfi {

namespace {

// A value the engine constructs and destructs (OP_CONSTRUCT_EXTERN), which a script class is not: a string, an
// identifier, a counted pointer, an engine struct.
bool IsEngineObjectType(CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_STRUCT: return (pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0;
  case DTT_SMARTPOINTER: return true;
  case DTT_SIMPLE: return pdt->dt_idName == IDENT("CString") || pdt->dt_idName == IDENT("IDENT");
  default: return false;
  }
}

} // namespace

// What a fill (STOSB) writes: the null value of every kind when its byte is a zero constant, else numbers.
// The byte is a constant either way, so that no code makes the null fill a fill of other bytes.
UBYTE CVerifier::FillKindOf(const CInstruction &in) const {
  const COperand &opByte = in.in_aop[3];
  if (opByte.op_ubMode != OPM_DATA || ULONG(opByte.op_slValue) >= vf_ulDataSize) return WK_NUMBER;
  NoteConstant(in, ULONG(opByte.op_slValue), 1);
  return vf_pubData[ULONG(opByte.op_slValue)] == 0 ? WK_NULL : WK_NUMBER;
}

// A frame operand's bytes as the check of object words sees them. A typed operand reads or writes a value of
// its kind; a string or identifier that is written is read too (the old one is freed). Of the counted ones,
// a copy (MOVN) moves what its source holds, a fill (STOSB) writes its byte everywhere, a construction writes
// the object words of its type and numbers between them, a destruction reads those object words. A pop of
// a call's result (POP_N) is noted where the calls are checked.
void CVerifier::NoteFrameWord(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth) {
  const COperandRule &orr = RuleOf(in.in_uwOpcode).ocr_aor[iOperand];
  if (sqWidth <= 0) return;
  if (!orr.or_strType.empty()) {
    const UBYTE ubKind = OperandKindOf(in.in_uwOpcode, iOperand, orr.or_strType);
    if (orr.or_bWritten) AddFrameWrite(sqFrom, sqFrom + sqWidth, ubKind, in.in_ulAt);
    if (ubKind != WK_NUMBER && (!orr.or_bWritten || !WrittenBlind(ubKind))) AddObjectWord(sqFrom, ubKind, in.in_ulAt);
    return;
  }
  switch (in.in_uwOpcode) {
  case OP_STORE_AT_1:
  case OP_STORE_AT_4:
    // A number into any element of the array.
    if (iOperand == 0) AddFrameWrite(sqFrom, sqFrom + sqWidth, WK_NUMBER, in.in_ulAt);
    break;
  case OP_MOVN:
    if (iOperand == 0) {
      CFrameWrite &fw = AddFrameWrite(sqFrom, sqFrom + sqWidth, WK_NUMBER, in.in_ulAt);
      fw.fw_ubHow = WH_COPY;
      fw.fw_iInstruction = size_t(&in - vf_ain.data());
      fw.fw_iSource = 1;
    }
    break;
  case OP_STOSB: AddFrameWrite(sqFrom, sqFrom + sqWidth, FillKindOf(in), in.in_ulAt); break;
  case OP_CONSTRUCT_EXTERN:
  case OP_DESTRUCT_EXTERN: {
    const std::vector<CTypedWord> atw = ElementWordsOf(in, sqWidth);
    if (in.in_uwOpcode == OP_CONSTRUCT_EXTERN) {
      AddValueWrites(sqFrom, sqFrom + sqWidth, atw, in.in_ulAt);
    } else {
      for (const CTypedWord &tw : atw) AddObjectWord(sqFrom + tw.tw_sqAt, tw.tw_ubKind, in.in_ulAt);
    }
    break;
  }
  default: break;
  }
}

// The object words of the elements that a construction or a destruction reaches, sqWidth bytes of its type
// name's elements: one element's words, looked up once and repeated at each element (none when it holds none).
std::vector<CTypedWord> CVerifier::ElementWordsOf(const CInstruction &in, SQUAD sqWidth) const {
  const SLONG slType = RequireConstant(in, 1, "type name");
  CDataType *pdt = vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType;
  std::vector<CTypedWord> atw;
  const SQUAD sqElement = ValueBytesOf(pdt);
  if (sqElement <= 0) return atw;
  std::vector<CTypedWord> atwElement;
  ObjectWordsOf(pdt, 0, sqElement, atwElement);
  if (atwElement.empty()) return atw;
  for (SQUAD sq = 0; sq + sqElement <= sqWidth; sq += sqElement) {
    for (const CTypedWord &tw : atwElement) atw.push_back({sq + tw.tw_sqAt, tw.tw_ubKind});
  }
  return atw;
}

void CVerifier::AddObjectWord(SQUAD sqFrom, UBYTE ubKind, ULONG ulAt) {
  if (!vf_setObjectWords.insert({sqFrom, ubKind}).second) return;
  // Code that runs on no object has in its this slot the address of its caller's this slot: no pointer it may
  // follow (a write through it would change the caller's object).
  if (vf_prg->rg_slThisSize < 0 && sqFrom < VM_FRAME_RETURN && sqFrom + WordBytesOf(ubKind) > VM_FRAME_THIS) {
    Fail(ulAt, "it takes %1 from the this slot, but the function runs on no object", CString(WordKindName(ubKind)));
  }
  // Below this lie the arguments and the result slot, which the caller filled: only the object words of the
  // function's parameters and result are what the caller is held to push there.
  if (sqFrom < VM_FRAME_THIS && !HoldsWord(vf_atwParameters, sqFrom, ubKind)) {
    Fail(ulAt, "it takes %1 from frame offset %2, where the function's parameters and result hold none",
         CString(WordKindName(ubKind)), sqFrom);
  }
  vf_afwObjectWords.push_back({sqFrom, sqFrom + WordBytesOf(ubKind), ubKind, ulAt});
}

// Writes of a value laid out as the words say into the frame.
void CVerifier::AddValueWrites(SQUAD sqFrom, SQUAD sqTo, const std::vector<CTypedWord> &atw, ULONG ulAt) {
  ForEachValuePart(sqFrom, sqTo, atw, [&](SQUAD sqA, SQUAD sqB, UBYTE ubKind) { AddFrameWrite(sqA, sqB, ubKind, ulAt); });
}

// A call's object is written by the callee as its class lays it out: each object word with one of its kind,
// numbers between them. In the frame and in the object the code runs on those writes are held to the words
// there; in the module's data the numbers are kept off its object words and its constants, the object words
// off its constants.
void CVerifier::NoteObjectWrites(const CInstruction &in, INDEX iObject, SQUAD sqBytes, const std::vector<CTypedWord> &atw) {
  const COperand &op = in.in_aop[iObject];
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: AddValueWrites(op.op_slValue, SQUAD(op.op_slValue) + sqBytes, atw, in.in_ulAt); break;
  case OPM_THIS: CheckLaidOutValue(vf_lyThis, in, op.op_slValue, SQUAD(op.op_slValue) + sqBytes, atw, true); break;
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32: {
    // Behind a pointer whose pointee the code shows: a variable of the frame, or an object of a type.
    const CPointee &pt = PointeeAt(in, iObject);
    for (SQUAD sqAt : pt.Places()) {
      if (pt.IsLaidOut()) CheckLaidOutValue(TypeLayout(pt.pt_pdt), in, sqAt, sqAt + sqBytes, atw, true);
      if (pt.pt_bFrame) AddValueWrites(sqAt, sqAt + sqBytes, atw, in.in_ulAt);
    }
    break;
  }
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue));
    ForEachValuePart(sqFrom, sqFrom + sqBytes, atw, [&](SQUAD sqA, SQUAD sqB, UBYTE ubKind) {
      const CDataReach dr = {sqA, sqB, vf_prg->rg_pmg, in.in_ulAt, true};
      if (ubKind == WK_NUMBER) vf_adrWritten.push_back(dr);
      else vf_adrObjectWords.push_back(dr);
    });
    break;
  }
  default: break;
  }
}

// The data bytes of an object that an instruction or the function it calls may write, when the code does not
// show as what: kept off the constants.
void CVerifier::NoteDataObject(const CInstruction &in, INDEX iObject, SQUAD sqStart, SQUAD sqBytes) {
  const COperand &op = in.in_aop[iObject];
  if (op.op_ubMode != OPM_DATA || sqBytes <= 0) return;
  const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue)) + sqStart;
  vf_adrObjectBytes.push_back({sqFrom, sqFrom + sqBytes, vf_prg->rg_pmg, in.in_ulAt});
}

// The bytes sqRelative on of an operand are relied on to hold an object word of the kind: in the frame they
// join the object words that the frame check follows; in the module's data they are the null value, and no
// instruction writes other bytes over them; in an object, a global or behind a pointer they are what the
// machine and the engine put there.
void CVerifier::RequireObjectWord(const CInstruction &in, INDEX iOperand, SQUAD sqRelative, UBYTE ubKind) {
  const COperand &op = in.in_aop[iOperand];
  const SQUAD sqWidth = WordBytesOf(ubKind);
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: {
    const SQUAD sqFrom = SQUAD(op.op_slValue) + sqRelative;
    CheckFrameReach(in, iOperand, sqFrom, sqFrom + sqWidth, false);
    AddObjectWord(sqFrom, ubKind, in.in_ulAt);
    break;
  }
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue)) + sqRelative;
    if (sqFrom < 0 || sqFrom + sqWidth > SQUAD(vf_ulDataSize) ||
        !std::all_of(vf_pubData + sqFrom, vf_pubData + sqFrom + sqWidth, [](UBYTE ub) { return ub == 0; })) {
      Fail(in.in_ulAt, "operand %1 of %2 takes %3 from the module's data", iOperand, vmGetOpcodeName(in.in_uwOpcode),
           WordKindName(ubKind));
    }
    vf_adrObjectWords.push_back({sqFrom, sqFrom + sqWidth, vf_prg->rg_pmg, in.in_ulAt});
    break;
  }
  case OPM_THIS: CheckLaidOutRead(vf_lyThis, in, SQUAD(op.op_slValue) + sqRelative, ubKind); break;
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32: {
    const CPointee &pt = PointeeAt(in, iOperand);
    for (SQUAD sqAt : pt.Places()) {
      if (pt.IsLaidOut()) CheckLaidOutRead(TypeLayout(pt.pt_pdt), in, sqAt + sqRelative, ubKind);
      if (pt.pt_bFrame) AddObjectWord(sqAt + sqRelative, ubKind, in.in_ulAt);
    }
    break;
  }
  case OPM_GLOBAL: {
    const ULONG ulIndex = ULONG(op.op_slValue);
    const CMetaGlobal *pmg = ulIndex < ULONG(vf_scm.scm_agnGlobals.ssa_ctUsed) ? vf_scm.scm_agnGlobals.ssa_pElements[ulIndex].gn_pmgGlobal : nullptr;
    if (pmg != nullptr) CheckLaidOutRead(GlobalLayout(ulIndex, pmg), in, sqRelative, ubKind);
    break;
  }
  case OPM_STRING:
  case OPM_IDENT:
    if (sqRelative != 0 || ubKind != (op.op_ubMode == OPM_STRING ? WK_STRING : WK_IDENT)) {
      Fail(in.in_ulAt, "operand %1 of %2 takes %3 from a table of another kind", iOperand,
           vmGetOpcodeName(in.in_uwOpcode), WordKindName(ubKind));
    }
    break;
  default: break;
  }
}

// An object word that the code relies on in its frame is one the machine made: the frame starts zero (the
// null value of every kind), and what is written over any of its bytes is a whole word of its kind, a fill
// of zero bytes, a copy of an object word of the same kind, or the same word of a call's result. Anything
// else (a number, a word of another kind, a word written across it) would make an address, a string or an
// identifier out of the code's own bytes. Copies make their source's word an object word too, until no
// new word is found.
void CVerifier::CheckFrameWords() {
  if (vf_afwObjectWords.empty()) return;
  std::sort(vf_afwWrites.begin(), vf_afwWrites.end(),
            [](const CFrameWrite &a, const CFrameWrite &b) { return a.fw_sqFrom < b.fw_sqFrom; });
  SQUAD sqWidest = 0;
  for (const CFrameWrite &fw : vf_afwWrites) sqWidest = std::max(sqWidest, fw.fw_sqTo - fw.fw_sqFrom);
  for (size_t iWord = 0; iWord < vf_afwObjectWords.size(); iWord++) {
    const CFrameWord fwWord = vf_afwObjectWords[iWord];
    // The writes that can reach the word start less than the widest write before it.
    auto it = std::lower_bound(vf_afwWrites.begin(), vf_afwWrites.end(), fwWord.fw_sqFrom - sqWidest,
                               [](const CFrameWrite &fw, SQUAD sq) { return fw.fw_sqFrom < sq; });
    for (; it != vf_afwWrites.end() && it->fw_sqFrom < fwWord.fw_sqTo; ++it) {
      const CFrameWrite &fw = *it;
      if (fw.fw_sqTo <= fwWord.fw_sqFrom) continue;
      const bool bCovers = fw.fw_sqFrom <= fwWord.fw_sqFrom && fw.fw_sqTo >= fwWord.fw_sqTo;
      if (fw.fw_ubHow == WH_VALUE) {
        const bool bSameWord = fw.fw_sqFrom == fwWord.fw_sqFrom && fw.fw_sqTo == fwWord.fw_sqTo;
        if (bSameWord && ServesAs(fw.fw_ubKind, fwWord.fw_ubKind)) continue;
        if (fw.fw_ubKind == WK_NULL && bCovers) continue;
        Fail(fw.fw_ulAt, "it writes %1 at frame bytes %2 to %3 over %4 at frame offset %5 that offset %6 relies on",
             CString(WordKindName(fw.fw_ubKind)), fw.fw_sqFrom, fw.fw_sqTo, CString(WordKindName(fwWord.fw_ubKind)),
             fwWord.fw_sqFrom, fwWord.fw_ulAt);
      }
      if (!bCovers) {
        Fail(fw.fw_ulAt, "it copies frame bytes %1 to %2 across %3 at frame offset %4 that offset %5 relies on",
             fw.fw_sqFrom, fw.fw_sqTo, CString(WordKindName(fwWord.fw_ubKind)), fwWord.fw_sqFrom, fwWord.fw_ulAt);
      }
      const SQUAD sqRelative = fwWord.fw_sqFrom - fw.fw_sqFrom;
      if (fw.fw_ubHow == WH_COPY) {
        RequireObjectWord(vf_ain[fw.fw_iInstruction], fw.fw_iSource, sqRelative, fwWord.fw_ubKind);
        continue;
      }
      const bool bPopped = std::any_of(fw.fw_atwPopped.begin(), fw.fw_atwPopped.end(), [&](const CTypedWord &tw) {
        return tw.tw_sqAt == sqRelative && ServesAs(tw.tw_ubKind, fwWord.fw_ubKind);
      });
      if (!bPopped) {
        Fail(fw.fw_ulAt, "it pops a call's result over %1 at frame offset %2 that offset %3 relies on, which the "
                         "result does not hold there",
             CString(WordKindName(fwWord.fw_ubKind)), fwWord.fw_sqFrom, fwWord.fw_ulAt);
      }
    }
  }
}

// A function relies on its parameters and its result slot holding the object words of their types (its
// callers are checked to push them): its own writes over them are checked as every other write.
void CVerifier::NoteFunctionWords(const CRegion &rg) {
  vf_atwParameters.clear();
  const CDataType_Function *pdtf = rg.rg_eKind == RK_FUNCTION ? FunctionTypeOf(rg.rg_pmg) : nullptr;
  if (pdtf == nullptr) return;
  vf_atwParameters = FunctionWordsOf(pdtf);
  std::sort(vf_atwParameters.begin(), vf_atwParameters.end(), EarlierWord);
  for (const CTypedWord &tw : vf_atwParameters) AddObjectWord(tw.tw_sqAt, tw.tw_ubKind, rg.rg_ulStart);
}

// The engine objects a function constructs in its frame (strings among them), followed along every way
// through its code: each is constructed where none lies, destructed and copied only while it is there, as the
// type and the count it was constructed with; every way to an instruction brings the same objects, and none is
// left at a return. An object destructed twice, one of another type or one never constructed would have the
// engine free what it never made or call through a pointer the frame's bytes make. A copy of an engine object
// goes through the pointers the compiler makes for it; where the code shows that such a pointer is the
// address of a frame variable, the object there is one of the copy's type. A state's code, which its labels
// enter with the objects of an earlier run, is not followed.
void CVerifier::FollowConstructions() {
  if (vf_prg->rg_eKind == RK_STATE) return;
  struct CObjectMade {
    SQUAD om_sqAt;
    CDataType *om_pdtType;
    SLONG om_slCount;
    SQUAD om_sqBytes;
    bool operator==(const CObjectMade &) const = default;
  };
  using CMade = std::vector<CObjectMade>;
  const auto fnEarlier = [](const CObjectMade &a, const CObjectMade &b) { return a.om_sqAt < b.om_sqAt; };
  const auto fnIndexAt = [&](ULONG ulAt) {
    const auto it = std::lower_bound(vf_ain.begin(), vf_ain.end(), ulAt,
                                     [](const CInstruction &in, ULONG ul) { return in.in_ulAt < ul; });
    return size_t(it - vf_ain.begin());
  };
  const auto fnDescribe = [&](const CMade &am) {
    if (am.empty()) return CString("none");
    CString str;
    for (const CObjectMade &om : am) {
      if (str.Length() > 0) str += ", ";
      const CString strType = om.om_pdtType != nullptr ? CString(om.om_pdtType->GetNameText()) : CString("no type");
      str += strPrintF("%1 x %2 at frame offset %3", om.om_slCount, strType, om.om_sqAt);
    }
    return str;
  };
  // The caller constructs what the function takes by value, and the function destructs it.
  CMade amEntry;
  const CDataType_Function *pdtf = vf_prg->rg_eKind == RK_FUNCTION ? FunctionTypeOf(vf_prg->rg_pmg) : nullptr;
  if (pdtf != nullptr) {
    ForEachParameter(pdtf, [&](SQUAD sqSlot, CDataType *pdtArgument) {
      if (ValueBytesOf(pdtArgument) > 0 && IsEngineObjectType(pdtArgument)) {
        amEntry.push_back({sqSlot, pdtArgument, 1, ValueBytesOf(pdtArgument)});
      }
    });
  }
  std::sort(amEntry.begin(), amEntry.end(), fnEarlier);
  // What the frame holds where a branch lands, each way that reaches it compared with the first; the runs of
  // instructions between are walked once, from the entry or a branch target on.
  std::map<size_t, CMade> mapAtTarget = {{0, amEntry}};
  std::vector<size_t> aiWork = {0};
  SQUAD ctKept = SQUAD(amEntry.size());
  const auto fnReach = [&](size_t iNext, const CMade &am, ULONG ulFrom) {
    const auto [it, bNew] = mapAtTarget.try_emplace(iNext, am);
    if (bNew) {
      ctKept += SQUAD(am.size());
      if (ctKept > VF_MAX_FOLLOWED_OBJECTS) {
        Fail(vf_ain[iNext].in_ulAt, "the objects of the frame are followed to more branch targets than the check "
                                    "keeps (%1 objects)", VF_MAX_FOLLOWED_OBJECTS);
      }
      aiWork.push_back(iNext);
    } else if (it->second != am) {
      Fail(vf_ain[iNext].in_ulAt, "the ways to it bring different objects in the frame: %1 from offset %2, %3 from "
                                  "another", fnDescribe(am), ulFrom, fnDescribe(it->second));
    }
  };
  while (!aiWork.empty()) {
    const size_t iRun = aiWork.back();
    aiWork.pop_back();
    CMade am = mapAtTarget[iRun];
    for (size_t k = iRun; k < vf_ain.size(); k++) {
      const CInstruction &in = vf_ain[k];
      const COperand &op = in.in_aop[0];
      const bool bFrame = op.op_ubMode == OPM_FRAME_S8 || op.op_ubMode == OPM_FRAME_S16;
      switch (in.in_uwOpcode) {
      case OP_CONSTRUCT_EXTERN:
      case OP_DESTRUCT_EXTERN: {
        if (!bFrame) break;
        const SLONG slType = RequireConstant(in, 1, "type name");
        CDataType *pdtType = scrStripTypedefs(vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType);
        const SLONG slCount = RequireConstant(in, 2, "count");
        const SQUAD sqBytes = SQUAD(slCount) * ValueBytesOf(pdtType);
        const CObjectMade omThis = {op.op_slValue, pdtType, slCount, sqBytes};
        const auto itSame = std::find(am.begin(), am.end(), omThis);
        // A construction of nothing makes nothing; a destruction of nothing is no destruction of what is there.
        if (in.in_uwOpcode == OP_CONSTRUCT_EXTERN && sqBytes <= 0) break;
        if (in.in_uwOpcode == OP_DESTRUCT_EXTERN) {
          if (itSame == am.end()) {
            Fail(in.in_ulAt, "it destructs %1, which is not constructed there (the frame holds %2)",
                 fnDescribe({omThis}), fnDescribe(am));
          }
          am.erase(itSame);
          break;
        }
        for (const CObjectMade &om : am) {
          if (om.om_sqAt < omThis.om_sqAt + sqBytes && omThis.om_sqAt < om.om_sqAt + om.om_sqBytes) {
            Fail(in.in_ulAt, "it constructs %1 over %2, which is constructed there", fnDescribe({omThis}),
                 fnDescribe({om}));
          }
        }
        am.push_back(omThis);
        std::sort(am.begin(), am.end(), fnEarlier);
        break;
      }
      case OP_COPY_EXTERN: {
        // The type's number was checked with the copy.
        CDataType *pdt = scrStripTypedefs(CopiedTypeOf(in));
        const SQUAD sqElement = ValueBytesOf(pdt);
        for (INDEX i = 0; i < 2; i++) {
          const UBYTE ubMode = in.in_aop[i].op_ubMode;
          if (ubMode != OPM_FRAME_POINTER && ubMode != OPM_FRAME_POINTER_S32) {
            Fail(in.in_ulAt, "operand %1 of OP_COPY_EXTERN is no pointer to the object", i);
          }
          const CPointee &pt = PointeeAt(in, i);
          if (!pt.pt_bFrame || sqElement <= 0) continue;
          for (SQUAD sqAt : pt.Places()) {
            const bool bThere = std::any_of(am.begin(), am.end(), [&](const CObjectMade &om) {
              const SQUAD sqInto = sqAt - om.om_sqAt;
              return om.om_pdtType == pdt && sqInto >= 0 && sqInto < om.om_sqBytes && sqInto % sqElement == 0;
            });
            if (!bThere) {
              Fail(in.in_ulAt, "it copies %1 at frame offset %2, where none is constructed (the frame holds %3)",
                   CString(pdt->GetNameText()), sqAt, fnDescribe(am));
            }
          }
        }
        break;
      }
      case OP_END:
        // The end of the code ends the whole run, the frames of the function's callers with it.
        if (vf_prg->rg_pmg != nullptr) Fail(in.in_ulAt, "OP_END would end the run inside the function");
        [[fallthrough]];
      case OP_RET:
      case OP_RET_L:
        if (!am.empty()) {
          Fail(in.in_ulAt, "it returns with objects in the frame that nothing destructs: %1", fnDescribe(am));
        }
        break;
      default: break;
      }
      const INDEX iDistance = vmGetDistanceOperand(in.in_uwOpcode);
      SLONG slDistance = 0;
      if (iDistance >= 0 && ConstantOf(in, iDistance, slDistance)) {
        const size_t iTarget = fnIndexAt(ULONG(SQUAD(in.in_ulNext) + slDistance));
        if (iTarget < vf_ain.size()) fnReach(iTarget, am, in.in_ulAt);
      }
      if (!FallsThrough(in.in_uwOpcode) || k + 1 >= vf_ain.size()) break;
      if (vf_abTarget[vf_ain[k + 1].in_ulAt]) {
        fnReach(k + 1, am, in.in_ulAt);
        break;
      }
    }
  }
}

} // namespace vfi
