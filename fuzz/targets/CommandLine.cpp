// A command line split into the argument table, and every argument read back.

#include "core/startup/CommandLine.h"
#include "fuzz/FuzzTarget.h"

#include <string>

TELMORA_FUZZ_TARGET(command_line) {
  const std::string strLine = fuzText(pubData, slSize);
  corSplitCommandLine(strLine.c_str());
  const INDEX ctArguments = corGetArgumentCount();
  for (INDEX i = 1; i <= ctArguments; i++) (void)corGetArgument(i);
}
