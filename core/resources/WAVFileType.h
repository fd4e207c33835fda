#pragma once
// The file-type handler of wave sounds ("*.wav", "*.xwv"): a RIFF/WAVE file opens as a sound streamed from
// the file. A loaded file's one resource is by default a CWaveSound; the engine installs a maker that makes
// its streaming sound (a class derived from CWaveSound) instead. Wave files are never saved; exported for
// the Xbox they are converted by the external encoder "xbadpcmencode".

#include "core/resources/ResourceFileType.h"
#include "core/resources/WaveSound.h"

class CWAVFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CWAVFileType)
public:
  // When the file's default resource is a wave sound; saving it then throws.
  BOOL CanSave(CResourceFile *prf) override;
  void Save(CResourceFile *prf) override;
  // "*.wav" or "*.xwv", without case.
  BOOL MatchesFileName(const CString &strFileName) override;
  // "RIFF" at byte 0, "WAVE" at byte 8 and "fmt " at byte 12, without case.
  BOOL RecognizeStream(CStream &strm) override;
  // Reads the format (failures are thrown naming the file), not the samples, and adds the sound with the next
  // free ID.
  CResourceFile *LoadFile(CStream &strm) override;
  // For the Xbox: creates the target's folder and runs "xbadpcmencode <source> <target>" (host paths) as a
  // program found on the search path, with an argument vector; a missing encoder and a non-zero exit code are
  // thrown. For any other platform the file is copied.
  void ExportFile(CResourceFile *prf, EPlatform ePlatform, const CString &strTargetPath) override;
};

// Builds the resource of a sound read from a file, taking over the CWaveSound that holds the file's name and
// format (also when it throws); returns the resource (the wave sound itself will do).
using FWaveResourceMaker = CResource *(*)(CWaveSound *pws);
// Installs a maker (null restores the default, which keeps the CWaveSound); returns the previous one.
FWaveResourceMaker resSetWaveResourceMaker(FWaveResourceMaker pfMaker);

// The engine's start-up: creates the handler once; it lives until the program ends.
CWAVFileType *resCreateWaveFileType();
