#pragma once
// Text codecs: how a stream's characters are stored. Each codec reads and writes through its owner stream's
// implementation. The stream picks one from the data's byte-order mark (CStream::DetectTextEncoding) or by
// the CStream::Use...Encoding calls.
//
//   codec              mark       a character
//   default            none       one byte; bytes from 128 up and control bytes read as 31
//   UTF-8              EF BB BF   one to four bytes, decoded; a character that does not fit 16 bits reads as
//   31 UTF-16 LE / BE     FF FE / FE FF   two bytes, low / high byte first
//
// Every codec reads a tab as a space (except UTF-16, which reads units as they are) and keeps CR as CR, unless
// told to keep tabs (KeepTabs): a reader whose format gives a tab a meaning of its own then sees it.

#include "core/base/Types.h"

class CStream;

class CTextCodec {
public:
  static void *operator new(size_t size);
  static void operator delete(void *p);

  explicit CTextCodec(CStream &strmOwner) : tc_pstrmOwner(&strmOwner) {}
  CTextCodec(const CTextCodec &) = delete;
  CTextCodec &operator=(const CTextCodec &) = delete;
  virtual ~CTextCodec();

  // Decodes the next character; false, with nothing read, at the end of the stream.
  virtual BOOL ReadChar(UWORD &wch) = 0;
  // Decodes up to ctMax characters into pwch: what ReadChar gives one call after the other, as many at once
  // as the codec can; the count decoded, 0 at the end of the stream.
  virtual INDEX ReadChars(UWORD *pwch, INDEX ctMax);
  // The next character without consuming it; 0 at the end.
  virtual UWORD PeekChar() = 0;
  // Encodes one character.
  virtual void WriteChar(UWORD wch) = 0;
  // Writes the encoding's byte-order mark (nothing for the default codec).
  virtual void WriteSignature() = 0;
  // The byte that stands for the character in 8-bit text.
  virtual void ToByte(char &ch, UWORD wch) = 0;
  // Whether reading gives a tab as a tab rather than as a space; writing is not affected.
  void KeepTabs(BOOL bKeep) { tc_bKeepTabs = bKeep; }

protected:
  CStream *tc_pstrmOwner;
  BOOL tc_bKeepTabs = FALSE;
};

// The codecs, bound to a stream (CStream::Use...Encoding installs them).
CTextCodec *strmNewDefaultCodec(CStream &strm);
// Whether a codec is the default one.
BOOL strmIsDefaultCodec(const CTextCodec &tc);
CTextCodec *strmNewUTF8Codec(CStream &strm);
CTextCodec *strmNewUTF16LECodec(CStream &strm);
CTextCodec *strmNewUTF16BECodec(CStream &strm);
