// The engine's own entries of the start-up hooks: the built-in file types of the resource layer.

#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/resources/ResourceFileType.h"
#include "core/resources/TGAFileType.h"
#include "core/resources/TextFileType.h"
#include "core/resources/WAVFileType.h"
#include "core/testing/TempDir.h"
#include "engine/entry/EngineHooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An 18-byte header of an uncompressed 24-bit picture of 1 x 1 pixels, and its pixel.
std::string TgaBytes() {
  std::string str(18, '\0');
  str[2] = 2;
  str[12] = 1;
  str[14] = 1;
  str[16] = 24;
  return str + "abc";
}

std::string WaveBytes() { return std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(20, '\0'); }

} // namespace

TEST(EngineHooksTest, TheBuiltInFileTypesAreRegisteredByDefault) {
  const CEngineHooks &eh = engGetHooks();
  ASSERT_NE(eh.eh_pfRegisterTGAFileType, nullptr);
  ASSERT_NE(eh.eh_pfRegisterTextFileType, nullptr);
  ASSERT_NE(eh.eh_pfRegisterWaveFileType, nullptr);
  // The engine's start-up calls them in this order; a second round makes no second handler.
  for (int iRound = 0; iRound < 2; iRound++) {
    eh.eh_pfRegisterTGAFileType();
    eh.eh_pfRegisterTextFileType();
    eh.eh_pfRegisterWaveFileType();
  }

  CTempDir td(true);
  struct Case {
    const char *strFile;
    std::string strBytes;
    CResourceFileType *pftExpected;
  };
  const Case cases[] = {
      {"picture.tga", TgaBytes(), resCreateTGAFileType()},
      {"notes.txt", "Plain words.\n", resCreateTextFileType()},
      {"sound.WAV", WaveBytes(), resCreateWaveFileType()},
      // The same bytes under a name that the wave handler does not take are offered to nobody else.
      {"sound.bin", WaveBytes(), nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strFile);
    CStream strm;
    strm.Open(filGetEnginePath(td.Write(c.strFile, c.strBytes).c_str()), "r");
    EXPECT_EQ(resFindLoadHandler(strm), c.pftExpected);
  }
}
