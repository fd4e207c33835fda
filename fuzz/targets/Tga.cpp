// A TGA picture decoded with the default options and with the lenient ones.

#include "core/base/Exception.h"
#include "core/base/StaticArray.h"
#include "core/resources/TgaDecoder.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(tga) {
  for (const BOOL bLenient : {FALSE, TRUE}) {
    CTgaDecodeOptions tdo;
    tdo.tdo_bCutLongPackets = bLenient;
    tdo.tdo_bOnlyTrueColor = bLenient;
    CStaticArray<COLOR> acolPixels;
    INDEX ctWidth = 0, ctHeight = 0;
    BOOL bAlpha = FALSE;
    try {
      imgDecodeTGA(pubData, slSize, "Fuzz.tga", acolPixels, ctWidth, ctHeight, bAlpha, tdo);
    } catch (const CException &) {
      if (bLenient) throw;
    }
  }
}
