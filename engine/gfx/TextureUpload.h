#pragma once
// Turning texture content into API textures, and binding them. A texture that was read posts an upload task:
// on the main thread it runs at once; posted from a loader thread it waits on the resource until the
// resource is next used on the main thread. CBaseTexture::Upload applies the quality, base-mip and size
// settings (TextureSettings.h), reuses the API texture while its format and size still fit, and frees the
// content after the first upload when the texture asks for that (TXF_RELEASE).

#include "core/base/Types.h"
#include "core/resources/ResourceTasks.h"
#include "engine/gfx/GfxFunctionTable.h"

class CBaseTexture;
class CResource;
class CTexture;

// Uploads the texture it is posted for (a resident texture only gets its resident copy and is uploaded on
// first use).
class CTextureUploadTask : public CResourceTask {
  MD_DECLARE_CLASS(CTextureUploadTask)
public:
  void Execute(CResource *prs) override;
};

// Posts an upload task for the texture: run at once on the main thread, else queued on the resource.
void texPostUploadTask(CBaseTexture *ptx);

// Copies the chains of every face (six for a cube map) from source to destination (which may be the same
// buffer) and tints every level below the top, 75% toward a colour that tells its size. 32-bit formats tint
// every pixel, block-compressed formats the two end-point colours of every block.
void texColorizeMipMaps(const void *pSource, void *pDestination, PIX pixWidth, PIX pixHeight, BOOL bCubeMap,
                        GfxColorFormat eFormat);

// Binds a texture's API texture (uploading on demand) to a texture unit with the texture's wrapping and
// border colour and the current filter, anisotropy and LOD bias. Nothing for a null texture. The role names
// what the texture stands for in the caller's shader; the binding does not depend on it.
void gfuSetTexture(INDEX iUnit, CTexture *ptx, INDEX iRole);
