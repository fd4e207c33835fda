// A GUI program's engine entry (sound comes with every GUI program), for the test of what the start-up
// makes of sound: its first argument is the host path of the log file to write, its second the host path
// of a file named like an MP3. The user main logs the running sound API, prints the sound system's
// information, and logs who loads the MP3 file and who makes wave resources.

#include "core/base/Console.h"
#include "core/io/Stream.h"
#include "core/io/FileSystem.h"
#include "core/resources/ResourceFileType.h"
#include "core/resources/WAVFileType.h"
#include "engine/entry/EngineEntry.h"
#include "engine/sound/MP3Sound.h"
#include "engine/sound/SoundAPI.h"
#include "engine/sound/SoundResources.h"
#include "engine/sound/SoundSystem.h"

namespace {

const char *g_strMP3File = "";

void UserMain() {
  conLog("Sound test: API %1\n", sfxAPIInfo.ai_iAPI);
  sfxInfo();
  CStream strm;
  strm.Open(filGetEnginePath(g_strMP3File), "r");
  const bool bMP3 = dynamic_cast<CMP3ResourceFileType *>(resFindLoadHandler(strm)) != nullptr;
  conLog("Sound test: the MP3 file is %1\n", bMP3 ? "taken by the MP3 handler" : "not taken");
  // Reading the maker means setting one; the engine's is put straight back.
  const FWaveResourceMaker pfMaker = resSetWaveResourceMaker(nullptr);
  resSetWaveResourceMaker(pfMaker);
  conLog("Sound test: waves are made %1\n",
         pfMaker == &sndMakeWaveStreamingSound ? "as streaming sounds" : "otherwise");
}

} // namespace

int main(int ctArgs, char **astrArgs) {
  if (ctArgs < 3) return 2;
  g_strMP3File = astrArgs[2];
  conOpenChannelFile(3, astrArgs[1], 'w');
  // A stale API number that only the start-up's own sound start puts right.
  sfxAPIInfo.ai_iAPI = 3;
  return engEntry(&UserMain, engJoinArguments(ctArgs, astrArgs).c_str(), 1, "nozips attachedzip norootdir");
}
