// Text read line by line through the codec that the byte-order mark chooses, and through each codec in turn.

#include "core/io/Stream.h"
#include "fuzz/FuzzTarget.h"

namespace {

void ReadLines(CStream &strm) {
  for (INDEX i = 0; i < 100000 && !strm.IsAtEOF(); i++) (void)strm.GetLine();
}

} // namespace

TELMORA_FUZZ_TARGET(text_codecs) {
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  strm.DetectTextEncoding();
  ReadLines(strm);
  for (INDEX iCodec = 0; iCodec < 4; iCodec++) {
    CStream strmCodec;
    fuzOpenMemoryStream(strmCodec, pubData, slSize);
    if (iCodec == 0) strmCodec.UseDefaultEncoding();
    if (iCodec == 1) strmCodec.UseUTF8Encoding();
    if (iCodec == 2) strmCodec.UseUTF16LEEncoding();
    if (iCodec == 3) strmCodec.UseUTF16BEEncoding();
    ReadLines(strmCodec);
  }
}
