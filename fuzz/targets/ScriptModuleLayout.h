#pragma once
// The fields of a compiled script module file (".scb") whose values the reader takes as they are, found by
// walking the file as the reader does: the operands and opcodes of the code, the words of the data, the types'
// sizes, member offsets, dimensions, labels and referred types, the functions' code positions and the table
// entries. The mutator of the compiled-module search changes one at random; the sweep of one-field changes
// changes each in turn. Every count and length is left as it is, so a change keeps the file well-formed and
// leaves its judgement to the check of code.

#include "engine/script/Opcodes.h"
#include "engine/script/VirtualMachine.h"

#include "core/meta/DataType.h"

#include <cstddef>
#include <cstring>
#include <vector>

// What a field is: the choice of its new value depends on it.
enum EFieldKind : UBYTE {
  FK_OPERAND,  // an operand's bytes (1, 2 or 4)
  FK_OPCODE,   // an instruction's opcode: another one of as many operands
  FK_DATA,     // a 4-byte word of the data
  FK_SIZE,     // a type's size word
  FK_OFFSET,   // a member's offset
  FK_COUNT,    // an array's dimension
  FK_LABEL,    // a state label's code offset
  FK_TYPE,     // a referred type's number
  FK_GLOBAL,   // a referred global's number
  FK_POSITION, // a function record's code position
  FK_FLAGS,    // a global record's flags or a function argument's word
  FK_KINDS
};

// Of what a field found by name is part.
enum EFieldNamed : UBYTE {
  FN_NONE,
  FN_RECORD,       // the record of a global that the file names but does not hold
  FN_TYPE_ENTRY,   // an entry of the module's type table that names an engine type
  FN_GLOBAL_ENTRY, // an entry of the module's global table that names such a global
};

struct CFuzzField {
  size_t fd_iAt;
  UBYTE fd_ubWidth;
  UBYTE fd_ubKind;
  // Fields about what the reader finds by name (an engine type or global, another module's function): which of
  // them a file has depends on the engine more than on the module, so a small module has about as many as a
  // large one.
  UBYTE fd_ubNamed = FN_NONE;
};

// A field's value in the file.
inline ULONG fuzLoadField(const UBYTE *pub, const CFuzzField &fd) {
  ULONG ul = 0;
  std::memcpy(&ul, pub + fd.fd_iAt, fd.fd_ubWidth);
  // Narrow operands are signed.
  if (fd.fd_ubWidth == 1) ul = ULONG(SLONG(SBYTE(ul)));
  if (fd.fd_ubWidth == 2) ul = ULONG(SLONG(SWORD(ul)));
  return ul;
}

// The module file's fields, found by walking it as the reader does; false when it is not a module.
class CFuzzModuleLayout {
public:
  CFuzzModuleLayout(const UBYTE *pub, size_t ct) : ml_pub(pub), ml_ct(ct) {}
  bool Read();

  std::vector<CFuzzField> ml_afd;
  ULONG ml_ulCodeSize = 0;
  ULONG ml_ulDataSize = 0;
  ULONG ml_ctTypes = 0;
  ULONG ml_ctGlobals = 0;
  // Where the code's and the data's first bytes lie in the file.
  size_t ml_iCode = 0;
  size_t ml_iData = 0;

private:
  const UBYTE *ml_pub;
  size_t ml_ct;
  size_t ml_i = 0;

  bool Take(size_t ct) {
    if (ct > ml_ct - ml_i) return false;
    ml_i += ct;
    return true;
  }
  bool U32(ULONG &ul) {
    if (4 > ml_ct - ml_i) return false;
    std::memcpy(&ul, ml_pub + ml_i, 4);
    ml_i += 4;
    return true;
  }
  bool Field(UBYTE ubKind) {
    if (4 > ml_ct - ml_i) return false;
    ml_afd.push_back({ml_i, 4, ubKind});
    ml_i += 4;
    return true;
  }
  bool ID(const char *strID) {
    if (4 > ml_ct - ml_i || std::memcmp(ml_pub + ml_i, strID, 4) != 0) return false;
    ml_i += 4;
    return true;
  }
  bool String() {
    if (2 > ml_ct - ml_i) return false;
    const size_t ct = size_t(ml_pub[ml_i]) | (size_t(ml_pub[ml_i + 1]) << 8);
    ml_i += 2;
    return Take(ct);
  }
  bool Strings(ULONG ct) {
    for (ULONG i = 0; i < ct; i++)
      if (!String()) return false;
    return true;
  }
  // A count no larger than the bytes left, as the reader takes it.
  bool Count(ULONG &ct) { return U32(ct) && ct <= ml_ct - ml_i; }
  bool Fields(const char *strID, UBYTE ubKind) {
    ULONG ct;
    if (!ID(strID) || !Count(ct)) return false;
    for (ULONG i = 0; i < ct; i++)
      if (!Field(ubKind)) return false;
    return true;
  }
  bool Arguments() {
    ULONG ct;
    if (!Count(ct)) return false;
    for (ULONG i = 0; i < ct; i++)
      if (!String() || !Field(FK_TYPE) || !Field(FK_FLAGS)) return false;
    return true;
  }
  bool Hints() {
    ULONG ct;
    return Count(ct) && Strings(2 * ct);
  }
  bool ClassPart();
  bool TypeRecord();
  bool Code();
};

inline bool CFuzzModuleLayout::ClassPart() {
  ULONG ct;
  if (!ID("CLAS") || !Field(FK_TYPE) || !Strings(2) || !Take(4) || !ID("CHNT") || !Hints()) return false;
  if (!ID("MBRS") || !Count(ct) || !ID("MMBR")) return false;
  for (ULONG i = 0; i < ct; i++) {
    if (!Field(FK_TYPE) || !Strings(4) || !Field(FK_OFFSET) || !Take(4 + 2) || !ID("MHNT") || !Hints()) return false;
  }
  if (!Fields("FNCS", FK_TYPE) || !Fields("STTS", FK_TYPE) || !Fields("LTTS", FK_TYPE)) return false;
  if (!ID("CMPS") || !Count(ct)) return false;
  for (ULONG i = 0; i < ct; i++)
    if (!ID("COMP") || !Field(FK_TYPE) || !Strings(2)) return false;
  return Fields("VFT_", FK_GLOBAL) && Fields("VST_", FK_GLOBAL) && Fields("VLT_", FK_GLOBAL);
}

inline bool CFuzzModuleLayout::TypeRecord() {
  ULONG ulKind;
  if (!ID("DTTY") || !Take(4) || !String() || !Take(4) || !U32(ulKind) || !Take(4) || !Field(FK_SIZE)) return false;
  const auto fnOne = [&](const char *strID) { return ID(strID) && Field(FK_TYPE); };
  ULONG ct;
  switch (ulKind) {
  case DTT_VALUEFIELD:
    if (!ID("VFLD") || !Take(4) || !ID("VFEN") || !Count(ct)) return false;
    for (ULONG i = 0; i < ct; i++)
      if (!Take(4) || !Strings(2)) return false;
    return true;
  case DTT_POINTER: return fnOne("PNTR");
  case DTT_REFERENCE: return fnOne("REFE");
  case DTT_ARRAY: return fnOne("ARRY") && Fields("ARDI", FK_COUNT);
  case DTT_STRUCT: return ClassPart();
  case DTT_STATICARRAY: return fnOne("SARR");
  case DTT_STATICSTACKARRAY: return fnOne("STAR");
  case DTT_DYNAMICCONTAINER: return fnOne("DCTR");
  case DTT_FUNCTION: return fnOne("FUNC") && fnOne("FRET") && ID("FARG") && Arguments();
  case DTT_SMARTPOINTER: return fnOne("SPTR");
  case DTT_HANDLE: return fnOne("HNDL");
  case DTT_TYPEDEF:
  case DTT_VOID: return true;
  case DTT_SCRIPTSTATE:
    if (!fnOne("STTE") || !Field(FK_TYPE) || !Fields("FNCS", FK_TYPE) || !ID("LABS") || !Count(ct)) return false;
    for (ULONG i = 0; i < ct; i++)
      if (!String() || !Field(FK_LABEL) || !Take(4)) return false;
    return Fields("VFT_", FK_GLOBAL);
  case DTT_SCRIPTLATENT:
    return fnOne("LTNT") && Field(FK_GLOBAL) && Field(FK_GLOBAL) && Field(FK_GLOBAL) && ID("LARG") && Arguments();
  default: return false;
  }
}

// The instructions as the opcode table cuts them; zero bytes at the end (a branch reserved twice) are left.
inline bool CFuzzModuleLayout::Code() {
  const size_t iStart = ml_i;
  ml_iCode = iStart;
  const size_t iEnd = ml_i + ml_ulCodeSize;
  size_t i = iStart;
  while (i + 4 <= iEnd) {
    UWORD uwOpcode, uwModes;
    std::memcpy(&uwOpcode, ml_pub + i, 2);
    std::memcpy(&uwModes, ml_pub + i + 2, 2);
    const INDEX ctOperands = vmGetOperandCount(uwOpcode);
    if (ctOperands < 0 || ctOperands > 4) break;
    ml_afd.push_back({i, 2, FK_OPCODE});
    size_t iOperand = i + 4;
    for (INDEX iOp = 0; iOp < ctOperands; iOp++) {
      const INDEX ctWidth = vmGetOperandWidth(UBYTE((uwModes >> (4 * iOp)) & 15));
      if (ctWidth <= 0 || iOperand + size_t(ctWidth) > iEnd) return Take(ml_ulCodeSize);
      ml_afd.push_back({iOperand, UBYTE(ctWidth), FK_OPERAND});
      iOperand += size_t(ctWidth);
    }
    i = iOperand;
  }
  return Take(ml_ulCodeSize);
}

inline bool CFuzzModuleLayout::Read() {
  ULONG ct;
  if (!ID("SCB_") || !ID("HASH") || !Take(16) || !ID("SLOT") || !Take(4)) return false;
  if (!ID("FNMS") || !Count(ct) || !Strings(ct)) return false;
  if (!ID("DBGI") || !Count(ct) || !Take(size_t(ct) * 12)) return false;
  if (!ID("USDT") || !Count(ml_ctTypes) || !ID("EXDT") || !Count(ct)) return false;
  std::vector<bool> abEngine(ml_ctTypes, false);
  for (ULONG i = 0; i < ct; i++) {
    ULONG ulNumber;
    if (!String() || !U32(ulNumber) || !Take(4) || ulNumber >= ml_ctTypes || abEngine[ulNumber]) return false;
    abEngine[ulNumber] = true;
  }
  for (ULONG i = 0; i < ml_ctTypes; i++)
    if (!abEngine[i] && !TypeRecord()) return false;
  if (!ID("DINT") || !Count(ml_ctGlobals)) return false;
  std::vector<bool> abNamed(ml_ctGlobals, false);
  for (ULONG i = 0; i < ml_ctGlobals; i++) {
    if (!ID("DIN_") || !Strings(2)) return false;
    const size_t iRecord = ml_afd.size();
    SLONG slPosition = 0;
    if (4 <= ml_ct - ml_i) std::memcpy(&slPosition, ml_pub + ml_i, 4);
    if (!Field(FK_POSITION) || !Field(FK_FLAGS)) return false;
    if (ID("DTIX")) {
      if (!Field(FK_TYPE)) return false;
    } else if (!ID("DTNM") || !String()) {
      return false;
    }
    // The writer marks a record that the reader finds by name with the position -1.
    abNamed[i] = slPosition == -1;
    for (size_t iField = iRecord; iField < ml_afd.size(); iField++)
      ml_afd[iField].fd_ubNamed = abNamed[i] ? FN_RECORD : FN_NONE;
  }
  if (!ID("CODE") || !Count(ml_ulCodeSize) || !Code()) return false;
  if (!ID("CNST") || !Count(ml_ulDataSize)) return false;
  ml_iData = ml_i;
  for (ULONG i = 0; i + 4 <= ml_ulDataSize; i += 4) ml_afd.push_back({ml_i + i, 4, FK_DATA});
  if (!Take(ml_ulDataSize)) return false;
  if (!ID("CSTR") || !Count(ct) || !Strings(ct) || !ID("CIDS") || !Count(ct) || !Strings(ct)) return false;
  if (!Fields("DTTY", FK_TYPE)) return false;
  size_t iEntry = ml_afd.size();
  if (!Fields("DTLT", FK_TYPE)) return false;
  for (; iEntry < ml_afd.size(); iEntry++) {
    const ULONG ulNumber = fuzLoadField(ml_pub, ml_afd[iEntry]);
    if (ulNumber < ml_ctTypes && abEngine[ulNumber]) ml_afd[iEntry].fd_ubNamed = FN_TYPE_ENTRY;
  }
  if (!Fields("DILT", FK_GLOBAL)) return false;
  for (; iEntry < ml_afd.size(); iEntry++) {
    const ULONG ulNumber = fuzLoadField(ml_pub, ml_afd[iEntry]);
    if (ulNumber < ml_ctGlobals && abNamed[ulNumber]) ml_afd[iEntry].fd_ubNamed = FN_GLOBAL_ENTRY;
  }
  if (!ID("ENCL") || !Count(ct)) return false;
  for (ULONG i = 0; i < ct; i++)
    if (!Take(4) || !Strings(2)) return false;
  return ID("END_") && !ml_afd.empty();
}

// The kind's name, as a report gives it.
inline const char *fuzFieldKindName(UBYTE ubKind) {
  static const char *const astrNames[FK_KINDS] = {"operand", "opcode", "data",   "size",     "offset", "count",
                                                  "label",   "type",   "global", "position", "flags"};
  return ubKind < FK_KINDS ? astrNames[ubKind] : "?";
}
