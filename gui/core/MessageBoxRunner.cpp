/*
 * Passes message box requests to one replaceable function pointer, kept in a function-local static
 * so that it is ready even for calls made during static initialisation.
 */
#include "gui/core/MessageBoxRunner.h"

#include "core/base/Console.h"

namespace {

FMessageBoxRunner &Runner() {
  static FMessageBoxRunner s_pfRunner = nullptr;
  return s_pfRunner;
}

} // namespace

FMessageBoxRunner guiSetMessageBoxRunner(FMessageBoxRunner pfRunner) {
  const FMessageBoxRunner pfOld = Runner();
  Runner() = pfRunner;
  return pfOld;
}

ULONG guiRunMessageBox(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault) {
  if (Runner() != nullptr) return Runner()(strCaption, strText, ulFlags, ulDefault);
  conLog("%1: %2\n", strCaption, strText);
  return MBF_CANCEL;
}
