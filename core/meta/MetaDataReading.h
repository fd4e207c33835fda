#pragma once
// Reading one stored value into memory, driven by the value's file type (the description the file gives)
// and the declared type of the destination. Members that no longer exist are skipped, new members keep
// their constructed values, inserted or removed base classes are bridged, fixed arrays keep what fits.
// Used for every object of a file and by classes' own read operations for the parts they do not read by
// hand. Failures throw through the current reader, naming the file.

#include "core/meta/DataType.h"

// Reads the value described by the frame into its address (skips it when the address is null).
void mdReadData(CMetaFrame &mf);
// Consumes the value without storing it: the description's own skip operation, nothing when it has an own
// read operation but no skip operation, else by the description.
void mdSkipData(CMetaFrame &mf);
// The stored base part of the frame's file class, read as mdReadData reads it for a struct: into the base
// classes that the registered class still has, the parts of removed ones skipped (all of it when the
// address is null). For classes' own read operations that read their members by hand.
void mdReadStoredBase(CMetaFrame &mf);
// Skips the stored member blocks of the frame's file class and of every class of its base chain above the
// stop class (a proper ancestor in the file's hierarchy), outermost first.
void mdSkipStructChain(CMetaFrame &mf, CDataType *pdtStop);

