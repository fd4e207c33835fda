/*
 * Both loads go straight to the resource loader and return its pair.
 */
#include "core/resources/ObjectFiles.h"

#include "core/resources/ResourceLoader.h"

CMetaPointer mdLoadObject(const CString &strPath) { return mdLoadMetaFile(strPath); }

CMetaPointer mdLoadObjectFromStream(CStream &strm) { return mdLoadMetaFileFromStream(strm); }
