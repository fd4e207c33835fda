// Network messages read from received bytes: the disconnect message and both RPC kinds, from a buffer and
// from a stream; what reads back whole must write the same bytes again.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "engine/network/NetRPC.h"
#include "fuzz/FuzzTarget.h"

#include <cstring>
#include <vector>

namespace {

void ReadBoth(CNetworkMessage &nm, const UBYTE *pubData, SLONG slSize) {
  const UBYTE *pub = pubData;
  if (nm.ReadFromBuffer(pub, slSize)) {
    const INDEX ctRead = INDEX(pub - pubData);
    if (ctRead > slSize || ctRead != nm.GetSize()) abort();
    std::vector<UBYTE> aub(size_t(nm.GetSize()));
    UBYTE *pubOut = aub.data();
    if (!nm.WriteToBuffer(pubOut, INDEX(aub.size()))) abort();
    // The script flag is written as 0 or 1, so only a flag byte of 0 or 1 comes back as it was.
    if (nm.nm_iType == NMT_DISCONNECT || pubData[1] <= 1) {
      if (memcmp(aub.data(), pubData, aub.size()) != 0) abort();
    }
  }
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  nm.ReadFromStream(strm);
}

} // namespace

TELMORA_FUZZ_TARGET(net_messages) {
  CDisconnectMessage dm;
  CReliableRPCMessage rpcReliable;
  CUnreliableRPCMessage rpcUnreliable;
  CNetworkMessage *apnm[] = {&dm, &rpcReliable, &rpcUnreliable};
  for (CNetworkMessage *pnm : apnm) {
    try {
      ReadBoth(*pnm, pubData, slSize);
    } catch (CException &) {
      // A short stream or a foreign type is refused; the other kinds still get their turn.
    }
  }
}
