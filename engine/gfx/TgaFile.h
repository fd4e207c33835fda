#pragma once
// TGA pictures, read and written. The reader takes uncompressed (type 2) and run-length (type 10) true-colour
// pictures of 24 or 32 bits a pixel from any origin corner, through the resource layer's decoder under the
// texture loader's rules: a run-length packet that runs past the picture is cut short there. The writer
// writes uncompressed pictures from the bottom row up. Pixels are blue, green, red (and alpha) bytes: a
// COLOR's byte order in memory.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// Reads a picture into width x height COLORs from the engine heap (memHeapFree), top row first; the alpha
// result tells a 32-bit picture. Throws a CFileException naming the file for a picture it cannot read.
COLOR *texLoadTGA(const CString &strFileName, PIX &pixWidth, PIX &pixHeight, BOOL &bAlpha);
// Writes an uncompressed picture: 32 bits a pixel with alpha, else 24. Stream errors reach the caller.
void texSaveTGA(const CString &strFileName, const COLOR *pcolPixels, PIX pixWidth, PIX pixHeight,
                BOOL bAlpha);
