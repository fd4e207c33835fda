#pragma once
// The type descriptions of a metadata file and their matching with the registered types. Each description
// of the file's INTY list becomes a file type (a CDataType flagged DTF_FROMFILE) that lives for one load.
// It is linked to the registered type of the same name (or persistent alias), and structs are matched
// member by member, by member name or persistent ID, so that the data reader can read stored data into
// today's objects. A class whose stored layout differs must carry a higher format number than the file.
//
// The reading procedure calls mdReadFileType for every INTY entry, then mdLinkFileTypes, then
// mdMatchFileType for every internal type in index order.

#include "core/base/Types.h"
#include "core/meta/DataType.h"

// Looking a file type's registered type up by its name without regard to case as the last resort; off by
// default.
extern BOOL md_bLoadMiscasedTypes;

// Reads one DTTY description from the current reader and stores the file type at its index.
void mdReadFileType();
// Links a new file type to its registered type (both ways): by name, by alias, then (when allowed) without
// case. The file type takes the registered name, operations and size.
void mdLinkFileType(CDataType *pdtFile);
// Turns the stored type indices of every description into types, seeds the raw-data flags and checks the
// descriptions (no type may contain itself; nesting is limited).
void mdLinkFileTypes();
// Matches a file type with its registered type, once per load.
void mdMatchFileType(CDataType *pdtFile);
// A struct whose stored form differs from the registered one: throws unless the file's format is older.
void mdCheckChangedFormat(CDataType *pdtFile, CDataType *pdtRegistered);
// Whether data stored as the file type may be read into a place of the registered type.
BOOL mdIsFileTypeCompatible(CDataType *pdtRegistered, CDataType *pdtFile);
// The least number of bytes a value of a file type occupies in the file (0 when a type's own reader decides).
SLONG mdGetMinStoredBytes(CDataType *pdtFile);
// Deletes the file types of the current load, unlinking them from the registered types.
void mdDeleteFileTypes();
