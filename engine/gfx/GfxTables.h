#pragma once
// The tables of API objects: textures, vertex buffers and programs. A handle holds the record's index plus 1
// in its low GFX_HANDLE_INDEX_BITS bits and the record's generation above them; 0 means none. A record gets a
// new generation whenever it is freed, so a handle kept past its object's end never names the object that
// takes the record next: it is refused (and reported when the record is in use again). The first generation
// is 0, so a record's first handle is its index plus 1. The API's entries fill the texture and program
// records; the vertex-buffer table is the front end's own and asks the API only for the objects of static
// buffers. Main thread only, without locks.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// Handle bits that hold the record's index plus 1; the generation takes the rest and wraps around.
inline constexpr INDEX GFX_HANDLE_INDEX_BITS = 20;

// Texture flag bits (to_ubFlags).
enum : UBYTE {
  GFX_TEXF_MIPMAPS = 1 << 1,
  GFX_TEXF_CUBEMAP = 1 << 2,
};

// A texture of the texture table; the same layout holds a texture unit's sampler state.
struct GfxTextureObject {
  void *to_pPixels = nullptr; // null = free record
  ULONG to_ulSize = 0;        // bytes of the pixel memory, all levels
  COLOR to_colBorder = 0;
  UWORD to_uwSpare = 0;
  UWORD to_uwWidth = 0;
  UWORD to_uwHeight = 0;
  UWORD to_uwDepth = 0; // 1 for 2D textures
  UBYTE to_ubWrapU = 0; // GfxTexWrap
  UBYTE to_ubWrapV = 0;
  UBYTE to_ubWrapW = 0;
  UBYTE to_ubFormat = 0; // GfxColorFormat
  UBYTE to_ubFilter = 0; // GfxTexFilter
  UBYTE to_ubAnisotropy = 0;
  UBYTE to_ubBaseMip = 0;
  UBYTE to_ubFlags = 0; // GFX_TEXF_*
};

// Buffer flag bits (br_ubFlags).
enum : UBYTE {
  GFX_BUFF_BORROWED = 1 << 0, // the data memory belongs to the caller
  GFX_BUFF_READLOCK = 1 << 1,
  GFX_BUFF_WRITELOCK = 1 << 2,
};
// The base type's bits of br_ubType; the index flags GFX_INDEX16 and GFX_INDEX32 sit above them.
inline constexpr UBYTE GFX_BUFFER_BASE_MASK = 0x3F;

// A vertex or index buffer: data in system memory, or the API's object of a static buffer.
struct GfxBufferRecord {
  union {
    UBYTE *br_pubData = nullptr;
    ULONG br_ulObject;
  };
  SLONG br_slSize = 0; // 0 = free record
  SWORD br_swLocks = 0;
  UBYTE br_ubType = 0;  // GFX_SYSTEM or GFX_STATIC, plus GFX_INDEX16 or GFX_INDEX32
  UBYTE br_ubFlags = 0; // GFX_BUFF_*
};

// Bit 31 of pr_ulKind marks a pixel program.
inline constexpr ULONG GFX_PROGRAM_PIXEL = 0x80000000UL;

struct GfxProgramRecord {
  ULONG pr_ulObject = 0; // the API's program; 0 = free record
  ULONG pr_ulData = 0;   // cleared with the object
  ULONG pr_ulKind = 0;
};

// The tables. The used count is one past the highest used record.
extern CStaticStackArray<GfxTextureObject> gfx_atoTextures;
extern CStaticStackArray<GfxBufferRecord> gfx_abrBuffers;
extern CStaticStackArray<GfxProgramRecord> gfx_aprPrograms;

// Handles bound to the texture units, kept by the API's gfxBindTexture and gfxDeleteTexture.
inline constexpr INDEX GFX_MAX_TEXTURE_UNITS = 16;
extern ULONG gfx_aulBoundTextures[GFX_MAX_TEXTURE_UNITS];

// Bytes of a texture level: by the format's pixel size, and in 4 x 4 blocks for the block-compressed formats
// and any unknown one. 0 for sizes beyond the 32-bit range.
SLONG gfxGetTextureFormatSize(PIX pixWidth, PIX pixHeight, PIX pixDepth, GfxColorFormat eFormat);

// Texture table. The API's gfxCreateTexture takes a record (the first free one, else a new one at the end;
// the record comes back cleared) and its gfxDeleteTexture shrinks the table after freeing one.
INDEX gfxAllocateTextureRecord();
void gfxShrinkTextureTable();
// The handle of a texture record in its current generation.
ULONG gfxGetTextureHandle(INDEX iRecord);
// The record a texture handle names, or -1 for 0, a handle beyond the table or one of an earlier generation
// (reported when the record is in use again).
INDEX gfxGetTextureRecord(ULONG ulTexture);
// Clears a record whose pixel memory the API has released, gives it a new generation and shrinks the table.
void gfxReleaseTextureRecord(INDEX iRecord);
ULONG gfxGetBoundTexture(INDEX iUnit);
// 0 for a handle below 1, beyond the table or of a free record.
GfxColorFormat gfxGetTextureFormat(ULONG ulTexture);
void gfxGetTextureSize(ULONG ulTexture, PIX *ppixWidth, PIX *ppixHeight, PIX *ppixDepth);
void gfxGetTextureWrapping(ULONG ulTexture, GfxTexWrap *peU, GfxTexWrap *peV, GfxTexWrap *peW);
BOOL gfxIsTextureNonPowerOfTwo(ULONG ulTexture);
BOOL gfxTextureHasMipMaps(ULONG ulTexture);
BOOL gfxTextureIsCubeMap(ULONG ulTexture);

// Vertex-buffer table. A static buffer lives in an API object when the API makes one, else in system memory.
// Handles are 0 on failure.
ULONG gfxCreateVertexBuffer(SLONG slSize, GfxBufferType eType, const void *pData);
// A system buffer over the caller's memory, which must outlive it (until the first write gives the buffer its
// own copy).
ULONG gfxCreateSystemBuffer(SLONG slSize, void *pData);
// GFX_INDEX16 for GFX_UWORD indices, else GFX_INDEX32.
ULONG gfxCreateIndexBuffer(SLONG slSize, GfxBufferType eType, GfxUsageType eIndexType, const void *pData);
// A size of 0 means the whole buffer; nothing is written when the range does not fit. Returns the bytes
// written.
SLONG gfxWriteVertexBuffer(ULONG ulBuffer, const void *pSource, SLONG slSize, SLONG slOffset);
// A pointer to the range (size 0: the whole buffer), or null. A lock of a locked buffer must be covered by
// what the first lock allowed (a first GFX_READWRITE lock allows writing only).
void *gfxLockVertexBuffer(ULONG ulBuffer, GfxAccessType eAccess, SLONG slSize, SLONG slOffset);
void gfxUnlockVertexBuffer(ULONG ulBuffer);
void gfxDeleteVertexBuffer(ULONG ulBuffer);
// 0 for an invalid or free handle.
SLONG gfxGetVertexBufferSize(ULONG ulBuffer);
INDEX gfxGetVertexBufferType(ULONG ulBuffer);
// The record of a used handle, or null.
const GfxBufferRecord *gfxGetVertexBufferRecord(ULONG ulBuffer);

// Program table. An API module that makes programs takes a record (the first free one, else a new one at the
// end) and fills it.
INDEX gfxAllocateProgramRecord();
// The handle of a program record in its current generation.
ULONG gfxGetProgramHandle(INDEX iRecord);
void gfxDeleteVertexProgram(ULONG ulProgram);
void gfxDeletePixelProgram(ULONG ulProgram);

// Frees the tables after the API has stopped; the generations start again with the next API.
void gfxFreeTables();
