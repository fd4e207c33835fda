// The device registry: the null device, the order that start-up lists devices in, a device registered twice,
// and every device freed at shutdown.

#include "core/platform/KeyboardMouseDevice.h"
#include "engine/entry/EngineHooks.h"
#include "engine/input/InputDevices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A device that counts how many of its kind were destroyed.
class CCountedDevice : public CNullInputDevice {
public:
  explicit CCountedDevice(int &ctDestroyed) : cd_ctDestroyed(ctDestroyed) {}
  ~CCountedDevice() override { cd_ctDestroyed++; }
  CString GetDeviceName() const override { return "Counted"; }

private:
  int &cd_ctDestroyed;
};

class InputDevicesTest : public testing::Test {
protected:
  void SetUp() override { inpShutdown(); }
  void TearDown() override { inpShutdown(); }
};

} // namespace

TEST_F(InputDevicesTest, TheNullDeviceNamesOnlyTheBasicControlsAndReadsZero) {
  CNullInputDevice nd;
  EXPECT_STREQ(nd.GetDeviceName(), "None");
  EXPECT_STREQ(nd.GetDeviceLabel(), "None");
  EXPECT_EQ(nd.GetControlCount(), 0);
  EXPECT_TRUE(nd.IsAvailable());
  EXPECT_FALSE(nd.id_bRegistered);
  struct NameCase {
    INDEX iControl;
    const char *strName;
  };
  // The labels are the control names too; past the basic controls there is nothing.
  const NameCase cases[] = {{0, "None"}, {1, "Enter"}, {3, "Arrow Left"}, {11, "F4"}, {12, ""}, {-1, ""}};
  for (const NameCase &c : cases) {
    EXPECT_STREQ(nd.GetControlName(c.iControl), c.strName) << c.iControl;
    EXPECT_STREQ(nd.GetControlLabel(c.iControl), c.strName) << c.iControl;
  }
  nd.Update();
  for (INDEX iControl : {0, 1, 11, 12, -1}) EXPECT_EQ(nd.GetControlValue(iControl), 0.0f) << iControl;
}

TEST_F(InputDevicesTest, BasicControlNamesEndAtTwelveAndTheFirstHasNoLabel) {
  EXPECT_STREQ(inpGetBasicControlName(12), "");
  EXPECT_STREQ(inpGetBasicControlLabel(0), "");
  EXPECT_STREQ(inpGetBasicControlLabel(1), "Ok");
  EXPECT_STREQ(inpGetBasicControlLabel(8), "Function 1");
}

TEST_F(InputDevicesTest, StartUpListsTheNullDeviceThenTheKeyboardAndMouse) {
  // The engine's start-up reaches input through its hook.
  ASSERT_EQ(engGetHooks().eh_pfStartInput, &inpStartup);
  engGetHooks().eh_pfStartInput();
  ASSERT_EQ(inpGetDeviceCount(), 2);
  EXPECT_STREQ(inpGetDevice(0)->GetDeviceName(), "None");
  EXPECT_STREQ(inpGetDevice(1)->GetDeviceName(), "Keyboard+Mouse");
  EXPECT_NE(dynamic_cast<CKeyboardMouseDevice *>(inpGetDevice(1)), nullptr);
  EXPECT_TRUE(inpGetDevice(0)->id_bRegistered);
  EXPECT_TRUE(inpGetDevice(1)->id_bRegistered);
  EXPECT_EQ(inpGetDevice(2), nullptr);
  EXPECT_EQ(inpGetDevice(-1), nullptr);
  ASSERT_NE(inpGetControlBlockTable(), nullptr);
  EXPECT_EQ(inpGetControlBlockTable()->cbt_apBlocks.ssa_ctGrowStep, 16);

  // A second start-up while input runs makes no second set of devices.
  inpStartup();
  EXPECT_EQ(inpGetDeviceCount(), 2);
}

TEST_F(InputDevicesTest, ADeviceRegisteredTwiceIsListedOnceAndFreedOnce) {
  int ctDestroyed = 0;
  CCountedDevice *pcd = new CCountedDevice(ctDestroyed);
  inpRegisterDevice(pcd);
  inpRegisterDevice(pcd);
  inpRegisterDevice(nullptr);
  ASSERT_EQ(inpGetDeviceCount(), 1);
  EXPECT_EQ(inpGetDevice(0), pcd);
  EXPECT_TRUE(pcd->id_bRegistered);
  inpShutdown();
  EXPECT_EQ(ctDestroyed, 1);
  EXPECT_EQ(inpGetDeviceCount(), 0);
}

TEST_F(InputDevicesTest, ShutdownFreesEveryDeviceAndInputStartsAgain) {
  int ctDestroyed = 0;
  inpStartup();
  inpRegisterDevice(new CCountedDevice(ctDestroyed));
  inpRegisterDevice(new CCountedDevice(ctDestroyed));
  ASSERT_EQ(inpGetDeviceCount(), 4);
  inpShutdown();
  EXPECT_EQ(ctDestroyed, 2);
  EXPECT_EQ(inpGetDeviceCount(), 0);
  EXPECT_EQ(inpGetControlBlockTable(), nullptr);

  inpStartup();
  ASSERT_EQ(inpGetDeviceCount(), 2);
  EXPECT_STREQ(inpGetDevice(0)->GetDeviceName(), "None");
}

TEST_F(InputDevicesTest, ManyRegistrationsAndARepeatedShutdownFreeEachDeviceOnce) {
  int ctDestroyed = 0;
  inpStartup();
  CCountedDevice *pcdFirst = new CCountedDevice(ctDestroyed);
  inpRegisterDevice(pcdFirst);
  for (int i = 1; i < 200; i++) {
    inpRegisterDevice(new CCountedDevice(ctDestroyed));
    inpRegisterDevice(pcdFirst);
  }
  ASSERT_EQ(inpGetDeviceCount(), 2 + 200);
  inpShutdown();
  inpShutdown();
  EXPECT_EQ(ctDestroyed, 200);
  EXPECT_EQ(inpGetDeviceCount(), 0);
  EXPECT_EQ(inpGetControlBlockTable(), nullptr);
}

// A program that ends without the engine's shutdown still frees its devices once, the keyboard's among them,
// in a process of its own where the registry and the message pump start from nothing.
namespace {
// ctBefore of the program's own devices are registered before input starts (the first of them then comes
// before the message pump's observer list that the keyboard device joins), the rest after it.
void RegisterAndExit(int ctBefore) {
  struct CReportingDevice : CNullInputDevice {
    ~CReportingDevice() override {
      static int s_ctFreed = 0;
      std::fprintf(stderr, "freed %d\n", ++s_ctFreed);
    }
  };
  for (int i = 0; i < ctBefore; i++)
    inpRegisterDevice(new CReportingDevice);
  inpStartup();
  for (int i = ctBefore; i < 3; i++)
    inpRegisterDevice(new CReportingDevice);
  std::exit(0);
}
} // namespace

TEST(InputDevicesDeathTest, DevicesLeftAtExitAreFreedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int ctBefore : {0, 1, 3}) {
    SCOPED_TRACE(ctBefore);
    EXPECT_EXIT(RegisterAndExit(ctBefore), testing::ExitedWithCode(0), "freed 3\n$");
  }
}
