// Network statistics records and their labels.

#include "engine/network/NetStats.h"

#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "engine/network/NetMessage.h"

// Describes the network statistics records to the type system, defines the global instances and
// rate settings, and registers them as variables and functions. The CNetworkStats constructor
// prepares one traffic record for each type index, and GetTypeStats later finds a record by using
// the message type directly as that index.
MD_MODULE("Engine");

MD_BEGIN_CLASS(CNetTrafficStats, void, 1, MDO_CREATABLE)
  MD_MEMBER(nts_ctCount, "5").Label("Count")
  MD_MEMBER(nts_ulUncompressed, "1").Label("Uncompressed")
  MD_MEMBER(nts_ulDataReduced, "2").Label("After data reduction")
  MD_MEMBER(nts_ulCompressed, "3").Label("After compresion")
  MD_MEMBER(nts_strName, "4")
MD_END_CLASS();

// The quoted strings are distinct within each class and don't follow the listing order: here "13"
// stands between "9" and "10". A new member needs one that its class doesn't use yet.
MD_BEGIN_CLASS(CDataReductionStats, void, 1, MDO_CREATABLE)
  MD_MEMBER(drs_ctUBYTE4bit, "1").Label("4bit UBYTEs")
  MD_MEMBER(drs_ctUBYTE8bit, "2").Label("8bit UBYTEs")
  MD_MEMBER(drs_ctUWORD8bit, "3").Label("8bit UWORDs")
  MD_MEMBER(drs_ctUWORD16bit, "4").Label("16bit UWORDs")
  MD_MEMBER(drs_ctULONG8bit, "5").Label("8bit ULONGs")
  MD_MEMBER(drs_ctULONG16bit, "6").Label("16bit ULONGs")
  MD_MEMBER(drs_ctULONG24bit, "7").Label("24bit ULONGs")
  MD_MEMBER(drs_ctULONG32bit, "8").Label("32bit ULONGs")
  MD_MEMBER(drs_ctFLOAT, "9").Label("FLOATs")
  MD_MEMBER(drs_ctFLOATChanged, "13").Label("FLOAT non Quantized")
  MD_MEMBER(drs_ctBOOL, "10").Label("BOOLean")
  MD_MEMBER(drs_ctHANDLEVAL, "11").Label("HANDLEVAL")
  MD_MEMBER(drs_ctStringIndex, "12").Label("String index")
MD_END_CLASS();

MD_BEGIN_CLASS(CNetworkStats, void, 1, MDO_CREATABLE)
  MD_MEMBER(ns_ntsTotalVolume, "1").Label("Total volume")
  MD_MEMBER(ns_fCompressionRatio, "2").Label("Compression ratio")
  MD_MEMBER(ns_fAdaptiveCompressionRatio, "8").Label("Adaptive compression ratio")
  MD_MEMBER(ns_ulNumPackets, "3").Label("Number of packets sent")
  MD_MEMBER(ns_ulAvgPacketSize, "4").Label("Average packet size")
  MD_MEMBER(ns_ulMessageOverhead, "9").Label("Message overhead")
  MD_MEMBER(ns_ctZeroSizedUpdates, "10").Label("Zero sized updates")
  MD_MEMBER(ns_antsMessageTypeVolume, "5").Label("Per message type")
  MD_MEMBER(ns_drsDataStats, "6").Label("Data reduction stats")
  MD_MEMBER(ns_aulByteValueStats, "7").Label("Byte value stats")
MD_END_CLASS();

MD_BEGIN_CLASS(CPacketBufferStats, void, 1, MDO_CREATABLE)
  MD_MEMBER(pbs_fLatencyLimit, "1").Label("latency")
  MD_MEMBER(pbs_fLatencyVariation, "2").Label("variation")
  MD_MEMBER(pbs_slBandwidthLimit, "3").Label("bandwidth")
MD_END_CLASS();

CNetworkStats::CNetworkStats() {
  ns_ntsTotalVolume.nts_strName = "Total";
  ns_antsMessageTypeVolume.Resize(NET_STATS_TYPE_ENTRIES);
  for (INDEX i = 0; i < NET_STATS_TYPE_ENTRIES; i++) {
    // A fresh record for each entry, so that no label carries over. Entries from NMT_COUNT on have
    // no message type and keep the name that a new record starts with.
    CNetTrafficStats nts;
    if (i < NMT_COUNT) nts.nts_strName = netGetMessageTypeLabel(i);
    ns_antsMessageTypeVolume.Push(nts);
  }
}

// Gives a pointer into the array itself, so the caller updates the record in place. A type outside
// the array, such as -1, gives null and must be checked for.
CNetTrafficStats *CNetworkStats::GetTypeStats(INDEX iType) {
  if (iType < 0 || iType >= ns_antsMessageTypeVolume.Count()) return nullptr;
  return &ns_antsMessageTypeVolume[iType];
}

// Its constructor runs during static initialisation, so netGetMessageTypeLabel must not depend on
// objects of other source files that are constructed at run time, whose order is not fixed.
CNetworkStats net_nsNetStats;
CPacketBufferStats net_pbsLatencyEmulation;
INDEX cli_iBPSQualityTreshold = 110000;
INDEX cli_iHighQualityBPS = 10000;
INDEX cli_iLowQualityBPS = 6000;
INDEX cli_iMaxBPS = 6000;
INDEX cli_iMaxOutBPS = 5000;

void netResetNetStats() {}
void netDumpMemberStats() {}

MD_VARIABLE(net_nsNetStats, 2);
MD_VARIABLE(net_pbsLatencyEmulation, 6);
MD_VARIABLE(cli_iBPSQualityTreshold, 6);
MD_VARIABLE(cli_iHighQualityBPS, 6);
MD_VARIABLE(cli_iLowQualityBPS, 6);
MD_VARIABLE(cli_iMaxBPS, 6);
MD_VARIABLE(cli_iMaxOutBPS, 6);
MD_FUNCTION(netResetNetStats, 2);
MD_FUNCTION(netDumpMemberStats, 2);
