// The format and the place of the samples of a wave file.

#include "core/io/Stream.h"
#include "core/resources/WaveSound.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(wave) {
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  CWaveFormat wf;
  wavReadFormat(strm, wf);
}
