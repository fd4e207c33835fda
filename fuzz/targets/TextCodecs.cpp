// Text read line by line through the codec that the byte-order mark chooses, and through each codec in turn;
// and read whole, a chunk of characters at a time, as whole text files are read.

#include "core/io/Stream.h"
#include "core/io/TextCodec.h"
#include "fuzz/FuzzTarget.h"

namespace {

void ReadLines(CStream &strm) {
  for (INDEX i = 0; i < 100000 && !strm.IsAtEOF(); i++) (void)strm.GetLine();
}

void UseCodec(CStream &strm, INDEX iCodec) {
  if (iCodec == 0) strm.UseDefaultEncoding();
  if (iCodec == 1) strm.UseUTF8Encoding();
  if (iCodec == 2) strm.UseUTF16LEEncoding();
  if (iCodec == 3) strm.UseUTF16BEEncoding();
}

// Chunks of a size that the input chooses, so that pairs and line ends fall across their edges.
void ReadChunks(CStream &strm, INDEX ctChunk) {
  UWORD awch[4096];
  CTextCodec &tc = strm.GetCodec();
  for (INDEX i = 0; i < 100000 && tc.ReadChars(awch, ctChunk) > 0; i++) {
  }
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
    UseCodec(strmCodec, iCodec);
    ReadLines(strmCodec);
    CStream strmChunks;
    fuzOpenMemoryStream(strmChunks, pubData, slSize);
    UseCodec(strmChunks, iCodec);
    ReadChunks(strmChunks, slSize > 0 ? INDEX(pubData[0]) % 4096 + 1 : 1);
  }
}
