#pragma once
// Long operations of the graphics front end (reloading every texture after an API change) keep the network
// session's connection check running while they work, so a lost connection is noticed and reported during
// them too. The network layer, which stands above the graphics front end, installs the check; until then
// there is nothing to check.

#include "core/base/Time.h"
#include "core/base/Types.h"

using FConnectionCheck = void (*)();
// Installs the check (null for none); returns the previous one.
FConnectionCheck gfxSetConnectionCheckHook(FConnectionCheck pfCheck);
// Runs the check once, when there is one.
void gfxCheckConnection();

// Paces the check inside a long loop: Tick runs it when at least GFX_CONNECTION_CHECK_PERIOD_MS has passed
// since the last check (or since the pacer was made), so a quick loop does not check at all.
inline constexpr SQUAD GFX_CONNECTION_CHECK_PERIOD_MS = 100;
class CConnectionCheckPacer {
public:
  CConnectionCheckPacer();
  void Tick();

private:
  Time ccp_tmLast;
};
