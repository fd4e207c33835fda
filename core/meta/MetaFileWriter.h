#pragma once
// Writing an object graph as a metadata file: the graph is collected (core/meta/MetaCollection.h), every
// object, type and ident gets its index, and the chunks go out in their fixed order in the binary or the
// text form (core/meta/MetaFileFormat.h).

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CStream;

// Settings read by every write.
extern BOOL md_bSaveAsText;    // the text form instead of the binary one; off by default
extern BOOL md_bStripEditData; // edit objects left out (EDTY and EDOB empty); off by default
// The platform the file is saved for (an EPlatform value, 0 by default); for PLA_XBOX every referenced
// file name ending in ".ogg" is written with ".wma".
extern INDEX md_ePlatform;

// Whether the write under way stores editor-only members (SMF_EDIT) and the edit objects they own: the
// editor-data switch is on and edit data is not stripped. The file's INFO tells a reader which it was.
BOOL mdKeepsEditData();

// Writes the graph of (type, object) to the stream from its position. Throws on failure, after the
// collection has ended and the writer is gone; what was written so far stays in the stream. A write may not
// start while another is under way.
void mdWriteMetaFile(CStream &strm, CDataType *pdt, void *pObject);
// Writes one object as a metadata file at an engine path. The whole file is made in memory, written to a
// temporary file beside the target ("<path>.tmp") and renamed over the target, so a save that fails (a full
// disk included) throws and leaves an existing file as it was, with no temporary file behind.
void mdSaveObject(const CString &strPath, const CMetaPointer &mp);

// For classes' own writers, during a write: references as indices of the file's tables.
// The object's index (-1 when null or not collected).
void mdWriteObjectRef(const char *strName, CDataType *pdt, void *pObject);
// The type's index (-1 when not collected).
void mdWriteTypeRef(const char *strName, CDataType *pdt);
// The ident's index (-1 when the class's collector did not add it).
void mdWriteIdent(const char *strName, IDENT id);
// A value by its type, as the writer writes members: for the parts of a class's data that its own writer
// leaves to the generic rules.
void mdWriteValue(const CMetaFrame &mf);

// The own operations of the core's string and ident types, for their registration: a CString is a string
// field, an IDENT the index of the ident in the file's ident table, which its collect operation fills.
void mdWriteStringValue(CMetaFrame &mf);
void mdWriteIdentValue(CMetaFrame &mf);
void mdCollectIdentValue(CMetaFrame &mf);
