#pragma once
// Wave sounds as the core knows them: the format of a RIFF/WAVE file's samples and where the samples lie,
// read from the file's chunks, and the resource that stands for a sound streamed from such a file. The
// samples themselves are read by whoever plays the sound.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"

class CStream;

// Rates above this are no sound anyone recorded; every reader of wave files draws the line here.
constexpr INDEX WAV_MAX_SAMPLES_PER_SECOND = 1000000;
// The largest data chunk and data offset a wave file may have: they are kept in 32-bit signed counts.
constexpr SQUAD WAV_MAX_DATA_BYTES = 0x7FFFFFFF;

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
// other chunks are skipped, and the walk ends once both were found. A file cut short, a chunk before that
// point that runs past the end of the file, a missing chunk and a format other than PCM of 8 or 16 bits or
// 4-bit ADPCM (tag 0x69) in one or two channels are thrown as CFileExceptions naming the stream. Only chunk
// headers and the format chunk are read.
void wavReadFormat(CStream &strm, CWaveFormat &wf);

// Why a walk over a wave file's chunks failed; whoever reads the file words the refusal.
enum WaveChunkError : SLONG {
  WCE_FORMAT_TOO_SHORT, // the format chunk has fewer than 16 bytes
  WCE_CHUNK_PAST_END,   // a chunk's size runs past the end of the file
  WCE_NO_FORMAT,
  WCE_NO_DATA,
  WCE_DATA_TOO_LARGE, // the data chunk lies beyond or is larger than WAV_MAX_DATA_BYTES
};
struct CWaveChunkError {
  WaveChunkError wce_eError = WCE_NO_DATA;
  CString wce_strChunk; // the chunk's name, unprintable bytes as "?" (empty for a missing chunk)
  ULONG wce_ulSize = 0; // the chunk's declared size
};
using FWaveChunkMessage = CString (*)(const CWaveChunkError &wce);
// The chunk walk that wavReadFormat and the sound layer's wave reader share: from the stream's position (just
// after "RIFF", the size and "WAVE") it reads the chunks as wavReadFormat describes and fills the format
// fields, the data offset and the data size, without judging the format. A failure is thrown as a
// CFileException naming the stream, with the text pfMessage gives it. The stream's position afterwards is
// not defined.
void wavReadChunks(CStream &strm, CWaveFormat &wf, FWaveChunkMessage pfMessage);
// Whether four bytes name the chunk strID (four characters); chunk names compare without case.
bool wavIsChunkName(const UBYTE *pubName, const char *strID);

class CWaveSound : public CResource {
  MD_DECLARE_CLASS(CWaveSound)
public:
  CString ws_strFileName; // the file the samples stream from
  CWaveFormat ws_wfFormat;
};
