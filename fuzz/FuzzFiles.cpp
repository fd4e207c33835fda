// The helpers of the targets that read through streams and the file system.

#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/platform/ProgramInfo.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>

void fuzOpenMemoryStream(CStream &strm, const UBYTE *pubData, SLONG slSize) {
  strm.OpenMemory();
  if (slSize > 0) strm.Write(pubData, slSize);
  // Writing moves the position past the data, so it goes back for the reader.
  strm.SetPos(0);
}

void fuzStartGameRoot() {
  static const bool s_bStarted = [] {
    setenv("TELMORA_PREFIX", (fuzGetFolder() + "/Prefix").c_str(), 1);
    const UBYTE aubProgram[] = {'p'};
    // Writing this one-byte file also creates Game/Bin, so the program path exists on disk before
    // the file system starts from it.
    const std::string strProgram = fuzWriteFile("Game/Bin/telmora", aubProgram, 1);
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
    return true;
  }();
  (void)s_bStarted;
}
