#pragma once
// What the end of a metadata read does with the objects it made that nothing uses: each is reported (when
// md_iReportUnusedObjects is 2) and disposed of, and the read's count of them is logged (when it is above 0).
// The resource layer may install a deleter that brings the destruction to the main thread; without one the
// objects are deleted at once, on the reading thread.

#include "core/base/String.h"
#include "core/base/Types.h"

class CDataType;

// 0: silent; 1 (the default): the count of each read at the trace level; 2: each object too, at the info level.
extern INDEX md_iReportUnusedObjects;

// The deleter; null deletes at once. Returns the previous one.
using FUnusedObjectDeleter = void (*)(CDataType *pdt, void *pObject);
FUnusedObjectDeleter mdSetUnusedObjectDeleter(FUnusedObjectDeleter pfDeleter);

// One unused object of a read (its index in the file, its registered type).
void mdDisposeUnusedObject(INDEX iObject, CDataType *pdt, void *pObject, const CString &strStreamName);
// The end of a read that disposed of ct objects.
void mdReportUnusedObjects(INDEX ct, const CString &strStreamName);
