#pragma once
// What the thread and task-pool tests share: the thread registry as the services leave it after start-up,
// stopped again after each test, and a wait until the threads a test made have settled.

#include "core/base/Types.h"
#include "core/platform/Threads.h"

#include <gtest/gtest.h>

// How long a test waits for an event before it fails instead of hanging; never reached when the code works.
inline constexpr ULONG WAIT_LIMIT_MS = 20000;

class CThreadRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    thrStartMultiThreading();
    thrStartMultiThreadingSystem();
  }
  void TearDown() override { thrStopMultiThreadingSystem(); }
};

// Waits until every thread created by the test has ended or is parked inactive.
inline void WaitForQuiet() {
  thrWaitAllInactive();
  thrReleaseAllInactive();
}
