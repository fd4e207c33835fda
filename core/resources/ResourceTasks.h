#pragma once
// Resource tasks: work that only the main thread may do for a resource (uploads of textures, vertex buffers
// and sounds to the graphics and sound layers). Posted on the main thread a task runs at once; posted on any
// other thread it is queued on its resource, and the resource carries the resolve-before-use bit until the
// main thread runs the queue: at the next resolution of a Ptr to it there, or while the main thread waits
// for a load.
//
// Lock order: the reference lock, then the task-queue lock. The queue lock is held while tasks run (so a
// resource cannot be destroyed under its running task), and with it the reference lock: a task must
// therefore not wait for a resource load.

#include "core/base/Types.h"
#include "core/meta/Object.h"

class CResource;

// The base of resource tasks. Tasks are made with memNew and deleted with memDeleteObject once they have
// run or have been dropped.
class CResourceTask : public CObject {
  MD_DECLARE_CLASS(CResourceTask)
public:
  ~CResourceTask() override;
  // The work, on the main thread; the resource is null for a task posted without one.
  virtual void Execute(CResource *prs) = 0;
};

// True on the main thread (as the thread registry tells it).
BOOL resIsMainThread();

// On the main thread runs the task with the resource at once and deletes it; elsewhere queues it on the
// resource (a null resource has a queue of its own) and sets the resource's resolve-before-use bit.
void resPostResourceTask(CResource *prs, CResourceTask *ptask);
// Runs every queued task, of every resource; returns how many ran. The tasks of one resource run first,
// then its last, then the rest in the same way (A, B, C run as A, C, B). A task that throws is logged.
INDEX resRunPendingTasks();
// Deletes, without running them, the tasks queued for a resource; returns how many were dropped.
INDEX resDropPendingTasks(CResource *prs);
// A resource whose state moved into another object (an object of an older format converted after loading):
// the record the resource system keeps of the old one, its queue of tasks, becomes the new one's, so that the
// work posted for it reaches the object that now holds its state. Nothing when the old one has no record.
void resObjectMoved(CResource *prsOld, CResource *prsNew);
