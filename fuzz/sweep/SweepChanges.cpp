#include "fuzz/sweep/SweepChanges.h"

#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ScriptRunner.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/testing/LogWatch.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A value cut to a field's width, as the file would hold it, and read back as the field is read.
ULONG OfWidth(ULONG ul, UBYTE ubWidth) {
  if (ubWidth == 1) return ULONG(SLONG(SBYTE(ul)));
  if (ubWidth == 2) return ULONG(SLONG(SWORD(ul)));
  return ul;
}

ULONG LargestOfWidth(UBYTE ubWidth) {
  if (ubWidth == 1) return 0x7F;
  if (ubWidth == 2) return 0x7FFF;
  return 0x7FFFFFFF;
}

// Every other opcode that takes as many operands as the old one, so that the instruction keeps its length:
// the next ones first, around the table.
std::vector<ULONG> SameShapeOpcodes(UWORD uwOld) {
  const INDEX ctOperands = vmGetOperandCount(uwOld);
  std::vector<ULONG> aul;
  for (INDEX i = 1; i < VM_OPCODE_COUNT; i++) {
    const UWORD uw = UWORD((INDEX(uwOld) + i) % VM_OPCODE_COUNT);
    if (vmGetOperandCount(uw) == ctOperands) aul.push_back(uw);
  }
  return aul;
}

// Compile errors are logged; the first one is what the sweep says of a source that does not compile.
std::string FirstCompileError(const std::vector<std::string> &astrLog) {
  for (const std::string &str : astrLog)
    if (str.find(" : error : ") != std::string::npos) return str.substr(0, str.find('\n'));
  return "the module is not compiled";
}

} // namespace

bool swpCompileModule(const CSweepSource &ss, std::vector<UBYTE> &aubFile, std::string *pstrError) {
  fuzRegisterMetadata();
  vmGetVM();
  scrStartCompiler();
  const std::string strPath = fuzWriteFile("Scripts/Sweep.ssc", reinterpret_cast<const UBYTE *>(ss.ss_strText.data()),
                                           SLONG(ss.ss_strText.size()));
  CScriptModule *pscmSaved = vm_pscmCurrent;
  std::unique_ptr<CScriptModule, CFuzzModuleDeleter> pscm(memNew<CScriptModule>());
  pscm->AddSourceFile(CString(strPath.c_str()));
  std::vector<std::string> astrLog;
  {
    // Most of the tests' literals are pieces or sources meant to fail: their errors are counted, not printed.
    const BOOL abShown[2] = {conIsChannelEnabled(0), conIsChannelEnabled(1)};
    conDisableChannel(0);
    conDisableChannel(1);
    CLogWatch lw;
    try {
      scrCompileModule(pscm.get());
    } catch (const CException &ex) {
      astrLog.emplace_back(std::string(" : error : ") + ex.GetMessage());
    }
    const std::vector<std::string> astrLines = lw.Texts();
    astrLog.insert(astrLog.begin(), astrLines.begin(), astrLines.end());
    for (INDEX iChannel : {0, 1})
      if (abShown[iChannel]) conEnableChannel(iChannel);
  }
  vm_pscmCurrent = pscmSaved;
  if (!pscm->scm_bCompiled) {
    if (pstrError != nullptr) *pstrError = FirstCompileError(astrLog);
    return false;
  }
  CStream strm;
  strm.OpenMemory();
  scrWriteModuleBinary(pscm.get(), strm);
  aubFile.resize(size_t(strm.GetSize()));
  strm.SetPos(0);
  if (!aubFile.empty()) strm.Read(aubFile.data(), SLONG(aubFile.size()));
  return true;
}

bool swpFindFields(CSweepModule &sm) {
  CFuzzModuleLayout ml(sm.sm_aubFile.data(), sm.sm_aubFile.size());
  if (!ml.Read()) return false;
  sm.sm_iCode = ml.ml_iCode;
  sm.sm_iData = ml.ml_iData;
  std::vector<ULONG> actOfKind(FK_KINDS, 0);
  // What the reader finds by name is alike in every module and the same from one module to the next: the first
  // record of a global found by name, the first entry of the type table that names an engine type and the first
  // entry of the global table that names such a global stand for the others.
  bool abSeen[FN_GLOBAL_ENTRY + 1] = {};
  bool bInFirstRecord = false;
  for (const CFuzzField &fd : ml.ml_afd) {
    if (fd.fd_ubNamed == FN_RECORD && fd.fd_ubKind == FK_POSITION) {
      bInFirstRecord = !abSeen[FN_RECORD];
      abSeen[FN_RECORD] = true;
    }
    if (fd.fd_ubNamed == FN_RECORD && !bInFirstRecord) continue;
    if (fd.fd_ubNamed == FN_TYPE_ENTRY || fd.fd_ubNamed == FN_GLOBAL_ENTRY) {
      if (abSeen[fd.fd_ubNamed]) continue;
      abSeen[fd.fd_ubNamed] = true;
    }
    if (fd.fd_ubKind == FK_DATA && actOfKind[FK_DATA] >= SWP_MAX_DATA_WORDS) continue;
    sm.sm_afd.push_back(fd);
    sm.sm_aiOfKind.push_back(actOfKind[fd.fd_ubKind]++);
  }
  return true;
}

ULONG swpOldValue(const CSweepModule &sm, ULONG iField) {
  return fuzLoadField(sm.sm_aubFile.data(), sm.sm_afd[iField]);
}

std::vector<ULONG> swpNewValues(const CSweepModule &sm, ULONG iField, EOpcodeChanges eOpcodes) {
  const CFuzzField &fd = sm.sm_afd[iField];
  const ULONG ulOld = swpOldValue(sm, iField);
  std::vector<ULONG> aulCandidates;
  if (fd.fd_ubKind == FK_OPCODE) {
    aulCandidates = SameShapeOpcodes(UWORD(ulOld));
    if (eOpcodes == OC_NEAREST && !aulCandidates.empty()) aulCandidates = {aulCandidates.back(), aulCandidates.front()};
  } else {
    aulCandidates = {ulOld + 1, ulOld - 1, ulOld + 4, ulOld - 4, ulOld + 8, ulOld - 8, 0, ULONG(-1),
                     LargestOfWidth(fd.fd_ubWidth)};
    const ULONG ctFields = ULONG(sm.sm_afd.size());
    for (ULONG i = 1; i < ctFields; i++) {
      const ULONG iOther = (iField + i) % ctFields;
      if (sm.sm_afd[iOther].fd_ubKind != fd.fd_ubKind) continue;
      const ULONG ulOther = OfWidth(swpOldValue(sm, iOther), fd.fd_ubWidth);
      if (ulOther == ulOld) continue;
      aulCandidates.push_back(ulOther);
      break;
    }
  }
  std::vector<ULONG> aulNew;
  for (ULONG ul : aulCandidates) {
    ul = fd.fd_ubKind == FK_OPCODE ? ul : OfWidth(ul, fd.fd_ubWidth);
    if (ul == ulOld || std::find(aulNew.begin(), aulNew.end(), ul) != aulNew.end()) continue;
    aulNew.push_back(ul);
  }
  return aulNew;
}

std::vector<UBYTE> swpChangedFile(const CSweepModule &sm, const CSweepChange &sc) {
  std::vector<UBYTE> aub = sm.sm_aubFile;
  const CFuzzField &fd = sm.sm_afd[sc.sc_iField];
  std::memcpy(aub.data() + fd.fd_iAt, &sc.sc_ulNew, fd.fd_ubWidth);
  return aub;
}

std::string swpDescribeChange(const CSweepModule &sm, const CSweepChange &sc) {
  const CFuzzField &fd = sm.sm_afd[sc.sc_iField];
  std::string strWhere;
  if (fd.fd_ubKind == FK_OPERAND || fd.fd_ubKind == FK_OPCODE) {
    strWhere = "code +" + std::to_string(fd.fd_iAt - sm.sm_iCode);
  } else if (fd.fd_ubKind == FK_DATA) {
    strWhere = "data +" + std::to_string(fd.fd_iAt - sm.sm_iData);
  } else {
    strWhere = "file +" + std::to_string(fd.fd_iAt);
  }
  const ULONG ulOld = swpOldValue(sm, sc.sc_iField);
  std::string strValues;
  if (fd.fd_ubKind == FK_OPCODE) {
    strValues = std::string(vmGetOpcodeName(UWORD(ulOld))) + " -> " + vmGetOpcodeName(UWORD(sc.sc_ulNew));
  } else {
    strValues = std::to_string(SLONG(ulOld)) + " -> " + std::to_string(SLONG(sc.sc_ulNew));
  }
  return sm.sm_strName + ": " + fuzFieldKindName(fd.fd_ubKind) + " #" + std::to_string(sm.sm_aiOfKind[sc.sc_iField]) +
         " (" + strWhere + ", " + std::to_string(fd.fd_ubWidth) + " bytes) " + strValues;
}
