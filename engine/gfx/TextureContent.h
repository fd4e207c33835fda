#pragma once
// Texture content in memory and in its packed form, for the texture resource's loading, saving, upload and
// resident copy.
//
// The functions work on a TexContentView: the stored fields of a texture, which a texture resource points at
// its own members (tx_pixWidth, tx_pixHeight, tx_ulFlags, tx_txfDefault, tx_aubContent, its content position
// and its stored format number), so this code needs nothing else of the class:
//
//   TexContentView tcv{tx_pixWidth, tx_pixHeight, tx_ulFlags, tx_txfDefault, tx_aubContent,
//                      tx_slContentPos, tx_iStoredFormat};
//   texPackContent(tcv);
//
// Packed content (TXF_PACKED set) is a zlib stream (RFC 1950) of: for the uncompressed formats level 0 of
// each face, faces one after the other, 3 bytes a pixel (blue, green, red) when the content format is
// GFX_RGB8 and 4 bytes (blue, green, red, alpha) otherwise; for the block-compressed formats the complete
// unpacked content.

#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "engine/gfx/TextureFormat.h"

struct TexContentView {
  PIX &tcv_pixWidth;
  PIX &tcv_pixHeight;
  ULONG &tcv_ulFlags;
  TexFormat &tcv_txfFormat;
  CStaticArray<UBYTE> &tcv_aubContent;
  SLONG &tcv_slContentPos;  // where the content array begins in the texture's file; -1 = none
  INDEX &tcv_iStoredFormat; // the format number the texture was read with
};

// The format number that textures are written with now.
inline constexpr INDEX TEX_CURRENT_FORMAT = 9;

// 6 for a cube map, else 1.
INDEX texCountFaces(const TexContentView &tcv);
// Bytes of the unpacked content: every face's complete chain in the content format; 0 for a texture without
// a size, without a content format or too large for 32-bit sizes.
SLONG texGetContentSize(const TexContentView &tcv);
// Whether the content can be used as its flags say: packed content (checked when unpacked), or unpacked
// content of exactly texGetContentSize bytes.
BOOL texContentMatchesSize(const TexContentView &tcv);

// Brings content stored under an older format number to the present form (packed for numbers below 7;
// lightmaps of number 7 in an uncompressed format become TXF_RGBc). Throws a CFileException naming the file
// when the stored content is shorter than its form requires.
void texConvertOldContent(const TexContentView &tcv, const CString &strFileName);
// Packs unpacked content and sets TXF_PACKED.
void texPackContent(const TexContentView &tcv);
// Unpacks the content into a buffer of texGetContentSize bytes: the complete chains, lower levels computed.
// Damaged packed content gives a zeroed buffer, an error line and FALSE.
BOOL texUnpackContent(const TexContentView &tcv, UBYTE *pubBuffer);
// Gives the texture new content from level 0 of each face (width x height COLORs a face, faces one after
// the other): the chains in the content format (block-compressed through texCompressImage); clears
// TXF_PACKED. FALSE, with a warning, when a block-compressed format cannot be made (the API cannot
// compress): the content and its flags are then left as they were.
BOOL texSetContent(const TexContentView &tcv, const COLOR *pcolFaces);
// Fills a resident copy (every face's complete 32-bit chain) from the content, unpacking or decoding it.
// Content that cannot be used gives a zeroed copy and FALSE.
BOOL texExpandContent(const TexContentView &tcv, COLOR *pcolChains);
// Pixels of a resident copy: every face's complete 32-bit chain.
SQUAD texCountResidentPixels(const TexContentView &tcv);
// The number of top levels to leave out: up to iBaseMip levels while the image is above 4096 pixels, then as
// many as bring it within (2^iSizeExponent)^2 pixels and pixMaxSide a side. A constant texture skips no base
// levels and has no area limit.
INDEX texCalcSkippedMips(const TexContentView &tcv, INDEX iBaseMip, INDEX iSizeExponent, PIX pixMaxSide);
