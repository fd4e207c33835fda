#pragma once
// What the mesh tests share: the metadata registered once per process, metadata files written and read back
// in memory, and small meshes built by hand.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/model/render/Mesh.h"

#include <cstring>
#include <string>
#include <vector>

inline void msht_RegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

// The bytes of a metadata file of the object, in the binary or the text form.
inline std::string msht_Write(CDataType *pdt, void *pObject, BOOL bText = FALSE) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pdt, pObject);
  md_bSaveAsText = FALSE;
  const SLONG slSize = SLONG(strm.GetSize());
  std::string str(size_t(slSize), '\0');
  strm.SetPos(0);
  strm.Read(str.data(), slSize);
  return str;
}

// The object read from the bytes; the empty pair with the message when reading threw.
inline CMetaPointer msht_Read(const std::string &strBytes, std::string &strError) {
  CStream strm;
  strm.OpenMemory();
  strm.Write(strBytes.data(), SLONG(strBytes.size()));
  strm.SetPos(0);
  try {
    return mdReadMetaStream(strm);
  } catch (const CException &ex) {
    strError = ex.GetMessage();
    return CMetaPointer();
  }
}

inline CMesh *msht_ReadMesh(const std::string &strBytes, std::string &strError) {
  const CMetaPointer mp = msht_Read(strBytes, strError);
  if (mp.mp_pObject == nullptr) return nullptr;
  return static_cast<CMesh *>(static_cast<CObject *>(mp.mp_pObject));
}

inline void msht_DeleteMesh(CMesh *pmsh) {
  if (pmsh != nullptr) mdtDeleteValue(CMesh::mdGetStaticType(), pmsh);
}

// A vertex buffer of the render mesh filled with the bytes of the values.
template <class T> INDEX msht_AddVertexBuffer(CRenderMesh *prm, const std::vector<T> &at) {
  const INDEX iVB = mshAddVertexBuffer(prm, SLONG(at.size() * sizeof(T)));
  std::memcpy(mshGetVertexBuffer(prm, iVB)->vb_aubContent.begin(), at.data(), at.size() * sizeof(T));
  return iVB;
}

inline INDEX msht_AddIndexBuffer16(CRenderMesh *prm, const std::vector<UWORD> &auw) {
  const INDEX iIB = mshAddIndexBuffer(prm, SLONG(auw.size() * 2), GFX_INDEX16);
  std::memcpy(mshGetIndexBuffer(prm, iIB)->vb_aubContent.begin(), auw.data(), auw.size() * 2);
  return iIB;
}

// The bytes of a buffer as they stand (system memory or the graphics API's copy).
inline std::vector<UBYTE> msht_BufferBytes(CVertexBuffer *pvb) {
  SQUAD sqSize = 0;
  const UBYTE *pub = mshLockBufferBytes(pvb, sqSize);
  std::vector<UBYTE> aub;
  if (pub == nullptr) return aub;
  aub.assign(pub, pub + sqSize);
  mshUnlockBufferBytes(pvb);
  return aub;
}
