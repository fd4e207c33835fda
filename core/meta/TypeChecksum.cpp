// The CRC-32 of a type's declared layout.

#include "core/meta/TypeChecksum.h"

#include "core/base/Mutex.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"

#include <array>
#include <vector>

namespace {

// Bits of the type flags that say nothing about the layout: set by the update pass and the script compiler.
constexpr ULONG CHECKSUM_IGNORED_FLAGS = DTF_UPDATED | DTF_SCRIPTMARK;

// The published CRC-32 (reflected polynomial 0xEDB88320).
const std::array<ULONG, 256> &CrcTable() {
  static const std::array<ULONG, 256> s_aul = [] {
    std::array<ULONG, 256> aul{};
    for (ULONG i = 0; i < 256; i++) {
      ULONG ul = i;
      for (INDEX iBit = 0; iBit < 8; iBit++) ul = (ul & 1) ? (ul >> 1) ^ 0xEDB88320UL : ul >> 1;
      aul[i] = ul;
    }
    return aul;
  }();
  return s_aul;
}

// The types whose checksums are being computed on this thread, innermost last. A type met again while it
// is here gives its running value, which ends the recursion whatever that value is (a running value that
// happens to be 0 would otherwise look like a checksum not yet computed and start the type all over again).
std::vector<CDataType *> &TypesInProgress() {
  thread_local std::vector<CDataType *> s_apdt;
  return s_apdt;
}

bool IsInProgress(const CDataType *pdt) {
  for (const CDataType *pdtOpen : TypesInProgress()) {
    if (pdtOpen == pdt) return true;
  }
  return false;
}

// The running value lives in the type's checksum word while the type is computed.
class CChecksum {
public:
  explicit CChecksum(CDataType *pdt) : cs_pdt(pdt) {}

  void Byte(UBYTE ub) {
    ULONG &ul = cs_pdt->dt_ulFormatChecksum;
    ul = CrcTable()[(ul ^ ub) & 0xFF] ^ (ul >> 8);
  }
  // Most significant byte first.
  void Word(ULONG ul) {
    Byte(UBYTE(ul >> 24));
    Byte(UBYTE(ul >> 16));
    Byte(UBYTE(ul >> 8));
    Byte(UBYTE(ul));
  }
  void Text(const char *str) {
    for (; *str != 0; str++) Byte(UBYTE(*str));
  }
  void TypeOf(const CTypePtr &tp) { Word(mdtGetTypeChecksum(tp.IsEmpty() ? nullptr : tp.GetType())); }
  void Types(INDEX ct, const CTypePtr *ptp) {
    Word(ULONG(ct));
    for (INDEX i = 0; i < ct; i++) TypeOf(ptp[i]);
  }
  void Arguments(INDEX ct, const CDataType_FunctionArgument *pArguments) {
    Word(ULONG(ct));
    for (INDEX i = 0; i < ct; i++) {
      TypeOf(pArguments[i].fa_tpType);
      Word(pArguments[i].fa_ulWord);
    }
  }

private:
  CDataType *cs_pdt;
};

void FeedValueField(CChecksum &cs, const CDataType_ValueField *pdtvf) {
  cs.Word(ULONG(pdtvf->dvf_ctEntries));
  for (INDEX i = 0; i < pdtvf->dvf_ctEntries; i++) cs.Word(ULONG(pdtvf->dvf_pEntries[i].vfe_iValue));
}

void FeedArray(CChecksum &cs, const CDataType_Array *pdta) {
  cs.Word(ULONG(pdta->da_ctDimensions));
  for (INDEX i = 0; i < pdta->da_ctDimensions; i++) cs.Word(ULONG(pdta->da_piDimensions[i]));
}

// A struct: its base, its operation mask, its members (offset, flags, the descriptor's byte, type, name),
// then its member functions, states and latent functions, then the sizes of its three virtual tables.
void FeedStruct(CChecksum &cs, const CDataType_Struct *pdts) {
  cs.TypeOf(pdts->dst_tpBase);
  cs.Word(pdts->dst_ulOperationMask);
  cs.Word(ULONG(pdts->dst_ctMembers));
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    cs.Word(ULONG(sm.sm_slOffset));
    cs.Word(sm.sm_ulFlags);
    cs.Byte(sm.sm_ubByte);
    cs.TypeOf(sm.sm_tpType);
    // The name too: a compiled script names members, so a renamed member must have it compiled again.
    cs.Text(sm.GetName());
  }
  cs.Types(pdts->dst_ctFunctions, pdts->dst_ptpFunctions);
  cs.Types(pdts->dst_ctStates, pdts->dst_ptpStates);
  cs.Types(pdts->dst_ctLatents, pdts->dst_ptpLatents);
  cs.Word(ULONG(pdts->dst_ctVirtualFunctions));
  cs.Word(ULONG(pdts->dst_ctVirtualStates));
  cs.Word(ULONG(pdts->dst_ctVirtualLatents));
}

void FeedFunction(CChecksum &cs, const CDataType_Function *pdtf) {
  cs.TypeOf(pdtf->df_tpOwner);
  cs.TypeOf(pdtf->df_tpReturn);
  cs.Arguments(pdtf->df_ctArguments, pdtf->df_pArguments);
}

void FeedScriptState(CChecksum &cs, const CDataType_ScriptState *pdtss) {
  cs.TypeOf(pdtss->dss_tpOwner);
  cs.TypeOf(pdtss->dss_tpBaseState);
  cs.Types(pdtss->dss_ctFunctions, pdtss->dss_ptpFunctions);
  cs.Word(ULONG(pdtss->dss_ctLabels));
  cs.Word(ULONG(pdtss->dss_ctVirtualFunctions));
}

void FeedScriptLatent(CChecksum &cs, const CDataType_ScriptLatent *pdtsl) {
  cs.TypeOf(pdtsl->dsl_tpOwner);
  cs.Arguments(pdtsl->dsl_ctArguments, pdtsl->dsl_pArguments);
}

void FeedKind(CChecksum &cs, CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE: cs.Word(ULONG(static_cast<CDataType_Simple *>(pdt)->dsi_slSecondWidth)); return;
  case DTT_VALUEFIELD: FeedValueField(cs, static_cast<CDataType_ValueField *>(pdt)); return;
  case DTT_ARRAY: FeedArray(cs, static_cast<CDataType_Array *>(pdt)); return;
  case DTT_STRUCT: FeedStruct(cs, static_cast<CDataType_Struct *>(pdt)); return;
  case DTT_FUNCTION: FeedFunction(cs, static_cast<CDataType_Function *>(pdt)); return;
  case DTT_SCRIPTSTATE: FeedScriptState(cs, static_cast<CDataType_ScriptState *>(pdt)); return;
  case DTT_SCRIPTLATENT: FeedScriptLatent(cs, static_cast<CDataType_ScriptLatent *>(pdt)); return;
  default: return;
  }
}

ULONG ComputeChecksum(CDataType *pdt) {
  TypesInProgress().push_back(pdt);
  pdt->dt_ulFormatChecksum = 0xFFFFFFFFUL;
  CChecksum cs(pdt);
  cs.Text(pdt->GetNameText());
  cs.Word(ULONG(pdt->dt_eKind));
  cs.Word(ULONG(pdt->dt_iFormat));
  cs.Word(ULONG(pdt->dt_slSize));
  cs.Word(pdt->dt_ulFlags & ~CHECKSUM_IGNORED_FLAGS);
  FeedKind(cs, pdt);
  pdt->dt_ulFormatChecksum = ~pdt->dt_ulFormatChecksum;
  TypesInProgress().pop_back();
  return pdt->dt_ulFormatChecksum;
}

} // namespace

ULONG mdtGetTypeChecksum(CDataType *pdt) {
  if (pdt == nullptr) return 0;
  CScopedLock sl(mdtGetTypeTableLock());
  if (IsInProgress(pdt)) return pdt->dt_ulFormatChecksum;
  if (pdt->dt_ulFormatChecksum != 0) return pdt->dt_ulFormatChecksum;
  return ComputeChecksum(pdt);
}
