#pragma once
// Type checksums: a CRC-32 over a type's declared layout (name, kind, format number, size, flags, and by
// kind its values, dimensions, members with their offsets, flags and names, and the checksums of the types
// it refers to). Compiled script modules store the checksums of the types they use and are compiled again when
// one differs. Checksums are compared only with checksums of the same procedure, so they need not match
// across builds; two runs of one program give every type the same value.
//
// The format number (dt_iFormat) is the other number of a type's stored layout: declared with the type and
// raised by hand when the layout it stores changes; metadata files write it with every type description.

#include "core/base/Types.h"

class CDataType;

// The type's checksum: 0 for no type; the cached value when it is not 0; otherwise computed, cached in the
// type (dt_ulFormatChecksum) and returned. Types that refer to each other in a cycle end the recursion at
// the type being computed, which gives the value it has reached so far; so the checksums of a cycle depend
// on which of its types is computed first. Takes the type-table lock.
ULONG mdtGetTypeChecksum(CDataType *pdt);
