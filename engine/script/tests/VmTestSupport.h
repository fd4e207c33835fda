#pragma once
// Hand-emitted programs for the virtual machine: a module with OP_END at offset 0 (where the outermost
// return of a run goes), an emitter of instructions with operands given by mode, constants placed in the
// module's data, and a runner that builds the outermost frame as a caller of "Main" does.

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/script/Emitter.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

// Restores the budget whatever a test sets.
struct CBudget {
  SQUAD b_ctSaved = vm_ctMaxInstructions;
  explicit CBudget(SQUAD ct) { vm_ctMaxInstructions = ct; }
  ~CBudget() { vm_ctMaxInstructions = b_ctSaved; }
};

// A module's bytes, and where a text first stands in them at or after an offset.
using Bytes = std::vector<UBYTE>;
inline size_t Find(const Bytes &aub, const std::string &str, size_t iFrom = 0) {
  for (size_t i = iFrom; i + str.size() <= aub.size(); i++)
    if (std::memcmp(&aub[i], str.data(), str.size()) == 0) return i;
  return std::string::npos;
}

// The pieces of a module file as a test lays it out by hand: a chunk ID, a 32-bit word.
inline void AppendID(Bytes &aub, const char *strID) {
  aub.insert(aub.end(), strID, strID + 4);
}
inline void AppendU32(Bytes &aub, ULONG ul) {
  for (int i = 0; i < 4; i++)
    aub.push_back(UBYTE(ul >> (8 * i)));
}

// Reads a module file from its bytes into the module (scrReadModuleBinary).
inline BOOL ReadFromBytes(CScriptModule *pscm, const Bytes &aub) {
  CStream strm;
  strm.OpenMemory();
  if (!aub.empty()) strm.Write(aub.data(), SLONG(aub.size()));
  strm.SetPos(0);
  return scrReadModuleBinary(pscm, strm);
}

// One operand as a test writes it.
struct CVmOperand {
  enum Kind { FRAME, CONSTANT, MODE };
  Kind vo_eKind;
  UBYTE vo_ubMode;
  SLONG vo_slValue;
  UBYTE vo_aubConstant[8];
  ULONG vo_ctConstant;
};

// A frame operand (shortest encoding), a raw mode operand, and constants of each width.
inline CVmOperand F(SLONG slOffset) { return {CVmOperand::FRAME, 0, slOffset, {}, 0}; }
inline CVmOperand M(UBYTE ubMode, SLONG slValue) { return {CVmOperand::MODE, ubMode, slValue, {}, 0}; }
template <class T> inline CVmOperand K(T value) {
  CVmOperand vo = {CVmOperand::CONSTANT, OPM_DATA, 0, {}, ULONG(sizeof(T))};
  std::memcpy(vo.vo_aubConstant, &value, sizeof(T));
  return vo;
}
inline CVmOperand KL(SLONG sl) { return K<SLONG>(sl); }

class CVmTestModule {
public:
  CScriptModule *tm_pscm;
  ULONG tm_ulCursor = 0;

  CVmTestModule() {
    static const bool s_bTypes = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      return true;
    }();
    (void)s_bTypes;
    vmGetVM();
    tm_pscm = memNew<CScriptModule>();
    Emit(OP_END, {});
  }
  ~CVmTestModule() {
    if (vm_pscmCurrent == tm_pscm) vm_pscmCurrent = nullptr;
    memDelete(tm_pscm);
  }
  CVmTestModule(const CVmTestModule &) = delete;
  CVmTestModule &operator=(const CVmTestModule &) = delete;

  // Emits one instruction at the end of the code; returns its offset.
  ULONG Emit(UWORD uwOpcode, std::initializer_list<CVmOperand> aOperands) {
    vm_pscmCurrent = tm_pscm;
    vm_ulIP = tm_ulCursor;
    const ULONG ulAt = vm_ulIP;
    scrEmitOpcode(uwOpcode, 0);
    for (const CVmOperand &vo : aOperands) {
      switch (vo.vo_eKind) {
      case CVmOperand::FRAME: scrEmitOperand(SWORD(vo.vo_slValue), FALSE, FALSE); break;
      case CVmOperand::MODE: scrEmitModeOperand(vo.vo_ubMode, vo.vo_slValue); break;
      case CVmOperand::CONSTANT: {
        const ULONG ulOffset = Constant(vo.vo_aubConstant, vo.vo_ctConstant);
        scrEmitImmediate(&ulOffset, 4);
        break;
      }
      }
    }
    tm_ulCursor = vm_ulIP;
    return ulAt;
  }
  // A branch or jump whose distance is a constant patched once the target is known.
  struct CFixup {
    ULONG fx_ulDataOffset;
    ULONG fx_ulEnd;
  };
  CFixup EmitBranch(UWORD uwOpcode, std::initializer_list<CVmOperand> aCondition) {
    vm_pscmCurrent = tm_pscm;
    vm_ulIP = tm_ulCursor;
    scrEmitOpcode(uwOpcode, 0);
    for (const CVmOperand &vo : aCondition) scrEmitOperand(SWORD(vo.vo_slValue), FALSE, FALSE);
    const SLONG slZero = 0;
    const ULONG ulOffset = Constant(&slZero, 4);
    scrEmitImmediate(&ulOffset, 4);
    tm_ulCursor = vm_ulIP;
    return {ulOffset, tm_ulCursor};
  }
  void Land(const CFixup &fx, ULONG ulTarget) {
    const SLONG slDistance = SLONG(ulTarget) - SLONG(fx.fx_ulEnd);
    std::memcpy(tm_pscm->scm_aubData.ssa_pElements + fx.fx_ulDataOffset, &slDistance, 4);
  }
  ULONG Here() const { return tm_ulCursor; }

  ULONG Constant(const void *pBytes, ULONG ctBytes) {
    vm_pscmCurrent = tm_pscm;
    return scrAddDataConstant(pBytes, ctBytes);
  }
  INDEX AddString(const char *str) {
    tm_pscm->scm_astrStrings.Push(CString(str));
    return tm_pscm->scm_astrStrings.Count() - 1;
  }
  INDEX AddIdent(const char *str) {
    tm_pscm->scm_aidIdents.Push(IDENT(str));
    return tm_pscm->scm_aidIdents.Count() - 1;
  }
  INDEX AddGlobal(const char *strName) {
    CScriptGlobalName gn;
    gn.gn_strName = strName;
    gn.gn_pmgGlobal = mdFindGlobal(strName);
    tm_pscm->scm_agnGlobals.Push(gn);
    return tm_pscm->scm_agnGlobals.Count() - 1;
  }
  INDEX AddTypeName(CDataType *pdt) {
    CScriptTypeName tn;
    tn.tn_strName = pdt->GetNameText();
    tn.tn_pdtType = pdt;
    tm_pscm->scm_atnTypeNames.Push(tn);
    return tm_pscm->scm_atnTypeNames.Count() - 1;
  }

  // Runs code from an offset as "Main": an outermost frame with a null object and a return to 0.
  BOOL Run(ULONG ulEntry, SLONG slStackBase = 0) {
    vm_pscmCurrent = tm_pscm;
    vm_slFP = slStackBase;
    vm_slSP = slStackBase;
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
    vm_ulIP = ulEntry;
    return vmExecute();
  }
  // A value in the stack (at an absolute offset).
  template <class T> T StackAt(SLONG slOffset) const {
    T v;
    std::memcpy(&v, vm_pubStack + slOffset, sizeof(T));
    return v;
  }
};

// The frame of a run from stack base 0: Main's frame pointer and the offset of its local k bytes in.
inline constexpr SLONG VM_MAIN_FRAME = 3 * VM_SLOT;

// The name a parameterised test prints for a case: its number and its description with every character
// that a test name may not hold turned into "_" (the number keeps names of similar descriptions apart).
struct CVmCaseName {
  template <class ParamInfo> std::string operator()(const ParamInfo &info) const {
    std::string str = std::to_string(info.index) + "_";
    for (const char *pch = info.param.strName; *pch != 0; pch++) {
      const char ch = *pch;
      const bool bWord = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
      str += bWord ? ch : '_';
    }
    return str;
  }
};
