#pragma once
// Vertex-buffer resources: vertex or index data of models and rendering code, read from resource files. The
// bytes stay in system memory until the main thread hands them to the graphics API (Upload), after which the
// resource owns a handle of the vertex-buffer table (GfxTables.h) and the bytes are freed. Every vertex
// buffer is listed, so that a graphics restart can take the data back before the API stops
// (vbDownloadAll) and give it again afterwards (vbUploadAll).

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceTasks.h"
#include "engine/gfx/GfxMetaTypes.h"

struct CMetaFrame;

class CVertexBuffer : public CResource {
  MD_DECLARE_CLASS(CVertexBuffer)
public:
  GfxBufferType vb_eType; // only the low byte is used
  CStaticArray<UBYTE> vb_aubContent;
  ULONG vb_ulBuffer;  // the vertex-buffer handle; 0 = none
  BOOL vb_bBorrowed;  // the handle belongs to someone else and is never deleted here

  // Enters the list; GFX_STATIC, no bytes, no handle.
  CVertexBuffer();
  // Copies go through the metadata's copy operation (CopyFrom).
  CVertexBuffer(const CVertexBuffer &) = delete;
  CVertexBuffer &operator=(const CVertexBuffer &) = delete;
  // Releases the buffer and leaves the list.
  ~CVertexBuffer() override;

  // The metadata's read, memory-count and copy operations call these. Read takes the members (or, from files
  // of the oldest format, the named values "Type", "Size" and "Data") and posts the upload.
  virtual void Read(CMetaFrame &mf);
  // Bytes beyond the members: the API buffer.
  virtual SLONG AddMemoryUsage();
  // Makes a buffer of its own from the source's API buffer.
  virtual void CopyFrom(const CVertexBuffer &vbSource);

  // Drops the handle and the old bytes and takes slSize new ones (copied from pData when given); not borrowed.
  void SetContent(GfxBufferType eType, SLONG slSize, const void *pData);
  // Gives the bytes to the API (a size of 0: all of them) and frees them: written into the buffer when its
  // size and type still fit, else into a new one. Off the main thread the upload is posted instead.
  void Upload(SLONG slSize, SLONG slOffset);
  // Takes the bytes back from the API (unless they are still here and bForce is off).
  void Download(BOOL bForce);
  // Deletes the handle unless borrowed, and frees the bytes.
  void Release();
  // Deletes the handle unless borrowed; handle and borrowed flag are cleared, the bytes stay.
  void DeleteHandle();
};

// Uploads the vertex buffer it is posted for.
class CVertexBufferUploadTask : public CResourceTask {
  MD_DECLARE_CLASS(CVertexBufferUploadTask)
public:
  void Execute(CResource *prs) override;
};

// Every vertex-buffer resource, in no particular order.
CStaticStackArray<CVertexBuffer *> &vbGetVertexBufferList();
// After the API has started: every buffer's bytes are uploaded again.
void vbUploadAll();
// Before the API stops: every buffer's bytes are taken back and its handle deleted (unless borrowed).
void vbDownloadAll();
