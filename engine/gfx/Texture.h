#pragma once
// Texture resources: every image the engine draws with is a CTexture, held through Ptr<CTexture>. A texture
// owns its pixel content in system memory, in the format it was stored in, and an API texture that the
// graphics function table made from it (a handle of the texture table, GfxTables.h).
//
//   CTexture          the interface every other part of the engine uses
//   CBaseTexture      a texture with content of its own: all the logic (content, resident copy, upload)
//   CStaticTexture    the concrete class of "*.tex" files and of textures made at run time
//
//   CStaticTexture *ptx = memNew<CStaticTexture>();
//   ptx->Create(64, 64, TXF_RGBA8, TXF_MIPMAPS);
//   ptx->SetPixels(acolPixels);       // level 0; the lower levels are computed
//   gfuSetTexture(0, ptx, 0);         // uploads on first use (main thread only)
//
// The content layout and the size arithmetic are in TextureFormat.h and TextureContent.h. API textures are
// created, uploaded and released on the main thread only; a texture read on a loader thread posts its upload
// (TextureUpload.h).

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxMetaTypes.h"
#include "engine/gfx/TextureContent.h"
#include "engine/gfx/TextureFormat.h"

#include <vector>

class CMutex;
struct CMetaFrame;

MD_DECLARE_ENUM(TexFormat);
MD_DECLARE_ENUM(TexFlags);

// The texture interface. Getters answer for the texture as it is; GetAPIObject uploads on demand.
class CTexture : public CResource {
  MD_DECLARE_CLASS(CTexture)
public:
  // Enters the texture in the global texture list; the destructor takes it out.
  CTexture();
  CTexture(const CTexture &) = delete;
  CTexture &operator=(const CTexture &) = delete;
  ~CTexture() override;

  // "256x128 (170.5 KB), A, NoMips" for the resource browser.
  CString Describe() override;
  // The texture's row of "TextureRelated.csv".
  CResourceStatistics GetStatistics() override;
  // The picture the texture was made from: for a ".tex" file its ".psd" picture when there is one, else
  // its ".tga" picture; for a picture file the file itself.
  void GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag) override;

  virtual PIX GetWidth() = 0;
  virtual PIX GetHeight() = 0;
  virtual BOOL HasMipMaps() = 0;
  virtual BOOL HasAlpha() = 0;
  virtual BOOL IsCubeMap() = 0;
  virtual BOOL IsLightmap() = 0;
  // A side of 0 counts as not a power of two.
  virtual BOOL IsNonPowerOf2() = 0;
  virtual BOOL IsConstant() = 0;
  virtual BOOL IsResident() = 0;
  // Bytes the texture takes in the API at the current quality, plus its resident copy.
  virtual INDEX GetDeviceMemorySize() = 0;
  virtual ULONG GetFlags() = 0;
  virtual TexFormat GetFormat() = 0;
  virtual GfxTexWrap GetWrapU() = 0;
  virtual GfxTexWrap GetWrapV() = 0;
  virtual void GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) = 0;
  virtual COLOR GetBorderColor() = 0;
  virtual void SetBorderColor(COLOR colBorder) = 0;
  virtual void SetWrapU(GfxTexWrap eWrap) = 0;
  virtual void SetWrapV(GfxTexWrap eWrap) = 0;
  // A V of 0 stands for the same mode as U.
  virtual void SetWrap(GfxTexWrap eU, GfxTexWrap eV) = 0;
  // The texture-table handle; uploads first when there is none. 0 while no API runs.
  virtual ULONG GetAPIObject() = 0;
  // The resident 32-bit copy of every level and face (made when missing); writing marks it as newer than
  // the content unless bReadOnly. Null for a texture without a size.
  virtual COLOR *LockPixels(BOOL bReadOnly) = 0;
  // Creates or refreshes the API texture.
  virtual void Upload() {}
  // Whether the content is (again) present.
  virtual BOOL ReloadContent(BOOL bForce);
  virtual void ReleaseAPIObject() {}
};

// A texture with content of its own.
class CBaseTexture : public CTexture {
  MD_DECLARE_CLASS(CBaseTexture)
public:
  PIX tx_pixWidth;
  PIX tx_pixHeight;          // equal to the width for cube maps
  ULONG tx_ulFlags;          // TexFlags
  TexFormat tx_txfDefault;   // the stored format
  CStaticArray<UBYTE> tx_aubContent;
  GfxTexWrap tx_eWrapU;
  GfxTexWrap tx_eWrapV;
  COLOR tx_colBorder;        // for GFX_BORDER
  // Not saved.
  ULONG tx_ulAPIObject;      // 0 = none
  COLOR *tx_pcolResident;    // every face's complete 32-bit chain, from the engine heap; null = none
  SLONG tx_slContentPos;     // where the content array begins in the texture's file; -1 = none
  INDEX tx_iStoredFormat;    // the format number the texture was read with

  // 0 x 0, no flags, TXF_RGBA8, GFX_REPEAT both ways, border 0, no handle, no resident copy.
  CBaseTexture();
  // Copies go through the metadata's copy operation (CopyFrom).
  CBaseTexture(const CBaseTexture &) = delete;
  CBaseTexture &operator=(const CBaseTexture &) = delete;
  // Clears the texture (its API texture is released).
  ~CBaseTexture() override;

  PIX GetWidth() override { return tx_pixWidth; }
  PIX GetHeight() override { return tx_pixHeight; }
  BOOL HasMipMaps() override { return (tx_ulFlags & TXF_MIPMAPS) != 0; }
  BOOL HasAlpha() override { return texFormatHasAlpha(tx_txfDefault); }
  BOOL IsCubeMap() override { return (tx_ulFlags & TXF_CUBEMAP) != 0; }
  BOOL IsLightmap() override { return (tx_ulFlags & TXF_LIGHTMAP) != 0; }
  BOOL IsNonPowerOf2() override;
  BOOL IsConstant() override { return (tx_ulFlags & TXF_CONSTANT) != 0; }
  BOOL IsResident() override { return (tx_ulFlags & TXF_RESIDENT) != 0; }
  INDEX GetDeviceMemorySize() override;
  ULONG GetFlags() override { return tx_ulFlags; }
  TexFormat GetFormat() override { return tx_txfDefault; }
  GfxTexWrap GetWrapU() override { return tx_eWrapU; }
  GfxTexWrap GetWrapV() override { return tx_eWrapV; }
  void GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) override;
  COLOR GetBorderColor() override { return tx_colBorder; }
  void SetBorderColor(COLOR colBorder) override { tx_colBorder = colBorder; }
  void SetWrapU(GfxTexWrap eWrap) override { tx_eWrapU = eWrap; }
  void SetWrapV(GfxTexWrap eWrap) override { tx_eWrapV = eWrap; }
  void SetWrap(GfxTexWrap eU, GfxTexWrap eV) override;
  ULONG GetAPIObject() override;
  COLOR *LockPixels(BOOL bReadOnly) override;
  // TextureUpload.cpp.
  void Upload() override;
  BOOL ReloadContent(BOOL bForce) override;
  void ReleaseAPIObject() override;
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;

  // The metadata's custom reader, pre-save, memory-count, member-changed and copy operations call these.
  virtual void Read(CMetaFrame &mf);
  virtual void PrepareSave();
  // Bytes beyond the members: the resident copy and the API texture.
  virtual SLONG CountMemory();
  virtual void OnMemberChanged(void *pMember);
  virtual void CopyFrom(const CBaseTexture &txSource);
  // Frees content, resident copy and API texture; size and flags 0. Format, wrapping and border stay.
  virtual void Clear();

  // An empty texture of that size: a cube map is square; a size below 4 or not a power of two gets no
  // block-compressed format; only TXF_MIPMAPS, TXF_CUBEMAP, TXF_CONSTANT, TXF_RESIDENT and TXF_FASTDXTC are
  // kept.
  void Create(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags);
  // Level 0 of each face (width x height COLORs a face); the lower levels are computed.
  void SetPixels(const COLOR *pcolPixels);
  // Makes the texture describe an API texture that belongs to someone else.
  void AcquireAPIObject(ULONG ulHandle);
  // The number of top levels the upload leaves out.
  INDEX CalcSkippedMips(INDEX iBaseMip, INDEX iSizeExponent, PIX pixMaxSide);
  // Fills the resident copy from the content (zeroed when there is none to be had).
  void MakeResidentCopy();

  // The stored fields as the content functions see them.
  TexContentView GetContentView();
  // 6 for a cube map, else 1.
  INDEX CountFaces() const { return (tx_ulFlags & TXF_CUBEMAP) ? 6 : 1; }
  // Pixels of the resident copy (every face's complete chain).
  SQUAD CountResidentPixels();

protected:
  void FreeContent() { tx_aubContent.Clear(); }
  void FreeResidentCopy();
  // The resident copy of the current size, uninitialised (an earlier one is freed); null when the size
  // gives none.
  COLOR *AllocateResidentCopy();
  // The resident copy made from level 0 of each face, marked as the newer data (TXF_MODIFIED).
  void SetResidentPixels(const COLOR *pcolPixels);
};

// The texture of "*.tex" files and of textures made at run time.
class CStaticTexture : public CBaseTexture {
  MD_DECLARE_CLASS(CStaticTexture)
public:
  CStaticTexture() = default;
};

// The textures in existence, in no particular order. Textures enter and leave it on any thread (a loader
// thread makes and frees them): read it only while holding texGetTextureListLock.
CStaticStackArray<CTexture *> &texGetTextureList();
// The lock of the texture list. It comes after the reference lock and the stock lock and is held only while
// the list itself is read or changed, never while calling into a texture or the resource stock.
CMutex &texGetTextureListLock();
// Every texture in the list that has an owner (references, or a place in a resource file), each held by a
// reference so that none is destroyed while the caller works with it. A texture without an owner is still
// being made or freed by another thread and is left out; it gets its API texture on first use.
std::vector<Ptr<CTexture>> texTakeOwnedTextures();
// Reloads the content of every texture that released it and uploads every texture again, showing a progress
// bar for long lists. A console function; the graphics start-up calls it when an API has started.
void texReloadTextures();
// ReleaseAPIObject of every texture; the graphics shutdown calls it before the API stops.
void texReleaseAllTextures();

// Deletes an API texture, first unbinding it from every texture unit it is bound to, so that a handle given
// out again at once is never drawn through a stale binding.
void texDeleteAPITexture(ULONG ulHandle);
