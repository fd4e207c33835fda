#pragma once
// What every resource offers in the editor: the context-menu actions ("&Open in document", "&Copy path" and
// the seven source-control actions on the resource's file) and the text of its info tip. They are registered
// at each start of the GUI (guiRegisterResourceActions), in the order the menus list them.
//
// Each handler takes the object as a meta pointer; a null type or object, or an object that is no resource, is
// reported once per handler through the code guard and changes nothing.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CInfoTipData;

// TRUE when the object is a resource of a file and that file's default resource: the source-control actions
// work on whole files.
BOOL guiCanRunPerforceOnResource(const CMetaPointer &mpObject);
// Runs the source-control command on the resource's file (one operating-system path, the result shown). A
// resource that is not its file's default resource warns "This is not default resource.\n" and runs nothing.
void guiRunPerforceOnResource(const CString &strCommand, const CMetaPointer &mpObject);

// Opens the resource in a document (the type registered for its class, a file's default resource as its
// file) and activates the document's panel; what cannot open is reported by the opening itself.
void guiOpenResourceInDocument(const CMetaPointer &mpObject);

// Puts a new string holding the operating-system path of the resource's file on the engine clipboard (which
// also puts it on the system clipboard as text). A resource of no file has no path: a warning, the clipboard
// kept.
void guiCopyResourcePath(const CMetaPointer &mpObject);

// The rows of a resource's info tip, labels with centred captions: "<class><kind> - <count> ref(s)", kind
// " (Shared)" for a resource of a file and " (Local)" for any other; a resource of a file adds
// "'<name>' - <file>" (without the name part for an unnamed resource).
void guiBuildResourceInfoTip(const CMetaPointer &mpObject, CInfoTipData *pitd);

// The registrations, in order: the info-tip builder of resources, then the actions "&Open in document",
// "&Copy path", "P4 open for &edit", "P4 open for &add", "P4 open for &delete", "P4 &sync to head revision",
// "P4 &revert", "P4 &submit" and "P4 &properties", the seven last enabled by guiCanRunPerforceOnResource.
void guiRegisterResourceActions();
