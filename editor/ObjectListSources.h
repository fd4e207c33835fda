#pragma once
// Data sources of the editor that stand for lists of objects: the resources held by a resource document, and
// the two object lists of a document panel's owner object, reached by forwarding to it. Also the set of
// four-word keys that the editor's tool handling empties. GUI thread only.

#include "core/base/HashTable.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"
#include "gui/core/DataSource.h"

// The resources of a resource document, filled and emptied by the document. A resource that stands in the
// array as a proxy is replaced there by its loaded object the first time it is asked for.
class CResourceListDataSource : public CDataSource {
public:
  CStaticArray<Ptr<CResource>> rlds_apResources; // released when the source is destroyed

  INDEX GetObjectCount() override;
  // The empty pair outside 0..count-1 (the array untouched); otherwise (the resource's type, the resource).
  CMetaPointer GetObject(INDEX i) override;
};

// One resolver of an object-list owner: given an object of its lists, the resource it belongs to, or null.
using FOwnerResolver = CResource *(*)(void *pArgument, const CMetaPointer &mp);
struct COwnerResolver {
  void *or_pArgument = nullptr;
  FOwnerResolver or_pfResolve = nullptr;
};

class CObjectListOwner;

// The data sources of an owner's first and second object lists: they forward the count and the objects, and
// find an object's resource by asking the owner's resolvers in order (the first non-null answer wins).
class COwnerListDataSource : public CDataSource {
public:
  CObjectListOwner *olds_pOwner = nullptr; // not owned; null answers an empty list

  CResource *GetResource(INDEX i) override;
};
class COwnerListDataSourceA : public COwnerListDataSource {
public:
  INDEX GetObjectCount() override;
  CMetaPointer GetObject(INDEX i) override;
};
class COwnerListDataSourceB : public COwnerListDataSource {
public:
  INDEX GetObjectCount() override;
  CMetaPointer GetObject(INDEX i) override;
};

// The owner of two object lists (a document panel's object): it embeds both data sources and is their owner.
class CObjectListOwner {
public:
  COwnerListDataSourceA olo_dsFirst;
  COwnerListDataSourceB olo_dsSecond;
  CStaticStackArray<COwnerResolver> olo_aResolvers; // asked in order

  CObjectListOwner();
  virtual ~CObjectListOwner();
  CObjectListOwner(const CObjectListOwner &) = delete;
  CObjectListOwner &operator=(const CObjectListOwner &) = delete;

  virtual INDEX GetFirstListCount() = 0;
  // The empty pair outside the list.
  virtual CMetaPointer GetFirstListObject(INDEX i) = 0;
  virtual INDEX GetSecondListCount() = 0;
  virtual CMetaPointer GetSecondListObject(INDEX i) = 0;
};

// A key of four words, compared as a whole.
struct CQuadKey {
  ULONG qk_aulWords[4] = {0, 0, 0, 0};
};
inline bool operator==(const CQuadKey &qk1, const CQuadKey &qk2) {
  return qk1.qk_aulWords[0] == qk2.qk_aulWords[0] && qk1.qk_aulWords[1] == qk2.qk_aulWords[1] &&
         qk1.qk_aulWords[2] == qk2.qk_aulWords[2] && qk1.qk_aulWords[3] == qk2.qk_aulWords[3];
}

// word0 × 119 + word1 × 137 + word2 × 327 + word3 × 917, wrapping in 32 bits.
ULONG guiHashQuadKey(const CQuadKey &qk);
// The key set: the keys, the values kept beside them, and the table (10000 buckets) of the keys' indices.
CStaticStackArray<CQuadKey> &guiGetQuadKeys();
CStaticStackArray<ULONG> &guiGetQuadKeyValues();
CHashTable &guiGetQuadKeyTable();
// Empties the set; the arrays keep their storage.
void guiClearQuadKeys();
// What the editor's tool handling calls it.
inline void guiClearToolCache() { guiClearQuadKeys(); }
