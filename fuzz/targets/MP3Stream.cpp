// Bytes as an MP3 file through the decoder library's entry points, as an MP3 feeder calls them: open the
// input, read the header, open the decoder, take the length and read every sample (once from the start
// again). Without the decoder in the program there is nothing to run.

#include "core/base/StaticSymbol.h"
#include "engine/sound/MP3Decoder.h"
#include "fuzz/FuzzTarget.h"

#include <vector>

namespace {

template <class F> F Entry(const char *strName) { return reinterpret_cast<F>(sysFindStaticSymbol(strName)); }

} // namespace

TELMORA_FUZZ_TARGET(mp3_stream) {
  const auto pfInit = Entry<FALInitLibrary>(MP3_ENTRY_INIT);
  const auto pfOpenInput = Entry<FALOpenInputFile>(MP3_ENTRY_OPENINPUT);
  const auto pfGetHeader = Entry<FALGetMPXHeader>(MP3_ENTRY_GETHEADER);
  const auto pfOpenDecoder = Entry<FALOpenDecoder>(MP3_ENTRY_OPENDECODER);
  const auto pfGetLength = Entry<FALDecGetLen>(MP3_ENTRY_GETLENGTH);
  const auto pfRead = Entry<FALRead>(MP3_ENTRY_READ);
  const auto pfSeek = Entry<FALDecSeekAbs>(MP3_ENTRY_SEEK);
  const auto pfClose = Entry<FALClose>(MP3_ENTRY_CLOSE);
  if (pfInit == nullptr || pfOpenInput == nullptr) return;
  pfInit();
  const std::string strPath = fuzWriteFile("Fuzz.mp3", pubData, slSize);
  const INDEX hInput = pfOpenInput(strPath.c_str());
  if (hInput == 0) return;
  INDEX aiHeader[5] = {};
  const INDEX hDecoder =
      pfGetHeader(hInput, &aiHeader[0], &aiHeader[1], &aiHeader[2], &aiHeader[3], &aiHeader[4]) ? pfOpenDecoder(hInput) : 0;
  if (hDecoder != 0) {
    (void)pfGetLength(hDecoder);
    std::vector<UBYTE> aub(4096);
    // Every read answers at most what was asked; a stream never reads forever.
    for (int iPass = 0; iPass < 2; iPass++) {
      for (int i = 0; i < 10000 && pfRead(hDecoder, aub.data(), INDEX(aub.size())) > 0; i++) {
      }
      pfSeek(hDecoder, 0.0f);
    }
    pfClose(hDecoder);
  }
  pfClose(hInput);
}
