#pragma once
// The engine's object clipboard: one (type, object) pair for the whole process, the object owned by the
// clipboard. A string on it is also put on the system clipboard as text, and text that another program puts
// there becomes a new string object the next time the clipboard is read.

#include "core/meta/DataType.h"

// Destroys the object held so far and keeps the new pair (the clipboard owns the object from now on).
void objSetClipboardObject(CDataType *pdt, void *pObject);
// The pair, after taking new text from the system clipboard when it changed since it was last seen.
CMetaPointer objGetClipboardObject();
