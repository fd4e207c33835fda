#pragma once
// What the sound tests share: the metadata registered once, a fresh root folder for files, wave files built
// byte by byte, and a sound module that records what the library and the feeders hand it.

#include "core/base/String.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/ProgramInfo.h"
#include "core/testing/TempDir.h"
#include "engine/sound/SoundLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void sndtRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

// ---- wave files -----------------------------------------------------------------------------------------

inline std::string sndtLong(ULONG ul) {
  return {char(ul & 0xFF), char((ul >> 8) & 0xFF), char((ul >> 16) & 0xFF), char((ul >> 24) & 0xFF)};
}
inline std::string sndtWord(UWORD uw) { return {char(uw & 0xFF), char(uw >> 8)}; }

// A chunk with its declared size (the real one unless given) and the pad byte after odd data.
inline std::string sndtChunk(const std::string &strID, const std::string &strData, ULONG ulDeclared = 0xFFFFFFFF) {
  const ULONG ulSize = ulDeclared != 0xFFFFFFFF ? ulDeclared : ULONG(strData.size());
  std::string str = strID + sndtLong(ulSize) + strData;
  if (strData.size() % 2 == 1) str += '\0';
  return str;
}

struct SndtFormat {
  UWORD uwTag = 1;
  UWORD uwChannels = 1;
  ULONG ulRate = 22050;
  UWORD uwBits = 16;
  std::string strExtra; // bytes after the 16 of the format (an 18-byte chunk has two)
};

inline std::string sndtFormatChunk(const SndtFormat &f) {
  const UWORD uwAlign = UWORD(f.uwChannels * (f.uwBits == 4 ? 36 : f.uwBits / 8));
  return sndtChunk("fmt ", sndtWord(f.uwTag) + sndtWord(f.uwChannels) + sndtLong(f.ulRate) +
                               sndtLong(f.ulRate * uwAlign) + sndtWord(uwAlign) + sndtWord(f.uwBits) + f.strExtra);
}

inline std::string sndtRiff(const std::string &strChunks) {
  return "RIFF" + sndtLong(ULONG(4 + strChunks.size())) + "WAVE" + strChunks;
}

inline std::string sndtWave(const SndtFormat &f, const std::string &strSamples) {
  return sndtRiff(sndtFormatChunk(f) + sndtChunk("data", strSamples));
}

// Bytes 0, 1, 2, ... (modulo 251, so that a wrap inside a packet shows).
inline std::string sndtRamp(size_t ct) {
  std::string str(ct, '\0');
  for (size_t i = 0; i < ct; i++) str[i] = char(i % 251);
  return str;
}

// A fresh folder as the root of the file system ("Game/" in a temporary folder), without archives.
class CSndtRoot {
public:
  CSndtRoot() {
    zipUnmountAll();
    sr_td.Write("Game/Bin/telmora", "program");
    const std::string strProgram = sr_td.File("Game/Bin/telmora");
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
  }
  ~CSndtRoot() {
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
  }
  CSndtRoot(const CSndtRoot &) = delete;
  CSndtRoot &operator=(const CSndtRoot &) = delete;
  // Writes a file by its engine path; its host path.
  std::string Write(const std::string &strName, const std::string &strBytes) const {
    return sr_td.Write("Game/" + strName, strBytes);
  }
  std::string Host(const std::string &strName) const { return sr_td.File("Game/" + strName); }

private:
  CTempDir sr_td;
};

// ---- a recording module ---------------------------------------------------------------------------------

// Hands out distinct objects, wants packets while its budget lasts (-1: always) and keeps a copy of every
// packet submitted. Installed with empty tables; the dummy comes back when it goes.
class CSndtRecordingModule {
public:
  static inline std::vector<std::string> rm_astrPackets;
  static inline std::vector<std::string> rm_astrStatic; // the data of each static buffer made
  static inline INDEX rm_ctWantsBudget = -1;
  static inline int rm_aiObjects[256];
  static inline int rm_iNext = 0;

  CSndtRecordingModule() {
    sfxClearTables();
    rm_astrPackets.clear();
    rm_astrStatic.clear();
    rm_ctWantsBudget = -1;
    rm_iNext = 0;
    sfxFunctionTable.pCreateStaticBuffer = [](const void *pv, SLONG slSize, INDEX, INDEX, SfxFormat) {
      rm_astrStatic.push_back(pv != nullptr ? std::string(static_cast<const char *>(pv), size_t(slSize)) : "");
      return NewObject();
    };
    sfxFunctionTable.pCreateStreamBuffer = [](SLONG, INDEX, INDEX, INDEX) { return NewObject(); };
    sfxFunctionTable.pDeleteBuffer = [](SfxBuffer *psb) { psb->sb_pModuleBuffer = nullptr; };
    sfxFunctionTable.pVoiceWantsPacket = [](SfxVoice *) -> BOOL { return rm_ctWantsBudget != 0 ? 1 : 0; };
    sfxFunctionTable.pSubmitPacket = [](SfxVoice *psv, const void *pv) -> BOOL {
      const SfxBuffer *psb = sfxGetBuffer(psv->sv_hBuffer);
      rm_astrPackets.emplace_back(static_cast<const char *>(pv), size_t(psb->sb_slSize));
      if (rm_ctWantsBudget > 0) rm_ctWantsBudget--;
      return 1;
    };
    sfxFunctionTable.pStopVoice = [](SfxVoice *, INDEX) -> BOOL { return 0; };
    sfxFunctionTable.pCreateVoice = [](SfxBuffer *, INDEX) { return NewObject(); };
    sfxFunctionTable.pDeleteVoice = [](SfxVoice *) {};
  }
  ~CSndtRecordingModule() {
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  CSndtRecordingModule(const CSndtRecordingModule &) = delete;
  CSndtRecordingModule &operator=(const CSndtRecordingModule &) = delete;

private:
  static void *NewObject() { return &rm_aiObjects[rm_iNext++ % 256]; }
};

// Small streaming packets, so that tests can work them out by hand; the old settings come back afterwards.
class CSndtStreamingSettings {
public:
  CSndtStreamingSettings(INDEX ctPackets, INDEX iSizeKB)
      : ss_ctOldPackets(sfx_ctStreamingPackets), ss_iOldSize(sfx_iStreamingPacketSize) {
    sfx_ctStreamingPackets = ctPackets;
    sfx_iStreamingPacketSize = iSizeKB;
  }
  ~CSndtStreamingSettings() {
    sfx_ctStreamingPackets = ss_ctOldPackets;
    sfx_iStreamingPacketSize = ss_iOldSize;
  }
  CSndtStreamingSettings(const CSndtStreamingSettings &) = delete;
  CSndtStreamingSettings &operator=(const CSndtStreamingSettings &) = delete;

private:
  INDEX ss_ctOldPackets;
  INDEX ss_iOldSize;
};
