#pragma once
// Work that runs where nobody can catch what it throws (a thread's function, a pass of a thread, a task):
// whatever it throws is reported by its message and goes no further. Internal to the platform layer.

#include "core/base/Exception.h"

#include <exception>

// Runs fnWork; the message of anything it throws goes to fnReport (a const char *), "unknown exception" for
// what is neither an engine exception nor a standard one.
template <class FWork, class FReport> void thrRunReportingExceptions(FWork fnWork, FReport fnReport) {
  try {
    fnWork();
  } catch (const CException &ex) {
    fnReport(ex.GetMessage());
  } catch (const std::exception &ex) {
    fnReport(ex.what());
  } catch (...) {
    fnReport("unknown exception");
  }
}
