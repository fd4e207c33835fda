// Network messages: the type table, the header byte, the string encoding and the disconnect message.

#include "engine/network/NetMessage.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Translate.h"
#include "core/io/Stream.h"

#include <cstring>

namespace {

// Turns network messages into bytes and back, for a memory buffer or a stream. A message starts
// with one type byte; the disconnect message adds its explanation as a two-byte length followed by
// the text, without a terminator. The buffer functions move the caller's cursor and report failure
// by returning FALSE with an error line, while the stream functions throw. Type names and labels
// for the log come from one table that is searched by value.
struct SMessageTypeRow {
  INDEX iValue;
  const char *strName;
  const char *strLabel;
};

// Searched from the top, so the order of rows has no meaning to the code. The null name in the
// first row is deliberate input for netGetMessageTypeName, which skips such rows.
const SMessageTypeRow _amtrTypes[] = {
    {NMT_NONE, nullptr, "Invalid"},
    {NMT_REQ_CONNECT, "NMT_REQ_CONNECT", "Connect request"},
    {NMT_REQ_CHALLENGE, "NMT_REQ_CHALLENGE", "Challenge request"},
    {NMT_REP_CHALLENGE, "NMT_REP_CHALLENGE", "Challenge response"},
    {NMT_REP_CONNECT, "NMT_REP_CONNECT", "Connect response"},
    {NMT_DISCONNECT, "NMT_DISCONNECT", "Disconnect"},
    {NMT_SESSIONPARAMS, "NMT_SESSIONPARAMS", "Session params"},
    {NMT_REMAPLIST, "NMT_REMAPLIST", "Handle remap list"},
    {NMT_MODULEINDEX, "NMT_MODULEINDEX", "Module index"},
    {NMT_STRINGINDEX, "NMT_STRINGINDEX", "String index"},
    {NMT_CREATE_ENTITY, "NMT_CREATE_ENTITY", "Create entity"},
    {NMT_DELETE_ENTITY, "NMT_DELETE_ENTITY", "Delete entity"},
    {NMT_UPDATE, "NMT_UPDATE", "Update entity"},
    {NMT_INITIAL_UPDATE, "NMT_INITIAL_UPDATE", "Initial update"},
    {NMT_RELIABLE_RPC, "NMT_RELIABLE_RPC", "Reliable RPC"},
    {NMT_UNRELIABLE_RPC, "NMT_UNRELIABLE_RPC", "Unreliable RPC"},
    {NMT_KEEPALIVE, "NMT_KEEPALIVE", "Keepalive"},
    {NMT_RELIABLE_KEEPALIVE, "NMT_RELIABLE_KEEPALIVE", "Reliable keepalive"},
    {NMT_PRE_WORLD_CHANGE, "NMT_PRE_WORLD_CHANGE", "Pre world change"},
    {NMT_POST_WORLD_CHANGE, "NMT_POST_WORLD_CHANGE", "Post world change"},
};

const char *const _strCorrupted = "Corrupted data buffer - invalid string.";

} // namespace

// NMT_NONE and values outside the table both end in the translated "unknown" text; the result is
// never null.
const char *netGetMessageTypeName(INDEX iType) {
  for (const SMessageTypeRow &row : _amtrTypes) {
    if (row.iValue == iType && row.strName != nullptr) return row.strName;
  }
  return strTranslate("VODOErrorReporting.Unknown=Unknown error");
}

// Differs from the name lookup in two cases: NMT_NONE gives "Invalid", and a value outside the
// table gives an empty string.
const char *netGetMessageTypeLabel(INDEX iType) {
  for (const SMessageTypeRow &row : _amtrTypes) {
    if (row.iValue == iType) return row.strLabel;
  }
  return "";
}

BOOL netWriteStringToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable, const CString &strText) {
  const INDEX ctLength = strText.Length();
  // The length is stored in two bytes, so the limit must never be raised above 65535. Both tests
  // come before the first write: on failure the buffer and the cursor are unchanged.
  if (ctLength > NET_MAX_STRING_LENGTH) {
    conError("String of %1 bytes is too long for a network message.\n", ctLength);
    return FALSE;
  }
  if (ctLength + 2 > ctAvailable) {
    conError("Not enough space in the buffer to store the string.\n");
    return FALSE;
  }
  // Low byte first: a text of 300 bytes (0x12C) starts with 0x2C, 0x01, and the cursor moves on by
  // 302. netReadStringFromBuffer relies on this order.
  pubBuffer[0] = UBYTE(ctLength & 0xFF);
  pubBuffer[1] = UBYTE(ctLength >> 8);
  for (INDEX i = 0; i < ctLength; i++) pubBuffer[2 + i] = UBYTE(strText.ConstData()[i]);
  pubBuffer += ctLength + 2;
  return TRUE;
}

BOOL netReadStringFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable, CString &strText) {
  if (ctAvailable < 2) {
    conError("%1\n", _strCorrupted);
    return FALSE;
  }
  // Each byte is widened before the shift, so the result runs from 0 to 65535 and can't be
  // negative.
  const INDEX ctLength = INDEX(pubBuffer[0]) | (INDEX(pubBuffer[1]) << 8);
  pubBuffer += 2;
  // ctAvailable still counts the two length bytes already passed, hence the + 2: a length of 5
  // with 6 bytes available is refused, as 7 are needed.
  if (ctAvailable < ctLength + 2) {
    conError("%1\n", _strCorrupted);
    return FALSE;
  }
  // A text holds no NUL: a string with one would lose its tail, and the message would no longer measure
  // what was read.
  if (memchr(pubBuffer, 0, size_t(ctLength)) != nullptr) {
    conError("%1\n", _strCorrupted);
    return FALSE;
  }
  // Assigned only after all the checks, so a refused string leaves the caller's text as it was.
  // The length is passed along because the bytes have no terminator.
  strText = CString(reinterpret_cast<const char *>(pubBuffer), ctLength);
  pubBuffer += ctLength;
  return TRUE;
}

void netWriteStringToStream(CStream &strm, const CString &strText) {
  const INDEX ctLength = strText.Length();
  if (ctLength > NET_MAX_STRING_LENGTH) {
    errThrowF("String of %1 bytes is too long for a network message.", ctLength);
  }
  // The length goes out even for an empty text, since the reader always expects it.
  strm.WriteUWORD(UWORD(ctLength));
  if (ctLength > 0) strm.Write(strText.ConstData(), ctLength);
}

void netReadStringFromStream(CStream &strm, CString &strText) {
  const INDEX ctLength = strm.ReadUWORD();
  // Filled with spaces to the full length first, so that Read has room for every byte.
  CString strRead(ctLength, ' ');
  if (ctLength > 0) strm.Read(strRead.Data(), ctLength);
  // Measures the text again once the bytes are in; a length that no longer matches the stored one
  // means a damaged string. Reading into a local string keeps the caller's text unchanged when
  // this throws.
  if (strRead.Length() != ctLength) strm.Throw("%1", _strCorrupted);
  strText = strRead;
}

void CNetworkMessage::Reset() {
  nm_iType = NMT_NONE;
  nm_iBatchGeneralSequence = -1;
  nm_iBatchReliableSequence = -1;
  nm_ulFurther = 0;
}

void CNetworkMessage::Dump() const {
  conLog("Network message type: %1\n", netGetMessageTypeName(nm_iType));
  conLog("  Batch general sequence: %1     Batch reliable sequence: %2\n", nm_iBatchGeneralSequence,
         nm_iBatchReliableSequence);
}

void CNetworkMessage::CopyHeaderFrom(const CNetworkMessage &nmOther) {
  nm_iType = nmOther.nm_iType;
  nm_iBatchGeneralSequence = nmOther.nm_iBatchGeneralSequence;
  nm_iBatchReliableSequence = nmOther.nm_iBatchReliableSequence;
  nm_ulFurther = nmOther.nm_ulFurther;
}

// Doesn't test for space: the caller must have at least one byte left. Only the low 8 bits of the
// type are sent; the batch sequence numbers stay behind. The count is passed by reference and
// shrinks with the cursor, unlike in the string functions.
void CNetworkMessage::WriteHeaderToBuffer(UBYTE *&pubBuffer, INDEX &ctAvailable) const {
  *pubBuffer++ = UBYTE(nm_iType);
  ctAvailable--;
}

// Accepts whatever type byte it finds; the caller has to compare it with the type it expects.
BOOL CNetworkMessage::ReadHeaderFromBuffer(const UBYTE *&pubBuffer, INDEX &ctAvailable) {
  if (ctAvailable < 1) {
    conError("Corrupted data buffer - no message header.\n");
    return FALSE;
  }
  nm_iType = *pubBuffer++;
  ctAvailable--;
  return TRUE;
}

void CNetworkMessage::WriteHeaderToStream(CStream &strm) const {
  const UBYTE ubType = UBYTE(nm_iType);
  strm.Write(&ubType, 1);
}

void CNetworkMessage::ReadHeaderFromStream(CStream &strm) {
  UBYTE ubType = 0;
  strm.Read(&ubType, 1);
  nm_iType = ubType;
}

void CDisconnectMessage::CopyFrom(const CNetworkMessage &nmOther) {
  CopyHeaderFrom(nmOther);
  // The cast gives null for a message of another class. By then the header has been copied, but
  // the explanation keeps its old value and the code guard reports.
  const CDisconnectMessage *pdm = dynamic_cast<const CDisconnectMessage *>(&nmOther);
  if (pdm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  dm_strExplanation = pdm->dm_strExplanation;
}

CNetworkMessage *CDisconnectMessage::Clone() const {
  // Creates the full CDisconnectMessage, so a caller holding only the base class gets the
  // explanation copied as well.
  CDisconnectMessage *pdm = netNewMessage<CDisconnectMessage>();
  pdm->CopyFrom(*this);
  return pdm;
}

void CDisconnectMessage::Reset() {
  CNetworkMessage::Reset();
  // Has to follow the base Reset, which sets the type to NMT_NONE.
  nm_iType = NMT_DISCONNECT;
  dm_strExplanation = "";
}

void CDisconnectMessage::Dump() const {
  CNetworkMessage::Dump();
  conLog("  Explanation: %1\n", fmtSpec(dm_strExplanation, "q"));
}

BOOL CDisconnectMessage::WriteToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable) const {
  // Covers the type byte only; the string function checks the rest. An explanation of "bye" needs
  // 6 bytes in total: 1 for the type, 2 for the length and 3 for the text.
  if (ctAvailable < 1) {
    conError("Not enough space in the buffer to store the message.\n");
    return FALSE;
  }
  UBYTE *pubStart = pubBuffer;
  WriteHeaderToBuffer(pubBuffer, ctAvailable);
  if (!netWriteStringToBuffer(pubBuffer, ctAvailable, dm_strExplanation)) {
    // The type byte has already moved the cursor, so it is set back: after a failure the caller
    // can go on from where it was.
    pubBuffer = pubStart;
    return FALSE;
  }
  return TRUE;
}

BOOL CDisconnectMessage::ReadFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable) {
  if (!ReadHeaderFromBuffer(pubBuffer, ctAvailable)) return FALSE;
  // The type was just overwritten with the byte read, so after a refusal the message holds that
  // foreign type.
  if (nm_iType != NMT_DISCONNECT) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return netReadStringFromBuffer(pubBuffer, ctAvailable, dm_strExplanation);
}

void CDisconnectMessage::WriteToStream(CStream &strm) const {
  // netWriteStringToStream makes the same test, but by then the type byte would be in the stream;
  // testing first leaves nothing half written.
  if (dm_strExplanation.Length() > NET_MAX_STRING_LENGTH) {
    errThrowF("String of %1 bytes is too long for a network message.", dm_strExplanation.Length());
  }
  WriteHeaderToStream(strm);
  netWriteStringToStream(strm, dm_strExplanation);
}

void CDisconnectMessage::ReadFromStream(CStream &strm) {
  ReadHeaderFromStream(strm);
  if (nm_iType != NMT_DISCONNECT) {
    DBG_CODEGUARD_ONCE();
    // Thrown before the string is read: the bytes after another type needn't start with a length.
    // The type byte itself has already been taken from the stream.
    errThrowF("Network message of type %1 where a disconnect message was expected.", nm_iType);
  }
  netReadStringFromStream(strm, dm_strExplanation);
}
