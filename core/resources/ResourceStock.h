#pragma once
// The resource stock: the process-wide set of loaded resource files, found by path, so that everybody who
// asks for the same path shares the same file and the same resources. Every CResourceFile registers itself
// when it is made and leaves when it is destroyed. Files stay loaded until one of the free functions finds
// that nothing outside them refers to their resources.
//
// A resource path is a file path and a resource name joined by "|"; a path without "|" names the file's
// default resource.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"

class CDataType;
class CMutex;
class CObject;
class CResource;
class CResourceFile;

// The stock lock: one recursive mutex guarding the file list, the name table, every CResourceFile and the
// exposure of resources. Holding it also holds the reference lock, taken first: a release that takes a count
// to zero runs under the reference lock and may take the stock lock (an exposed resource leaving its file's
// list), while code under the stock lock adds and drops references; one order for both keeps them from
// deadlocking. Take it through CStockLock, never by the mutex alone, and never wait for a load under it.
CMutex &resGetStockLock();
class CStockLock {
public:
  CStockLock();
  ~CStockLock();
  CStockLock(const CStockLock &) = delete;
  CStockLock &operator=(const CStockLock &) = delete;
};

// Called by CResourceFile: enters the file in the list and the name table under its path, and takes it out
// keeping the others' order.
void resRegisterFile(CResourceFile *prf);
void resUnregisterFile(CResourceFile *prf);

// Lookup and obtaining.
// The registered file of a path (through the rename history, whose result is stored in strMappedPath), or
// null. Paths compare without case.
CResourceFile *resFindFile(const CString &strPath, CString &strMappedPath);
// The registered file of a path, else the file loaded on the calling thread by the handler that recognises
// it; the stock lock is let go while the file loads. An empty path, a file no handler recognises, and a
// failure to open or load are thrown.
CResourceFile *resObtainFile(const CString &strPath);
// The registered file of a path, else a new empty file under that path flagged as a replacement
// (RFF_REPLACEMENT), for a file that failed to load.
CResourceFile *resMakeReplacementFile(const CString &strPath);
// A file's resource of a name (the default resource when the name is null or empty), or of an ID, resolved,
// when its class derives from the type (any class for a null type); else null. The pointer carries no
// reference: the file keeps the resource.
CResource *resGetResourceOfType(CDataType *pdtType, CResourceFile *prf, const char *strName);
CResource *resGetResourceOfTypeByID(CDataType *pdtType, CResourceFile *prf, INDEX iID);
// The resource of a type and name (the default one for an empty name) in the file of a path: at once when
// the file is registered and has it, else loaded by the loader, the caller waiting. The load's error text,
// or "Error in loading", is thrown as CSimpleException.
Ptr<CResource> resObtainResource(CDataType *pdtType, const CString &strPath, const CString &strName);
// The same by name or by ID with a proxy mode (RPM_*) and the replace and report flags of the proxy: with
// RPM_WAIT the loaded resource or null (nothing is thrown); with any other mode the Ptr holds the proxy,
// which resolves on first use.
Ptr<CResource> resObtainNamedResourceRef(CDataType *pdtType, INDEX iMode, BOOL bReplace, BOOL bReport,
                                         const CString &strPath, const char *strName);
Ptr<CResource> resObtainResourceRef(CDataType *pdtType, INDEX iMode, BOOL bReplace, BOOL bReport,
                                    const CString &strPath, INDEX iID);
// The file of the path's default resource (of any resource class), loading it as resObtainResource does;
// null when that resource belongs to no file.
CResourceFile *resObtainFileResource(const CString &strPath);
// The named resource (the default one for an empty name) of the file of a path, without the loader, the
// file obtained on the calling thread. A missing resource or one of another class is thrown.
Ptr<CResource> resObtainResourceByName(CDataType *pdtType, const CString &strPath, const CString &strName);

// Resource paths.
// Splits at the first "|": the file before it, the name after it; without one the whole path and "".
void resSplitResourcePath(const CString &strPath, CString &strFile, CString &strName);
// The file, "|" and the name; the file alone when the name is empty.
CString resMakeResourcePath(const CString &strFile, const CString &strName);
// The resource's file path and name joined; "" for null (reported once).
CString resGetResourcePath(CResource *prs);

// Exposure: resources that a file's objects made and that belong to no file are listed by the file.
// Exposes every such resource reached from the file's shared resources (after unexposing what the file
// exposed before); logs how many and how long it took.
void resExposeFileResources(CResourceFile *prf);
void resUnexposeResource(CResource *prs);
// Unexposes every resource the file exposes, from the last to the first.
void resUnexposeFileResources(CResourceFile *prf);
void resAddResourceToFile(CResourceFile *prf, CResource *prs);
void resExposeResourceInFile(CResourceFile *prf, CResource *prs);

// The file whose shared resources own an object, found by an exhaustive search (logged as such); null when
// none.
CResourceFile *resFindOwnerFile(CDataType *pdtType, CObject *pObject);

// Freeing and inspection. Both free functions first free the unreferenced proxies, then work from a moment
// when no other engine thread is active, holding that moment until they end.
// Frees, pass after pass from the last registered file to the first, every file whose resources nobody
// outside the file refers to; references held through the file's own objects are counted by a graph walk.
// Files with unloaded dependencies first give their on-demand references back to proxies.
void resFreeUnusedStock();
// Frees every file none of whose resources has a reference, in one pass.
void resFreeUnusedStockTrivial();
// A copy of the file list, in order of registration.
CDynamicContainer<CResourceFile> resGetFiles();
// The distinct classes of every named shared resource and of every file's default resource.
CStaticStackArray<CDataType *> resGetResourceTypesInUse();
// Every named shared resource of exactly that class, and every file's default resource of exactly that class
// (a default resource that is also named comes twice).
CStaticStackArray<CResource *> resGetResourcesOfType(CDataType *pdtType);
