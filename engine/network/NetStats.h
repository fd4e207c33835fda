#pragma once
// The global record of network traffic, which the network component fills and the metadata shows; the
// client bandwidth settings and the packet-buffer settings of latency emulation.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

struct CNetTrafficStats {
  MD_DECLARE_STRUCT(CNetTrafficStats)
public:
  INDEX nts_ctCount = 0;
  ULONG nts_ulUncompressed = 0;
  ULONG nts_ulDataReduced = 0;
  ULONG nts_ulCompressed = 0;
  CString nts_strName;
};

struct CDataReductionStats {
  MD_DECLARE_STRUCT(CDataReductionStats)
public:
  INDEX drs_ctUBYTE4bit = 0;
  INDEX drs_ctUBYTE8bit = 0;
  INDEX drs_ctUWORD8bit = 0;
  INDEX drs_ctUWORD16bit = 0;
  INDEX drs_ctULONG8bit = 0;
  INDEX drs_ctULONG16bit = 0;
  INDEX drs_ctULONG24bit = 0;
  INDEX drs_ctULONG32bit = 0;
  INDEX drs_ctFLOAT = 0;
  INDEX drs_ctFLOATChanged = 0;
  INDEX drs_ctBOOL = 0;
  INDEX drs_ctHANDLEVAL = 0;
  INDEX drs_ctStringIndex = 0;
};

// The number of per-type entries: one per value of the type byte but the last.
constexpr INDEX NET_STATS_TYPE_ENTRIES = 255;

struct CNetworkStats {
  MD_DECLARE_STRUCT(CNetworkStats)
public:
  CNetworkStats();
  // The per-type entry of a message type byte; null for a value without an entry (255 and beyond), so that
  // a hostile type byte can't count outside the array.
  CNetTrafficStats *GetTypeStats(INDEX iType);

  CNetTrafficStats ns_ntsTotalVolume;
  FLOAT ns_fCompressionRatio = 0.0f;
  FLOAT ns_fAdaptiveCompressionRatio = 0.0f;
  ULONG ns_ulNumPackets = 0;
  ULONG ns_ulAvgPacketSize = 0;
  ULONG ns_ulMessageOverhead = 0;
  INDEX ns_ctZeroSizedUpdates = 0;
  CStaticStackArray<CNetTrafficStats> ns_antsMessageTypeVolume;
  CDataReductionStats ns_drsDataStats;
  ULONG ns_aulByteValueStats[256] = {};
};

struct CPacketBufferStats {
  MD_DECLARE_STRUCT(CPacketBufferStats)
public:
  FLOAT pbs_fLatencyLimit = 0.0f;
  FLOAT pbs_fLatencyVariation = 0.0f;
  SLONG pbs_slBandwidthLimit = 0;
};

extern CNetworkStats net_nsNetStats;
extern CPacketBufferStats net_pbsLatencyEmulation;
extern INDEX cli_iBPSQualityTreshold;
extern INDEX cli_iHighQualityBPS;
extern INDEX cli_iLowQualityBPS;
extern INDEX cli_iMaxBPS;
extern INDEX cli_iMaxOutBPS;

// Declared for scripts; the network component keeps its own counting.
void netResetNetStats();
void netDumpMemberStats();
