#pragma once
// Resource proxies: a smart object that stands for a resource known by its class, its file and its name or
// ID, until the resource is loaded (or after it was given back to save memory). A Ptr may hold a proxy in
// place of the resource: the proxy carries the resolve-before-use bit, so the first use of the Ptr asks it
// for its actual object, which loads the resource on the resource loader (ResourceLoader.h), waits for it
// and hands it over.
//
// One proxy exists per (class, file, name) and per (class, file, ID), kept in a process-wide registry. A
// proxy is never deleted by its count: resFreeUnusedProxies deletes the ones nobody references.
//
// Lock order (with the locks of the stock and the loader): a proxy's request lock, the reference lock, the
// stock lock, the registry lock, a proxy's state lock. Nobody waits for a load while holding any of them.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Mutex.h"
#include "core/platform/SyncEvent.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"

#include <thread>

class CDataType;
class CLoadResourceTask;
class CResourceFile;

// rp_ulFlags.
inline constexpr ULONG RPF_REPORT = 0x1;      // a failed load is logged
inline constexpr ULONG RPF_REPLACE = 0x2;     // a failed load is completed with a replacement
inline constexpr ULONG RPF_BYID = 0x4;        // the proxy names its resource by ID, else by name
inline constexpr ULONG RPF_REQUESTED = 0x8;   // a load has been requested for the present loaded state
inline constexpr ULONG RPF_REVERTIBLE = 0x10; // made lazily: freeing proxies may give its resource back

// The proxy modes with which a resource is asked for.
enum : INDEX {
  RPM_WAIT = 0,   // load now, first in the loader's queue; the requester waits
  RPM_QUEUE = 1,  // load now, last in the queue; the requester gets the proxy
  RPM_URGENT = 2, // load now, first in the queue; the requester gets the proxy
  RPM_LAZY = 3,   // load when the proxy is first used
};

class CResourceProxy : public CSmartObject {
  MD_DECLARE_CLASS(CResourceProxy)
public:
  ULONG rp_ulFlags;               // RPF_*; changed under rp_mxState
  INDEX rp_iID;                   // by ID: the resource's ID
  CString rp_strName;             // by name: the resource's name; "invalid" by ID
  CString rp_strFile;             // the path of the resource file
  CDataType *rp_pdtType;          // the class asked for
  CString rp_strError;            // the message of the last failed load; empty until one fails
  CLoadResourceTask *rp_ptskLoad; // the queued load, null when none
  CSyncEvent rp_evLoaded;         // manual reset: set when the load has completed the proxy
  CMutex rp_mxState;              // guards the completion: task, resource, event, flags
  CMutex rp_mxRequest;            // held while a load is requested
  Ptr<CResource> rp_pResource;    // the loaded resource; null before, and after a failed load

  // Which thread runs the present load: a proxy's load runs once, on the loader's worker or on a thread
  // that cannot wait for the worker. Under rp_mxState.
  bool rp_bLoadBegun;
  std::thread::id rp_idLoadingThread;
  // The file that the loaded resource belongs to, when it belongs to one: a file that is destroyed takes its
  // resources with it whatever their counts, and the proxy must then forget its resource. Under rp_mxState.
  CResourceFile *rp_prfResourceFile;

  CResourceProxy();
  CResourceProxy(const CResourceProxy &) = delete;
  CResourceProxy &operator=(const CResourceProxy &) = delete;
  ~CResourceProxy() override;

  // Sets the request flags (RPF_REPLACE, RPF_REPORT, RPF_REVERTIBLE; by ID also RPF_BYID), stores the
  // request and enters the proxy in the registry.
  void InitByName(CDataType *pdtType, const CString &strFile, const CString &strName, BOOL bReplace,
                  BOOL bReport, BOOL bRevertible);
  void InitByID(CDataType *pdtType, const CString &strFile, INDEX iID, BOOL bReplace, BOOL bReport,
                BOOL bRevertible);

  // Proxies are freed by resFreeUnusedProxies only.
  void OnZeroReferences() override;
  // Requests the load (first in the queue) unless one was requested, waits for it and returns the loaded
  // resource, itself resolved; null when the load produced none.
  CSmartObject *GetActualObject() override;
  // Requests the load (first in the queue) unless one was requested; does not wait.
  void StartLoading() override;
  // Whether the load has completed the proxy; never waits.
  BOOL IsLoaded() override;

  // Makes the load task and posts it to the loader, first or last in its queue. Called under rp_mxRequest.
  void RequestLoad(BOOL bUrgent);
  // The load's completion: forgets the task, keeps the resource (counted) and sets the event.
  void SetResource(CResource *prs);
  // Runs the proxy's load on the calling thread, unless its load has begun (or completed) already; returns
  // whether it ran it. What a load does is the loader's (ResourceLoader.cpp).
  BOOL RunLoad();
  BOOL IsByID() const { return (rp_ulFlags & RPF_BYID) != 0; }
};

// The proxy that a Ptr holds. A Ptr to a proxy resolves it on every use (Get, ->), which loads the resource:
// code that works on the proxy itself reads it through here.
inline CResourceProxy *resProxyOf(const CSmartPointer &sp) {
  return static_cast<CResourceProxy *>(sp.GetRawObject());
}

// The registered proxy of the class (the same description), file and name (or ID, among by-ID proxies),
// the texts compared without case; counted, or null.
Ptr<CResourceProxy> resFindProxyByName(CDataType *pdtType, const CString &strFile, const CString &strName);
Ptr<CResourceProxy> resFindProxyByID(CDataType *pdtType, const CString &strFile, INDEX iID);

// Asking for a resource through its proxy: the registered proxy of the request, or a new one. An existing
// proxy takes the replace and report flags when they are asked for, and stops being revertible unless the
// mode is RPM_LAZY; a new one is revertible in RPM_LAZY. A new proxy's load is requested first in the
// loader's queue (RPM_WAIT, RPM_URGENT), last (RPM_QUEUE), or not at all (RPM_LAZY). A null name counts as
// "". The stock's obtaining functions are the callers.
void resLoadResourceProxy(Ptr<CResourceProxy> &pproxy, INDEX iMode, BOOL bReplace, BOOL bReport,
                          CDataType *pdtType, const CString &strFile, const char *strName);
void resLoadResourceProxyByID(Ptr<CResourceProxy> &pproxy, INDEX iMode, BOOL bReplace, BOOL bReport,
                              CDataType *pdtType, const CString &strFile, INDEX iID);

// Console functions. The dump logs every proxy sorted by count, file, kind and name or ID; the free deletes
// the proxies nobody references and sets referenced revertible ones back to not loaded, with loading paused.
void resDumpResourceProxies();
void resFreeUnusedProxies();

// Turns the on-demand resource references (MDR_ONDEMAND members) of a file's resources, and of the objects
// they own, into lazy proxies; returns the number turned.
INDEX resRevertResourcesToProxies(CResourceFile *prf);

// Called by the stock when a file leaves it: when the file has deleted the resource that a proxy holds (the
// file is being destroyed), the proxy forgets it without touching it and returns to not loaded, so that its
// next use loads the resource again.
void resForgetFileResources(CResourceFile *prf);

// The number of registered proxies.
INDEX resGetProxyCount();
// The registry lock (recursive): it guards the list of proxies; taken after the reference lock.
CMutex &resGetProxyTableLock();
