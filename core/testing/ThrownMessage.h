#pragma once
// The message of the engine exception that an action throws, for tests that check what a failure says.

#include "core/base/Exception.h"

#include <string>

// The message of the exception of class E that the action throws; "" when it throws none. An exception of
// another class passes through, so a test that expects one class of failure does not accept another.
template <class E = CException, class F> std::string tstMessageOf(F fnAction) {
  try {
    fnAction();
  } catch (const E &ex) {
    return ex.GetMessage();
  }
  return "";
}
