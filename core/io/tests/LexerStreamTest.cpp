/*
 * A lexer fed from a memory stream is checked for its tokens, their line numbers and offsets, and
 * the name it takes from the stream.
 */
#include "core/base/Lexer.h"

#include "core/io/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(LexerStream, TheLexerReadsTheWholeStreamUnderItsName) {
  const char *strText = "first\r\nsecond";
  CStream strm;
  strm.OpenMemory();
  // The terminating zero is not written, so only the stream's size marks the end.
  strm.Write(strText, SLONG(std::strlen(strText)));
  // The stream is read from its start wherever it stands.
  strm.SetPos(3);

  CLexer lex;
  lex.SetSource(strm);
  EXPECT_EQ(std::string(lex.GetFileName().ConstData()), "<memory stream>");
  CToken *ptokFirst = lex.GetNextToken();
  EXPECT_EQ(std::string(ptokFirst->tok_strText.ConstData()), "first");
  CToken *ptokSecond = lex.GetNextToken();
  EXPECT_EQ(std::string(ptokSecond->tok_strText.ConstData()), "second");
  EXPECT_EQ(ptokSecond->tok_iLine, 2);
  // The word begins at byte 7; 6 counts CR LF as one character.
  EXPECT_EQ(ptokSecond->tok_iStart, 6);
  EXPECT_EQ(lex.GetNextToken()->tok_iKind, TID_EOF);
}

TEST(LexerStream, AnEmptyStreamGivesTheEndAtOnce) {
  CStream strm;
  strm.OpenMemory();
  CLexer lex;
  lex.SetSource(strm);
  EXPECT_EQ(lex.GetNextToken()->tok_iKind, TID_EOF);
}
