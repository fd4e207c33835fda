#pragma once
// The engine's own resources, made at start-up.

// The engine's resource file "Bin/Engine.module" with its beacon, and the engine's process-wide beacon.
void engCreateBuiltInResources();
