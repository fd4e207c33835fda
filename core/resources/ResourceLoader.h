#pragma once
// The resource loader's tasks for the main thread: work that only the main thread may do for a resource
// (uploads to the graphics and sound layers) is queued on the resource by the loader thread and run on the
// main thread before the resource is next used there.
//
// The loader thread is not running yet, so nothing is ever queued: these are the calls that resources make
// of it, with the bodies that an empty queue gives.

#include "core/base/Types.h"

class CResource;

// Runs every queued task; returns how many ran.
INDEX resRunPendingTasks();
// Deletes, without running them, the tasks queued for a resource; returns how many were dropped.
INDEX resDropPendingTasks(CResource *prs);
