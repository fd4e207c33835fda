#pragma once
// The process's command line, as the application's entry hands it to the core. It is split once, at entry,
// into at most 100 arguments; argument 0 stands for the program itself.

#include "core/base/String.h"
#include "core/base/Types.h"

// The argument table's size: argument 0 and at most 99 split off the command line.
inline constexpr INDEX COR_MAX_ARGUMENTS = 100;
// The split buffer: the first 1,023 bytes of the command line and a terminator.
inline constexpr INDEX COR_COMMAND_LINE_BYTES = 1024;

// Stores the raw command line and the show flag unchanged.
void corSetCommandLine(const char *strCommandLine, INDEX iShowFlag);
const char *corGetCommandLine();
INDEX corGetShowFlag();

// Splits a command line into the argument table, replacing what was there. Arguments are separated by spaces
// and line feeds (a tab is an ordinary character); a double quote starts an argument that runs to the next
// double quote, and a double quote met inside an unquoted argument ends it and opens the next. A backslash
// escapes a double quote (\" is a quote inside the argument) and, before a double quote only, another backslash
// (\\" is one backslash and a quote that ends or opens an argument); backslashes elsewhere are kept as they are.
// Only the first 1,023 bytes are looked at.
void corSplitCommandLine(const char *strCommandLine);
// The argument count, argument 0 included (1 when the command line held nothing).
INDEX corGetArgumentCount();
// "" for an index out of range; for 0 the engine path of the program (filGetApplicationPath); else a copy of
// the argument.
CString corGetArgument(INDEX iArgument);

// The program's own file as a host path (UTF-8), fetched at entry.
void corFetchProgramPath();
const char *corGetProgramPath();
