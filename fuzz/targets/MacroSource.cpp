// A macro program's text parsed, linked and written back, and the written text parsed again: a user's macro
// file, and whatever the writer makes of it, must give a program or parse errors, never a crash or a hang.

#include "engine/macro/MacroParse.h"
#include "engine/macro/MacroProgram.h"
#include "fuzz/FuzzTarget.h"

#include "core/resources/Handle.h"

#include <string>

TELMORA_FUZZ_TARGET(macro_source) {
  fuzRegisterMetadata();
  static const bool s_bStarted = [] {
    hdlStartup();
    return true;
  }();
  (void)s_bStarted;
  const std::string strText = fuzText(pubData, slSize);
  CMacroProgram mp;
  mp.ParseText(strText.c_str(), "Fuzz.mac");
  // The writer's text goes through the parser too.
  const CString strWritten = mp.mp_msProgramSource.msrc_strSource;
  CMacroProgram mpAgain;
  mpAgain.ParseText(strWritten, "Fuzz.mac");
}
