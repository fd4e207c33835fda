#pragma once
// Between the parts of the metadata file writer; not for other areas.

#include "core/meta/DataType.h"

// The type's description (a DTTY block) on the current writer; every type it names is collected.
void mdWriteTypeDescription(CDataType *pdt);
// The name under which a type is written: a struct's alias when it has one, else its name.
const char *mdGetStoredTypeName(const CDataType *pdt);
