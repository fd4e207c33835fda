// The keyboard-and-mouse device's settings as console variables of the "Engine" module.

#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/Registration.h"
#include "core/platform/KeyboardMouseDevice.h"

#include <gtest/gtest.h>

// Looks each setting up by name and then by alias, and expects the same record both times.
// Comparing addresses shows that the console variable is the device's own global, not a copy of
// its value.
TEST(InputSettingsTest, TheMouseSettingsAreConsoleVariablesAtTheDevicesGlobals) {
  // The core types come first because the GetType check below needs BOOL and FLOAT to be
  // registered.
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  struct Case {
    const char *strName;
    const void *pAddress;
    const char *strType;
    const char *strAlias;
  };
  const Case cases[] = {
      {"inp_bMouseSmoothing", &inp_bMouseSmoothing, "BOOL", "Mouse smoothing"},
      {"inp_fMouseSensitivity", &inp_fMouseSensitivity, "FLOAT", "Mouse sensitivity"},
      {"inp_bInvertMouseY", &inp_bInvertMouseY, "BOOL", "Invert mouse Y"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    // Stops the test here on a missing variable, since the checks below dereference the record.
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_pAddress, c.pAddress);
    EXPECT_STREQ(pmg->mg_tpType.GetName().ConstData(), c.strType);
    EXPECT_NE(pmg->mg_tpType.GetType(), nullptr) << "the type is registered";
    EXPECT_EQ(pmg->mg_ulFlags, 6u) << "a user's setting";
    EXPECT_EQ(pmg->mg_idAlias, IDENT(c.strAlias));
    EXPECT_EQ(mdFindGlobalByAliasName(c.strAlias), pmg);
  }
}
