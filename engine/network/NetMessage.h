#pragma once
// Network messages: one object per message, with a type, two batch sequence numbers and a body that each kind
// serialises itself, either into a raw byte buffer (a packet) or into a stream (demos and other recordings).
// Every read is bounded by the bytes available: a truncated or hostile buffer fails without reading past it.

#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/Object.h"

class CStream;

enum ENetworkMessageType : INDEX {
  NMT_NONE = 0,
  NMT_REQ_CONNECT = 1,
  NMT_REQ_CHALLENGE = 2,
  NMT_REP_CHALLENGE = 3,
  NMT_REP_CONNECT = 4,
  NMT_DISCONNECT = 5,
  NMT_SESSIONPARAMS = 6,
  NMT_REMAPLIST = 7,
  NMT_MODULEINDEX = 8,
  NMT_STRINGINDEX = 9,
  NMT_CREATE_ENTITY = 10,
  NMT_DELETE_ENTITY = 11,
  NMT_UPDATE = 12,
  NMT_INITIAL_UPDATE = 13,
  NMT_RELIABLE_RPC = 14,
  NMT_UNRELIABLE_RPC = 15,
  NMT_KEEPALIVE = 16,
  NMT_RELIABLE_KEEPALIVE = 17,
  NMT_PRE_WORLD_CHANGE = 18,
  NMT_POST_WORLD_CHANGE = 19,
  NMT_COUNT = 20,
};

// The longest text or argument block that a 16-bit length can carry.
constexpr INDEX NET_MAX_STRING_LENGTH = 65535;

// The name of a message type ("NMT_DISCONNECT"); the translated unknown-error text for other values.
const char *netGetMessageTypeName(INDEX iType);
// The statistics label of a message type ("Disconnect"); empty for values without one.
const char *netGetMessageTypeLabel(INDEX iType);

// Strings are a 16-bit little-endian length and the bytes, without a terminator. The buffer forms move the
// pointer past what they wrote or read and leave the available count alone. Texts over 65535 bytes are
// refused (an error line, FALSE) rather than sent with a wrapped length.
BOOL netWriteStringToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable, const CString &strText);
BOOL netReadStringFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable, CString &strText);
// The stream forms throw the stream's CFileException on a short stream; a text too long for the length word
// throws a CSimpleException before anything is written.
void netWriteStringToStream(CStream &strm, const CString &strText);
void netReadStringFromStream(CStream &strm, CString &strText);

class CNetworkMessage : public CObject {
public:
  CNetworkMessage() = default;
  CDataType *mdGetDataType() const override { return nullptr; }
  virtual void CopyFrom(const CNetworkMessage &nmOther) = 0;
  virtual CNetworkMessage *Clone() const = 0;
  virtual void Reset();
  virtual void OnNotify() {}
  virtual BOOL IsReliable() const = 0;
  // Bytes that the buffer form takes, header included.
  virtual INDEX GetSize() const = 0;
  virtual ULONG GetTargetHandle() const { return 0; }
  virtual void Dump() const;
  // The buffer forms: ctAvailable is the room (or the received bytes) from the pointer on.
  virtual BOOL WriteToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable) const = 0;
  virtual BOOL ReadFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable) = 0;
  virtual void WriteToStream(CStream &strm) const = 0;
  virtual void ReadFromStream(CStream &strm) = 0;

  INDEX nm_iType = NMT_NONE;
  INDEX nm_iBatchGeneralSequence = -1;
  INDEX nm_iBatchReliableSequence = -1;
  ULONG nm_ulFurther = 0;

protected:
  void CopyHeaderFrom(const CNetworkMessage &nmOther);
  // The one-byte header. The buffer forms lower the count; reading with nothing left fails.
  void WriteHeaderToBuffer(UBYTE *&pubBuffer, INDEX &ctAvailable) const;
  BOOL ReadHeaderFromBuffer(const UBYTE *&pubBuffer, INDEX &ctAvailable);
  void WriteHeaderToStream(CStream &strm) const;
  void ReadHeaderFromStream(CStream &strm);
};

// Messages live on the engine heap and go with memDeleteObject.
template <class T> T *netNewMessage() {
  void *p = memAllocate(sizeof(T), nullptr);
  return new (p) T();
}

class CDisconnectMessage : public CNetworkMessage {
public:
  CDisconnectMessage() { nm_iType = NMT_DISCONNECT; }
  void CopyFrom(const CNetworkMessage &nmOther) override;
  CNetworkMessage *Clone() const override;
  void Reset() override;
  BOOL IsReliable() const override { return TRUE; }
  INDEX GetSize() const override { return dm_strExplanation.Length() + 3; }
  void Dump() const override;
  BOOL WriteToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable) const override;
  BOOL ReadFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable) override;
  void WriteToStream(CStream &strm) const override;
  void ReadFromStream(CStream &strm) override;

  // A translatable key ("VODOServer.Kicked=Kicked by the server."), shown by the receiver in its language.
  CString dm_strExplanation;
};
