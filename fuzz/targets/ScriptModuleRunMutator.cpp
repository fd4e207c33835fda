// The mutator of the compiled-module search (libFuzzer programs only): a byte flipped at random in a module
// file mostly breaks a chunk ID, a count or a string length, which the reader refuses at once, so the search
// would spend its time on the format. This one reads the module's layout and changes one field whose value
// the reader takes as it is: an operand or an opcode of the code, a word of the data, a type's size, member
// offset, dimension, label or referred type, a function's code position or flags, an argument's word or a table
// entry (fuzz/targets/ScriptModuleLayout.h, which the sweep of one-field changes shares). Every count and
// length stays, so the result is a well-formed module whose code the check must judge. An input that does not
// read as a module is left to libFuzzer's own mutations.

#include "engine/script/Opcodes.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ScriptModuleLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *pubData, size_t ctBytes, size_t ctMaxBytes);

namespace {

// A new value for a field: near the old one, a value of another field of its kind (a data offset another
// operand uses, a code position another record has), one of the bounds the module has, or an edge.
ULONG NewValue(std::minstd_rand &rnd, const UBYTE *pub, const CFuzzModuleLayout &ml, const CFuzzField &fd) {
  const ULONG ulOld = fuzLoadField(pub, fd);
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
    return ai.empty() ? ulOld : fuzLoadField(pub, ml.ml_afd[ai[fnPick(ULONG(ai.size()))]]);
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
  CFuzzModuleLayout ml(pubData, ctBytes);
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
  const CFuzzField &fd = ml.ml_afd[ai[rnd() % ai.size()]];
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
