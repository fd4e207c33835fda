// The statistics row of sounds, for the resource stock's CSV dump.

#include "engine/sound/SoundSystem.h"

#include "core/base/String.h"

#include <cmath>

CResourceStatistics CBaseSound::GetStatistics() {
  CResourceStatistics rst;
  rst.rst_strFileName = "SoundRelated.csv";
  rst.rst_strHeader = strPrintF("%1,%2,%3,%4,%5", fmtSpec("Size [KB]", "9"), fmtSpec("Freq [KHz]", "11"),
                                fmtSpec("Bitrate [Kbps]", "15"), fmtSpec("Channels", "9"), fmtSpec("Played", "9"));
  const bool bKnownSize = bs_slDataSize != -1;
  CString strValues = bKnownSize ? strPrintF("%1,", fmtSpec(FLOAT(DOUBLE(bs_slDataSize) / 1024.0), "9.2")) : CString("       -1,");
  strValues += strPrintF("%1,", fmtSpec(FLOAT(DOUBLE(bs_iFrequency) * 0.001), "11.2"));
  // A sound without a length has no bit rate: the division would not give a number.
  INDEX iBitRate = -1;
  if (bKnownSize && bs_tmLength > 0.0f) iBitRate = INDEX(std::floor(DOUBLE(bs_slDataSize) / bs_tmLength * 8.0 * 0.001 + 0.5));
  strValues += strPrintF("%1,", fmtSpec(iBitRate, "15"));
  if (bs_ctChannels == 1) {
    strValues += "     mono,";
  } else if (bs_ctChannels == 2) {
    strValues += "   stereo,";
  } else {
    strValues += strPrintF("%1,", fmtSpec(bs_ctChannels, "8"));
  }
  strValues += strPrintF("%1", fmtSpec(bs_ctPlayed, "8"));
  rst.rst_strValues = strValues;
  return rst;
}
