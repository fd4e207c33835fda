#pragma once
// Wave sounds as the core knows them: the format of a RIFF/WAVE file's samples and where the samples lie,
// read from the file's chunks, and the resource that stands for a sound streamed from such a file. The
// samples themselves are read by whoever plays the sound.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"

class CStream;

struct CWaveFormat {
  MD_DECLARE_STRUCT(CWaveFormat)
public:
  INDEX wf_iFormatTag = 0;        // 1: PCM; 0x69: ADPCM of 64-sample blocks
  INDEX wf_ctChannels = 0;        // 1 or 2
  INDEX wf_iSamplesPerSecond = 0; // 1 to 1000000
  INDEX wf_iBytesPerSecond = 0;   // as the file states it
  INDEX wf_ctBlockAlign = 0;      // bytes of one sample of every channel
  INDEX wf_ctBitsPerSample = 0;   // 8 or 16 (PCM), 4 (ADPCM)
  INDEX wf_iDataOffset = 0;       // where the samples start in the file
  INDEX wf_ctDataBytes = 0;       // bytes of samples
};

// Reads the format and the place of the samples of a wave file from the stream's start: "RIFF", a size,
// "WAVE", then chunks (four characters, a 32-bit size, the data and a pad byte after an odd size) among
// which the format chunk ("fmt ") and the data chunk ("data") must be. Chunk names compare without case;
// other chunks are skipped. A file cut short, a chunk that runs past the end of the file, a missing chunk
// and a format other than PCM of 8 or 16 bits or 4-bit ADPCM (tag 0x69) in one or two channels are thrown as
// CFileExceptions naming the stream. Only chunk headers and the format chunk are read.
void wavReadFormat(CStream &strm, CWaveFormat &wf);
// Whether four bytes name the chunk strID (four characters); chunk names compare without case.
bool wavIsChunkName(const UBYTE *pubName, const char *strID);

class CWaveSound : public CResource {
  MD_DECLARE_CLASS(CWaveSound)
public:
  CString ws_strFileName; // the file the samples stream from
  CWaveFormat ws_wfFormat;
};
