#pragma once
// The metadata file code (core/meta) reaches resources, which live in this layer, through three hook tables:
// the object collection's (which objects are resources, in which file), the writer's (how an external
// resource is named in a file) and the reader's (dependent files, external references, the owner of what a
// read made). This layer installs all three before the entry point (MetaResourceHooks.cpp).

#include "core/base/String.h"
#include "core/base/Types.h"

class CDataType;
class CSmartObject;

// Resource proxies are the stock's. Its proxy code installs a maker here; a read then makes a proxy, in the
// given proxy mode (1: MDR_PROXY, 3: lazy), for a reference into a file that it does not load (MDR_PROXY,
// MDR_ONDEMAND) and for a resource that the file-rename lookup moved to another file. Until one is installed
// such a reference loads its file at once and takes the resource from it. Returns the previous maker.
using FMetaProxyMaker = CSmartObject *(*)(CDataType *pdtType, const CString &strFileName, INDEX iResourceID,
                                          INDEX iMode);
FMetaProxyMaker resSetMetaProxyMaker(FMetaProxyMaker pfMaker);

// What the writer and the object collection ask of a proxy that a graph being saved holds (proxies are not
// resolved while saving): the file and resource ID it stands for, and the class it will load. The stock's
// proxy code installs both; until it does, a proxy names no file. Null removes them.
using FMetaProxyReference = void (*)(CSmartObject *psoProxy, CString &strFileName, INDEX &iResourceID);
using FMetaProxiedType = CDataType *(*)(CSmartObject *psoProxy);
void resSetMetaProxyQueries(FMetaProxyReference pfReference, FMetaProxiedType pfProxiedType);
