// The statistics record: its per-type entries, their names, the bound on the type byte, and the labels that
// the metadata shows.

#include "core/meta/DataType.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/network/NetStats.h"

#include <gtest/gtest.h>

namespace {

TEST(NetStats, PerTypeEntriesAreNamedAndBounded) {
  CNetworkStats ns;
  EXPECT_STREQ(ns.ns_ntsTotalVolume.nts_strName, "Total");
  // The count of 255 makes 0 to 254 the valid types. The ASSERT ends the test here on a mismatch,
  // as the cases below index up to 254.
  ASSERT_EQ(ns.ns_antsMessageTypeVolume.Count(), 255);
  struct Case {
    INDEX iType;
    const char *strName;
  };
  // The samples cover both ends of the table and the border of the named entries: 19 still has a
  // name, while 20 and 254 exist with an empty one.
  const Case acases[] = {{0, "Invalid"},         {5, "Disconnect"},         {7, "Handle remap list"},
                         {14, "Reliable RPC"},   {19, "Post world change"}, {20, ""},
                         {254, ""}};
  for (const Case &c : acases) {
    CNetTrafficStats *pnts = ns.GetTypeStats(c.iType);
    ASSERT_NE(pnts, nullptr) << c.iType;
    EXPECT_STREQ(pnts->nts_strName, c.strName);
    EXPECT_EQ(pnts->nts_ctCount, 0);
  }
  // 255 is one past the last entry and -1 is below the first; both must give null, not a
  // neighbouring entry.
  EXPECT_EQ(ns.GetTypeStats(255), nullptr);
  EXPECT_EQ(ns.GetTypeStats(-1), nullptr);
  // This table is indexed by a byte's value, so it needs a slot for 255, which the type table
  // lacks.
  EXPECT_EQ(ns.ns_aulByteValueStats[255], 0u);
  EXPECT_EQ(net_nsNetStats.ns_antsMessageTypeVolume.Count(), 255);
}

TEST(NetStats, MetadataLabels) {
  // The static's initializer runs the registrations once per process, even when the test is
  // repeated.
  static const bool s_bRegistered = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  ASSERT_TRUE(s_bRegistered);
  struct Case {
    const char *strClass, *strMember, *strLabel;
  };
  // Labels are compared character by character, so changing a label's text in the metadata means
  // changing it here too.
  const Case acases[] = {
      {"CNetTrafficStats", "nts_ulCompressed", "After compresion"},
      {"CNetworkStats", "ns_antsMessageTypeVolume", "Per message type"},
      {"CNetworkStats", "ns_aulByteValueStats", "Byte value stats"},
      {"CDataReductionStats", "drs_ctFLOATChanged", "FLOAT non Quantized"},
      {"CPacketBufferStats", "pbs_slBandwidthLimit", "bandwidth"},
  };
  for (const Case &c : acases) {
    CDataType *pdt = mdtFindTypeByName(c.strClass);
    ASSERT_NE(pdt, nullptr) << c.strClass;
    ASSERT_NE(pdt->AsStruct(), nullptr);
    const CDataType_StructMember *psm = pdt->AsStruct()->FindMember(c.strMember);
    ASSERT_NE(psm, nullptr) << c.strMember;
    EXPECT_STREQ(psm->GetLabel(), c.strLabel);
  }
}

} // namespace
