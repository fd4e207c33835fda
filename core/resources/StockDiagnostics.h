#pragma once
// Finding resources that stay loaded: a record of the files the stock holds, and the list of the files
// loaded since. The small routines serve the editor's stock viewer as well.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CResourceFile;

// Console functions without arguments.
// Records the paths of the files in the stock (replacing the previous record), with loading paused.
void resStoreStockState();
// Lists the files loaded since the record, each with its resources.
void resDisplayStockDiff();
// There is no reference-count tracker in this build: says so.
void resDumpRefHolderStack();

// A new array (memNew; the caller deletes it with memDelete) of the paths of the files in the stock, sorted
// without case.
CStaticStackArray<CString> *resGetStockFileNames();
// Sorts files by path without case, ascending.
void resSortFilesByPath(CStaticStackArray<CResourceFile *> &aprf);
// The index of the first path equal to the given one without case, or -1.
INDEX resFindPath(const CStaticStackArray<CString> &astrPaths, const CString &strPath);
// Removes the files whose paths the record holds, keeping the others in order.
void resRemoveRecordedFiles(CStaticStackArray<CResourceFile *> &aprf,
                            const CStaticStackArray<CString> &astrRecord);
