// The text form of metadata files: what the writer writes line by line, and what the reader accepts and
// reports.

#include "core/meta/tests/MetaWriterFixture.h"

#include "core/io/tests/StreamBytes.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaTextReader.h"
#include "core/meta/MetaWriter.h"
#include "core/testing/ThrownMessage.h"

#include <string>

namespace {

// Text as the writer writes it: every line end a CR LF.
std::string WithCRLF(const std::string &str) {
  // Each line feed gets a carriage return put in front of it, so the text passed in must hold bare
  // line feeds: "a\nb" becomes "a\r\nb", but a CR LF already there would come out as CR CR LF.
  std::string strOut;
  for (char ch : str) {
    if (ch == '\n') strOut += '\r';
    strOut += ch;
  }
  return strOut;
}

} // namespace

// Adds nothing to the fixture. TEST_F takes the suite name from the class, so this gives the tests
// below a suite of their own.
class TextMetaFormatTest : public CMetaWriterFixture {};

TEST_F(TextMetaFormatTest, TheSceneIsWrittenAsTheseLines) {
  CMwSceneGraph sg;
  // Has to be set before the Write call that ends the test, because the expected string is the
  // text form.
  md_bSaveAsText = TRUE;

  // Types are numbered as they are met, depth first: the scene is 0, its base 1, that base's own
  // base 2, then the INDEX member of CMwBase 3 and the SLONG behind it 4, and after that the
  // scene's first member, FLOAT, 5. A type met again keeps its number, so members 9 and 10 both
  // say 13, and the container gets 15 because 14 went to the CMwItem behind the pointer. Base -1
  // means no base. Lines of hex bytes end in a blank, so an editor that strips trailing blanks
  // breaks the comparison.
  const std::string strExpected = R"(TelmoraEngine2 MetaData Version 8 {
  Info {
    EditDataStripped: 1
    ResourceFiles: 0
    Idents: 1
    Types: 16
    Objects: 3
  }
  ResourceFiles 0 {
  }
  Idents 1 {
    Ident: 0
    Name: "Box"
  }
  ExternalTypes 0 {
  }
  InternalTypes 16 {
    DataType {
      DataType: 0
      Name: "CMwScene"
      Format: 2
      Type: Struct
      Base: 1
      StructMembers 11 {
        Member {
          Name: "1"
          Type: 5
        }
        Member {
          Name: "2"
          Type: 6
        }
        Member {
          Name: "3"
          Type: 7
        }
        Member {
          Name: "4"
          Type: 8
        }
        Member {
          Name: "5"
          Type: 9
        }
        Member {
          Name: "6"
          Type: 10
        }
        Member {
          Name: "7"
          Type: 11
        }
        Member {
          Name: "8"
          Type: 12
        }
        Member {
          Name: "9"
          Type: 13
        }
        Member {
          Name: "10"
          Type: 13
        }
        Member {
          Name: "11"
          Type: 15
        }
      }
    }
    DataType {
      DataType: 1
      Name: "CMwBase"
      Format: 1
      Type: Struct
      Base: 2
      StructMembers 1 {
        Member {
          Name: "1"
          Type: 3
        }
      }
    }
    DataType {
      DataType: 2
      Name: "CObject"
      Format: 1
      Type: Struct
      Base: -1
      StructMembers 0 {
      }
    }
    DataType {
      DataType: 3
      Name: "INDEX"
      Format: 1
      Type: Typedef
      For: 4
    }
    DataType {
      DataType: 4
      Name: "SLONG"
      Format: 1
      Type: Simple
      Bytes: 4
      LBE: 4
    }
    DataType {
      DataType: 5
      Name: "FLOAT"
      Format: 1
      Type: Simple
      Bytes: 4
      LBE: 4
    }
    DataType {
      DataType: 6
      Name: "CString"
      Format: 1
      Type: Simple
      Bytes: 4
      LBE: 4
    }
    DataType {
      DataType: 7
      Name: "IDENT"
      Format: 1
      Type: Simple
      Bytes: 4
      LBE: 4
    }
    DataType {
      DataType: 8
      Name: "EMwMode"
      Format: 0
      Type: ValueField
      Bytes: 4
    }
    DataType {
      DataType: 9
      Name: "CMwPoint"
      Format: 1
      Type: Struct
      Base: -1
      StructMembers 2 {
        Member {
          Name: "1"
          Type: 5
        }
        Member {
          Name: "2"
          Type: 5
        }
      }
    }
    DataType {
      DataType: 10
      Name: "INDEX[2]"
      Format: 0
      Type: Array
      Of: 3
      Dimensions 1 {
        : 2
      }
    }
    DataType {
      DataType: 11
      Name: "CStaticArray<CMwPoint>"
      Format: 0
      Type: CStaticArray
      Of: 9
    }
    DataType {
      DataType: 12
      Name: "CStaticStackArray<INDEX>"
      Format: 0
      Type: CStaticStackArray
      Of: 3
    }
    DataType {
      DataType: 13
      Name: "CMwItem*"
      Format: 0
      Type: Pointer
      To: 14
    }
    DataType {
      DataType: 14
      Name: "CMwItem"
      Format: 1
      Type: Struct
      Base: 2
      StructMembers 2 {
        Member {
          Name: "1"
          Type: 3
        }
        Member {
          Name: "2"
          Type: 13
        }
      }
    }
    DataType {
      DataType: 15
      Name: "CDynamicContainer<CMwItem>"
      Format: 0
      Type: CDynamicContainer
      Of: 14
    }
  }
  ExternalObjects 0 {
  }
  InternalObjectTypes 3 {
    Object: 0
    Type: 0
    Object: 1
    Type: 14
    Object: 2
    Type: 14
  }
  EditObjectTypes 0 {
  }
  InternalObjects 3 {
    Object: 0
    Type: 0
     {
      Struct {
      }
      Struct {
        ba_iCount {
          SLONG: 03 00 00 00 
        }
      }
      Struct {
        sc_fScale {
          FLOAT: 00 00 c0 3f 
        }
        sc_strTitle {
          CString: "Hi"
        }
        sc_idKind {
          IDENT: 0
        }
        sc_eMode {
          EMwMode: 02 00 00 00 
        }
        sc_ptOrigin {
          Struct {
            pt_fX {
              FLOAT: 00 00 80 3f 
            }
            pt_fY {
              FLOAT: 00 00 00 c0 
            }
          }
        }
        sc_aiFixed {
          Array {
            SLONG: 05 00 00 00 
            SLONG: ff ff ff ff 
          }
        }
        sc_aptPath {
          StaticArray 1 {
            Struct {
              pt_fX {
                FLOAT: 00 00 00 3f 
              }
              pt_fY {
                FLOAT: 00 00 00 00 
              }
            }
          }
        }
        sc_aiStack {
          StaticStackArray 1 {
            SLONG: 07 00 00 00 
          }
        }
        sc_pitFirst {
          Ptr: 1
        }
        sc_pitShared {
          Ptr: 2
        }
        sc_citItems {
          Container 2 {
            Ptr: 2
            Ptr: 1
          }
        }
      }
    }
    Object: 1
    Type: 14
     {
      Struct {
      }
      Struct {
        it_iValue {
          SLONG: 0a 00 00 00 
        }
        it_pitNext {
          Ptr: 2
        }
      }
    }
    Object: 2
    Type: 14
     {
      Struct {
      }
      Struct {
        it_iValue {
          SLONG: 14 00 00 00 
        }
        it_pitNext {
          Ptr: 1
        }
      }
    }
  }
  EditObjects 0 {
  }
}
)";
  // The whole text is compared, so a change to the format or to the values in the scene graph
  // needs new lines above. Raw values are little-endian bytes: 00 00 c0 3f is 0x3fc00000, the
  // float 1.5, and 0a 00 00 00 is 10. The items are objects 1 and 2; they point at each other and
  // the container names them again, yet each is written once and otherwise referred to by number.
  EXPECT_EQ(Write(sg.sg_sc), WithCRLF(strExpected));
}

TEST_F(TextMetaFormatTest, StringsAreEscapedAndContinuedOnTheNextLine) {
  struct Case {
    const char *strText;
    // Holds the lines expected from WriteString alone, with bare line feeds; the check adds the
    // enclosing block and the carriage returns.
    const char *strLines;
  };
  // In the case "one\ntwo" the first line ends after a written backslash and n, with no closing
  // quote, and the next line is four blanks and "two" in quotes. Text that ends in a line feed
  // still gets a continuation line, holding an empty pair of quotes. Backslashes are doubled, so
  // one at the end of the text cannot be taken for an escape of the closing quote.
  const Case cases[] = {
      {"", "  Name: \"\"\n"},
      {"plain", "  Name: \"plain\"\n"},
      {"say \"hi\"", "  Name: \"say \\\"hi\\\"\"\n"},
      {"a\\b\\", "  Name: \"a\\\\b\\\\\"\n"},
      {"cr\rhere", "  Name: \"cr\\rhere\"\n"},
      // A line feed ends the line; the text goes on one level deeper after a quote.
      {"one\ntwo", "  Name: \"one\\n\n    \"two\"\n"},
      {"end\n", "  Name: \"end\\n\n    \"\"\n"},
  };
  for (const Case &c : cases) {
    CStream strm;
    strm.OpenMemory();
    CMetaTextWriter mtw(strm);
    // The block puts Name at a depth of one, two blanks in, which makes the deeper indentation of
    // a continued line visible as four.
    mtw.BeginBlock("Outer", "");
    mtw.WriteString("Name", CString(c.strText));
    mtw.EndBlock();
    EXPECT_EQ(tstMemoryBytes(strm), WithCRLF(std::string("Outer {\n") + c.strLines + "}\n")) << c.strText;
  }
}

TEST_F(TextMetaFormatTest, IndentationStopsAtFortySpaces) {
  CStream strm;
  strm.OpenMemory();
  CMetaTextWriter mtw(strm);
  // At two blanks a level, 22 open blocks would ask for 44 blanks, four beyond the limit. The
  // blocks are left open, as the checks look at the text written so far.
  for (INDEX i = 0; i < 22; i++) mtw.BeginBlock("B", "");
  mtw.WriteInteger("Deep", 1);
  mtw.WriteRaw("Raw", "\x01\xAB", 2);
  const std::string strText = tstMemoryBytes(strm);
  EXPECT_TRUE(strText.find(std::string(40, ' ') + "Deep: 1\r\n") != std::string::npos);
  EXPECT_TRUE(strText.find(std::string(40, ' ') + "Raw: 01 ab \r\n") != std::string::npos);
  // The two searches above would also match lines with more than forty blanks, since they look for
  // a substring. This check rules that out, and covers the lines that open the innermost blocks
  // too.
  EXPECT_EQ(strText.find(std::string(41, ' ')), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// Reading.

namespace {

// A reader on a text held in a memory stream.
class CTextFixture {
public:
  // The members are constructed before this body runs, so the reader is made on a stream that is
  // still empty. That works as long as the reader takes nothing from the stream until its first
  // call.
  explicit CTextFixture(const std::string &strText) { tstFillMemory(tf_strm, strText); }
  CMetaTextReader &Reader() { return tf_mtr; }
  CStream &Stream() { return tf_strm; }

private:
  CStream tf_strm;
  // Must stay declared after tf_strm: members are constructed in order of declaration, and the
  // reader is made from the stream.
  CMetaTextReader tf_mtr{tf_strm};
};

} // namespace

TEST_F(TextMetaFormatTest, WrittenStringsReadBackEqual) {
  // The texts with a line feed make the reader join continued lines again, including an empty last
  // piece. The one that ends in a carriage return shows that it is not lost as part of the line
  // end.
  const char *const astrTexts[] = {"", "plain", "two\nlines", "ends in a backslash\\", "quote \" and \r", "end\n"};
  for (const char *strText : astrTexts) {
    CStream strm;
    strm.OpenMemory();
    CMetaTextWriter mtw(strm);
    mtw.WriteHeader();
    mtw.WriteString("Name", CString(strText));
    mtw.WriteEnd();
    // Writing leaves the position behind the last byte, so the stream has to go back to the start
    // before the header can be read.
    strm.SetPos(0);
    CMetaTextReader mtr(strm);
    mtr.ReadHeader();
    CString strRead;
    // Written as "Name" and asked for as "name": keywords match whatever their case.
    mtr.ReadString("name", strRead);
    mtr.ReadEnd();
    EXPECT_STREQ(strRead.ConstData(), strText);
  }
}

TEST_F(TextMetaFormatTest, TheReaderTakesEveryConstructOfTheForm) {
  // Blank lines, any indentation, names in another case, upper-case hex digits.
  CTextFixture tf(
      "TelmoraEngine2 MetaData Version 8 {\n"
      "\n"
      "      INFO {\n"
      "count:   -12\n"
      "   Kind: cstaticstackarray\n"
      "FLOAT: 00 00 80 3F\n"
      "  Items 2 {\n"
      "  }\n"
      "   {\n"
      "  }\n"
      "}\n"
      "}\n");
  CMetaTextReader &mtr = tf.Reader();
  EXPECT_TRUE(mtr.Recognise());
  mtr.ReadHeader();
  EXPECT_EQ(mtr.GetVersion(), 8);
  // The line holds just the name; the id passed along has no counterpart in the text.
  mtr.BeginBlock("Info", MDF_ID_INFO);
  INDEX i = 0;
  mtr.ReadInteger("Count", i);
  EXPECT_EQ(i, -12);
  INDEX iKind = -1;
  mtr.ReadTypeKind("kind", iKind);
  EXPECT_EQ(iKind, DTT_STATICSTACKARRAY);
  FLOAT f = 0;
  mtr.ReadRaw("float", &f, 4);
  EXPECT_EQ(f, 1.0f);
  INDEX ct = 0;
  // The count comes from the number on the opening line. The list says 2 but has no entries, and
  // EndList still accepts its closing brace, so checking entries against the count is up to the
  // caller.
  mtr.BeginList("items", "", ct);
  EXPECT_EQ(ct, 2);
  mtr.EndList();
  mtr.BeginBlock("", "");
  mtr.EndBlock();
  mtr.EndBlock();
  // Takes the last brace, which closes the block opened by the header line.
  mtr.ReadEnd();
}

TEST_F(TextMetaFormatTest, MistakesAreReportedWithTheStreamAndTheLine) {
  enum ERead { READ_COUNT, READ_FLOAT, READ_KIND, READ_NAME, READ_BLOCK, READ_END };
  struct Case {
    const char *strBody; // the lines after the header
    ERead eRead;
    const char *strMessage;
  };
  const Case cases[] = {
      {"Count: 12x\n", READ_COUNT, "<memory stream>(2): Invalid integer 'Count: 12x'"},
      {"Total: 12\n", READ_COUNT, "<memory stream>(2): Expected keyword 'Count'"},
      {"\nFLOAT: 00 00 80 3G\n", READ_FLOAT, "<memory stream>(3): Invalid hex digit 'G'"},
      {"FLOAT: 00  00 80 3f\n", READ_FLOAT, "<memory stream>(2): Invalid data for simple type"},
      {"FLOAT: 00 00 80\n", READ_FLOAT, "<memory stream>(2): Invalid data for simple type"},
      {"FLOAT: 00 00 80 3f 00\n", READ_FLOAT, "<memory stream>(2): Invalid data for simple type"},
      {"DOUBLE 00 00 80 3f\n", READ_FLOAT, "<memory stream>(2): Expected data for simple type"},
      {"Type: Invalid\n", READ_KIND, "<memory stream>(2): Unknown type 'Invalid'."},
      {"Name: plain\n", READ_NAME, "<memory stream>(2): Quote (\") expected"},
      {"Name: \"one\\n\ntwo\"\n", READ_NAME, "<memory stream>(3): Quote (\") expected"},
      {"Info\n", READ_BLOCK, "<memory stream>(2): Expected start of block 'Info'"},
      {"Other {\n", READ_BLOCK, "<memory stream>(2): Expected start of block 'Info'"},
      {"}}\n", READ_END, "<memory stream>(2): Expected end of block"},
  };
  for (const Case &c : cases) {
    // A new stream and reader for each case, as a failed read leaves the reader partway through
    // its text.
    CTextFixture tf(std::string("TelmoraEngine2 MetaData Version 8 {\n") + c.strBody);
    CMetaTextReader &mtr = tf.Reader();
    // Read outside the captured call, so a failure in the header cannot pass for the message under
    // test.
    mtr.ReadHeader();
    const std::string strMessage = tstMessageOf([&] {
      INDEX i;
      FLOAT f;
      CString str;
      switch (c.eRead) {
      case READ_COUNT: mtr.ReadInteger("Count", i); return;
      case READ_FLOAT: mtr.ReadRaw("FLOAT", &f, 4); return;
      case READ_KIND: mtr.ReadTypeKind("Type", i); return;
      case READ_NAME: mtr.ReadString("Name", str); return;
      case READ_BLOCK: mtr.BeginBlock("Info", MDF_ID_INFO); return;
      // No block was begun here, so the open one is the header's. The line "}}" does not close it,
      // because the brace has to stand alone.
      case READ_END: mtr.EndBlock(); return;
      }
    });
    EXPECT_EQ(strMessage, c.strMessage) << c.strBody;
  }
}

TEST_F(TextMetaFormatTest, TheHeaderNeedsTheTextAndAVersionOfZeroOrMore) {
  struct Case {
    const char *strLine;
    const char *strMessage;
  };
  // The message tells how far the line matched: a wrong engine name is a bad header, while a wrong
  // word after MetaData, a negative number or an absent opening brace is a bad version.
  const Case cases[] = {
      {"TelmoraEngine2 MetaData Version 0 {", ""},
      {"TelmoraEngine2 MetaData Version -1 {", "<memory stream>(1): Bad metadata format version"},
      {"TelmoraEngine2 MetaData Version 8", "<memory stream>(1): Bad metadata format version"},
      {"TelmoraEngine2 MetaData Edition 8 {", "<memory stream>(1): Bad metadata format version"},
      {"TelmoraEngine3 MetaData Version 8 {", "<memory stream>(1): Bad metadata header"},
  };
  for (const Case &c : cases) {
    CTextFixture tf(std::string(c.strLine) + "\n");
    EXPECT_EQ(tstMessageOf([&] { tf.Reader().ReadHeader(); }), c.strMessage) << c.strLine;
  }
}

TEST_F(TextMetaFormatTest, OnlyTheHeaderTextIsRecognised) {
  struct Case {
    const char *strStart;
    BOOL bRecognised;
  };
  // Ten characters are enough, as "TelmoraEng" is accepted and the nine of "TelmoraEn" are not. A
  // stream too short gives FALSE, not an error, and leading blanks are not skipped.
  const Case cases[] = {{"TelmoraEngine2 MetaData Version 8 {\n", TRUE},
                        {"TelmoraEng", TRUE},
                        {"TelmoraEn", FALSE},
                        {"KRKVMETA\xCD\xAB\x34\x12", FALSE},
                        {"  TelmoraEngine2 MetaData Version 8 {\n", FALSE}};
  for (const Case &c : cases) {
    CTextFixture tf(c.strStart);
    EXPECT_EQ(tf.Reader().Recognise(), c.bRecognised) << c.strStart;
    // The position is back at the start whatever the answer, so ReadHeader can follow directly.
    EXPECT_EQ(tf.Stream().GetPos(), 0);
  }
}
