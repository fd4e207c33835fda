#pragma once
// What the metadata file writer asks of the resource layer beyond the object layer's hooks
// (core/meta/ObjectLayerHooks.h): how an external object is named in the file, the checks on the files it
// belongs to, and the mark of a saved resource. The resource layer installs the table at start-up. Without
// it an external object names no file ("" with resource ID -1), every file may be referenced and nothing is
// marked saved.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CResourceFile;

struct CMetaWriterHooks {
  // An external object (a resource of another file, or a resource proxy; its collected class and address):
  // the path of the file that holds it, that file (null for a proxy) and its resource ID there (-1 when it
  // is known by name only).
  void (*mwh_pfGetReference)(const CMetaPointer &mp, CString &strFileName, CResourceFile *&prfFile,
                             INDEX &iResourceID);
  // Whether a file still carries the placeholder name of a file made in the program and never saved.
  BOOL (*mwh_pfIsFileUnnamed)(CResourceFile *prfFile);
  // Whether the file's default resource may be referenced from other files.
  BOOL (*mwh_pfCanFileBeReferenced)(CResourceFile *prfFile);
  // After a save: a written object that is a resource is marked saved (its modification stamp back to 0).
  void (*mwh_pfMarkSaved)(const CMetaPointer &mp);
};

// Copies the table; null removes every hook.
void mdSetWriterHooks(const CMetaWriterHooks *pmwh);
const CMetaWriterHooks &mdGetWriterHooks();
