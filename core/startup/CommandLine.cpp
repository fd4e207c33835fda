#include "core/startup/CommandLine.h"

#include "core/io/FileSystem.h"
#include "core/platform/ProgramInfo.h"

#include <cstring>

namespace {

// Filled on the main thread at entry, read afterwards.
struct CCommandLine {
  CString cl_strRaw;
  INDEX cl_iShowFlag = 0;
  // Slot 0 stays null: argument 0 is the program.
  const char *cl_apchArguments[COR_MAX_ARGUMENTS + 1] = {};
  char cl_achBuffer[COR_COMMAND_LINE_BYTES] = {};
  INDEX cl_ctArguments = 1;
  CString cl_strProgramPath;
};

CCommandLine &CommandLine() {
  static CCommandLine s_cl;
  return s_cl;
}

bool IsSeparator(char ch) { return ch == ' ' || ch == '\n'; }

// A run of backslashes: before a double quote each pair gives one backslash and an odd one left over makes the
// quote an ordinary character of the argument; anywhere else the backslashes are kept as they are. So a host's
// argument that holds a double quote (a script command with a string) survives being joined into one line and
// split again, while a folder path's backslashes need no doubling.
void CopyBackslashes(const char *&pchIn, char *&pchOut) {
  INDEX ctBackslashes = 0;
  while (*pchIn == '\\') {
    ctBackslashes++;
    pchIn++;
  }
  if (*pchIn != '"') {
    while (ctBackslashes-- > 0) *pchOut++ = '\\';
    return;
  }
  for (INDEX i = 0; i < ctBackslashes / 2; i++) *pchOut++ = '\\';
  if (ctBackslashes % 2 != 0) *pchOut++ = *pchIn++;
}

} // namespace

void corSetCommandLine(const char *strCommandLine, INDEX iShowFlag) {
  CommandLine().cl_strRaw = strCommandLine;
  CommandLine().cl_iShowFlag = iShowFlag;
}

const char *corGetCommandLine() { return CommandLine().cl_strRaw.ConstData(); }

INDEX corGetShowFlag() { return CommandLine().cl_iShowFlag; }

void corSplitCommandLine(const char *strCommandLine) {
  CCommandLine &cl = CommandLine();
  std::memset(cl.cl_apchArguments, 0, sizeof(cl.cl_apchArguments));
  std::memset(cl.cl_achBuffer, 0, sizeof(cl.cl_achBuffer));
  cl.cl_ctArguments = 1;
  char achWork[COR_COMMAND_LINE_BYTES] = {};
  if (strCommandLine != nullptr) std::strncpy(achWork, strCommandLine, COR_COMMAND_LINE_BYTES - 1);

  // A quote that ends an unquoted argument is left in place to open the next one, so that a"b c"d gives a,
  // "b c" and d; skipping it would split the quoted text at its space. The output still fits: an argument
  // that ends on such a quote saves no byte for its terminator, but the quoted argument after it consumes two
  // quotes for its one terminator, and only the last argument can end at the end of the text. An escape gives
  // fewer bytes than it reads.
  const char *pchIn = achWork;
  char *pchOut = cl.cl_achBuffer;
  while (cl.cl_ctArguments < COR_MAX_ARGUMENTS) {
    while (IsSeparator(*pchIn)) pchIn++;
    if (*pchIn == 0) break;
    cl.cl_apchArguments[cl.cl_ctArguments++] = pchOut;
    const bool bQuoted = *pchIn == '"';
    if (bQuoted) pchIn++;
    while (*pchIn != 0 && *pchIn != '"' && (bQuoted || !IsSeparator(*pchIn))) {
      if (*pchIn == '\\') CopyBackslashes(pchIn, pchOut);
      else *pchOut++ = *pchIn++;
    }
    if (bQuoted ? *pchIn == '"' : IsSeparator(*pchIn)) pchIn++;
    *pchOut++ = 0;
  }
}

INDEX corGetArgumentCount() { return CommandLine().cl_ctArguments; }

CString corGetArgument(INDEX iArgument) {
  const CCommandLine &cl = CommandLine();
  if (iArgument < 0 || iArgument >= cl.cl_ctArguments) return "";
  if (iArgument == 0) return filGetApplicationPath();
  return cl.cl_apchArguments[iArgument];
}

void corFetchProgramPath() {
  CommandLine().cl_strProgramPath = sysGetProgramPath();
  // The crash and code-guard reports are written beside it.
  sysSetProgramPath(CommandLine().cl_strProgramPath);
}

const char *corGetProgramPath() { return CommandLine().cl_strProgramPath.ConstData(); }
