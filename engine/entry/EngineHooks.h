#pragma once
// What the engine's start-up and shutdown call in the subsystems that are built beside it: script modules,
// the built-in image, text and sound file types, materials, input, sound and the force-feedback mouse. Each subsystem fills its entries when it is linked
// into the program (from a static initialiser, before the entry point); an entry left empty is skipped, so
// the engine starts without that subsystem.

#include "core/base/String.h"
#include "core/base/Types.h"

struct CEngineHooks {
  // Registers the resource file-type handler of script modules (before the built-in handlers).
  void (*eh_pfRegisterScriptFileType)() = nullptr;
  // The built-in resource file-type handlers, registered in this order: TGA import, plain text, wave. They
  // are filled from the start with the resource layer's handlers; a subsystem may replace them.
  void (*eh_pfRegisterTGAFileType)() = nullptr;
  void (*eh_pfRegisterTextFileType)() = nullptr;
  void (*eh_pfRegisterWaveFileType)() = nullptr;
  // Registers the resource file-type handler of MP3 sound (after the built-in handlers).
  void (*eh_pfRegisterMP3FileType)() = nullptr;
  // Creates the default material attributes.
  void (*eh_pfCreateDefaultMaterials)() = nullptr;
  // Starts input.
  void (*eh_pfStartInput)() = nullptr;
  // Starts sound with an API choice (0: the default); a failure throws a CException.
  void (*eh_pfStartSound)(INDEX iAPI) = nullptr;
  // Starts the force-feedback mouse; false when it does not start. On success strProject holds the name of
  // the project that the device reports (may be empty).
  BOOL (*eh_pfStartForceFeedback)(CString &strProject) = nullptr;
  // Loads a force-feedback project; false when it cannot be loaded.
  BOOL (*eh_pfLoadForceFeedbackProject)(const CString &strProject) = nullptr;
  // Shuts the force-feedback mouse down.
  void (*eh_pfStopForceFeedback)() = nullptr;
  // Stops input at the engine's shutdown: the devices go while the host's message pump they watch still exists.
  void (*eh_pfStopInput)() = nullptr;
};

// The process-wide entries, for the subsystems to fill.
CEngineHooks &engGetHooks();
