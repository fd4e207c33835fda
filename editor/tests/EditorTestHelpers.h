#pragma once
// Small helpers that several of the editor's tests share: the steps of a registered kind that do nothing or
// make a document panel's interface, and a few values the tests compare with.

#include "core/base/Ident.h"
#include "core/base/MathFunctions.h"
#include "core/base/Memory.h"
#include "core/base/Types.h"
#include "editor/DocumentPanel.h"

#include <string>
#include <vector>

inline IGuiObject *CreateDocumentInterface() { return memNew<IDocumentPanel>(); }
inline void InitializeNothing(IDENT, IGuiObject *) {}
inline void ClassInitNothing() {}

// The record of the backups that a crash leaves for the next start.
inline constexpr const char *AUTORECOVERY_RECORD = "Temp/AutoRecovery.txt";

using Strings = std::vector<std::string>;
