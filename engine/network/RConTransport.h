#pragma once
// The remote console's transports: the message layout, the bounded per-direction message queue, the abstract
// transport that carries whole messages between a server end and its client ends, the in-process transport
// and the registry that maps a transport's short name to its class.
//
// A message is a byte string that starts with a 32-bit little-endian type; its strings are CString::Write
// strings. Everything a transport hands out came from another end: readers bound every length they meet.

#include "core/base/Mutex.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/Object.h"

class CStream;

// Message types.
inline constexpr ULONG RCM_HELLO = 0;   // client to server, nothing after the type
inline constexpr ULONG RCM_COMMAND = 1; // client to server, a CString command line
inline constexpr ULONG RCM_OUTPUT = 2;  // server to client, a 32-bit console level, then a CString line

// The budget of one message queue, in bytes, read at every push.
extern SLONG rcon_slMaxBufferSize;

// The text delivered in place of the messages that a full queue dropped.
inline constexpr const char *RCON_OVERFLOW_TEXT =
    "RCon buffer too small. Size can be ajdusted with 'rcon_slMaxBufferSize' cvar.\n";

// The bytes of one message, shared by every queue it was pushed into: a broadcast to many clients reads its
// message once. Counted by the queues that hold it; they are used by one thread at a time (their owner's).
struct CRConMessage {
  CStaticArray<UBYTE> rm_aubBytes;
  INDEX rm_ctReferences = 1;
};
// Copies the whole stream, from its start, into a new message with one reference. A stream that cannot be
// read whole gives null (a part of a message is never delivered) and the reason in *pstrError.
CRConMessage *rconReadMessage(CStream &strmMessage, CString &strError);
void rconReleaseMessage(CRConMessage *prm);

// A first-in first-out queue of whole messages. A push is taken while the total is within the budget (so one
// message may take it past); past the budget messages are dropped and a single overflow entry stands for
// each run of them.
class CRConBuffer {
public:
  CRConBuffer() = default;
  ~CRConBuffer();
  CRConBuffer(const CRConBuffer &) = delete;
  CRConBuffer &operator=(const CRConBuffer &) = delete;

  // Copies the whole stream, from its start, as one message. A stream that cannot be read whole is dropped
  // (a part of a message is never delivered) and the reason goes to *pstrError for the caller to report:
  // the caller may hold a lock that the console's listeners also take. TRUE unless it was dropped so.
  BOOL Push(CStream &strmMessage, CString *pstrError = nullptr);
  // Queues a message read before, taking a reference of its own when it is kept.
  void PushMessage(CRConMessage *prm);
  // Writes the first message into the stream and rewinds it; nothing on an empty queue. The overflow entry
  // comes out as an output message at the error level holding RCON_OVERFLOW_TEXT.
  void Pop(CStream &strmOut);
  BOOL IsEmpty() const { return rb_iFirst == rb_apEntries.Count(); }
  SLONG GetTotal() const { return rb_slTotal; }
  void Clear();

private:
  SLONG rb_slTotal = 0;
  // The entries from rb_iFirst on are queued; the ones before it were taken and are dropped when the queue
  // runs empty or they are half of it, so a long queue is neither moved at every pop nor grown by steps. A
  // null entry is the overflow marker.
  CStaticStackArray<CRConMessage *> rb_apEntries;
  INDEX rb_iFirst = 0;
};

// The transport interface. One object is either a server end (after StartServer; it serves any number of
// clients) or a client end (after Connect; one server). "Client" is the transport's own client identifier;
// a client end sends with -1.
class CRConTransport : public CObject {
  MD_DECLARE_CLASS(CRConTransport)
public:
  CRConTransport() = default;
  ~CRConTransport() override;

  virtual BOOL StartServer() = 0;
  virtual BOOL Connect(const CString &strAddress) = 0;
  // Periodic server-side housekeeping.
  virtual void Update() = 0;
  virtual BOOL Disconnect() = 0;
  // Prints this transport and its clients to the console at the info level.
  virtual void DumpConnections() = 0;
  virtual BOOL IsConnected() = 0;
  virtual CString GetErrorText();
  virtual BOOL IsLocal();
  virtual void UploadFile(const CString &strLocalPath, const CString &strRemoteName) = 0;
  virtual void DownloadFile(const CString &strRemoteName, const CString &strLocalPath) = 0;
  virtual void DeleteFile(const CString &strRemoteName) = 0;
  virtual BOOL FileExists(const CString &strRemoteName) = 0;
  virtual void Send(INDEX iClient, CStream &strmMessage) = 0;
  virtual void Broadcast(CStream &strmMessage) = 0;
  // TRUE when a message was taken; the stream then holds it from position 0.
  virtual BOOL Receive(CStream &strmMessage, INDEX &iClient) = 0;
};

// The in-process transport: client ends are listed process-wide and the server end reaches them through the
// list. Every operation that touches the list or a queue holds the local-transport lock, so client ends on
// other threads may send while the server receives.
class CRConLocalTransport : public CRConTransport {
  MD_DECLARE_CLASS(CRConLocalTransport)
public:
  CRConLocalTransport() = default;
  // A client end that is still listed leaves the list.
  ~CRConLocalTransport() override;

  BOOL StartServer() override;
  BOOL Connect(const CString &strAddress) override;
  void Update() override {}
  BOOL Disconnect() override;
  void DumpConnections() override;
  BOOL IsConnected() override { return TRUE; }
  BOOL IsLocal() override { return TRUE; }
  void UploadFile(const CString &, const CString &) override {}
  void DownloadFile(const CString &, const CString &) override {}
  void DeleteFile(const CString &) override {}
  BOOL FileExists(const CString &) override { return FALSE; }
  void Send(INDEX iClient, CStream &strmMessage) override;
  void Broadcast(CStream &strmMessage) override;
  BOOL Receive(CStream &strmMessage, INDEX &iClient) override;

  BOOL lt_bClient = FALSE;
  CRConBuffer lt_rbClientToServer;
  CRConBuffer lt_rbServerToClient;
};

// The number of listed local client ends.
INDEX rconGetLocalClientCount();

// The registry. Names compare without regard to case.
void rconRegisterTransportType(const CString &strName, const CString &strClassName);
void rconUnregisterTransportType(const CString &strName, const CString &strClassName);
// A new object of the class registered under the name, or null (unknown name, failed creation, a class that
// is not a transport). The caller deletes it with memDeleteObject.
CRConTransport *rconCreateTransport(const CString &strName);
// rconCreateTransport, then StartServer; null (and nothing left over) when either fails.
CRConTransport *rconCreateServerTransport(const CString &strName);
