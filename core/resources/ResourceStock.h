#pragma once
// The resource stock: the process-wide set of loaded resource files, found by path, so that everybody who
// asks for the same path shares the same file and the same resources.
//
// This is the stock's first form, what resource files and modules need: registration, lookup by path, the
// stock lock, obtaining a file through the file-type handlers, obtaining a resource synchronously on the
// calling thread, and freeing the files nobody uses by their counts alone. The loader thread, resource
// proxies, the name table, exposing a file's objects, the owner search over the object graph, freeing by the
// graph and the dumps build on it.

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"

class CDataType;
class CMutex;
class CObject;
class CResource;
class CResourceFile;

// The stock lock: one recursive mutex guarding the file list, every CResourceFile and the exposure of
// resources. Holding it also holds the reference lock, taken first: a release that takes a count to zero
// runs under the reference lock and may take the stock lock (an exposed resource leaving its file's list),
// while code under the stock lock adds and drops references; one order for both keeps them from deadlocking.
// Take it through CStockLock, never by the mutex alone.
CMutex &resGetStockLock();
class CStockLock {
public:
  CStockLock();
  ~CStockLock();
  CStockLock(const CStockLock &) = delete;
  CStockLock &operator=(const CStockLock &) = delete;
};

// Called by CResourceFile: enters the file in the list under its path, and takes it out keeping the others'
// order.
void resRegisterFile(CResourceFile *prf);
void resUnregisterFile(CResourceFile *prf);

// The registered file of a path (through the rename history, whose result is stored in strMappedPath), or
// null. Paths compare without case.
CResourceFile *resFindFile(const CString &strPath, CString &strMappedPath);
// The registered file of a path, else the file loaded by the handler that recognises it; the stock lock is
// let go while the file loads. An empty path, a file no handler recognises, and a failure to open or load are
// thrown.
CResourceFile *resObtainFile(const CString &strPath);
// A file's resource of a name (the default resource when the name is null or empty), or of an ID, resolved,
// when its class derives from the type; else null. The pointer carries no reference: the file keeps it.
CResource *resGetResourceOfType(CDataType *pdtType, CResourceFile *prf, const char *strName);
CResource *resGetResourceOfTypeByID(CDataType *pdtType, CResourceFile *prf, INDEX iID);
// The resource of a type and name (the default one for an empty name) in the file of a path, loading the
// file when it is not registered. A file that fails to load and a missing resource are thrown.
Ptr<CResource> resObtainResource(CDataType *pdtType, const CString &strPath, const CString &strName);
// The file whose resources own an object, found by an exhaustive search (logged as such); null when none.
CResourceFile *resFindOwnerFile(CDataType *pdtType, CObject *pObject);

// A copy of the file list, in order of registration.
CDynamicContainer<CResourceFile> resGetFiles();
// Deletes, from the last registered to the first, every file none of whose shared and exposed resources is
// referenced; waits for a moment when no worker thread is active.
void resFreeUnusedStockTrivial();
