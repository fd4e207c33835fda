#pragma once
// The script virtual machine: a register machine over the byte code of script modules. One machine per
// process, made on first use (vmGetVM). The registers, the flags and the stack are process-wide and shared by
// the code emitter and the machine; everything runs on the main thread.
//
// Instruction layout (little-endian, unaligned): a 16-bit opcode (Opcodes.h), a 16-bit mode word whose nibble
// n is the addressing mode of operand n, then the operands back to back at the widths of their modes. Every
// operand yields an address; see EOperandMode.
//
// Failures: an operand that leaves its area (a frame offset outside the stack, a data offset past the module's
// data, a table index past its table), an invalid addressing mode, an opcode without a handler, a stack
// overflow or underflow, a division by zero and an engine exception in a handler end the run with the message
// logged and the script stack dumped; vmExecute then reports failure. A null pointer behind an operand is
// logged and the instruction works on a dummy area, and the run goes on.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "engine/script/Opcodes.h"

class CProfileNode;
class CScriptModule;
class CMetaGlobal;
class CDataType;

// Addressing modes of operands.
enum EOperandMode : UBYTE {
  OPM_NONE = 0,
  OPM_FRAME_S8 = 1,          // frame + s8
  OPM_FRAME_S16 = 2,         // frame + s16
  OPM_FRAME_RELATIVE = 3,    // frame + the 32-bit offset stored at frame + s16
  OPM_DATA = 4,              // module data + u32
  OPM_FRAME_POINTER_S32 = 5, // the pointer stored at frame + s32
  OPM_GLOBAL = 6,            // the address of entry u32 of the module's global table
  OPM_THIS = 7,              // this + s16
  OPM_FRAME_POINTER = 8,     // the pointer stored at frame + s16
  OPM_STRING = 9,            // entry s16 of the module's string table
  OPM_IDENT = 10,            // entry s16 of the module's identifier table
};

// The operand bytes of a mode; 0 for an invalid one.
INDEX vmGetOperandWidth(UBYTE ubMode);

// The width of a stack slot and of a frame word that can hold a pointer, and the frame words' offsets.
inline constexpr SLONG VM_SLOT = SLONG(sizeof(void *));
inline constexpr SLONG VM_FRAME_THIS = -3 * VM_SLOT;
inline constexpr SLONG VM_FRAME_RETURN = -2 * VM_SLOT;
inline constexpr SLONG VM_FRAME_CALLER = -1 * VM_SLOT;
// The bytes a value of a size takes on the stack.
constexpr SLONG vmSlotBytes(SLONG slSize) { return (slSize + VM_SLOT - 1) / VM_SLOT * VM_SLOT; }

inline constexpr SLONG VM_STACK_SIZE = 16384;
inline constexpr INDEX VM_DUMMY_SIZE = 1024;

// Registers.
extern CScriptModule *vm_pscmCurrent; // the module being emitted into or run
extern ULONG vm_ulIP;                 // instruction pointer: a byte offset into the current module's code
extern ULONG vm_ulModeWord;           // offset of the current instruction's mode word
extern UBYTE vm_ubOperand;            // index of the next operand (0-3)
extern UBYTE *vm_pubStack;            // the stack's base, allocated by the first vmResetStack
extern SLONG vm_slSP;                 // offset of the first free stack byte
extern SLONG vm_slFP;                 // offset of the current frame

// Flags.
extern BOOL vm_bStop;    // ends the current run
extern BOOL vm_bSuspend; // ends the current run because the script thread waits
// Set by an invalid checkpoint: every run returns at once until the outermost run that was going on when it
// was set has ended (or the stack is reset). One bad checkpoint stops that run, not scripting for good.
extern BOOL vm_bHalted;
extern BOOL vm_bTraceExecute;
extern BOOL vm_bTraceDecode;
extern CProfileNode *vm_pprnExecute;
// Console variables.
extern BOOL vm_bAllowNatives;
extern BOOL dbg_bDumpStackOnError;

// The machine. The command module, history and completion belong to the command shell.
class CVirtualMachine {
public:
  // The command shell: the private module that typed commands are compiled into, and the history.
  CScriptModule *vm_pscmCommand;
  CStaticStackArray<CString> vm_astrHistory; // oldest first, at most VM_HISTORY_SIZE lines
  INDEX vm_iHistoryPos;                       // the console's browse position; -1 when not browsing
  // Completion state, kept between the presses of one completion sequence.
  CString vm_strGlobalPrefix;
  INDEX vm_iGlobalMatch;
  CString vm_strMemberPrefix;
  INDEX vm_iMemberMatch;
  INDEX vm_iFunctionMatch;
  INDEX vm_iMemberCycle;
  BOOL vm_bCycleAll;

  CVirtualMachine();
  ~CVirtualMachine();
  CVirtualMachine(const CVirtualMachine &) = delete;
  CVirtualMachine &operator=(const CVirtualMachine &) = delete;

  // Compiles and runs script text in the command module. A text that does not compile throws "Syntax error
  // in command." (the compiler has logged the details); run-time errors are logged and do not reach the
  // caller. The machine's registers and flags are as they were afterwards, so a command run from inside
  // a running script leaves that run going.
  void vmExecuteCommand(const CString &strCommand, BOOL bAddToHistory);
  void vmResetCommandModule();
  void vmAddToHistory(const CString &strText);

  // Completion of the identifier or object path before the cursor; an empty line means no change. The
  // edit control passes the line and cursor as they were before the first press of a sequence, and calls
  // the resets once the text has been edited.
  CString vmCompleteNext(const CString &strLine, INDEX iCursor, INDEX &iNewCursor);
  CString vmCompletePrevious(const CString &strLine, INDEX iCursor, INDEX &iNewCursor);
  void vmListMembers(const CString &strText);
  void vmResetCompletion();
  void vmResetMemberCompletion();

private:
  CString Complete(const CString &strLine, INDEX iCursor, INDEX &iNewCursor, BOOL bNext);
};
inline constexpr INDEX VM_HISTORY_SIZE = 128;

// Completion helpers: the longest tail of identifier and dot characters; a metadata global whose type is a
// class; the class reached by walking member names (case-insensitively) through classes; the names of a
// dotted path.
CString vmGetTrailingIdentifier(const CString &strText);
CMetaGlobal *vmFindGlobalObject(const CString &strName);
CDataType *vmFindMemberPath(CDataType *pdtClass, const CStaticStackArray<CString> &astrNames, INDEX iFirst);
void vmSplitPath(const CString &strText, CStaticStackArray<CString> &astrNames);
// Queues the start-up commands of the program's command line: each "-command" argument is followed by one
// argument, the command's text (quoted when it holds blanks); they run after the modules' own start-up
// commands, through the shell. A command line is queued once, however often the shell is installed.
void vmQueueCommandLineCommands();
// Installs the command shell for the start-up command queues (null-safe to call again); the command line's
// start-up commands are queued first.
void vmInstallStartupShell();
void vmRemoveStartupShell();
extern CVirtualMachine *vm_pvmVM;

// One entry of the opcode table.
using FOpcodeHandler = void (*)();
struct COpcode {
  ULONG op_ulID;
  FOpcodeHandler op_pHandler; // null for the empty entry
  CString op_strName;         // "OP_ADD_L"; empty for the empty entry
};
// The table (VM_OPCODE_COUNT entries), filled by the machine's constructor.
COpcode *vmGetOpcodeTable();
void vmInitOpcodeTable();
// The name of an opcode, "" for the empty entry and numbers past the table.
const char *vmGetOpcodeName(UWORD uwOpcode);
// Operand count and operand description of an opcode (from the table); -1 and "" for an unknown one.
INDEX vmGetOperandCount(UWORD uwOpcode);
const char *vmGetOperandText(UWORD uwOpcode);

// The machine, made on the first call.
CVirtualMachine *vmGetVM();

// Runs the current module from vm_ulIP until the code ends, OP_END, the outermost return or a suspension.
// Returns FALSE when the run failed (an error ended it, or the machine is halted); the error has been logged
// with the script stack, and the stack and frame pointers are back where the run found them.
BOOL vmExecute();
// Executes the one instruction at vm_ulIP: no flags touched, exceptions pass to the caller.
void vmExecuteInstruction();

// Sets the instruction pointer and the mode word to 0; the first call allocates the stack and sets the stack
// and frame pointers to 0. It also clears vm_bHalted.
void vmResetStack();

// Operand access for handlers: reads the opcode at vm_ulIP; decodes the next operand into an address.
BOOL vmFetchOpcode(UWORD &uwOpcode);
BOOL vmDecodeOperand(UBYTE *&pubAddress);
// Decodes an operand that the instruction reads (writes) ctBytes of. Returns FALSE with the dummy area for a
// null address (logged); throws for an operand outside its area or an invalid mode.
BOOL vmReadOperand(UBYTE *&pubAddress, INDEX ctBytes = 8);
BOOL vmWriteOperand(UBYTE *&pubAddress, INDEX ctBytes = 8);

// Stack pushes and pops with bounds checks (throwing "Fatal error in script execution: stack overflow." or
// "Script stack underflow."). ctBytes is rounded up to whole slots.
UBYTE *vmPushBytes(SLONG ctBytes);
UBYTE *vmPopBytes(SLONG ctBytes);

// Logs "%1 tried to access an invalid pointer.\n" style errors with the optional stack dump.
void vmReportError(const char *strMessage);

// The crash report's extra information: the script stack.
using FVmCrashPrint = void (*)(const char *strFormat, ...);
void vmDumpStackOnCrash(FVmCrashPrint pfPrint);

// The state machine's side of the state opcodes. The state machine installs its operations; without them a
// state opcode logs an error and the run goes on. The object is given as its handle and its data type.
struct CVmStateHooks {
  void (*svh_pfGotoState)(ULONG ulHandle, CDataType *pdt, INDEX iState);
  void (*svh_pfGotoStateNow)(ULONG ulHandle, CDataType *pdt, INDEX iState);
  void (*svh_pfCheckState)(ULONG ulHandle, CDataType *pdt);
  void (*svh_pfSleep)(ULONG ulHandle, CDataType *pdt, FLOAT fSeconds, INDEX iLabel);
  void (*svh_pfYield)(ULONG ulHandle, CDataType *pdt, INDEX iLabel);
  void (*svh_pfCallLatent)(ULONG ulHandle, CDataType *pdt, INDEX iLatent);
  void (*svh_pfReturnLatent)(ULONG ulHandle, CDataType *pdt);
  // Whether the body of a remotely callable function runs here (OP_CALL_ENTER_RPC).
  BOOL (*svh_pfRunsHere)(INDEX iRemote);
};
void vmSetStateHooks(const CVmStateHooks *psvh);
const CVmStateHooks &vmGetStateHooks();

// The instruction budget: the most instructions that a run, with the runs nested in it, may execute; past it
// the run ends as for the other run-time errors ("Script run stopped: ..." logged with the script stack) and
// the machine stays usable. It is looked at before every branch, call, return and end, so a run may go past
// it by the straight code of one function. 0, the default for game code, is no limit. A run takes the
// budget when it starts as the outermost run.
extern SQUAD vm_ctMaxInstructions;
// The budget of each command the shell runs (a console variable; 0 for none).
extern INDEX vm_ctCommandInstructions;

// The number of OP_CHECKPOINT instructions executed so far.
extern ULONG vm_ctCheckpointHits;
