#pragma once
// The resource loader: one worker thread (below-normal priority) that loads resource files and reads
// metadata files, one at a time, in queue order. It exists while the service "ResourceLoader" runs.
//
// - A caller asks for a resource through a proxy (ResourceProxy.h) and waits for its completion event.
// - A load asked for from inside a load (on the worker) runs nested, at once, on the same thread.
// - While the main thread waits for a load it keeps running the resource tasks queued for it
//   (ResourceTasks.h), which the loads post.
// - A thread that holds the reference lock (and so maybe the stock lock, which the worker's loads need)
//   cannot wait for the worker: it runs the load itself. So does every thread while there is no loader.
// - A load that fails, by an engine exception or any other, completes its proxy with the error text, which
//   the waiting caller receives (resObtainResource throws it); it never leaves the caller waiting.
//
// Loading can be paused: a paused loader holds loads back (the worker keeps them aside) until it is
// resumed, and the pause returns only once no load runs.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "core/resources/ResourceProxy.h"
#include "core/resources/ResourceTasks.h"

class CBaseTask;
class CStream;
class CTaskPool;

// Precaching: a loaded resource's Precache runs after its load. Off.
extern BOOL md_bPrecaching;

// Start and stop of "Service.ResourceLoader": create the pool (one worker, priority 0), and delete it once
// its worker has run what is queued.
void resStartResourceLoader();
void resStopResourceLoader();
// The loader's task pool; null while the service is stopped.
CTaskPool *resGetLoaderPool();

// Queues a task for the loader, first when urgent. Without a loader the task runs at once on the caller.
void resPostLoaderTask(CBaseTask *ptask, BOOL bUrgent);
// Pausing and resuming loads. Pauses nest; a thread that paused loading may still load.
void resPauseLoading();
void resResumeLoading();

// Waits until the proxy's load has completed: its queued load moves to the head of the queue; a thread
// that is loading already (the worker) or cannot wait for the worker runs it itself; the main thread runs
// its queued resource tasks while it waits.
void resWaitForProxy(CResourceProxy *pproxy);

// Reads a metadata file (or a stream) on the loader and returns its object 0; the reader's error is thrown
// on the caller's thread as CSimpleException. On the worker (a nested read) it reads at once.
CMetaPointer mdLoadMetaFile(const CString &strFileName);
CMetaPointer mdLoadMetaFileFromStream(CStream &strm);
