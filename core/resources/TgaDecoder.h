#pragma once
// TGA pictures decoded into 32-bit colours. Reads true-colour pictures of 16, 24 and 32 bits a pixel (a
// 15-bit picture reads as 16 bits without alpha) and black-and-white pictures of 8 bits, uncompressed
// (image types 2 and 3) or run-length encoded (10 and 11), from any of the four origin corners. An image ID
// and a colour map that a true-colour picture carries are skipped. Colour-mapped pictures are refused.
//
// The result is width x height COLORs (alpha in bits 24-31, then red, green, blue), the top row first, each
// row from left to right. The picture has alpha when it has 32 bits a pixel, or 16 bits with an attribute
// bit (its descriptor's alpha bits not 0); a picture without alpha reads as opaque.
//
// Every fault is a CFileException naming the file: a header or pixel data cut short, a picture with no
// pixels or more than 2^28 of them, an unsupported type or depth, a run-length packet that runs past the
// end of the picture. Nothing is read past the data given and nothing is allocated before the data is known
// to be large enough for the picture.
//
// A caller with narrower rules (the texture loader) says so through the options.

#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

struct CTgaDecodeOptions {
  // Takes only true-colour pictures whose bits a pixel divided by 8 give 3 or 4 bytes, uncompressed or
  // run-length encoded (image types 2 and 10): another depth is refused with "Unsupported BitsPerPixel in TGA
  // format." before the type is looked at, another type with "Unsupported TGA format.". The colour-map type
  // is not checked then; a map of type 1 is still skipped.
  BOOL tdo_bOnlyTrueColor = FALSE;
  // A run-length packet that runs past the end of the picture is cut short there instead of refused.
  BOOL tdo_bCutLongPackets = FALSE;
};

// Decodes the bytes of a TGA file; strFileName is the name that messages show.
void imgDecodeTGA(const UBYTE *pubFile, SLONG slFileSize, const CString &strFileName, CStaticArray<COLOR> &acolPixels,
                  INDEX &ctWidth, INDEX &ctHeight, BOOL &bAlpha, const CTgaDecodeOptions &tdo = CTgaDecodeOptions());
// Reads a TGA file by engine path and decodes it.
void imgLoadTGA(const CString &strFileName, CStaticArray<COLOR> &acolPixels, INDEX &ctWidth, INDEX &ctHeight,
                BOOL &bAlpha, const CTgaDecodeOptions &tdo = CTgaDecodeOptions());
