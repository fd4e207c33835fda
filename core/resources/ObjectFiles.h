#pragma once
// Objects stored as metadata files, loaded back: the counterpart of mdSaveObject (core/meta/MetaFileWriter.h)
// for the callers that keep one object in a file of their own (the installer's record, preference files,
// caches). The read runs through the resource loader, as every read of a metadata file does.

#include "core/base/String.h"
#include "core/meta/DataType.h"

class CStream;

// The (type, object) pair of the main object of the metadata file at the path, binary or text; the object
// belongs to the caller. Failures are thrown.
CMetaPointer mdLoadObject(const CString &strPath);
// The same from an open stream, from its position.
CMetaPointer mdLoadObjectFromStream(CStream &strm);
