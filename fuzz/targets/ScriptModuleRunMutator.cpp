// The mutator of the compiled-module search (libFuzzer programs only): a byte flipped at random in a module
// file mostly breaks a chunk ID, a count or a string length, which the reader refuses at once, so the search
// would spend its time on the format. This one reads the module's layout and changes one field whose value
// the reader takes as it is: an operand or an opcode of the code, a word of the data, a type's size, member
// offset, dimension, label or referred type, a function's code position or a table entry. Every count and
// length stays, so the result is a well-formed module whose code the check must judge. An input that does not
// read as a module is left to libFuzzer's own mutations.

#include "engine/script/Opcodes.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"

#include "core/meta/DataType.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *pubData, size_t ctBytes, size_t ctMaxBytes);

namespace {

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
  FK_KINDS
};

struct CField {
  size_t fd_iAt;
  UBYTE fd_ubWidth;
  UBYTE fd_ubKind;
};

// The module file's fields, found by walking it as the reader does; false when it is not a module.
class CModuleLayout {
public:
  CModuleLayout(const UBYTE *pub, size_t ct) : ml_pub(pub), ml_ct(ct) {}
  bool Read();

  std::vector<CField> ml_afd;
  ULONG ml_ulCodeSize = 0;
  ULONG ml_ulDataSize = 0;
  ULONG ml_ctTypes = 0;
  ULONG ml_ctGlobals = 0;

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
      if (!String() || !Field(FK_TYPE) || !Take(4)) return false;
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

bool CModuleLayout::ClassPart() {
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

bool CModuleLayout::TypeRecord() {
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
bool CModuleLayout::Code() {
  const size_t iStart = ml_i;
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

bool CModuleLayout::Read() {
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
  for (ULONG i = 0; i < ml_ctGlobals; i++) {
    if (!ID("DIN_") || !Strings(2) || !Field(FK_POSITION) || !Take(4)) return false;
    if (ID("DTIX")) {
      if (!Field(FK_TYPE)) return false;
    } else if (!ID("DTNM") || !String()) {
      return false;
    }
  }
  if (!ID("CODE") || !Count(ml_ulCodeSize) || !Code()) return false;
  if (!ID("CNST") || !Count(ml_ulDataSize)) return false;
  for (ULONG i = 0; i + 4 <= ml_ulDataSize; i += 4) ml_afd.push_back({ml_i + i, 4, FK_DATA});
  if (!Take(ml_ulDataSize)) return false;
  if (!ID("CSTR") || !Count(ct) || !Strings(ct) || !ID("CIDS") || !Count(ct) || !Strings(ct)) return false;
  if (!Fields("DTTY", FK_TYPE) || !Fields("DTLT", FK_TYPE) || !Fields("DILT", FK_GLOBAL)) return false;
  if (!ID("ENCL") || !Count(ct)) return false;
  for (ULONG i = 0; i < ct; i++)
    if (!Take(4) || !Strings(2)) return false;
  return ID("END_") && !ml_afd.empty();
}

ULONG LoadField(const UBYTE *pub, const CField &fd) {
  ULONG ul = 0;
  std::memcpy(&ul, pub + fd.fd_iAt, fd.fd_ubWidth);
  // Narrow operands are signed.
  if (fd.fd_ubWidth == 1) ul = ULONG(SLONG(SBYTE(ul)));
  if (fd.fd_ubWidth == 2) ul = ULONG(SLONG(SWORD(ul)));
  return ul;
}

// A new value for a field: near the old one, a value of another field of its kind (a data offset another
// operand uses, a code position another record has), one of the bounds the module has, or an edge.
ULONG NewValue(std::minstd_rand &rnd, const UBYTE *pub, const CModuleLayout &ml, const CField &fd) {
  const ULONG ulOld = LoadField(pub, fd);
  const auto fnPick = [&](ULONG ct) { return ct > 0 ? ULONG(rnd() % ct) : 0; };
  switch (fnPick(8)) {
  case 0:
  case 1: {
    static const SLONG aslSteps[] = {1, -1, 2, -2, 4, -4, 8, -8, VM_SLOT * 3, -VM_SLOT * 3, 64, -64};
    return ulOld + ULONG(aslSteps[fnPick(ULONG(std::size(aslSteps)))]);
  }
  case 2:
  case 3: {
    // Another field of the kind; for an operand, one of any width.
    std::vector<size_t> ai;
    for (size_t i = 0; i < ml.ml_afd.size(); i++)
      if (ml.ml_afd[i].fd_ubKind == fd.fd_ubKind) ai.push_back(i);
    return ai.empty() ? ulOld : LoadField(pub, ml.ml_afd[ai[fnPick(ULONG(ai.size()))]]);
  }
  case 4: {
    const ULONG aulBounds[] = {ml.ml_ulCodeSize, ml.ml_ulDataSize, ml.ml_ctTypes, ml.ml_ctGlobals, ULONG(VM_STACK_SIZE)};
    return aulBounds[fnPick(ULONG(std::size(aulBounds)))] - fnPick(3) * 4;
  }
  case 5: {
    static const ULONG aulEdges[] = {0, 1, ULONG(-1), 4, 8, 12, 16, 0x41, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                     100000, 0x7FFFFFFF, 0x80000000, 0x41414141};
    return aulEdges[fnPick(ULONG(std::size(aulEdges)))];
  }
  case 6: return ULONG(rnd()) >> fnPick(32);
  default: return ulOld ^ (1u << fnPick(8u * fd.fd_ubWidth));
  }
}

// Another opcode with as many operands: the instruction keeps its length.
UWORD NewOpcode(std::minstd_rand &rnd, UWORD uwOld) {
  const INDEX ctOperands = vmGetOperandCount(uwOld);
  for (INDEX iTry = 0; iTry < 64; iTry++) {
    const UWORD uw = UWORD(rnd() % ULONG(VM_OPCODE_COUNT));
    if (uw != uwOld && vmGetOperandCount(uw) == ctOperands) return uw;
  }
  return uwOld;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *pubData, size_t ctBytes, size_t ctMaxBytes, unsigned int uSeed) {
  // The opcode table is filled by the machine, which the target starts; the first inputs may come before.
  static const bool s_bStarted = [] {
    fuzRegisterMetadata();
    vmGetVM();
    return true;
  }();
  (void)s_bStarted;
  CModuleLayout ml(pubData, ctBytes);
  if (!ml.Read()) return LLVMFuzzerMutate(pubData, ctBytes, ctMaxBytes);
  std::minstd_rand rnd(uSeed);
  // Each kind of field as likely as the others, whatever their numbers: a module has many more operands and
  // data words than type sizes.
  std::vector<std::vector<size_t>> aai(FK_KINDS);
  for (size_t i = 0; i < ml.ml_afd.size(); i++) aai[ml.ml_afd[i].fd_ubKind].push_back(i);
  std::vector<UBYTE> aubKinds;
  for (UBYTE ub = 0; ub < FK_KINDS; ub++)
    if (!aai[ub].empty()) aubKinds.push_back(ub);
  const std::vector<size_t> &ai = aai[aubKinds[rnd() % aubKinds.size()]];
  const CField &fd = ml.ml_afd[ai[rnd() % ai.size()]];
  if (fd.fd_ubKind == FK_OPCODE) {
    UWORD uwOpcode;
    std::memcpy(&uwOpcode, pubData + fd.fd_iAt, 2);
    uwOpcode = NewOpcode(rnd, uwOpcode);
    std::memcpy(pubData + fd.fd_iAt, &uwOpcode, 2);
    return ctBytes;
  }
  const ULONG ulNew = NewValue(rnd, pubData, ml, fd);
  std::memcpy(pubData + fd.fd_iAt, &ulNew, fd.fd_ubWidth);
  return ctBytes;
}
