// Disconnect and remote-call messages (argument stacks of 0 to 256 bytes) encoded into packets and decoded
// again, against memcpy of the same wire bytes in the same run: the byte rate of the message code over that
// of a plain copy.

#include "core/io/Stream.h"
#include "engine/network/NetRPC.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr INDEX BENCH_PACKET = 2006;
constexpr int BENCH_ROUNDS = 200;

// A mix like a busy session's: mostly calls of small to middling stacks, a few disconnects.
std::vector<CNetworkMessage *> &Messages() {
  static std::vector<CNetworkMessage *> apnm = [] {
    std::vector<CNetworkMessage *> apnmMade;
    for (INDEX iStack = 0; iStack <= 256; iStack += 8) {
      CStream strm;
      strm.OpenMemory();
      std::vector<UBYTE> aub(static_cast<size_t>(iStack));
      for (INDEX i = 0; i < iStack; i++) aub[size_t(i)] = UBYTE(i * 13);
      if (iStack > 0) strm.Write(aub.data(), iStack);
      CRPCMessage *prpc = iStack % 16 == 0 ? static_cast<CRPCMessage *>(netNewMessage<CReliableRPCMessage>())
                                           : netNewMessage<CUnreliableRPCMessage>();
      prpc->Init(TRUE, 0x01000000 + ULONG(iStack), iStack / 8, strm);
      apnmMade.push_back(prpc);
    }
    for (const char *str : {"", "VODOServer.Kicked=Kicked by the server.", "VODOServer.Timeout=Connection timed out."}) {
      CDisconnectMessage *pdm = netNewMessage<CDisconnectMessage>();
      pdm->dm_strExplanation = str;
      apnmMade.push_back(pdm);
    }
    return apnmMade;
  }();
  return apnm;
}

// Encodes every message into packets (a new packet when the next one doesn't fit) and decodes them all;
// returns the wire bytes.
size_t EncodeDecode(std::vector<UBYTE> &aubPackets, std::vector<INDEX> &actPacket) {
  static CDisconnectMessage dm;
  static CReliableRPCMessage rpcReliable;
  static CUnreliableRPCMessage rpcUnreliable;
  actPacket.clear();
  INDEX ctInPacket = 0;
  UBYTE *pub = aubPackets.data();
  for (CNetworkMessage *pnm : Messages()) {
    if (ctInPacket + pnm->GetSize() > BENCH_PACKET) {
      actPacket.push_back(ctInPacket);
      pub += BENCH_PACKET - ctInPacket;
      ctInPacket = 0;
    }
    UBYTE *pubBefore = pub;
    pnm->WriteToBuffer(pub, BENCH_PACKET - ctInPacket);
    ctInPacket += INDEX(pub - pubBefore);
  }
  actPacket.push_back(ctInPacket);
  size_t ctWire = 0;
  for (size_t iPacket = 0; iPacket < actPacket.size(); iPacket++) {
    const UBYTE *pubRead = aubPackets.data() + iPacket * BENCH_PACKET;
    const UBYTE *pubEnd = pubRead + actPacket[iPacket];
    while (pubRead < pubEnd) {
      const INDEX ctLeft = INDEX(pubEnd - pubRead);
      CNetworkMessage &nm = *pubRead == NMT_DISCONNECT     ? static_cast<CNetworkMessage &>(dm)
                            : *pubRead == NMT_RELIABLE_RPC ? static_cast<CNetworkMessage &>(rpcReliable)
                                                           : static_cast<CNetworkMessage &>(rpcUnreliable);
      if (!nm.ReadFromBuffer(pubRead, ctLeft)) return 0;
    }
    ctWire += size_t(actPacket[iPacket]);
  }
  return ctWire;
}

void BM_MessagesVersusMemcpy(benchmark::State &state) {
  std::vector<UBYTE> aubPackets(size_t(BENCH_PACKET) * 64);
  std::vector<UBYTE> aubCopy(aubPackets.size());
  std::vector<INDEX> actPacket;
  double dMessages = 0, dCopy = 0;
  size_t ctBytes = 0;
  for (auto _ : state) {
    auto tp0 = std::chrono::steady_clock::now();
    size_t ctWire = 0;
    for (int i = 0; i < BENCH_ROUNDS; i++) ctWire = EncodeDecode(aubPackets, actPacket);
    auto tp1 = std::chrono::steady_clock::now();
    // The same wire bytes, packet by packet, copied once.
    for (int i = 0; i < BENCH_ROUNDS; i++) {
      for (size_t iPacket = 0; iPacket < actPacket.size(); iPacket++) {
        const size_t ofs = iPacket * BENCH_PACKET;
        memcpy(aubCopy.data() + ofs, aubPackets.data() + ofs, size_t(actPacket[iPacket]));
      }
      benchmark::ClobberMemory();
    }
    auto tp2 = std::chrono::steady_clock::now();
    dMessages += std::chrono::duration<double>(tp1 - tp0).count();
    dCopy += std::chrono::duration<double>(tp2 - tp1).count();
    ctBytes += ctWire * BENCH_ROUNDS;
  }
  state.counters["messages_MBps"] = double(ctBytes) / dMessages / 1e6;
  state.counters["memcpy_MBps"] = double(ctBytes) / dCopy / 1e6;
  state.counters["ratio"] = dCopy / dMessages;
}
BENCHMARK(BM_MessagesVersusMemcpy)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
