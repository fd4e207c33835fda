#pragma once
// The force-feedback mouse, driven through an outside wrapper module ("Bin/ImmWrapper.module") that the
// engine loads at start-up. When the wrapper finds a mouse, the engine picks a project file of force effects
// for the mouse's product name from "Data/IFeel.txt" (lines of "<device> <project file>", either word may be
// quoted; a "Default" line names the fallback) and loads it into the device. Every failure is logged and the
// engine runs on without force feedback.

#include "core/base/String.h"
#include "core/base/Types.h"

class CDynamicLoader;

// Loads the wrapper when it is not loaded yet and asks it for a device; TRUE when a mouse was found. The
// handles are passed on to the wrapper as they are.
BOOL ffbStartup(void **phInstance, void **phWindow);
// Deletes the device, forgets the wrapper's entry points and unloads the wrapper.
void ffbShutdown();
// The mouse's product name, or "" when the wrapper cannot tell.
CString ffbGetProductName();
// The project file for the mouse; "" when "Data/IFeel.txt" cannot be read.
CString ffbFindProjectFile();
inline CString ffbGetProjectName() { return ffbFindProjectFile(); }
// Loads a project file into the device; FALSE without a wrapper or when the wrapper refuses it.
BOOL ffbLoadProject(const CString &strFileName);

// The loader made for the wrapper: CDynamicLoader::Create unless set otherwise, which tests do to stand in
// for the wrapper. A loader is freed with memDelete, so the factory allocates it as CDynamicLoader::Create
// does, charged to CDynamicLoader. Null restores the default.
using FFeedbackLoaderFactory = CDynamicLoader *(*)();
void ffbSetLoaderFactory(FFeedbackLoaderFactory pfCreate);
