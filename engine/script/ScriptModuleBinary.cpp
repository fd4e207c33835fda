// The compiled-module file. Types and globals are written by number: the types and globals that the module
// reaches are numbered in the order they are first reached, engine types are written by name with their
// checksum, the module's own types as full records, and every reference inside a record is a number that
// the reader turns back into a reference once all records are in.
//
// Unlike the 32-bit layout this format descends from, the file records the width of the machine's stack
// slots ("SLOT" right after "HASH"): byte code addresses frame words in slot units, so a file written by a
// build of another width is stale. An empty module is therefore 140 bytes rather than 132.

#include "engine/script/ScriptModuleBinary.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/ElementBlock.h"
#include "core/meta/Globals.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeChecksum.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "core/resources/SmartObject.h"
#include "engine/script/ScriptVerifier.h"
#include "engine/script/VirtualMachine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

MD_MODULE("Engine");

BOOL scc_bAllowCompile = FALSE;
BOOL scc_bForceCompile = FALSE;
BOOL scc_bSaveBinary = TRUE;
MD_VARIABLE_AS(scc_bAllowCompile, "BOOL", 2);
MD_VARIABLE_AS(scc_bForceCompile, "BOOL", 2);
MD_VARIABLE_AS(scc_bSaveBinary, "BOOL", 2);

namespace {

constexpr ULONG SCB_SLOT_WIDTH = ULONG(VM_SLOT);
// The index word of a script global of the module that has no code (-1 is taken: it marks the globals that
// are found by name).
constexpr INDEX SCB_NO_CODE = -2;
// Where the check of a type's size stands.
enum : UBYTE { SCB_SIZE_UNCHECKED, SCB_SIZE_IN_PROGRESS, SCB_SIZE_CHECKED };

bool IsScriptType(const CDataType *pdt) { return (pdt->dt_ulFlags & DTF_SCRIPTCLASS) != 0; }

// ---- writing ----------------------------------------------------------------------------------------------

class CBinaryWriter {
public:
  CBinaryWriter(CScriptModule *pscm, CStream &strm) : bw_pscm(pscm), bw_strm(strm) {}
  ~CBinaryWriter() {
    // The numbers live only for one write.
    bw_pscm->scm_adtNumberedTypes.Clear();
    bw_pscm->scm_amgNumberedInstances.Clear();
  }

  void Write();

private:
  CScriptModule *bw_pscm;
  CStream &bw_strm;
  std::unordered_map<const CDataType *, INDEX> bw_mapTypes;
  std::unordered_map<const CMetaGlobal *, INDEX> bw_mapGlobals;
  // The types the module declares. Only these are written whole: a script type of another module that this
  // one uses is that module's to write, and is written here by name like an engine type, so the reader finds
  // the real one (a changed checksum makes this file stale) instead of rebuilding a copy.
  std::unordered_set<const CDataType *> bw_setOwn;
  // How many of the module's functions, from the first on, are numbered (see NumberGlobal).
  INDEX bw_ctFunctionsNumbered = 0;

  bool IsOwn(const CDataType *pdt) const { return IsScriptType(pdt) && bw_setOwn.count(pdt) != 0; }

  void NumberType(CDataType *pdt);
  void NumberTypeRef(const CTypePtr &tp);
  void NumberUsedType(CDataType *pdt);
  void NumberGlobal(CMetaGlobal *pmg);
  void NumberOneGlobal(CMetaGlobal *pmg);
  INDEX TypeNumber(const CDataType *pdt) const;
  INDEX TypeNumber(const CTypePtr &tp) const { return TypeNumber(tp.GetType()); }
  INDEX GlobalNumber(const CMetaGlobal *pmg) const;

  void String(const CString &str);
  void String(IDENT id) { String(CString(id.ConstData())); }
  void Arguments(INDEX ct, const CDataType_FunctionArgument *pArgs);
  void Hints(INDEX ct, const CDataType_Hint *pHints);
  void Globals(INDEX ct, CMetaGlobal *const *ppmg);
  void TypeRecord(CDataType *pdt);
  void ClassPart(CDataType_Struct *pdst);
  void GlobalRecord(CMetaGlobal *pmg);
  CMetaGlobal *LatentPart(const CDataType_ScriptLatent *pdsl, ULONG ulCodeOffset) const;
};

// The record of a latent's part; null for a part the latent leaves out.
CMetaGlobal *CBinaryWriter::LatentPart(const CDataType_ScriptLatent *pdsl, ULONG ulCodeOffset) const {
  if (ulCodeOffset == SCR_LATENT_PART_EMPTY) return nullptr;
  CMetaGlobal *pmg = scrFindLatentPartFunction(*bw_pscm, pdsl, ulCodeOffset);
  if (pmg == nullptr) {
    bw_strm.Throw("Script module latent %1 has a part at %2 without a function.", pdsl->GetNameText(), ulCodeOffset);
  }
  return pmg;
}

INDEX CBinaryWriter::TypeNumber(const CDataType *pdt) const {
  if (pdt == nullptr) return -1;
  auto it = bw_mapTypes.find(pdt);
  return it != bw_mapTypes.end() ? it->second : -1;
}

INDEX CBinaryWriter::GlobalNumber(const CMetaGlobal *pmg) const {
  if (pmg == nullptr) return -1;
  auto it = bw_mapGlobals.find(pmg);
  return it != bw_mapGlobals.end() ? it->second : -1;
}

void CBinaryWriter::NumberTypeRef(const CTypePtr &tp) {
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  NumberType(pdt);
}

// Gives a type the next number and follows what a script type refers to; engine types are written by name,
// so their insides are not followed.
void CBinaryWriter::NumberType(CDataType *pdt) {
  if (TypeNumber(pdt) != -1) return;
  bw_mapTypes[pdt] = bw_pscm->scm_adtNumberedTypes.Count();
  bw_pscm->scm_adtNumberedTypes.Push(pdt);
  if (!IsOwn(pdt)) return;
  switch (pdt->dt_eKind) {
  case DTT_POINTER:
  case DTT_REFERENCE:
  case DTT_ARRAY:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE:
  case DTT_TYPEDEF: NumberTypeRef(*mdtGetTargetRef(pdt)); break;
  case DTT_STRUCT: {
    auto *pdst = static_cast<CDataType_Struct *>(pdt);
    if (!pdst->dst_tpBase.IsEmpty()) NumberTypeRef(pdst->dst_tpBase);
    for (INDEX i = 0; i < pdst->dst_ctMembers; i++)
      NumberTypeRef(pdst->dst_pMembers[i].sm_tpType);
    for (INDEX i = 0; i < pdst->dst_ctFunctions; i++)
      NumberTypeRef(pdst->dst_ptpFunctions[i]);
    for (INDEX i = 0; i < pdst->dst_ctStates; i++)
      NumberTypeRef(pdst->dst_ptpStates[i]);
    for (INDEX i = 0; i < pdst->dst_ctLatents; i++)
      NumberTypeRef(pdst->dst_ptpLatents[i]);
    for (INDEX i = 0; i < pdst->dst_ctComponents; i++)
      NumberTypeRef(pdst->dst_pComponents[i].dc_tpType);
    break;
  }
  case DTT_FUNCTION: {
    auto *pdf = static_cast<CDataType_Function *>(pdt);
    if (!pdf->df_tpOwner.IsEmpty()) NumberTypeRef(pdf->df_tpOwner);
    NumberTypeRef(pdf->df_tpReturn);
    for (INDEX i = 0; i < pdf->df_ctArguments; i++)
      NumberTypeRef(pdf->df_pArguments[i].fa_tpType);
    break;
  }
  case DTT_SCRIPTSTATE: {
    auto *pdss = static_cast<CDataType_ScriptState *>(pdt);
    for (INDEX i = 0; i < pdss->dss_ctFunctions; i++)
      NumberTypeRef(pdss->dss_ptpFunctions[i]);
    break;
  }
  case DTT_SCRIPTLATENT: {
    auto *pdsl = static_cast<CDataType_ScriptLatent *>(pdt);
    for (INDEX i = 0; i < pdsl->dsl_ctArguments; i++)
      NumberTypeRef(pdsl->dsl_pArguments[i].fa_tpType);
    break;
  }
  default: break;
  }
}

// A type that code or a global uses: an engine type brings the engine types of its base chain along, so a
// change anywhere on the chain makes the file stale.
void CBinaryWriter::NumberUsedType(CDataType *pdt) {
  if (pdt == nullptr) return;
  NumberType(pdt);
  INDEX ctSteps = 0;
  for (CDataType *pdtBase = scrGetBaseType(pdt); pdtBase != nullptr && ctSteps < MD_MAX_BASE_CHAIN;
       pdtBase = scrGetBaseType(pdtBase), ctSteps++) {
    if (!IsOwn(pdtBase)) NumberType(pdtBase);
  }
}

// The reader makes the module's function list from the module's own records in the order of their numbers,
// and code names a function by its place in that list: the module's own records are numbered in the order of
// its list, whatever reaches one of them first (a table of the code that lists them in another order).
void CBinaryWriter::NumberGlobal(CMetaGlobal *pmg) {
  if (pmg == nullptr || GlobalNumber(pmg) != -1) return;
  if (pmg->mg_pmodModule == bw_pscm) {
    const CStaticStackArray<CMetaGlobal *> &afn = bw_pscm->scm_afnFunctions;
    for (; bw_ctFunctionsNumbered < afn.Count(); bw_ctFunctionsNumbered++) {
      CMetaGlobal *pmgBefore = afn[bw_ctFunctionsNumbered];
      if (pmgBefore == pmg) break;
      NumberOneGlobal(pmgBefore);
    }
  }
  NumberOneGlobal(pmg);
}

void CBinaryWriter::NumberOneGlobal(CMetaGlobal *pmg) {
  if (pmg == nullptr || GlobalNumber(pmg) != -1) return;
  bw_mapGlobals[pmg] = bw_pscm->scm_amgNumberedInstances.Count();
  bw_pscm->scm_amgNumberedInstances.Push(pmg);
  CDataType *pdt = pmg->mg_tpType.GetType();
  if (pdt == nullptr) return;
  if (IsOwn(pdt)) {
    NumberType(pdt);
    return;
  }
  // The reader makes a record of the module itself from a numbered type only: its type is numbered whatever
  // its kind, or the module would be written as a file that the reader refuses.
  if (pmg->mg_pmodModule == bw_pscm) {
    NumberUsedType(pdt);
    return;
  }
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_STRUCT:
  case DTT_VALUEFIELD:
  case DTT_TYPEDEF: NumberUsedType(pdt); break;
  default: break;
  }
}

void CBinaryWriter::String(const CString &str) {
  const INDEX ct = str.Length();
  if (ct > 0xFFFF) bw_strm.Throw("Script module text too long for the compiled file (%1 bytes).", ct);
  bw_strm.WriteUWORD(UWORD(ct));
  bw_strm.Write(str.ConstData(), ct);
}

void CBinaryWriter::Arguments(INDEX ct, const CDataType_FunctionArgument *pArgs) {
  bw_strm.WriteULONG(ULONG(ct));
  for (INDEX i = 0; i < ct; i++) {
    String(pArgs[i].fa_strName);
    bw_strm.WriteSLONG(TypeNumber(pArgs[i].fa_tpType));
    bw_strm.WriteULONG(pArgs[i].fa_ulWord);
  }
}

void CBinaryWriter::Hints(INDEX ct, const CDataType_Hint *pHints) {
  bw_strm.WriteULONG(ULONG(ct));
  for (INDEX i = 0; i < ct; i++) {
    String(pHints[i].h_strName);
    String(pHints[i].h_strValue);
  }
}

void CBinaryWriter::Globals(INDEX ct, CMetaGlobal *const *ppmg) {
  bw_strm.WriteULONG(ULONG(ct));
  for (INDEX i = 0; i < ct; i++)
    bw_strm.WriteSLONG(GlobalNumber(ppmg[i]));
}

void CBinaryWriter::ClassPart(CDataType_Struct *pdst) {
  bw_strm.WriteID("CLAS");
  bw_strm.WriteSLONG(TypeNumber(pdst->dst_tpBase));
  String(pdst->dst_idAlias);
  String(pdst->dst_idDisplayName);
  bw_strm.WriteULONG(pdst->dst_ulOperationMask);
  bw_strm.WriteID("CHNT");
  Hints(pdst->dst_ctHints, pdst->dst_pHints);
  bw_strm.WriteID("MBRS");
  bw_strm.WriteULONG(ULONG(pdst->dst_ctMembers));
  bw_strm.WriteID("MMBR");
  for (INDEX i = 0; i < pdst->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdst->dst_pMembers[i];
    bw_strm.WriteSLONG(TypeNumber(sm.sm_tpType));
    String(sm.sm_idLabel);
    String(sm.sm_idName);
    String(sm.sm_idID);
    String(sm.sm_idDescription);
    bw_strm.WriteSLONG(sm.sm_slOffset);
    bw_strm.WriteULONG(sm.sm_ulFlags);
    bw_strm.Write(&sm.sm_ubByte, 1);
    bw_strm.Write(&sm.sm_ubContext, 1);
    bw_strm.WriteID("MHNT");
    Hints(sm.sm_ctHints, sm.sm_pHints);
  }
  auto typeList = [&](const char *strID, INDEX ct, const CTypePtr *ptp) {
    bw_strm.WriteID(strID);
    bw_strm.WriteULONG(ULONG(ct));
    for (INDEX i = 0; i < ct; i++)
      bw_strm.WriteSLONG(TypeNumber(ptp[i]));
  };
  typeList("FNCS", pdst->dst_ctFunctions, pdst->dst_ptpFunctions);
  typeList("STTS", pdst->dst_ctStates, pdst->dst_ptpStates);
  typeList("LTTS", pdst->dst_ctLatents, pdst->dst_ptpLatents);
  bw_strm.WriteID("CMPS");
  bw_strm.WriteULONG(ULONG(pdst->dst_ctComponents));
  for (INDEX i = 0; i < pdst->dst_ctComponents; i++) {
    bw_strm.WriteID("COMP");
    bw_strm.WriteSLONG(TypeNumber(pdst->dst_pComponents[i].dc_tpType));
    String(pdst->dst_pComponents[i].dc_strFirst);
    String(pdst->dst_pComponents[i].dc_strSecond);
  }
  bw_strm.WriteID("VFT_");
  Globals(pdst->dst_ctVirtualFunctions, pdst->dst_ppmgVirtualFunctions);
  bw_strm.WriteID("VST_");
  Globals(pdst->dst_ctVirtualStates, pdst->dst_ppmgVirtualStates);
  bw_strm.WriteID("VLT_");
  Globals(pdst->dst_ctVirtualLatents, pdst->dst_ppmgVirtualLatents);
}

void CBinaryWriter::TypeRecord(CDataType *pdt) {
  bw_strm.WriteID("DTTY");
  bw_strm.WriteSLONG(TypeNumber(pdt));
  String(pdt->dt_idName);
  bw_strm.WriteULONG(ULONG(pdt->dt_iFormat));
  bw_strm.WriteULONG(ULONG(pdt->dt_eKind));
  bw_strm.WriteULONG(pdt->dt_ulFlags);
  bw_strm.WriteULONG(ULONG(pdt->dt_slSize));
  auto one = [&](const char *strID, const CTypePtr &tp) {
    bw_strm.WriteID(strID);
    bw_strm.WriteSLONG(TypeNumber(tp));
  };
  switch (pdt->dt_eKind) {
  case DTT_VALUEFIELD: {
    auto *pdvf = static_cast<CDataType_ValueField *>(pdt);
    bw_strm.WriteID("VFLD");
    bw_strm.WriteULONG(ULONG(pdvf->dvf_bFlagSet));
    bw_strm.WriteID("VFEN");
    bw_strm.WriteULONG(ULONG(pdvf->dvf_ctEntries));
    for (INDEX i = 0; i < pdvf->dvf_ctEntries; i++) {
      bw_strm.WriteSLONG(pdvf->dvf_pEntries[i].vfe_iValue);
      String(pdvf->dvf_pEntries[i].vfe_strName);
      String(pdvf->dvf_pEntries[i].vfe_strDisplayName);
    }
    break;
  }
  case DTT_POINTER: one("PNTR", static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed); break;
  case DTT_REFERENCE: one("REFE", static_cast<CDataType_Reference *>(pdt)->dr_tpReferenced); break;
  case DTT_ARRAY: {
    auto *pda = static_cast<CDataType_Array *>(pdt);
    one("ARRY", pda->da_tpElement);
    bw_strm.WriteID("ARDI");
    bw_strm.WriteULONG(ULONG(pda->da_ctDimensions));
    for (INDEX i = 0; i < pda->da_ctDimensions; i++)
      bw_strm.WriteSLONG(pda->da_piDimensions[i]);
    break;
  }
  case DTT_STRUCT: ClassPart(static_cast<CDataType_Struct *>(pdt)); break;
  case DTT_STATICARRAY: one("SARR", static_cast<CDataType_CStaticArray *>(pdt)->dsa_tpElement); break;
  case DTT_STATICSTACKARRAY: one("STAR", static_cast<CDataType_CStaticStackArray *>(pdt)->dssa_tpElement); break;
  case DTT_DYNAMICCONTAINER: one("DCTR", static_cast<CDataType_CDynamicContainer *>(pdt)->ddc_tpElement); break;
  case DTT_FUNCTION: {
    auto *pdf = static_cast<CDataType_Function *>(pdt);
    one("FUNC", pdf->df_tpOwner);
    one("FRET", pdf->df_tpReturn);
    bw_strm.WriteID("FARG");
    Arguments(pdf->df_ctArguments, pdf->df_pArguments);
    break;
  }
  case DTT_SMARTPOINTER: one("SPTR", static_cast<CDataType_SmartPointer *>(pdt)->dsp_tpPointed); break;
  case DTT_HANDLE: one("HNDL", static_cast<CDataType_Handle *>(pdt)->dh_tpTarget); break;
  case DTT_SCRIPTSTATE: {
    auto *pdss = static_cast<CDataType_ScriptState *>(pdt);
    one("STTE", pdss->dss_tpOwner);
    bw_strm.WriteSLONG(TypeNumber(pdss->dss_tpBaseState));
    bw_strm.WriteID("FNCS");
    bw_strm.WriteULONG(ULONG(pdss->dss_ctFunctions));
    for (INDEX i = 0; i < pdss->dss_ctFunctions; i++)
      bw_strm.WriteSLONG(TypeNumber(pdss->dss_ptpFunctions[i]));
    bw_strm.WriteID("LABS");
    bw_strm.WriteULONG(ULONG(pdss->dss_ctLabels));
    for (INDEX i = 0; i < pdss->dss_ctLabels; i++) {
      String(pdss->dss_pLabels[i].sl_strName);
      bw_strm.WriteULONG(pdss->dss_pLabels[i].sl_ulFirst);
      bw_strm.WriteULONG(pdss->dss_pLabels[i].sl_ulSecond);
    }
    bw_strm.WriteID("VFT_");
    Globals(pdss->dss_ctVirtualFunctions, pdss->dss_ppmgVirtualFunctions);
    break;
  }
  case DTT_SCRIPTLATENT: {
    auto *pdsl = static_cast<CDataType_ScriptLatent *>(pdt);
    one("LTNT", pdsl->dsl_tpOwner);
    for (ULONG ulPart : pdsl->dsl_aulScript)
      bw_strm.WriteSLONG(GlobalNumber(LatentPart(pdsl, ulPart)));
    bw_strm.WriteID("LARG");
    Arguments(pdsl->dsl_ctArguments, pdsl->dsl_pArguments);
    break;
  }
  default: break;
  }
}

void CBinaryWriter::GlobalRecord(CMetaGlobal *pmg) {
  bw_strm.WriteID("DIN_");
  String(pmg->mg_idName);
  String(pmg->mg_idAlias);
  // A function of another module's code is found by name like an engine global: its position is that
  // module's, and -1 is what marks a record the reader does not make. A record of this module without code
  // of its own (a latent's) is marked apart from those.
  INDEX iIndex = -1;
  if (pmg->mg_pmodModule == bw_pscm) iIndex = pmg->mg_iCodePosition >= 0 ? pmg->mg_iCodePosition : SCB_NO_CODE;
  bw_strm.WriteSLONG(iIndex);
  bw_strm.WriteULONG(pmg->mg_ulFlags);
  CDataType *pdt = pmg->mg_tpType.GetType();
  const INDEX iType = TypeNumber(pdt);
  if (iType != -1) {
    bw_strm.WriteID("DTIX");
    bw_strm.WriteSLONG(iType);
  } else {
    bw_strm.WriteID("DTNM");
    String(pdt != nullptr ? mdtGetTypeName(pdt) : CString(pmg->mg_tpType.GetName().ConstData()));
  }
}

void CBinaryWriter::Write() {
  CScriptModule &scm = *bw_pscm;
  bw_strm.WriteID("SCB_");
  bw_strm.WriteID("HASH");
  bw_strm.Write(scm.scm_aubExportedHash, 16);
  bw_strm.WriteID("SLOT");
  bw_strm.WriteULONG(SCB_SLOT_WIDTH);
  bw_strm.WriteID("FNMS");
  bw_strm.WriteULONG(ULONG(scm.scm_astrSources.Count()));
  for (const CString &str : scm.scm_astrSources)
    String(str);
  bw_strm.WriteID("DBGI");
  bw_strm.WriteULONG(ULONG(scm.scm_alrLines.Count()));
  for (const CScriptLineRecord &lr : scm.scm_alrLines) {
    bw_strm.WriteULONG(ULONG(lr.lr_iSource));
    bw_strm.WriteULONG(ULONG(lr.lr_iLine));
    bw_strm.WriteULONG(lr.lr_ulCodeOffset);
  }

  // What the code uses first, as the compile numbered it, then the module's own types and its globals. Only
  // these go into the file, so an engine change that the module's code does not reach leaves the file
  // current; the entries of the code's tables that nothing numbered are written empty. A module compiled
  // without numbering has no record of what its code uses, so every entry of its tables is numbered.
  for (CDataType *pdt : scm.scm_adtTypes)
    if (pdt != nullptr) bw_setOwn.insert(pdt);
  std::vector<CDataType *> apdtUsed;
  std::vector<CMetaGlobal *> apmgUsed;
  if (scm.scm_bNumbering) {
    apdtUsed.assign(scm.scm_adtNumberedTypes.begin(), scm.scm_adtNumberedTypes.end());
    apmgUsed.assign(scm.scm_amgNumberedInstances.begin(), scm.scm_amgNumberedInstances.end());
  } else {
    for (const CScriptTypeName &tn : scm.scm_atnTypeNames)
      apdtUsed.push_back(tn.tn_pdtType);
    for (const CScriptGlobalName &gn : scm.scm_agnGlobals)
      apmgUsed.push_back(gn.gn_pmgGlobal);
  }
  scm.scm_adtNumberedTypes.Clear();
  scm.scm_amgNumberedInstances.Clear();
  for (CDataType *pdt : apdtUsed)
    NumberUsedType(pdt);
  for (CMetaGlobal *pmg : apmgUsed)
    NumberGlobal(pmg);
  for (CDataType *pdt : scm.scm_adtTypes)
    if (pdt != nullptr) NumberType(pdt);
  for (CMetaGlobal *pmg : scm.scm_afnFunctions)
    NumberGlobal(pmg);

  const INDEX ctTypes = scm.scm_adtNumberedTypes.Count();
  bw_strm.WriteID("USDT");
  bw_strm.WriteULONG(ULONG(ctTypes));
  INDEX ctEngine = 0;
  for (INDEX i = 0; i < ctTypes; i++)
    ctEngine += IsOwn(scm.scm_adtNumberedTypes[i]) ? 0 : 1;
  bw_strm.WriteID("EXDT");
  bw_strm.WriteULONG(ULONG(ctEngine));
  for (INDEX i = 0; i < ctTypes; i++) {
    CDataType *pdt = scm.scm_adtNumberedTypes[i];
    if (IsOwn(pdt)) continue;
    String(pdt->dt_idName);
    bw_strm.WriteULONG(ULONG(i));
    bw_strm.WriteULONG(mdtGetTypeChecksum(pdt));
  }
  for (INDEX i = 0; i < ctTypes; i++) {
    CDataType *pdt = scm.scm_adtNumberedTypes[i];
    if (IsOwn(pdt)) TypeRecord(pdt);
  }
  bw_strm.WriteID("DINT");
  bw_strm.WriteULONG(ULONG(scm.scm_amgNumberedInstances.Count()));
  for (CMetaGlobal *pmg : scm.scm_amgNumberedInstances)
    GlobalRecord(pmg);

  bw_strm.WriteID("CODE");
  bw_strm.WriteULONG(ULONG(scm.scm_aubCode.Count()));
  if (scm.scm_aubCode.Count() > 0) bw_strm.Write(&scm.scm_aubCode[0], scm.scm_aubCode.Count());
  bw_strm.WriteID("CNST");
  bw_strm.WriteULONG(ULONG(scm.scm_aubData.Count()));
  if (scm.scm_aubData.Count() > 0) bw_strm.Write(&scm.scm_aubData[0], scm.scm_aubData.Count());
  bw_strm.WriteID("CSTR");
  bw_strm.WriteULONG(ULONG(scm.scm_astrStrings.Count()));
  for (const CString &str : scm.scm_astrStrings)
    String(str);
  bw_strm.WriteID("CIDS");
  bw_strm.WriteULONG(ULONG(scm.scm_aidIdents.Count()));
  for (IDENT id : scm.scm_aidIdents)
    String(id);
  bw_strm.WriteID("DTTY");
  bw_strm.WriteULONG(ULONG(scm.scm_adtTypes.Count()));
  for (CDataType *pdt : scm.scm_adtTypes)
    bw_strm.WriteSLONG(TypeNumber(pdt));
  bw_strm.WriteID("DTLT");
  bw_strm.WriteULONG(ULONG(scm.scm_atnTypeNames.Count()));
  for (const CScriptTypeName &tn : scm.scm_atnTypeNames)
    bw_strm.WriteSLONG(TypeNumber(tn.tn_pdtType));
  bw_strm.WriteID("DILT");
  bw_strm.WriteULONG(ULONG(scm.scm_agnGlobals.Count()));
  for (const CScriptGlobalName &gn : scm.scm_agnGlobals)
    bw_strm.WriteSLONG(GlobalNumber(gn.gn_pmgGlobal));
  bw_strm.WriteID("ENCL");
  bw_strm.WriteULONG(ULONG(scm.scm_aecEntityClasses.Count()));
  for (const CScriptEntityClass &ec : scm.scm_aecEntityClasses) {
    bw_strm.WriteULONG(ec.ec_ulClassID);
    String(ec.ec_strPropertiesClass);
    String(ec.ec_strEntityClass);
  }
  bw_strm.WriteID("END_");
}

// ---- reading ----------------------------------------------------------------------------------------------

// The numbers a record holds until every record is in.
struct CPendingType {
  CDataType *pt_pdt = nullptr;
  std::vector<INDEX> pt_aiTypes;   // in the order the record gives them
  std::vector<INDEX> pt_aiGlobals; // the virtual-table slots, in record order
};

class CBinaryReader {
public:
  CBinaryReader(CScriptModule *pscm, CStream &strm) : br_pscm(pscm), br_strm(strm) {}
  ~CBinaryReader();

  BOOL Read();

private:
  CScriptModule *br_pscm;
  CStream &br_strm;
  std::vector<CDataType *> br_apdtUsed;
  std::vector<CMetaGlobal *> br_apmgNumbered;
  std::vector<CPendingType> br_aptPending; // the module's own types read from records
  std::vector<CMetaGlobal *> br_apmgNew;     // script globals made here, not yet the module's
  std::vector<CString> br_astrSources;       // the file's source names, recorded once the module is accepted
  bool br_bDone = false;

  CString String();
  ULONG Count(const char *strWhat);
  ULONG CountOf(const char *strWhat, ULONG ctMinBytes);
  template <class T> static ULONG Reserve(CStaticStackArray<T> &a, ULONG ct);
  BOOL ReadSources();
  void RecordSources();
  BOOL ReadEngineTypes();
  void ReadTypeRecord(INDEX iSlot);
  void ReadClassPart(CDataType_Struct *pdst, CPendingType &pt);
  void ReadArguments(INDEX &ct, CDataType_FunctionArgument *&pArgs, CPendingType &pt);
  void ReadHints(INDEX &ct, CDataType_Hint *&pHints);
  void ReadGlobalSlots(INDEX &ct, CMetaGlobal **&ppmg, CPendingType &pt);
  BOOL ReadGlobals();
  CDataType *UsedType(INDEX iNumber, bool bAllowNone);
  CMetaGlobal *NumberedGlobal(INDEX iNumber);
  void Resolve(CPendingType &pt);
  void RefuseBaseCycles();
  void CheckTypeSizes();
  SQUAD CheckedSizeOf(CDataType *pdt, INDEX ctDepth, std::unordered_map<const CDataType *, UBYTE> &mapStates);
};

CBinaryReader::~CBinaryReader() {
  if (br_bDone) return;
  // A stale or broken file: what was made here is not the module's, so it goes with the reader.
  for (CMetaGlobal *pmg : br_apmgNew) {
    mdUnregisterGlobal(pmg);
    memDelete(pmg);
  }
  for (CPendingType &pt : br_aptPending) {
    if (pt.pt_pdt->dt_eKind == DTT_STRUCT) {
      auto *pdst = static_cast<CDataType_Struct *>(pt.pt_pdt);
      for (INDEX i = 0; i < pdst->dst_ctMembers; i++) {
        if (pdst->dst_pMembers[i].sm_pHints != nullptr)
          ctrFreeBlock(pdst->dst_pMembers[i].sm_pHints, pdst->dst_pMembers[i].sm_ctHints);
        pdst->dst_pMembers[i].sm_pHints = nullptr;
      }
    }
    mdtDeleteType(pt.pt_pdt);
  }
}

CString CBinaryReader::String() {
  const UWORD ct = br_strm.ReadUWORD();
  std::string str(ct, '\0');
  if (ct > 0) br_strm.Read(str.data(), ct);
  return CString(str.c_str(), INDEX(str.size()));
}

// A count that the rest of the stream could hold: a broken count must fail as a malformed file, not as an
// allocation of gigabytes.
ULONG CBinaryReader::Count(const char *strWhat) {
  const ULONG ct = br_strm.ReadULONG();
  const SLONG slLeft = br_strm.GetSize() - br_strm.GetPos();
  if (ct > ULONG(slLeft)) br_strm.Throw("Script module binary is damaged: %1 count %2 is too large.", strWhat, ct);
  return ct;
}

// A count of elements that take at least ctMinBytes each: a count that the rest of the file cannot hold is
// refused before anything is made for it.
ULONG CBinaryReader::CountOf(const char *strWhat, ULONG ctMinBytes) {
  const ULONG ct = Count(strWhat);
  if (UQUAD(ct) * ctMinBytes > UQUAD(br_strm.GetSize() - br_strm.GetPos()))
    br_strm.Throw("Script module binary is damaged: %1 count %2 is too large.", strWhat, ct);
  return ct;
}

// Storage for ct more elements at once: grown by its fixed step, a long table would be moved over and over.
template <class T> ULONG CBinaryReader::Reserve(CStaticStackArray<T> &a, ULONG ct) {
  a.Resize(std::max(a.ssa_ctAllocated, a.Count() + INDEX(ct)));
  return ct;
}

BOOL CBinaryReader::ReadSources() {
  CScriptModule &scm = *br_pscm;
  br_strm.ExpectID("FNMS");
  const ULONG ct = CountOf("source", 2);
  if (scc_bAllowCompile && INDEX(ct) != scm.scm_astrSources.Count()) {
    conLog("Compiling scripts because source file lists are of different size.\n");
    return FALSE;
  }
  br_astrSources.reserve(ct);
  for (ULONG i = 0; i < ct; i++) {
    br_astrSources.push_back(String());
    if (scc_bAllowCompile &&
        strcmp(br_astrSources.back().ConstData(), scm.scm_astrSources[INDEX(i)].ConstData()) != 0) {
      conLog("Compiling scripts because source file lists don't match.\n");
      return FALSE;
    }
  }
  if (!scc_bAllowCompile) {
    scm.scm_astrSources.Clear();
    scm.scm_astrSources.Resize(INDEX(ct));
    for (const CString &strName : br_astrSources)
      scm.scm_astrSources.Push(strName);
  }
  return TRUE;
}

// The module's sources enter the process-wide list only once the module is accepted, so that a file refused
// anywhere leaves the list as it found it. A name that the list holds already keeps its module and index.
void CBinaryReader::RecordSources() {
  for (INDEX i = 0; i < INDEX(br_astrSources.size()); i++)
    scrAddCompiledFile(br_astrSources[size_t(i)], br_pscm, i);
}

BOOL CBinaryReader::ReadEngineTypes() {
  br_strm.ExpectID("USDT");
  const ULONG ctUsed = Count("type");
  br_apdtUsed.assign(ctUsed, nullptr);
  br_strm.ExpectID("EXDT");
  const ULONG ct = Count("engine type");
  for (ULONG i = 0; i < ct; i++) {
    const CString strName = String();
    const ULONG ulNumber = br_strm.ReadULONG();
    const ULONG ulCRC = br_strm.ReadULONG();
    if (ulNumber >= ctUsed || br_apdtUsed[ulNumber] != nullptr)
      br_strm.Throw("Script module binary is damaged: type number %1 of %2 is out of place.", ulNumber, strName);
    CDataType *pdt = mdtFindTypeByName(strName.ConstData());
    if (pdt == nullptr) {
      conLog("Compiling scripts because type %1 is now unknown.\n", strName);
      return FALSE;
    }
    if (mdtGetTypeChecksum(pdt) != ulCRC) {
      conLog("Compiling scripts because the type %1 has changed (CRC different).\n", strName);
      return FALSE;
    }
    br_apdtUsed[ulNumber] = pdt;
  }
  return TRUE;
}

void CBinaryReader::ReadHints(INDEX &ct, CDataType_Hint *&pHints) {
  ct = INDEX(Count("hint"));
  pHints = ct > 0 ? ctrAllocateBlock<CDataType_Hint>(ct) : nullptr;
  for (INDEX i = 0; i < ct; i++) {
    pHints[i].h_strName = String();
    pHints[i].h_strValue = String();
  }
}

void CBinaryReader::ReadArguments(INDEX &ct, CDataType_FunctionArgument *&pArgs, CPendingType &pt) {
  ct = INDEX(Count("argument"));
  pArgs = ct > 0 ? ctrAllocateBlock<CDataType_FunctionArgument>(ct) : nullptr;
  for (INDEX i = 0; i < ct; i++) {
    pArgs[i].fa_strName = String();
    pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
    pArgs[i].fa_ulWord = br_strm.ReadULONG();
  }
}

void CBinaryReader::ReadGlobalSlots(INDEX &ct, CMetaGlobal **&ppmg, CPendingType &pt) {
  ct = INDEX(Count("table slot"));
  ppmg = ct > 0 ? ctrAllocateBlock<CMetaGlobal *>(ct) : nullptr;
  for (INDEX i = 0; i < ct; i++)
    pt.pt_aiGlobals.push_back(br_strm.ReadSLONG());
}

void CBinaryReader::ReadClassPart(CDataType_Struct *pdst, CPendingType &pt) {
  br_strm.ExpectID("CLAS");
  pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
  pdst->dst_idAlias = IDENT(String().ConstData());
  pdst->dst_idDisplayName = IDENT(String().ConstData());
  pdst->dst_ulOperationMask = br_strm.ReadULONG();
  br_strm.ExpectID("CHNT");
  ReadHints(pdst->dst_ctHints, pdst->dst_pHints);
  br_strm.ExpectID("MBRS");
  pdst->dst_ctMembers = INDEX(Count("member"));
  pdst->dst_pMembers = pdst->dst_ctMembers > 0 ? ctrAllocateBlock<CDataType_StructMember>(pdst->dst_ctMembers) : nullptr;
  br_strm.ExpectID("MMBR");
  for (INDEX i = 0; i < pdst->dst_ctMembers; i++) {
    CDataType_StructMember &sm = pdst->dst_pMembers[i];
    pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
    sm.sm_idLabel = IDENT(String().ConstData());
    sm.sm_idName = IDENT(String().ConstData());
    sm.sm_idID = IDENT(String().ConstData());
    sm.sm_idDescription = IDENT(String().ConstData());
    sm.sm_slOffset = br_strm.ReadSLONG();
    sm.sm_ulFlags = br_strm.ReadULONG();
    br_strm.Read(&sm.sm_ubByte, 1);
    br_strm.Read(&sm.sm_ubContext, 1);
    br_strm.ExpectID("MHNT");
    ReadHints(sm.sm_ctHints, sm.sm_pHints);
  }
  auto typeList = [&](const char *strID, INDEX &ct, CTypePtr *&ptp) {
    br_strm.ExpectID(strID);
    ct = INDEX(Count(strID));
    ptp = ct > 0 ? ctrAllocateBlock<CTypePtr>(ct) : nullptr;
    for (INDEX i = 0; i < ct; i++)
      pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
  };
  typeList("FNCS", pdst->dst_ctFunctions, pdst->dst_ptpFunctions);
  typeList("STTS", pdst->dst_ctStates, pdst->dst_ptpStates);
  typeList("LTTS", pdst->dst_ctLatents, pdst->dst_ptpLatents);
  br_strm.ExpectID("CMPS");
  pdst->dst_ctComponents = INDEX(Count("component"));
  pdst->dst_pComponents =
      pdst->dst_ctComponents > 0 ? ctrAllocateBlock<CDataType_Component>(pdst->dst_ctComponents) : nullptr;
  for (INDEX i = 0; i < pdst->dst_ctComponents; i++) {
    br_strm.ExpectID("COMP");
    pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
    pdst->dst_pComponents[i].dc_strFirst = String();
    pdst->dst_pComponents[i].dc_strSecond = String();
  }
  br_strm.ExpectID("VFT_");
  ReadGlobalSlots(pdst->dst_ctVirtualFunctions, pdst->dst_ppmgVirtualFunctions, pt);
  br_strm.ExpectID("VST_");
  ReadGlobalSlots(pdst->dst_ctVirtualStates, pdst->dst_ppmgVirtualStates, pt);
  br_strm.ExpectID("VLT_");
  ReadGlobalSlots(pdst->dst_ctVirtualLatents, pdst->dst_ppmgVirtualLatents, pt);
}

void CBinaryReader::ReadTypeRecord(INDEX iSlot) {
  br_strm.ExpectID("DTTY");
  const INDEX iNumber = br_strm.ReadSLONG();
  const CString strName = String();
  const INDEX iFormat = INDEX(br_strm.ReadULONG());
  const ULONG ulKind = br_strm.ReadULONG();
  const ULONG ulFlags = br_strm.ReadULONG();
  const SLONG slSize = SLONG(br_strm.ReadULONG());
  if (iNumber != iSlot) br_strm.Throw("Script module binary is damaged: type %1 has number %2 in slot %3.", strName, iNumber, iSlot);
  if ((ulFlags & DTF_SCRIPTCLASS) == 0)
    br_strm.Throw("Script module binary is damaged: type %1 is not a script module's type.", strName);

  CDataType *pdt = nullptr;
  switch (ulKind) {
  case DTT_VALUEFIELD: pdt = memNew<CDataType_ValueField>(); break;
  case DTT_POINTER: pdt = memNew<CDataType_Pointer>(); break;
  case DTT_REFERENCE: pdt = memNew<CDataType_Reference>(); break;
  case DTT_ARRAY: pdt = memNew<CDataType_Array>(); break;
  case DTT_STRUCT: pdt = memNew<CDataType_Struct>(); break;
  case DTT_STATICARRAY: pdt = memNew<CDataType_CStaticArray>(); break;
  case DTT_STATICSTACKARRAY: pdt = memNew<CDataType_CStaticStackArray>(); break;
  case DTT_DYNAMICCONTAINER: pdt = memNew<CDataType_CDynamicContainer>(); break;
  case DTT_FUNCTION: pdt = memNew<CDataType_Function>(); break;
  case DTT_SMARTPOINTER: pdt = memNew<CDataType_SmartPointer>(); break;
  case DTT_HANDLE: pdt = memNew<CDataType_Handle>(); break;
  case DTT_TYPEDEF: pdt = memNew<CDataType_Typedef>(); break;
  case DTT_VOID: pdt = memNew<CDataType_Void>(ulFlags); break;
  case DTT_SCRIPTSTATE: pdt = memNew<CDataType_ScriptState>(); break;
  case DTT_SCRIPTLATENT: pdt = memNew<CDataType_ScriptLatent>(); break;
  default: br_strm.Throw("Script module binary is damaged: type %1 has kind %2, which scripts do not define.", strName, ulKind);
  }
  pdt->dt_idName = IDENT(strName.ConstData());
  pdt->dt_iFormat = iFormat;
  pdt->dt_ulFlags = ulFlags;
  pdt->dt_slSize = slSize;
  br_aptPending.push_back({pdt, {}, {}});
  br_apdtUsed[iSlot] = pdt;
  CPendingType &pt = br_aptPending.back();

  auto one = [&](const char *strID) {
    br_strm.ExpectID(strID);
    pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
  };
  switch (ulKind) {
  case DTT_VALUEFIELD: {
    auto *pdvf = static_cast<CDataType_ValueField *>(pdt);
    br_strm.ExpectID("VFLD");
    pdvf->dvf_bFlagSet = BOOL(br_strm.ReadULONG());
    br_strm.ExpectID("VFEN");
    pdvf->dvf_ctEntries = INDEX(Count("enumeration value"));
    pdvf->dvf_pEntries =
        pdvf->dvf_ctEntries > 0 ? ctrAllocateBlock<CDataType_ValueFieldEntry>(pdvf->dvf_ctEntries) : nullptr;
    for (INDEX i = 0; i < pdvf->dvf_ctEntries; i++) {
      pdvf->dvf_pEntries[i].vfe_iValue = br_strm.ReadSLONG();
      pdvf->dvf_pEntries[i].vfe_strName = String();
      pdvf->dvf_pEntries[i].vfe_strDisplayName = String();
    }
    break;
  }
  case DTT_POINTER: one("PNTR"); break;
  case DTT_REFERENCE: one("REFE"); break;
  case DTT_ARRAY: {
    auto *pda = static_cast<CDataType_Array *>(pdt);
    one("ARRY");
    br_strm.ExpectID("ARDI");
    pda->da_ctDimensions = INDEX(Count("dimension"));
    pda->da_piDimensions = pda->da_ctDimensions > 0 ? ctrAllocateBlock<INDEX>(pda->da_ctDimensions) : nullptr;
    for (INDEX i = 0; i < pda->da_ctDimensions; i++)
      pda->da_piDimensions[i] = br_strm.ReadSLONG();
    break;
  }
  case DTT_STRUCT: ReadClassPart(static_cast<CDataType_Struct *>(pdt), pt); break;
  case DTT_STATICARRAY: one("SARR"); break;
  case DTT_STATICSTACKARRAY: one("STAR"); break;
  case DTT_DYNAMICCONTAINER: one("DCTR"); break;
  case DTT_FUNCTION: {
    auto *pdf = static_cast<CDataType_Function *>(pdt);
    one("FUNC");
    one("FRET");
    br_strm.ExpectID("FARG");
    ReadArguments(pdf->df_ctArguments, pdf->df_pArguments, pt);
    break;
  }
  case DTT_SMARTPOINTER: one("SPTR"); break;
  case DTT_HANDLE: one("HNDL"); break;
  case DTT_SCRIPTSTATE: {
    auto *pdss = static_cast<CDataType_ScriptState *>(pdt);
    one("STTE");
    pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
    br_strm.ExpectID("FNCS");
    pdss->dss_ctFunctions = INDEX(Count("state function"));
    pdss->dss_ptpFunctions = pdss->dss_ctFunctions > 0 ? ctrAllocateBlock<CTypePtr>(pdss->dss_ctFunctions) : nullptr;
    for (INDEX i = 0; i < pdss->dss_ctFunctions; i++)
      pt.pt_aiTypes.push_back(br_strm.ReadSLONG());
    br_strm.ExpectID("LABS");
    pdss->dss_ctLabels = INDEX(Count("label"));
    pdss->dss_pLabels = pdss->dss_ctLabels > 0 ? ctrAllocateBlock<CDataType_StateLabel>(pdss->dss_ctLabels) : nullptr;
    for (INDEX i = 0; i < pdss->dss_ctLabels; i++) {
      pdss->dss_pLabels[i].sl_strName = String();
      pdss->dss_pLabels[i].sl_ulFirst = br_strm.ReadULONG();
      pdss->dss_pLabels[i].sl_ulSecond = br_strm.ReadULONG();
    }
    br_strm.ExpectID("VFT_");
    ReadGlobalSlots(pdss->dss_ctVirtualFunctions, pdss->dss_ppmgVirtualFunctions, pt);
    break;
  }
  case DTT_SCRIPTLATENT: {
    auto *pdsl = static_cast<CDataType_ScriptLatent *>(pdt);
    one("LTNT");
    for (INDEX i = 0; i < 3; i++)
      pt.pt_aiGlobals.push_back(br_strm.ReadSLONG());
    br_strm.ExpectID("LARG");
    ReadArguments(pdsl->dsl_ctArguments, pdsl->dsl_pArguments, pt);
    break;
  }
  default: break;
  }
}

CDataType *CBinaryReader::UsedType(INDEX iNumber, bool bAllowNone) {
  if (iNumber == -1 && bAllowNone) return nullptr;
  if (iNumber < 0 || iNumber >= INDEX(br_apdtUsed.size()) || br_apdtUsed[iNumber] == nullptr)
    br_strm.Throw("Script module binary is damaged: type number %1 is not in the file.", iNumber);
  return br_apdtUsed[iNumber];
}

CMetaGlobal *CBinaryReader::NumberedGlobal(INDEX iNumber) {
  if (iNumber == -1) return nullptr;
  if (iNumber < 0 || iNumber >= INDEX(br_apmgNumbered.size()))
    br_strm.Throw("Script module binary is damaged: global number %1 is not in the file.", iNumber);
  return br_apmgNumbered[iNumber];
}

BOOL CBinaryReader::ReadGlobals() {
  br_strm.ExpectID("DINT");
  const ULONG ct = Count("global");
  br_apmgNumbered.assign(ct, nullptr);
  for (ULONG i = 0; i < ct; i++) {
    br_strm.ExpectID("DIN_");
    const CString strName = String();
    const CString strAlias = String();
    const INDEX iIndex = br_strm.ReadSLONG();
    const ULONG ulFlags = br_strm.ReadULONG();
    if (iIndex == -1) {
      CMetaGlobal *pmg = mdFindGlobal(strName.ConstData());
      if (pmg == nullptr) {
        conLog("Compiling because %1 data instance no longer exists.\n", strName);
        return FALSE;
      }
      br_apmgNumbered[i] = pmg;
      CDataType *pdtNow = pmg->mg_tpType.GetType();
      const CString strNow = pdtNow != nullptr ? mdtGetTypeName(pdtNow) : CString();
      char achID[5];
      br_strm.ReadID(achID);
      CString strStored;
      if (strcmp(achID, "DTIX") == 0) strStored = mdtGetTypeName(UsedType(br_strm.ReadSLONG(), false));
      else if (strcmp(achID, "DTNM") == 0) strStored = String();
      else br_strm.Throw("Script module binary is damaged: global %1 has no type.", strName);
      if (strcmp(strNow.ConstData(), strStored.ConstData()) != 0) {
        conLog("Compiling because type of %1 data instance has changed.\n", strName);
        return FALSE;
      }
      continue;
    }
    br_strm.ExpectID("DTIX");
    CDataType *pdt = UsedType(br_strm.ReadSLONG(), false);
    auto *pmg = memNew<CMetaGlobal>(strName.ConstData(), nullptr, iIndex == SCB_NO_CODE ? -1 : iIndex, CTypePtr(pdt),
                                    br_pscm, ulFlags, strAlias.ConstData());
    br_apmgNew.push_back(pmg);
    mdRegisterGlobal(pmg);
    br_apmgNumbered[i] = pmg;
  }
  return TRUE;
}

void CBinaryReader::Resolve(CPendingType &pt) {
  size_t iType = 0, iGlobal = 0;
  auto type = [&](bool bAllowNone) -> CTypePtr {
    if (iType >= pt.pt_aiTypes.size()) br_strm.Throw("Script module binary is damaged.");
    return CTypePtr(UsedType(pt.pt_aiTypes[iType++], bAllowNone));
  };
  auto globals = [&](INDEX ct, CMetaGlobal **ppmg) {
    for (INDEX i = 0; i < ct; i++)
      ppmg[i] = NumberedGlobal(pt.pt_aiGlobals[iGlobal++]);
  };
  CDataType *pdt = pt.pt_pdt;
  switch (pdt->dt_eKind) {
  case DTT_POINTER:
  case DTT_REFERENCE:
  case DTT_ARRAY:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE: *mdtGetTargetRef(pdt) = type(false); break;
  case DTT_STRUCT: {
    auto *pdst = static_cast<CDataType_Struct *>(pdt);
    pdst->dst_tpBase = type(true);
    for (INDEX i = 0; i < pdst->dst_ctMembers; i++)
      pdst->dst_pMembers[i].sm_tpType = type(false);
    for (INDEX i = 0; i < pdst->dst_ctFunctions; i++)
      pdst->dst_ptpFunctions[i] = type(false);
    for (INDEX i = 0; i < pdst->dst_ctStates; i++)
      pdst->dst_ptpStates[i] = type(false);
    for (INDEX i = 0; i < pdst->dst_ctLatents; i++)
      pdst->dst_ptpLatents[i] = type(false);
    for (INDEX i = 0; i < pdst->dst_ctComponents; i++)
      pdst->dst_pComponents[i].dc_tpType = type(false);
    globals(pdst->dst_ctVirtualFunctions, pdst->dst_ppmgVirtualFunctions);
    globals(pdst->dst_ctVirtualStates, pdst->dst_ppmgVirtualStates);
    globals(pdst->dst_ctVirtualLatents, pdst->dst_ppmgVirtualLatents);
    break;
  }
  case DTT_FUNCTION: {
    auto *pdf = static_cast<CDataType_Function *>(pdt);
    pdf->df_tpOwner = type(true);
    pdf->df_tpReturn = type(false);
    for (INDEX i = 0; i < pdf->df_ctArguments; i++)
      pdf->df_pArguments[i].fa_tpType = type(false);
    break;
  }
  case DTT_SCRIPTSTATE: {
    auto *pdss = static_cast<CDataType_ScriptState *>(pdt);
    pdss->dss_tpOwner = type(false);
    pdss->dss_tpBaseState = type(true);
    for (INDEX i = 0; i < pdss->dss_ctFunctions; i++)
      pdss->dss_ptpFunctions[i] = type(false);
    globals(pdss->dss_ctVirtualFunctions, pdss->dss_ppmgVirtualFunctions);
    break;
  }
  case DTT_SCRIPTLATENT: {
    auto *pdsl = static_cast<CDataType_ScriptLatent *>(pdt);
    pdsl->dsl_tpOwner = type(false);
    for (INDEX i = 0; i < pdsl->dsl_ctArguments; i++)
      pdsl->dsl_pArguments[i].fa_tpType = type(false);
    // A part is the code of its function; one the latent leaves out has none.
    for (ULONG &ulPart : pdsl->dsl_aulScript) {
      if (iGlobal >= pt.pt_aiGlobals.size()) br_strm.Throw("Script module binary is damaged.");
      const CMetaGlobal *pmg = NumberedGlobal(pt.pt_aiGlobals[iGlobal++]);
      ulPart = pmg != nullptr && pmg->mg_iCodePosition >= 0 ? ULONG(pmg->mg_iCodePosition) : SCR_LATENT_PART_EMPTY;
    }
    break;
  }
  default: break;
  }
}

// A chain of bases, owners or referred types that comes back to where it began would send every walk along
// it round for ever; the file's types hold none.
void CBinaryReader::RefuseBaseCycles() {
  std::unordered_set<const CDataType *> setRead;
  for (const CPendingType &pt : br_aptPending) setRead.insert(pt.pt_pdt);
  const size_t ctTypes = br_aptPending.size();
  for (const CPendingType &pt : br_aptPending) {
    CDataType *pdt = pt.pt_pdt;
    for (size_t ct = 0; setRead.count(pdt) != 0; ct++) {
      if (ct > ctTypes) br_strm.Throw("Script module binary is damaged: type %1 is its own base.", CString(pt.pt_pdt->GetNameText()));
      pdt = scrGetBaseType(pdt);
    }
  }
}

// How deep the sizes of the file's types are worked out (a class of an array of classes ...); the compiler's
// types nest far less deeply.
constexpr INDEX SCB_MAX_TYPE_DEPTH = 64;

// The size word of every type read is the size a value of it has: the code check bounds what code reaches
// by these sizes, and the machine makes objects by them, so a forged one would let code reach past what it
// points at.
void CBinaryReader::CheckTypeSizes() {
  std::unordered_map<const CDataType *, UBYTE> mapStates;
  for (const CPendingType &pt : br_aptPending) mapStates.emplace(pt.pt_pdt, SCB_SIZE_UNCHECKED);
  for (const CPendingType &pt : br_aptPending) CheckedSizeOf(pt.pt_pdt, 0, mapStates);
}

// The bytes of a value of the type, its size word checked first when the type is the file's: an engine
// type's are the engine's; a type of the file has the size its kind gives (a pointer, a reference and a
// smart pointer are one address, a handle and an enumeration a 32-bit word, a container the engine's header;
// a function, a state, a latent and void hold no value), an array its elements' and a class as many as its
// base and its members reach, up to the next stack slot.
SQUAD CBinaryReader::CheckedSizeOf(CDataType *pdt, INDEX ctDepth, std::unordered_map<const CDataType *, UBYTE> &mapStates) {
  if (pdt == nullptr) return 0;
  const auto it = mapStates.find(pdt);
  if (it == mapStates.end() || it->second == SCB_SIZE_CHECKED) return std::max<SLONG>(pdt->dt_slSize, 0);
  const CString strName = pdt->GetNameText();
  if (it->second == SCB_SIZE_IN_PROGRESS) br_strm.Throw("Script module binary is damaged: type %1 holds itself.", strName);
  if (ctDepth > SCB_MAX_TYPE_DEPTH) {
    br_strm.Throw("Script module binary is damaged: type %1 nests deeper than %2 levels.", strName, SCB_MAX_TYPE_DEPTH);
  }
  it->second = SCB_SIZE_IN_PROGRESS;
  const auto fnPart = [&](const CTypePtr &tp) { return CheckedSizeOf(tp.GetType(), ctDepth + 1, mapStates); };
  const SQUAD sqSize = pdt->dt_slSize;
  const auto fnRefuse = [&](const CString &strWhy) {
    br_strm.Throw("Script module binary is damaged: type %1 has size %2, but %3.", strName, SLONG(sqSize), strWhy);
  };
  switch (pdt->dt_eKind) {
  case DTT_FUNCTION:
  case DTT_SCRIPTSTATE:
  case DTT_SCRIPTLATENT:
  case DTT_VOID:
    // The sizes the engine gives a type that holds no value.
    if (sqSize != -1 && sqSize != 0) fnRefuse("it holds no value");
    break;
  case DTT_STRUCT: {
    const auto *pdst = static_cast<const CDataType_Struct *>(pdt);
    SQUAD sqEnd = fnPart(pdst->dst_tpBase);
    for (INDEX i = 0; i < pdst->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdst->dst_pMembers[i];
      if (sm.sm_slOffset < 0) {
        br_strm.Throw("Script module binary is damaged: member %1 of type %2 lies at offset %3.",
                      CString(sm.sm_idName.ConstData()), strName, sm.sm_slOffset);
      }
      sqEnd = std::max(sqEnd, SQUAD(sm.sm_slOffset) + fnPart(sm.sm_tpType));
    }
    // Padding up to the next slot at most.
    if (sqSize < sqEnd || sqSize > vmSlotBytes(SLONG(std::min<SQUAD>(sqEnd, 0x7FFFFFF0)))) {
      fnRefuse(strPrintF("its base and members reach %1 bytes", sqEnd));
    }
    break;
  }
  default: {
    SQUAD sqBytes = sqSize;
    switch (pdt->dt_eKind) {
    case DTT_POINTER:
    case DTT_REFERENCE: sqBytes = SQUAD(sizeof(void *)); break;
    case DTT_SMARTPOINTER: sqBytes = SQUAD(sizeof(Ptr<CSmartObject>)); break;
    case DTT_HANDLE:
    case DTT_VALUEFIELD: sqBytes = SQUAD(sizeof(ULONG)); break;
    case DTT_STATICARRAY: sqBytes = SQUAD(sizeof(CStaticArray<UBYTE>)); break;
    case DTT_STATICSTACKARRAY: sqBytes = SQUAD(sizeof(CStaticStackArray<UBYTE>)); break;
    case DTT_DYNAMICCONTAINER: sqBytes = SQUAD(sizeof(CStaticStackArray<void *>)); break;
    case DTT_TYPEDEF: sqBytes = fnPart(*mdtGetTargetRef(pdt)); break;
    case DTT_ARRAY: {
      const auto *pda = static_cast<const CDataType_Array *>(pdt);
      sqBytes = fnPart(pda->da_tpElement);
      for (INDEX i = 0; i < pda->da_ctDimensions; i++) {
        const INDEX ctElements = pda->da_piDimensions[i];
        if (ctElements < 0) br_strm.Throw("Script module binary is damaged: array type %1 has %2 elements.", strName, ctElements);
        // Past 2^31 no size word could say it.
        sqBytes = std::min<SQUAD>(sqBytes * ctElements, SQUAD(0x80000000));
      }
      break;
    }
    default: break;
    }
    if (sqSize != sqBytes) fnRefuse(strPrintF("a value of it has %1 bytes", sqBytes));
    break;
  }
  }
  it->second = SCB_SIZE_CHECKED;
  return std::max<SQUAD>(sqSize, 0);
}

// Gives a script class its operation table, its base's first: the most-derived-type operation is the root
// class's, which reads the type from the object's first word.
void GiveOperations(CDataType_Struct *pdst) {
  if (pdst->dt_pdtfFunctions != nullptr) return;
  CDataType_Struct *pdstBase = pdst->GetBase();
  if (pdstBase == nullptr || !IsScriptType(pdstBase)) {
    pdst->dt_pdtfFunctions = scrGetScriptClassFunctions(TRUE);
    return;
  }
  GiveOperations(pdstBase);
  pdst->dt_pdtfFunctions = scrGetScriptClassFunctions(FALSE);
}

BOOL CBinaryReader::Read() {
  CScriptModule &scm = *br_pscm;
  br_strm.ExpectID("SCB_");
  br_strm.ExpectID("HASH");
  br_strm.Read(scm.scm_aubExportedHash, 16);
  br_strm.ExpectID("SLOT");
  const ULONG ulSlot = br_strm.ReadULONG();
  if (ulSlot != SCB_SLOT_WIDTH) {
    conLog("Compiling scripts because the binary was made for another slot width (%1).\n", ulSlot);
    return FALSE;
  }
  if (!ReadSources()) return FALSE;
  br_strm.ExpectID("DBGI");
  const ULONG ctLines = Reserve(scm.scm_alrLines, CountOf("line", 12));
  for (ULONG i = 0; i < ctLines; i++) {
    CScriptLineRecord lr;
    lr.lr_iSource = INDEX(br_strm.ReadULONG());
    lr.lr_iLine = INDEX(br_strm.ReadULONG());
    lr.lr_ulCodeOffset = br_strm.ReadULONG();
    scm.scm_alrLines.Push(lr);
  }
  if (!ReadEngineTypes()) return FALSE;
  for (INDEX i = 0; i < INDEX(br_apdtUsed.size()); i++)
    if (br_apdtUsed[i] == nullptr) ReadTypeRecord(i);
  if (!ReadGlobals()) return FALSE;

  auto bytes = [&](const char *strID, CStaticStackArray<UBYTE> &aub) {
    br_strm.ExpectID(strID);
    const ULONG ct = Count(strID);
    aub.Clear();
    // Storage for every byte at once, read in place: a large module's code is neither moved nor copied.
    if (ct > 0) br_strm.Read(aub.PushBlock(INDEX(ct)), SLONG(ct));
  };
  bytes("CODE", scm.scm_aubCode);
  scm.scm_ulCodeVersion++;
  bytes("CNST", scm.scm_aubData);
  br_strm.ExpectID("CSTR");
  for (ULONG i = 0, ct = Reserve(scm.scm_astrStrings, CountOf("string", 2)); i < ct; i++)
    scm.scm_astrStrings.Push(String());
  br_strm.ExpectID("CIDS");
  for (ULONG i = 0, ct = Reserve(scm.scm_aidIdents, CountOf("identifier", 2)); i < ct; i++)
    scm.scm_aidIdents.Push(IDENT(String().ConstData()));

  br_strm.ExpectID("DTTY");
  std::vector<CDataType *> apdtDeclared;
  std::unordered_set<const CDataType *> setDeclared;
  for (ULONG i = 0, ct = Count("declared type"); i < ct; i++) {
    CDataType *pdt = UsedType(br_strm.ReadSLONG(), false);
    // The module frees each type it declares, once: a type listed twice would be freed twice.
    if (!setDeclared.insert(pdt).second)
      br_strm.Throw("Script module binary is damaged: type %1 is declared twice.", CString(pdt->GetNameText()));
    apdtDeclared.push_back(pdt);
  }
  br_strm.ExpectID("DTLT");
  for (ULONG i = 0, ct = Reserve(scm.scm_atnTypeNames, CountOf("type table", 4)); i < ct; i++) {
    CScriptTypeName tn;
    tn.tn_pdtType = UsedType(br_strm.ReadSLONG(), true);
    if (tn.tn_pdtType != nullptr) tn.tn_strName = tn.tn_pdtType->GetNameText();
    scm.scm_atnTypeNames.Push(tn);
  }
  br_strm.ExpectID("DILT");
  for (ULONG i = 0, ct = Reserve(scm.scm_agnGlobals, CountOf("global table", 4)); i < ct; i++) {
    CScriptGlobalName gn;
    gn.gn_pmgGlobal = NumberedGlobal(br_strm.ReadSLONG());
    if (gn.gn_pmgGlobal != nullptr) gn.gn_strName = gn.gn_pmgGlobal->mg_idName.ConstData();
    scm.scm_agnGlobals.Push(gn);
  }
  br_strm.ExpectID("ENCL");
  for (ULONG i = 0, ct = Reserve(scm.scm_aecEntityClasses, CountOf("entity class", 8)); i < ct; i++) {
    CScriptEntityClass ec;
    ec.ec_ulClassID = br_strm.ReadULONG();
    ec.ec_strPropertiesClass = String();
    ec.ec_strEntityClass = String();
    scm.scm_aecEntityClasses.Push(ec);
  }
  br_strm.ExpectID("END_");

  for (CPendingType &pt : br_aptPending)
    Resolve(pt);
  RefuseBaseCycles();
  CheckTypeSizes();

  // The module's classes and enumerations are found by name like those of a compilation: a name that
  // another class holds by now makes the file unusable, and the sources are compiled (and report it).
  // Only the types the module declares: a script type of another module that this one merely uses is a copy
  // here, and the name stays with its own module.
  std::vector<CDataType *> apdtNamed;
  for (CPendingType &pt : br_aptPending) {
    CDataType *pdt = pt.pt_pdt;
    if (pdt->dt_eKind != DTT_STRUCT && pdt->dt_eKind != DTT_VALUEFIELD) continue;
    if (setDeclared.count(pdt) == 0) continue;
    if (mdtFindTypeByName(pdt->GetNameText()) != nullptr) {
      conLog("Compiling scripts because type %1 is declared elsewhere.\n", CString(pdt->GetNameText()));
      return FALSE;
    }
    apdtNamed.push_back(pdt);
  }
  for (CDataType *pdt : apdtNamed)
    mdtRegisterType(pdt);

  // Everything is in: the module takes what was made. Declared types keep the file's order; a script type
  // the list leaves out (none that the writer produces) is still the module's to free.
  br_bDone = true;
  for (CDataType *pdt : apdtDeclared)
    if (IsScriptType(pdt)) scm.AddType(pdt);
  for (CPendingType &pt : br_aptPending)
    if (setDeclared.count(pt.pt_pdt) == 0) scm.AddType(pt.pt_pdt);
  for (CMetaGlobal *pmg : br_apmgNew)
    scm.AddFunction(pmg);
  for (CPendingType &pt : br_aptPending)
    if (pt.pt_pdt->dt_eKind == DTT_STRUCT) GiveOperations(static_cast<CDataType_Struct *>(pt.pt_pdt));
  // Code from a file runs only once it is known to stay inside its function, frame and tables.
  scrVerifyModuleCode(scm);
  RecordSources();
  scm.scm_bCompiled = TRUE;
  scm.scm_strReleasedWith.Clear();
  return TRUE;
}

} // namespace

void scrWriteModuleBinary(CScriptModule *pscm, CStream &strm) {
  CBinaryWriter bw(pscm, strm);
  bw.Write();
}

BOOL scrReadModuleBinary(CScriptModule *pscm, CStream &strm) {
  CBinaryReader br(pscm, strm);
  return br.Read();
}

CMetaGlobal *scrFindLatentPartFunction(const CScriptModule &scm, const CDataType_ScriptLatent *pdsl,
                                       ULONG ulCodeOffset) {
  for (CMetaGlobal *pmg : scm.scm_afnFunctions) {
    if (pmg == nullptr || pmg->mg_iCodePosition != INDEX(ulCodeOffset)) continue;
    const CDataType *pdt = pmg->mg_tpType.GetType();
    if (pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION &&
        static_cast<const CDataType_Function *>(pdt)->df_tpOwner.GetType() == pdsl) {
      return pmg;
    }
  }
  return nullptr;
}
