#pragma once
// The modules of the sweep and their one-field changes: each source compiled into a module file as the
// engine saves it, its fields found by walking the file, and for each field a fixed table of new values.

#include "fuzz/sweep/SweepSources.h"
#include "fuzz/targets/ScriptModuleLayout.h"

#include "core/base/Types.h"

#include <string>
#include <vector>

struct CSweepModule {
  std::string sm_strName;
  std::vector<UBYTE> sm_aubFile;
  std::vector<CFuzzField> sm_afd; // the fields the sweep changes, in file order
  std::vector<ULONG> sm_aiOfKind; // each field's index among the module's fields of its kind
  size_t sm_iCode = 0;            // where the code and the data start in the file
  size_t sm_iData = 0;
};

struct CSweepChange {
  ULONG sc_iModule;
  ULONG sc_iField;
  ULONG sc_ulNew; // the new value, of the field's width
};

// Only so many data words of each module are changed: past them the words are more of the same (the bytes of
// a large array), and a module of megabytes would take the sweep's whole time.
constexpr size_t SWP_MAX_DATA_WORDS = 2048;

// Compiles the source as a module's only file and writes the module as the engine writes a compiled module;
// false (the first compile error in pstrError) when it does not compile. The module is freed either way.
bool swpCompileModule(const CSweepSource &ss, std::vector<UBYTE> &aubFile, std::string *pstrError);

// The module's fields as the sweep changes them; false when the file does not walk as a module file.
bool swpFindFields(CSweepModule &sm);

// What an opcode is changed to: every other opcode of as many operands (the whole sweep), or only the previous
// and the next one of as many (a sample that keeps its time).
enum EOpcodeChanges { OC_EVERY, OC_NEAREST };

// The new values of one field: its value plus and minus 1, 4 and 8, zero, all bits set, the largest signed
// value of its width, and the value of the next field of its kind that differs (for an operand, the next
// operand of any width); for an opcode, the other opcodes of as many operands that eOpcodes says. None equals
// the old value and none comes twice.
std::vector<ULONG> swpNewValues(const CSweepModule &sm, ULONG iField, EOpcodeChanges eOpcodes);

// The value a field holds in the module file (narrow operands sign-extended) and the file with one change.
ULONG swpOldValue(const CSweepModule &sm, ULONG iField);
std::vector<UBYTE> swpChangedFile(const CSweepModule &sm, const CSweepChange &sc);

// One change as a report line names it: "module: kind #index (code +offset, 2 bytes) old -> new".
std::string swpDescribeChange(const CSweepModule &sm, const CSweepChange &sc);
