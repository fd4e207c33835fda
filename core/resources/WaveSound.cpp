#include "core/resources/WaveSound.h"

#include "core/base/ByteOrder.h"
#include "core/base/CharTables.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"

#include <algorithm>

MD_MODULE("Core");

MD_BEGIN_CLASS(CWaveFormat, void, 1, MDO_CREATABLE)
MD_MEMBER(wf_iFormatTag, "1")
MD_MEMBER(wf_ctChannels, "2")
MD_MEMBER(wf_iSamplesPerSecond, "3")
MD_MEMBER(wf_iBytesPerSecond, "4")
MD_MEMBER(wf_ctBlockAlign, "5")
MD_MEMBER(wf_ctBitsPerSample, "6")
MD_MEMBER(wf_iDataOffset, "7")
MD_MEMBER(wf_ctDataBytes, "8")
MD_END_CLASS();

MD_BEGIN_CLASS(CWaveSound, CResource, 1, MDO_CREATABLE)
MD_MEMBER(ws_strFileName, "1")
MD_MEMBER(ws_wfFormat, "2")
MD_END_CLASS();

namespace {

constexpr SLONG WAV_RIFF_HEADER_SIZE = 12;
constexpr SLONG WAV_CHUNK_HEADER_SIZE = 8;
constexpr ULONG WAV_FORMAT_SIZE = 16;
constexpr INDEX WAV_FORMAT_PCM = 1;
// ADPCM in blocks of 64 samples, 4 bits each: its block alignment is the encoder's, not channels x bits.
constexpr INDEX WAV_FORMAT_ADPCM64 = 0x69;
constexpr INDEX WAV_ADPCM_BITS = 4;


// A chunk name as messages show it: bytes that are not printable read as "?".
CString ChunkName(const UBYTE *pub) {
  char ach[5] = {};
  for (INDEX i = 0; i < 4; i++) ach[i] = pub[i] >= 32 && pub[i] < 127 ? char(pub[i]) : '?';
  return ach;
}

[[noreturn]] void Refuse(const CString &strMessage, CStream &strm) { throw CFileException(strMessage, strm.GetName()); }

// The fields of a format chunk of at least 16 bytes.
void ReadFormatChunk(CStream &strm, CWaveFormat &wf) {
  UBYTE aub[WAV_FORMAT_SIZE];
  strm.Read(aub, WAV_FORMAT_SIZE);
  wf.wf_iFormatTag = bytReadUWORD(aub);
  wf.wf_ctChannels = bytReadUWORD(aub + 2);
  // Absurd rates and byte counts are caught by the checks that follow, not wrapped into negative numbers.
  wf.wf_iSamplesPerSecond = INDEX(std::min<ULONG>(bytReadULONG(aub + 4), 0x7FFFFFFF));
  wf.wf_iBytesPerSecond = INDEX(std::min<ULONG>(bytReadULONG(aub + 8), 0x7FFFFFFF));
  wf.wf_ctBlockAlign = bytReadUWORD(aub + 12);
  wf.wf_ctBitsPerSample = bytReadUWORD(aub + 14);
}

// The core's own wording of a failed chunk walk.
CString ChunkMessage(const CWaveChunkError &wce) {
  switch (wce.wce_eError) {
  case WCE_FORMAT_TOO_SHORT:
    return strPrintF("Wave format chunk of %1 bytes is too short.", wce.wce_ulSize);
  case WCE_CHUNK_PAST_END:
    return strPrintF("Wave chunk \"%1\" of %2 bytes runs past the end of the file.", wce.wce_strChunk,
                     wce.wce_ulSize);
  case WCE_NO_FORMAT:
    return "Wave file has no format chunk.";
  case WCE_DATA_TOO_LARGE:
    return strPrintF("Wave data chunk of %1 bytes is too large.", wce.wce_ulSize);
  case WCE_NO_DATA:
    break;
  }
  return "Wave file has no data chunk.";
}

void CheckFormat(const CWaveFormat &wf, CStream &strm) {
  const bool bADPCM = wf.wf_iFormatTag == WAV_FORMAT_ADPCM64 && wf.wf_ctBitsPerSample == WAV_ADPCM_BITS;
  if (wf.wf_iFormatTag != WAV_FORMAT_PCM && !bADPCM) {
    Refuse(strPrintF("Unsupported wave format %1: only PCM sound is read.", wf.wf_iFormatTag), strm);
  }
  if (wf.wf_ctChannels != 1 && wf.wf_ctChannels != 2) {
    Refuse(strPrintF("Unsupported number of wave channels: %1.", wf.wf_ctChannels), strm);
  }
  if (wf.wf_ctBitsPerSample != 8 && wf.wf_ctBitsPerSample != 16 && !bADPCM) {
    Refuse(strPrintF("Unsupported wave sample size of %1 bits.", wf.wf_ctBitsPerSample), strm);
  }
  if (wf.wf_iSamplesPerSecond < 1 || wf.wf_iSamplesPerSecond > WAV_MAX_SAMPLES_PER_SECOND) {
    Refuse(strPrintF("Unsupported wave sample rate of %1 per second.", wf.wf_iSamplesPerSecond), strm);
  }
  const INDEX ctBlockAlign = wf.wf_ctChannels * wf.wf_ctBitsPerSample / 8;
  if (!bADPCM && wf.wf_ctBlockAlign != ctBlockAlign) {
    Refuse(strPrintF("Wave block alignment of %1 bytes does not fit %2 channels of %3 bits.", wf.wf_ctBlockAlign,
                     wf.wf_ctChannels, wf.wf_ctBitsPerSample),
           strm);
  }
}

// Whether a chunk header stands at the position: four printable characters as its name and a size that the
// file holds.
bool ChunkHeaderAt(CStream &strm, SQUAD sqPos, SQUAD sqSize) {
  if (sqPos + WAV_CHUNK_HEADER_SIZE > sqSize) return false;
  UBYTE aubChunk[WAV_CHUNK_HEADER_SIZE];
  strm.SetPos(sqPos);
  strm.Read(aubChunk, WAV_CHUNK_HEADER_SIZE);
  for (INDEX i = 0; i < 4; i++) {
    if (aubChunk[i] < 0x20 || aubChunk[i] > 0x7E) return false;
  }
  return SQUAD(bytReadULONG(aubChunk + 4)) <= sqSize - sqPos - WAV_CHUNK_HEADER_SIZE;
}

} // namespace

bool wavIsChunkName(const UBYTE *pubName, const char *strID) {
  for (INDEX i = 0; i < 4; i++) {
    if (strLowerChar(char(pubName[i])) != strLowerChar(strID[i])) return false;
  }
  return true;
}

void wavReadChunks(CStream &strm, CWaveFormat &wf, FWaveChunkMessage pfMessage) {
  const auto Fail = [&](WaveChunkError eError, const UBYTE *pubChunk, ULONG ulSize) {
    CWaveChunkError wce;
    wce.wce_eError = eError;
    wce.wce_strChunk = pubChunk != nullptr ? ChunkName(pubChunk) : CString();
    wce.wce_ulSize = ulSize;
    throw CFileException(pfMessage(wce), strm.GetName());
  };
  const SQUAD sqSize = strm.GetSize();
  CWaveFormat wfRead;
  bool bFormat = false;
  bool bData = false;
  // Each step moves at least past a chunk header, so the walk ends. What follows the two chunks it needs is
  // not looked at: trailing tags, even cut short, do not spoil the sound.
  SQUAD sqPos = strm.GetPos();
  while (sqPos + WAV_CHUNK_HEADER_SIZE <= sqSize && !(bFormat && bData)) {
    UBYTE aubChunk[WAV_CHUNK_HEADER_SIZE];
    strm.SetPos(sqPos);
    strm.Read(aubChunk, WAV_CHUNK_HEADER_SIZE);
    const ULONG ulChunkSize = bytReadULONG(aubChunk + 4);
    const SQUAD sqData = sqPos + WAV_CHUNK_HEADER_SIZE;
    if (SQUAD(ulChunkSize) > sqSize - sqData) Fail(WCE_CHUNK_PAST_END, aubChunk, ulChunkSize);
    if (!bFormat && wavIsChunkName(aubChunk, "fmt ")) {
      if (ulChunkSize < WAV_FORMAT_SIZE) Fail(WCE_FORMAT_TOO_SHORT, aubChunk, ulChunkSize);
      ReadFormatChunk(strm, wfRead);
      bFormat = true;
    } else if (!bData && wavIsChunkName(aubChunk, "data")) {
      if (SQUAD(ulChunkSize) > WAV_MAX_DATA_BYTES || sqData > WAV_MAX_DATA_BYTES) {
        Fail(WCE_DATA_TOO_LARGE, aubChunk, ulChunkSize);
      }
      wfRead.wf_iDataOffset = INDEX(sqData);
      wfRead.wf_ctDataBytes = INDEX(ulChunkSize);
      bData = true;
    }
    sqPos = sqData + SQUAD(ulChunkSize);
    // Odd data is followed by a pad byte, which some writers leave out: the pad is skipped unless only the
    // reading without it finds the next chunk.
    if ((ulChunkSize & 1) != 0 && (ChunkHeaderAt(strm, sqPos + 1, sqSize) || !ChunkHeaderAt(strm, sqPos, sqSize))) {
      sqPos++;
    }
  }
  if (!bFormat) Fail(WCE_NO_FORMAT, nullptr, 0);
  if (!bData) Fail(WCE_NO_DATA, nullptr, 0);
  wf = wfRead;
}

void wavReadFormat(CStream &strm, CWaveFormat &wf) {
  const SQUAD sqSize = strm.GetSize();
  if (sqSize < WAV_RIFF_HEADER_SIZE) Refuse("Wave file header is incomplete.", strm);
  UBYTE aubRiff[WAV_RIFF_HEADER_SIZE];
  strm.SetPos(0);
  strm.Read(aubRiff, WAV_RIFF_HEADER_SIZE);
  if (!wavIsChunkName(aubRiff, "RIFF") || !wavIsChunkName(aubRiff + 8, "WAVE")) {
    Refuse("Not a RIFF/WAVE file.", strm);
  }
  CWaveFormat wfRead;
  wavReadChunks(strm, wfRead, &ChunkMessage);
  CheckFormat(wfRead, strm);
  wf = wfRead;
}
