#pragma once
// The reference dump: per registered data type, how many objects, arrays and bytes the type's allocation
// statistics hold, written to a numbered file "Temp/DebugInfo/dbgReferencesDump_NNNN.log" (console channel
// 5). Data types can be marked by name pattern so that they head the dump; the marks are kept by name and
// outlive changes of the set of registered types.

#include "core/base/String.h"
#include "core/base/Types.h"

// Writes the dump to the first free name of the numbered series: a header, one row per registered type
// (marked ones first, then by bytes, objects and arrays, the largest first, then by name), and the totals.
void dbgDumpReferences();
// Marks every watched type whose name matches the pattern ("*" and "?", with case). False, and nothing
// marked, for a pattern with a space. Types are watched from the first dump on: before it nothing is marked.
BOOL dbgMarkDataType(const CString &strPattern);
// Unmarks every marked type whose name matches the pattern. False for a pattern with a space, and when the
// marks turn out inconsistent.
BOOL dbgUnMarkDataType(const CString &strPattern);
void dbgClearMarkDataTypes();
// Logs the names of the marked types, one a line, in the order of marking.
void dbgDumpMarkDataTypes();
