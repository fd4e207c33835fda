#pragma once
// Reading the stored members of a class from inside the class's own read operation (DTFN_READ): the members
// of the frame's file class in their stored order, each converted by its description, after the stored base
// part. A class that reads itself cannot hand its own frame to mdReadData, which would call its read
// operation again; it calls this for the part that the metadata reads as usual.

#include "core/meta/DataType.h"

void gfxReadStoredMembers(CMetaFrame &mf);
