// The core's own services. The thread registry is started first and stopped last of all: both of its
// services sit at the lowest level and priority of "Group.Application", and their names order them.

#include "core/meta/Service.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/Threads.h"

MD_MODULE("Core");

SVC_DECLARE_SERVICE(MultiThreading, Application, 0, 0, SST_AUTOMATIC, thrStartMultiThreading, thrStopMultiThreading);
SVC_DECLARE_SERVICE(MultiThreading_System, Application, 0, 0, SST_AUTOMATIC, thrStartMultiThreadingSystem,
                    thrStopMultiThreadingSystem);
SVC_DECLARE_SERVICE(Window, Application, 0, 2, SST_AUTOMATIC, sysStartWindow, sysStopWindow);
// Its stop destroys the main system window and its children.
SVC_DECLARE_SERVICE(Window_System, Application, 0, 2, SST_AUTOMATIC, sysStartWindowSystem, sysStopWindowSystem);
// Empty start and stop.
SVC_DECLARE_SERVICE(PerFrameUpdates, Application, 10, 100, SST_AUTOMATIC, nullptr, nullptr);
