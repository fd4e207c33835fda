#pragma once
// The exception codes that the crash report prints and their names. On Linux the crash handler maps each
// fatal signal to one of these codes (see CrashReport.h).

#include "core/base/Types.h"

constexpr ULONG EXCEPTION_GUARD_PAGE = 0x80000001UL;
constexpr ULONG EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002UL;
constexpr ULONG EXCEPTION_BREAKPOINT = 0x80000003UL;
constexpr ULONG EXCEPTION_SINGLE_STEP = 0x80000004UL;
constexpr ULONG EXCEPTION_ACCESS_VIOLATION = 0xC0000005UL;
constexpr ULONG EXCEPTION_IN_PAGE_ERROR = 0xC0000006UL;
constexpr ULONG EXCEPTION_INVALID_HANDLE = 0xC0000008UL;
constexpr ULONG EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001DUL;
constexpr ULONG EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025UL;
constexpr ULONG EXCEPTION_INVALID_DISPOSITION = 0xC0000026UL;
constexpr ULONG EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008CUL;
constexpr ULONG EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008DUL;
constexpr ULONG EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008EUL;
constexpr ULONG EXCEPTION_FLT_INEXACT_RESULT = 0xC000008FUL;
constexpr ULONG EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090UL;
constexpr ULONG EXCEPTION_FLT_OVERFLOW = 0xC0000091UL;
constexpr ULONG EXCEPTION_FLT_STACK_CHECK = 0xC0000092UL;
constexpr ULONG EXCEPTION_FLT_UNDERFLOW = 0xC0000093UL;
constexpr ULONG EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094UL;
constexpr ULONG EXCEPTION_INT_OVERFLOW = 0xC0000095UL;
constexpr ULONG EXCEPTION_PRIV_INSTRUCTION = 0xC0000096UL;
constexpr ULONG EXCEPTION_STACK_OVERFLOW = 0xC00000FDUL;
// Not an exception of the processor: the program asked to be ended abnormally (abort). Reported for SIGABRT.
constexpr ULONG EXCEPTION_FATAL_APP_EXIT = 0x40000015UL;

// The name of an exception code: the constant's name without "EXCEPTION_" for the codes above it, else the
// system's message text for the code (empty when it has none). Allocates nothing.
const char *errGetExceptionName(ULONG ulCode);
