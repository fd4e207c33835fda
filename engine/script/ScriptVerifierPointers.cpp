// The code check's following of pointers: what the pointer in a frame slot points at where the code shows it
// (a variable of the frame, a member of the object or a global, what a pointer parameter points at, a member
// or an element of any of those), within how many bytes, and the element addresses of arrays.

#include "engine/script/ScriptVerifierInternal.h"

#include "core/meta/TypeTable.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace vfi {

namespace {

bool SameOperand(const COperand &a, const COperand &b) { return a.op_ubMode == b.op_ubMode && a.op_slValue == b.op_slValue; }

// Whether a write of one operand may change what another names: frame operands by their bytes, and an
// operand through a pointer in the frame by the pointer's slot (writing it moves the operand elsewhere);
// anything else by sameness.
bool MayOverlap(const COperand &a, SQUAD sqWidthA, const COperand &b, SQUAD sqWidthB) {
  const auto fnFrameBytes = [](const COperand &op, SQUAD sqWidth, SQUAD &sqFrom, SQUAD &sqTo) {
    sqFrom = op.op_slValue;
    switch (op.op_ubMode) {
    case OPM_FRAME_S8:
    case OPM_FRAME_S16: sqTo = sqFrom + sqWidth; return true;
    case OPM_FRAME_POINTER:
    case OPM_FRAME_POINTER_S32: sqTo = sqFrom + VM_SLOT; return true;
    default: return false;
    }
  };
  SQUAD sqFromA, sqToA, sqFromB, sqToB;
  if (fnFrameBytes(a, sqWidthA, sqFromA, sqToA) && fnFrameBytes(b, sqWidthB, sqFromB, sqToB) &&
      sqFromA < sqToB && sqFromB < sqToA) {
    return true;
  }
  return SameOperand(a, b);
}

// The slot an instruction writes the pointer it makes into: a cast's result is its second operand.
INDEX MadeOperandOf(UWORD uwOpcode) { return uwOpcode == OP_RTTC_PTR2PTR ? 1 : 0; }

} // namespace

// What a pointer or reference parameter points at, null for another parameter or a pointee of no size.
CDataType *PointeeOfParameter(CDataType *pdtArgument) {
  CDataType *pdtPointee = nullptr;
  if (pdtArgument != nullptr && pdtArgument->dt_eKind == DTT_POINTER) {
    pdtPointee = static_cast<CDataType_Pointer *>(pdtArgument)->dp_tpPointed.GetType();
  } else if (pdtArgument != nullptr && pdtArgument->dt_eKind == DTT_REFERENCE) {
    pdtPointee = static_cast<CDataType_Reference *>(pdtArgument)->dr_tpReferenced.GetType();
  }
  pdtPointee = scrStripTypedefs(pdtPointee);
  return ValueBytesOf(pdtPointee) > 0 ? pdtPointee : nullptr;
}

// Whether the slot at the frame offset is a pointer or reference parameter, and what it points at: the start
// of an object of its type, or no bytes at all when the type holds no value (a function, void), which the
// caller's pointer need not reach.
bool CVerifier::ParameterPointee(SQUAD sqSlot, CPointee &pt) const {
  const CDataType_Function *pdtf = vf_prg->rg_eKind == RK_FUNCTION ? FunctionTypeOf(vf_prg->rg_pmg) : nullptr;
  if (pdtf == nullptr) return false;
  bool bFound = false;
  bool bPointer = false;
  ForEachParameter(pdtf, [&](SQUAD sqAt, CDataType *pdtArgument) {
    if (sqAt != sqSlot || bFound) return;
    bFound = true;
    bPointer = pdtArgument != nullptr && (pdtArgument->dt_eKind == DTT_POINTER || pdtArgument->dt_eKind == DTT_REFERENCE);
    pt.pt_pdt = PointeeOfParameter(pdtArgument);
  });
  if (!bPointer) return false;
  pt.pt_bFrame = false;
  pt.SetPlaces({0});
  pt.pt_sqBytes = ValueBytesOf(pt.pt_pdt);
  return true;
}

const CVerifier::CPointee &CVerifier::PointeeAt(const CInstruction &in, INDEX iOperand) const {
  static const CPointee s_ptUnknown;
  const size_t i = size_t(&in - vf_ain.data());
  return i < vf_aaptPointees.size() ? vf_aaptPointees[i][size_t(iOperand)] : s_ptUnknown;
}

SQUAD CVerifier::PointerBytesAt(const CInstruction &in, INDEX iOperand) const {
  const CPointee &pt = PointeeAt(in, iOperand);
  return pt.IsKnown() ? pt.pt_sqBytes : -1;
}

// What the pointers in frame slots point into, where the code shows it: a pointer parameter points into its
// type's bytes (while nothing writes its slot), a copy of such a pointer into as many, and one moved by a
// constant into what remains past the constant. Followed through each run of instructions that no branch
// enters, from the write of the slot to its uses; at a branch target only the parameters that no
// instruction writes are known.
void CVerifier::FindPointerBounds() {
  vf_aaptPointees.assign(vf_ain.size(), {});
  const auto fnFrame = [](const COperand &op) { return op.op_ubMode == OPM_FRAME_S8 || op.op_ubMode == OPM_FRAME_S16; };
  // The branch targets, where each branch goes, and the frame bytes each instruction writes.
  std::vector<bool> abTarget(vf_ain.size(), false);
  std::vector<size_t> aiBranch(vf_ain.size(), vf_ain.size());
  std::vector<ULONG> aulStarts(vf_ain.size());
  for (size_t k = 0; k < vf_ain.size(); k++) aulStarts[k] = vf_ain[k].in_ulAt;
  struct CWrite {
    SQUAD w_sqFrom;
    SQUAD w_sqTo;
  };
  std::vector<std::vector<CWrite>> aaw(vf_ain.size());
  for (size_t k = 0; k < vf_ain.size(); k++) {
    const CInstruction &in = vf_ain[k];
    const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
    for (INDEX i = 0; i < ocr.ocr_ctOperands; i++) {
      const COperandRule &orr = ocr.ocr_aor[i];
      SLONG slDistance = 0;
      if (orr.or_strName == "distance" && ConstantOf(in, i, slDistance)) {
        const SQUAD sqTarget = SQUAD(in.in_ulNext) + slDistance;
        const auto it = std::lower_bound(aulStarts.begin(), aulStarts.end(), ULONG(std::clamp<SQUAD>(sqTarget, 0, 0xFFFFFFFF)));
        if (it != aulStarts.end() && SQUAD(*it) == sqTarget) {
          aiBranch[k] = size_t(it - aulStarts.begin());
          abTarget[aiBranch[k]] = true;
        }
      }
      const COperand &op = in.in_aop[i];
      const bool bUntypedWrite = (in.in_uwOpcode == OP_MOVN || in.in_uwOpcode == OP_POP_N || in.in_uwOpcode == OP_STOSB ||
                                  in.in_uwOpcode == OP_STORE_AT_1 || in.in_uwOpcode == OP_STORE_AT_4 ||
                                  in.in_uwOpcode == OP_CONSTRUCT_EXTERN) && i == 0;
      if (!fnFrame(op) || !(orr.or_bWritten || bUntypedWrite)) continue;
      SQUAD sqFrom = op.op_slValue;
      SQUAD sqTo = sqFrom + std::max<SQUAD>(orr.or_ulWidth, 1);
      if (orr.or_strType.empty()) {
        // A counted write: its count of bytes or of elements, which may be none (a slot it would cover keeps
        // the pointer it holds); as far as the frame goes where the count is no constant.
        SLONG slOffset = 0;
        if (ocr.ocr_iOffset >= 0 && ConstantOf(in, ocr.ocr_iOffset, slOffset)) sqFrom += slOffset;
        const SQUAD sqBytes = CountedBytesOf(in);
        sqTo = sqBytes >= 0 ? sqFrom + sqBytes : vf_prg->rg_sqFrameHi;
      }
      aaw[k].push_back({sqFrom, sqTo});
    }
  }
  // The pointer parameters, which the entry brings, and those that nothing writes. The writes sorted by their first byte, with the furthest end among
  // each and those before it: a slot is written when, of the writes that start before its end, one ends past
  // its start (so many parameters and many writes cost their sort, not their product).
  std::vector<std::pair<SQUAD, SQUAD>> aWrites;
  for (const std::vector<CWrite> &aw : aaw)
    for (const CWrite &w : aw) aWrites.emplace_back(w.w_sqFrom, w.w_sqTo);
  std::sort(aWrites.begin(), aWrites.end());
  for (size_t i = 1; i < aWrites.size(); i++) aWrites[i].second = std::max(aWrites[i].second, aWrites[i - 1].second);
  std::map<SQUAD, CPointee> mapEntry;
  std::map<SQUAD, CPointee> mapParameters;
  for (SQUAD sq = vf_prg->rg_sqFrameLo; sq + VM_SLOT <= VM_FRAME_THIS; sq++) {
    CPointee pt;
    if (!ParameterPointee(sq, pt)) continue;
    const auto it = std::lower_bound(aWrites.begin(), aWrites.end(), sq + VM_SLOT,
                                     [](const std::pair<SQUAD, SQUAD> &w, SQUAD sqEnd) { return w.first < sqEnd; });
    const bool bWritten = it != aWrites.begin() && std::prev(it)->second > sq;
    if (!bWritten) mapParameters[sq] = pt;
    mapEntry[sq] = pt;
  }
  // What the slots hold where a branch lands is what every way to it brings (the same pointee in the same slot);
  // each run of instructions from the entry or a branch target is walked again while that shrinks, so that its
  // last walk notes what each operand's pointer points at. A target walked more than a few times keeps only the
  // parameters, which no instruction writes, so that a module's code costs a few walks at most.
  using CSlots = std::map<SQUAD, CPointee>;
  std::map<size_t, CSlots> mapAtTarget;
  std::map<size_t, INDEX> mapWalks;
  // The pointers kept for the branch targets (whose places their copies share) and the places noted for the
  // operands, each within a bound.
  SQUAD ctKept = 0;
  SQUAD ctNoted = 0;
  std::vector<size_t> aiWork;
  std::vector<bool> abWalked(vf_ain.size(), false);
  const auto fnReach = [&](size_t iTarget, const CSlots &mapSlots) {
    const auto [it, bNew] = mapAtTarget.try_emplace(iTarget, mapSlots);
    if (bNew && (ctKept += SQUAD(mapSlots.size())) > VF_MAX_FOLLOWED_OBJECTS) {
      Fail(vf_ain[iTarget].in_ulAt, "the pointers of the frame are followed to more branch targets than the check keeps "
                                    "(%1 pointers)", VF_MAX_FOLLOWED_OBJECTS);
    }
    if (!bNew) {
      const size_t ctWas = it->second.size();
      std::erase_if(it->second, [&](const std::pair<const SQUAD, CPointee> &slot) {
        const auto itIn = mapSlots.find(slot.first);
        return itIn == mapSlots.end() || !(itIn->second == slot.second);
      });
      if (it->second.size() == ctWas) return;
    }
    if (++mapWalks[iTarget] > VF_MAX_POINTER_WALKS) {
      std::erase_if(it->second, [&](const std::pair<const SQUAD, CPointee> &slot) { return mapParameters.count(slot.first) == 0; });
    }
    aiWork.push_back(iTarget);
  };
  const auto fnWalk = [&](size_t iRun, CSlots mapLive) {
    std::vector<CPointee> aptHanded; // the pointers pushed for the next call
    for (size_t k = iRun; k < vf_ain.size(); k++) {
      const CInstruction &in = vf_ain[k];
      if (k != iRun && abTarget[k]) {
        fnReach(k, mapLive);
        return;
      }
      // A state resumes at its entries with the frame of an earlier run.
      if (in.in_uwOpcode == OP_STATE_ENTER) mapLive = mapParameters;
      abWalked[k] = true;
      const auto fnLive = [&](SQUAD sqSlot) {
        const auto it = mapLive.find(sqSlot);
        return it != mapLive.end() ? it->second : CPointee();
      };
      // The instruction's reads come before its writes.
      for (INDEX i = 0; i < RuleOf(in.in_uwOpcode).ocr_ctOperands; i++) {
        const COperand &op = in.in_aop[i];
        if (op.op_ubMode == OPM_FRAME_POINTER || op.op_ubMode == OPM_FRAME_POINTER_S32 ||
            (in.in_uwOpcode == OP_ADD_L2PTR && i == 1 && fnFrame(op)) || (in.in_uwOpcode == OP_PUSH_N && i == 0 && fnFrame(op)) ||
            (in.in_uwOpcode == OP_ARRAY && i == 3 && fnFrame(op))) {
          CPointee &ptNoted = vf_aaptPointees[k][size_t(i)];
          ctNoted -= SQUAD(ptNoted.Places().size());
          ptNoted = fnLive(op.op_slValue);
          ctNoted += SQUAD(ptNoted.Places().size());
          if (ctNoted > VF_MAX_NOTED_PLACES) {
            Fail(in.in_ulAt, "its operands reach through pointers more places than the check follows (%1)",
                 VF_MAX_NOTED_PLACES);
          }
        }
      }
      const INDEX iMade = MadeOperandOf(in.in_uwOpcode);
      CPointee ptMade = fnFrame(in.in_aop[iMade]) ? PointeeMade(in, k, fnLive) : CPointee();
      // A copy of frame bytes (OP_MOVN) copies the pointers of the slots it covers whole.
      std::vector<std::pair<SQUAD, CPointee>> aCopied;
      SLONG slCopied = 0;
      if (in.in_uwOpcode == OP_MOVN && fnFrame(in.in_aop[0]) && fnFrame(in.in_aop[1]) && ConstantOf(in, 2, slCopied)) {
        const SQUAD sqSource = in.in_aop[1].op_slValue;
        for (auto it = mapLive.lower_bound(sqSource); it != mapLive.end() && it->first + VM_SLOT <= sqSource + SQUAD(ULONG(slCopied)); ++it) {
          aCopied.emplace_back(in.in_aop[0].op_slValue + (it->first - sqSource), it->second);
        }
      }
      const auto fnErase = [&](SQUAD sqFrom, SQUAD sqTo) {
        for (auto it = mapLive.lower_bound(sqFrom - VM_SLOT + 1); it != mapLive.end() && it->first < sqTo;) it = mapLive.erase(it);
      };
      for (const CWrite &w : aaw[k]) fnErase(w.w_sqFrom, w.w_sqTo);
      // What is written through a pointer into the frame may change the slots there: the bytes of a typed write
      // or a counted one; what a call (or a copy) writes into its object and what a callee writes through the
      // pointers handed to it, as far as the pointer reaches.
      const auto fnEraseReach = [&](const CPointee &pt, SQUAD sqFrom, SQUAD sqBytes) {
        if (!pt.pt_bFrame) return;
        for (SQUAD sqAt : pt.Places()) fnErase(sqAt + sqFrom, sqAt + sqFrom + (sqBytes >= 0 ? sqBytes : pt.pt_sqBytes));
      };
      const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
      for (INDEX i = 0; i < ocr.ocr_ctOperands; i++) {
        const COperand &op = in.in_aop[i];
        const COperandRule &orr = ocr.ocr_aor[i];
        const bool bObject = orr.or_strName == "object";
        if (bObject && fnFrame(op)) fnErase(op.op_slValue, vf_prg->rg_sqFrameHi);
        if (op.op_ubMode != OPM_FRAME_POINTER && op.op_ubMode != OPM_FRAME_POINTER_S32) continue;
        const CPointee &pt = vf_aaptPointees[k][size_t(i)];
        if (bObject) {
          fnEraseReach(pt, 0, -1);
        } else if (in.in_uwOpcode == OP_COPY || in.in_uwOpcode == OP_COPY_EXTERN) {
          // A copy writes what an object of its type may cover, no more: a pointer kept above stays known.
          if (i == 0) fnEraseReach(pt, 0, CountedBytesOf(in));
        } else if (!orr.or_strType.empty()) {
          if (orr.or_bWritten) fnEraseReach(pt, 0, orr.or_ulWidth);
        } else if (i == 0 || orr.or_bWritten) {
          SLONG slOffset = 0;
          if (ocr.ocr_iOffset >= 0 && !ConstantOf(in, ocr.ocr_iOffset, slOffset)) slOffset = 0;
          fnEraseReach(pt, slOffset, CountedBytesOf(in));
        }
      }
      if (in.in_uwOpcode == OP_PUSH_N) aptHanded.push_back(vf_aaptPointees[k][0]);
      if (IsCall(in.in_uwOpcode)) {
        for (const CPointee &pt : aptHanded) fnEraseReach(pt, 0, -1);
        aptHanded.clear();
      }
      if (ptMade.IsKnown()) mapLive[in.in_aop[iMade].op_slValue] = std::move(ptMade);
      for (std::pair<SQUAD, CPointee> &slot : aCopied) mapLive[slot.first] = std::move(slot.second);
      if (aiBranch[k] < vf_ain.size()) fnReach(aiBranch[k], mapLive);
      if (!FallsThrough(in.in_uwOpcode)) return;
    }
  };
  // From the entry with every pointer parameter, then from each instruction that no way reaches with those
  // that nothing writes.
  for (size_t iSeed = 0; iSeed < vf_ain.size(); iSeed++) {
    if (abWalked[iSeed]) continue;
    const CSlots &mapSeed = iSeed == 0 ? mapEntry : mapParameters;
    if (abTarget[iSeed]) {
      fnReach(iSeed, mapSeed);
    } else {
      fnWalk(iSeed, mapSeed);
    }
    while (!aiWork.empty()) {
      const size_t iRun = aiWork.back();
      aiWork.pop_back();
      fnWalk(iRun, mapAtTarget[iRun]);
    }
  }
}

// The bytes a counted write reaches by its constants (a count of bytes or of elements of its size or of the type
// it names, or what a copy of the type it names writes), -1 where they are not constants of the module, which
// the check of its operands refuses.
SQUAD CVerifier::CountedBytesOf(const CInstruction &in) const {
  const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
  if (in.in_uwOpcode == OP_COPY || in.in_uwOpcode == OP_COPY_EXTERN) {
    CDataType *pdt = CopiedTypeOf(in);
    return pdt != nullptr ? CopiedBytesOf(pdt) : -1;
  }
  SLONG slCount = 0;
  if (ocr.ocr_iCount < 0 || !ConstantOf(in, ocr.ocr_iCount, slCount)) return -1;
  SQUAD sqElement = ocr.ocr_ulElement;
  if (ocr.ocr_iElementType >= 0) {
    SLONG slType = 0;
    if (!ConstantOf(in, ocr.ocr_iElementType, slType) || slType < 0 || slType >= vf_scm.scm_atnTypeNames.ssa_ctUsed) return -1;
    sqElement = ValueBytesOf(vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType);
  }
  return SQUAD(ULONG(slCount)) * sqElement;
}

// A known pointer that the instruction writes into its frame slot d, the pointers it reads as fnLive knows
// them: the address of an operand whose place is known, or of what a known pointer points at; one moved by a
// constant, which stays inside what it may reach; the address of an element of an array whose place is known.
CVerifier::CPointee CVerifier::PointeeMade(const CInstruction &in, size_t iInstruction, const auto &fnLive) const {
  const auto fnFrame = [](const COperand &op) { return op.op_ubMode == OPM_FRAME_S8 || op.op_ubMode == OPM_FRAME_S16; };
  const auto fnPointer = [](const COperand &op) {
    return op.op_ubMode == OPM_FRAME_POINTER || op.op_ubMode == OPM_FRAME_POINTER_S32;
  };
  const COperand &opA = in.in_aop[1];
  CPointee pt;
  SLONG sl = 0;
  switch (in.in_uwOpcode) {
  case OP_ADD_L2PTR: {
    if (!fnFrame(opA) || !ConstantOf(in, 2, sl)) break;
    pt = fnLive(opA.op_slValue);
    if (sl < 0 || sl >= pt.pt_sqBytes) return CPointee();
    std::vector<SQUAD> asqMoved = pt.Places();
    for (SQUAD &sqAt : asqMoved) sqAt += sl;
    pt.SetPlaces(std::move(asqMoved));
    pt.pt_sqBytes -= sl;
    break;
  }
  case OP_LADDR: pt = fnPointer(opA) ? fnLive(opA.op_slValue) : AddressOf(opA); break;
  case OP_ARRAY_AT_1:
  case OP_ARRAY_AT_4:
  case OP_ARRAY_AT_8:
    if (!ConstantOf(in, 3, sl)) break;
    pt = ElementsOf(fnPointer(opA) ? fnLive(opA.op_slValue) : AddressOf(opA), sl, ElementBytesOf(in.in_uwOpcode));
    break;
  case OP_RTTC_PTR2PTR: {
    // The cast gives its pointer or null. Where the pointer's type derives from the target's, the result names
    // what the pointer names; of another cast (which asks the object) the result is not followed.
    const COperand &opPointer = in.in_aop[3];
    CDataType *pdtTarget = CastTypeOf(in, 0);
    CDataType *pdtSource = CastTypeOf(in, 2);
    if (pdtTarget == nullptr || pdtSource == nullptr || !mdtIsDerivedFrom(pdtSource, pdtTarget) || !fnFrame(opPointer)) break;
    pt = fnLive(opPointer.op_slValue);
    break;
  }
  case OP_ARRAY: {
    // The count is the one that the check of the index right before it (or before the address of the array)
    // holds the index to; a different sequence is refused where the element addresses are checked.
    size_t iCheck = iInstruction;
    if (iCheck > 0 && vf_ain[iCheck - 1].in_uwOpcode == OP_LADDR) iCheck--;
    SLONG slCount = 0;
    if (iCheck == 0 || vf_ain[iCheck - 1].in_uwOpcode != OP_ARRAY_CHECK || !ConstantOf(vf_ain[iCheck - 1], 0, slCount) ||
        !ConstantOf(in, 2, sl) || !fnFrame(in.in_aop[3])) {
      break;
    }
    pt = ElementsOf(fnLive(in.in_aop[3].op_slValue), slCount, sl);
    break;
  }
  default: break;
  }
  return pt;
}

// The type a copy names (a module type, or an engine type name for OP_COPY_EXTERN), null where its operand is
// no constant naming one.
CDataType *CVerifier::CopiedTypeOf(const CInstruction &in) const {
  SLONG sl = 0;
  if (!ConstantOf(in, 2, sl)) return nullptr;
  if (in.in_uwOpcode == OP_COPY) {
    return ULONG(sl) < ULONG(vf_scm.scm_adtTypes.ssa_ctUsed) ? vf_scm.scm_adtTypes.ssa_pElements[sl] : nullptr;
  }
  const CStaticStackArray<CScriptTypeName> &atn = vf_scm.scm_atnTypeNames;
  return ULONG(sl) < ULONG(atn.ssa_ctUsed) ? atn.ssa_pElements[sl].tn_pdtType : nullptr;
}

// The bytes a copy of the type writes: the machine copies the object of its most-derived type, which is the
// type or one that derives from it (else the copy ends the run), so the largest of those the module names, of
// whose classes alone an object's class word may be.
SQUAD CVerifier::CopiedBytesOf(CDataType *pdt) const {
  const auto [it, bNew] = vf_mapCopiedBytes.try_emplace(pdt, ValueBytesOf(pdt));
  if (!bNew) return it->second;
  const auto fnNote = [&](CDataType *pdtOther) {
    pdtOther = scrStripTypedefs(pdtOther);
    if (pdtOther != nullptr && pdtOther->IsStruct() && mdtIsDerivedFrom(pdtOther, pdt)) {
      it->second = std::max(it->second, ValueBytesOf(pdtOther));
    }
  };
  for (CDataType *pdtOther : vf_scm.scm_adtTypes) fnNote(pdtOther);
  for (const CScriptTypeName &tn : vf_scm.scm_atnTypeNames) fnNote(tn.tn_pdtType);
  return it->second;
}

// The type a cast's type code names (its top bit selects the engine's type names), null for a code the module
// does not hold.
CDataType *CVerifier::CastTypeOf(const CInstruction &in, INDEX iOperand) const {
  SLONG sl = 0;
  if (!ConstantOf(in, iOperand, sl)) return nullptr;
  const ULONG ulCode = ULONG(sl);
  const ULONG ulIndex = ulCode & 0x7FFFFFFFu;
  if ((ulCode & 0x80000000u) != 0) {
    return ulIndex < ULONG(vf_scm.scm_atnTypeNames.ssa_ctUsed) ? vf_scm.scm_atnTypeNames.ssa_pElements[ulIndex].tn_pdtType : nullptr;
  }
  return ulIndex < ULONG(vf_scm.scm_adtTypes.ssa_ctUsed) ? vf_scm.scm_adtTypes.ssa_pElements[ulIndex] : nullptr;
}

// What the address of an operand points at, where its place is known: a variable of the frame, whose bytes up
// to the frame's end are the frame's; a member of the object the code runs on; a global, as its type lays it
// out.
CVerifier::CPointee CVerifier::AddressOf(const COperand &op) const {
  CPointee pt;
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16:
    pt.pt_bFrame = true;
    pt.SetPlaces({op.op_slValue});
    pt.pt_sqBytes = vf_prg->rg_sqFrameHi - op.op_slValue;
    break;
  case OPM_THIS:
    if (vf_prg->rg_pdtClass == nullptr || op.op_slValue < 0 || op.op_slValue >= vf_prg->rg_slThisSize) break;
    pt.pt_pdt = vf_prg->rg_pdtClass;
    pt.SetPlaces({op.op_slValue});
    pt.pt_sqBytes = vf_prg->rg_slThisSize - op.op_slValue;
    break;
  case OPM_GLOBAL: {
    // A record of no value (a function's call stub, an unnamed global's dummy) has no bytes to reach.
    if (ULONG(op.op_slValue) >= ULONG(vf_scm.scm_agnGlobals.ssa_ctUsed)) break;
    const CMetaGlobal *pmg = vf_scm.scm_agnGlobals.ssa_pElements[op.op_slValue].gn_pmgGlobal;
    CDataType *pdt = pmg != nullptr ? scrStripTypedefs(pmg->mg_tpType.GetType()) : nullptr;
    pt.pt_sqBytes = ValueBytesOf(pdt);
    pt.pt_pdt = pt.pt_sqBytes > 0 ? pdt : nullptr;
    pt.SetPlaces({0});
    break;
  }
  default: break;
  }
  return pt;
}

// The elements of an array that a known pointer points at: at each of its places, each of the count, with an
// element's bytes. None known when they reach past what the pointer may reach (which the check of the array
// refuses), or when they are more than the check follows.
CVerifier::CPointee CVerifier::ElementsOf(const CPointee &ptArray, SQUAD ctElements, SQUAD sqElement) const {
  CPointee pt;
  if (!ptArray.IsKnown() || ctElements <= 0 || sqElement < 0 || ctElements * sqElement > ptArray.pt_sqBytes ||
      ctElements * SQUAD(ptArray.Places().size()) > VF_MAX_POINTED_PLACES) {
    return pt;
  }
  pt.pt_bFrame = ptArray.pt_bFrame;
  pt.pt_pdt = ptArray.pt_pdt;
  pt.pt_sqBytes = sqElement;
  std::vector<SQUAD> asqAt;
  for (SQUAD sqAt : ptArray.Places())
    for (SQUAD i = 0; i < ctElements; i++) asqAt.push_back(sqAt + i * sqElement);
  pt.SetPlaces(std::move(asqAt));
  return pt;
}

// A pointer plus an offset: the offset is a constant, as the compiler writes it for a member, inside what the
// pointer points into where the code shows it (a parameter's type), else inside the largest type of the
// module.
void CVerifier::CheckPointerOffset(const CInstruction &in) {
  const SLONG slOffset = RequireConstant(in, 2, "offset");
  SQUAD sqLimit = vf_sqLargestType;
  if (PointerBytesAt(in, 1) >= 0) sqLimit = PointerBytesAt(in, 1);
  if (slOffset < 0 || slOffset >= sqLimit) {
    Fail(in.in_ulAt, "OP_ADD_L2PTR moves a pointer by %1 bytes, outside the %2 bytes it may point into", slOffset, sqLimit);
  }
}

// OP_ARRAY adds index times element size to its base unchecked; what keeps the address inside the array is
// the OP_ARRAY_CHECK that the code generator puts right before it (or before the OP_LADDR that takes the
// array's address), which turns an index outside the count into -1. So the check must be there, on the same
// index, with no branch into the instructions after it and nothing between that writes the index; and when
// the base is the address just taken, the count's elements must lie inside the array's operand.
void CVerifier::CheckArrayAddress(size_t iInstruction) {
  const CInstruction &inArray = vf_ain[iInstruction];
  const COperand &opIndex = inArray.in_aop[1];
  const COperand &opBase = inArray.in_aop[3];
  const CInstruction *pinAddress = nullptr;
  size_t iCheck = iInstruction;
  if (iCheck > 0 && vf_ain[iCheck - 1].in_uwOpcode == OP_LADDR && SameOperand(vf_ain[iCheck - 1].in_aop[0], opBase)) {
    pinAddress = &vf_ain[--iCheck];
  }
  const CInstruction *pinCheck = iCheck > 0 && vf_ain[iCheck - 1].in_uwOpcode == OP_ARRAY_CHECK ? &vf_ain[iCheck - 1] : nullptr;
  if (pinCheck == nullptr || !SameOperand(pinCheck->in_aop[1], opIndex) || !SameOperand(pinCheck->in_aop[2], opIndex)) {
    Fail(inArray.in_ulAt, "the index of OP_ARRAY is not checked by an OP_ARRAY_CHECK right before it");
  }
  for (size_t i = iCheck; i <= iInstruction; i++) {
    if (vf_abTarget[vf_ain[i].in_ulAt]) {
      Fail(inArray.in_ulAt, "a branch goes to %1, between the check of the index and OP_ARRAY", vf_ain[i].in_ulAt);
    }
  }
  if (pinAddress != nullptr && MayOverlap(pinAddress->in_aop[0], VM_SLOT, opIndex, 4)) {
    Fail(inArray.in_ulAt, "the address of the array is written over the checked index");
  }
  const SLONG slCount = RequireConstant(*pinCheck, 0, "count");
  const SLONG slElement = RequireConstant(inArray, 2, "element size");
  const SQUAD sqReach = ReachOf(*pinCheck, slCount, ULONG(slElement));
  if (pinAddress != nullptr) CheckReach(*pinAddress, 1, 0, sqReach);
  // A base that is not the address just taken is a pointer (an array inside an object reached through one):
  // where the code shows what it points into, the elements lie there; behind another they are the pointer's
  // own business, as for every access through a pointer.
  const SQUAD sqBase = PointerBytesAt(inArray, 3);
  if (pinAddress == nullptr && sqBase >= 0 && sqReach > sqBase) {
    Fail(inArray.in_ulAt, "the %1 elements of %2 bytes of OP_ARRAY reach past the %3 bytes its base points into",
         slCount, slElement, sqBase);
  }
}

} // namespace vfi
