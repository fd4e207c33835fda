#pragma once
// The memory stream: a growable buffer on the engine heap. Writing past the end grows it (the capacity in
// steps of 4096 bytes); reading past the end copies what remains and throws "EOF reached!".

#include "core/io/Stream.h"

class CMemoryStream : public CStreamImp {
public:
  CMemoryStream();
  ~CMemoryStream() override;

  void Peek(void *pvBuffer, SLONG slSize) override;
  void Read(void *pvBuffer, SLONG slSize) override;
  void WriteStream(CStream &strmSource) override;
  void Write(const void *pvBuffer, SLONG slSize) override;
  void SetPos(SQUAD sqPosition) override;
  void SeekFromEnd(SQUAD sqOffset) override;
  void SeekRelative(SQUAD sqOffset) override;
  void SetSize(SQUAD sqSize) override;
  void Prefetch(SLONG slSize) override;
  SQUAD GetSize() override;
  SQUAD GetPos() override;
  BOOL IsAtEOF() override;
  CString GetName() override;

  SLONG GetCapacity() const { return ms_slCapacity; }
  // From now on a write that needs more room grows the capacity by half at least, not just to what it needs:
  // a stream written in many small pieces up to megabytes (a metadata file of many thousand objects) is then
  // copied a few times over instead of once every few pages.
  void GrowByHalf() { ms_bGrowByHalf = TRUE; }
  // The bytes of the stream (null while nothing was written).
  const UBYTE *GetBuffer() const { return ms_pubBuffer; }

private:
  void Reserve(SLONG slCapacity);
  void SeekTo(SQUAD sqPosition);
  // Copies up to slSize bytes from the position without moving it; returns how many; throws at the end.
  SLONG CopyOut(void *pvBuffer, SLONG slSize);
  [[noreturn]] void ThrowError(const char *strMessage);

  UBYTE *ms_pubBuffer;
  SLONG ms_slPosition;
  SLONG ms_slCapacity;
  SLONG ms_slSize;
  BOOL ms_bGrowByHalf = FALSE;
};
