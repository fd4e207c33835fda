#pragma once
// The file operations of the core's value types that have no generic encoding of their own, for the core
// type registration (core/meta/CoreTypes.cpp). The string and ident operations live beside the reader and
// the writer (mdReadStringValue, mdWriteStringValue, ...); these are the others:
// - SLONG and ULONG: one 32-bit little-endian integer, a raw field named with the type's name, so that the
//   bytes are those of the plain-data form in both the binary and the text form.
// - CTransString: a block with the chunk ID "DTRS" holding the header and then the value as strings.
// - CTypePtr: the index of the referenced type in the file's type table (-1 for none); its collect
//   operation enters the type in the table.

#include "core/meta/DataType.h"

void mdReadLongValue(CMetaFrame &mf);
void mdSkipLongValue(CMetaFrame &mf);
void mdWriteLongValue(CMetaFrame &mf);

void mdReadTransStringValue(CMetaFrame &mf);
void mdSkipTransStringValue(CMetaFrame &mf);
void mdWriteTransStringValue(CMetaFrame &mf);

void mdReadTypePtrValue(CMetaFrame &mf);
void mdSkipTypePtrValue(CMetaFrame &mf);
void mdWriteTypePtrValue(CMetaFrame &mf);
void mdCollectTypePtrValue(CMetaFrame &mf);
