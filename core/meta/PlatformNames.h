#pragma once
// The platforms of the files prepared for them (EPlatform, core/meta/CoreTypes.h) as text, and the names under
// which a file saved for a platform refers to other files.

#include "core/base/String.h"
#include "core/base/Types.h"

// The names of the platforms in a set of EPlatform bits ("PLA_PC", "PLA_XBOX"), joined by ","; other bits are
// ignored; "<unknown_platform>" when none is set.
CString mdGetPlatformNames(ULONG ulPlatforms);
// The name of a referenced file as a file saved for the platform stores it: for PLA_XBOX a name ending in
// ".ogg" (in any case) ends in ".wma" instead; otherwise the name as it is.
CString mdGetPlatformFileName(INDEX ePlatform, const CString &strFileName);
