#pragma once
// The start of the graphics front end at engine start-up.

#include "core/base/Types.h"

// Starts the graphics front end with an API choice (0: the default); a failure throws a CException.
void engStartGraphics(INDEX iAPI);
