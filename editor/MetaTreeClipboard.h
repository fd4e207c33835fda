#pragma once
// What the meta tree's "CopyLink" puts on the engine clipboard: a reference to a resource together with the
// default resource of the file it was copied from, so that a paste can tell whether it stays in that file.

#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"

struct CMetaTreeClipboardLink {
  MD_DECLARE_STRUCT(CMetaTreeClipboardLink)
public:
  // Declared in this order so that destruction releases the linked resource before the file's.
  Ptr<CResource> mtcl_prsOwnerFile; // the default resource of the file that owns the copied row
  Ptr<CResource> mtcl_prsResource;  // the resource the link refers to; may be null
};
