// The settings that the keyboard-and-mouse device reads at each update. The device lives in the platform
// layer, below the metadata, so the engine declares its variables as console variables.

#include "core/meta/Registration.h"
#include "core/platform/KeyboardMouseDevice.h"

MD_MODULE("Engine");

MD_VARIABLE_AS(inp_bMouseSmoothing, "BOOL", 6, "Mouse smoothing");
MD_VARIABLE(inp_fMouseSensitivity, 6, "Mouse sensitivity");
MD_VARIABLE_AS(inp_bInvertMouseY, "BOOL", 6, "Invert mouse Y");
