// What the metadata file code asks of resource proxies (MetaResourceHooks.h): the reader makes proxies for
// references into files that it does not load, and the writer and the object collection ask a proxy that a
// saved graph holds which file, resource and class it stands for. Installed before the entry point (the hooks
// are atomics of their own).

#include "core/resources/MetaResourceHooks.h"
#include "core/resources/ResourceProxy.h"

namespace {

// The reader holds the proxy it gets for as long as the read runs; a proxy outlives its count anyway.
CSmartObject *MakeProxy(CDataType *pdtType, const CString &strFileName, INDEX iResourceID, INDEX iMode) {
  Ptr<CResourceProxy> pproxy;
  resLoadResourceProxyByID(pproxy, iMode, TRUE, TRUE, pdtType, strFileName, iResourceID);
  return resProxyOf(pproxy);
}

CResourceProxy *ProxyAt(CSmartObject *pso) { return static_cast<CResourceProxy *>(pso); }

// A proxy by name names no resource ID.
void GetProxyReference(CSmartObject *psoProxy, CString &strFileName, INDEX &iResourceID) {
  const CResourceProxy *prp = ProxyAt(psoProxy);
  strFileName = prp->rp_strFile;
  iResourceID = prp->IsByID() ? prp->rp_iID : -1;
}

CDataType *GetProxiedType(CSmartObject *psoProxy) { return ProxyAt(psoProxy)->rp_pdtType; }

const bool g_bHooksInstalled = [] {
  resSetMetaProxyMaker(&MakeProxy);
  resSetMetaProxyQueries(&GetProxyReference, &GetProxiedType);
  return true;
}();

} // namespace
