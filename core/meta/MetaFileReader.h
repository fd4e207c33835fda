#pragma once
// Reading a whole metadata file (binary, or text when its reader is installed) back into its object graph:
// the header and tables, the resource files it depends on, its type descriptions linked and matched with
// the registered types, the references to resources of other files, the internal objects created and
// filled, their post-load hooks. Every inconsistency throws (naming the file), and a failed read leaves
// nothing half-loaded behind.
//
// Reads run on one thread at a time (the resource loader's); a read of a dependent file nests inside.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/meta/DataType.h"

class CStream;

// Reads the whole file from the stream's position; returns (registered type of object 0, object 0).
CMetaPointer mdReadMetaStream(CStream &strm);

// References inside data read by classes' own read operations. An object index of -1 leaves the pair's
// type as it was and its object null; any other index gives that object and marks it used.
void mdReadObjectRef(const char *strName, CMetaPointer &mp);
// A type index: that entry of the file's type table (an internal type: the file's description, whose
// counterpart is the registered type); -1 gives null.
void mdReadTypeRef(const char *strName, CDataType *&pdt);
// An ident index; -1 gives the empty identifier.
void mdReadIdent(const char *strName, IDENT &id);
// The object whose data are being read and its file type, for classes' own read operations.
CMetaPointer mdGetReaderContext();

// What the reader needs of resource files. The resource layer installs it at start-up; without it,
// dependent files are not loaded and a reference to a resource of another file fails as not found.
struct CMetaResourceHooks {
  // Finds the resource file in the stock or loads it; throws when it cannot.
  void *(*mrh_pfObtainFile)(const CString &strFileName);
  // An empty resource file of that name, flagged as a replacement, for a dependent file that failed.
  void *(*mrh_pfMakeReplacementFile)(const CString &strFileName);
  // The object of an external reference: resource iResID of the file (null when the file was not loaded,
  // because ulFileFlags hold MDR_PROXY or MDR_ONDEMAND), expected to be of pdtExpected (null when the file
  // names no known type). Proxies, renamed resources and replacements are its business; it reports
  // failures with mdReadError.
  CMetaPointer (*mrh_pfResolveExternal)(void *pFile, const CString &strFileName, ULONG ulFileFlags, INDEX iResID,
                                        CDataType *pdtExpected);
  // Called once object 0 is known: marks a root resource file as converted from an older format and as
  // having unloaded dependencies; returns the root resource file, or null when object 0 is none.
  void *(*mrh_pfFinishRoot)(CDataType *pdtRoot, void *pRoot, BOOL bConverted, BOOL bUnloadedDependencies);
  // After an internal object's post-load hook: a resource records the root file as its owner.
  void (*mrh_pfSetOwnerFile)(CDataType *pdt, void *pObject, void *pRootFile);
  // At the end of the read: the table's hold on an external object is given up.
  void (*mrh_pfReleaseExternal)(CDataType *pdt, void *pObject);
  // Whether a container inside an object (pList, within pObject of class pdt) holds the objects it lists:
  // they are deleted with their holder (a resource file's list of its resources), even when counted
  // references to them are read too. Null: no container holds its elements so.
  BOOL (*mrh_pfListHoldsElements)(CDataType *pdt, void *pObject, const void *pList);
  // After a failed read, before its objects are disposed of: an object of the read forgets the files it was
  // given (a resource keeps only the file whose list holds it, bListed), so that nothing that goes with the
  // failed read is reached through another one.
  void (*mrh_pfAbandon)(CDataType *pdt, void *pObject, BOOL bListed);
  // After the post-load hooks: whether an object of the read is held by a count that no stored member gave it
  // (a class's hook that holds what a plain member names); such an object outlives the read, with what it
  // keeps. Null: none is.
  BOOL (*mrh_pfIsHeld)(CDataType *pdt, void *pObject);
};
// Null uninstalls. The hooks are copied.
void mdSetResourceHooks(const CMetaResourceHooks *pmrh);

// How many reads are in progress (nested reads count each).
INDEX mdGetLoadDepth();
