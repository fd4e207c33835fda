// An input script parsed into its commands: the script is a file that the environment names, read by every
// program that opens a window.

#include "core/platform/InputScript.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(input_script) {
  const std::string strText = fuzText(pubData, slSize);
  sysParseInputScript(strText.c_str(), "fuzz.script", "/nowhere/");
}
