#include "core/resources/ResourceLoader.h"

INDEX resRunPendingTasks() { return 0; }

INDEX resDropPendingTasks(CResource *) { return 0; }
