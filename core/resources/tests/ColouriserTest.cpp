// The source colouriser: the spans it finds in C-like text, against spans worked out by hand, and how it
// uses the text's attribute table.

#include "ResourceTestSupport.h"

#include "core/resources/SourceColorizer.h"
#include "core/resources/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One letter per kind of span: P plain, C comment, S string or character constant, N number, K keyword.
constexpr const char *SPAN_LETTERS = "PCSNK";

class ColouriserTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    m_ptxt = memNew<CText>();
    m_psc = memNew<CSourceColorizer>();
    m_psc->SetKeywords("if else  while return");
    m_ptxt->SetColorizer(m_psc);
  }
  void TearDown() override { memDeleteObject(m_ptxt); }

  // The letter of each byte's look, one text per line; "?" for a look that is no span's.
  std::vector<std::string> Spans() const {
    std::vector<std::string> astr;
    for (const CHardLine *phl : m_ptxt->txt_chlHardLines) {
      std::string str;
      for (UBYTE ub : phl->hl_aubAttributes) str += LetterOf(m_ptxt->txt_aatAttributes[ub]);
      astr.push_back(str);
    }
    return astr;
  }
  static char LetterOf(const CAttributes &at) {
    for (INDEX i = 0; i < 5; i++) {
      if (CSourceColorizer::GetSpanLook(ESourceSpan(i)) == at) return SPAN_LETTERS[i];
    }
    return '?';
  }

  CText *m_ptxt = nullptr;
  CSourceColorizer *m_psc = nullptr;
};

TEST_F(ColouriserTest, FindsTheSpansOfEachLine) {
  struct Case {
    const char *strText;
    std::vector<std::string> astrSpans;
  };
  const Case cases[] = {
      {"if (x) return 0x1F;\n", {"KKPPPPPKKKKKKPNNNNPP"}},
      {"s = \"a\\\"b\"; c = 'x';", {"PPPPSSSSSSPPPPPPSSSP"}},
      {"x // y\r\n", {"PPCCCCPP"}},
      {"a /* b\nc */ d\ne\n", {"PPCCCCP", "CCCCPPP", "PP"}},
      {"/*/ x */y", {"CCCCCCCCP"}},
      {"If iff while_ while\n", {"PPPPPPPPPPPPPPKKKKKP"}},
      {"1.5e-3 .5 x1 12ab 0x1e-2\n", {"NNNNNNPNNPPPPNNNNPNNNNPNP"}},
      {"\"abc\nd\n", {"SSSSP", "PP"}},
      {"\"/*\" x\ny\n", {"SSSSPPP", "PP"}},
      {"'\\'' a\n", {"SSSSPPP"}},
      {"caf\xc3\xa9 1\n", {"PPPPPPNP"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strText);
    m_ptxt->SetText(c.strText);
    m_ptxt->ColorizeAll();
    EXPECT_EQ(Spans(), c.astrSpans);
  }
}

TEST_F(ColouriserTest, ALineInTheMiddleKnowsItStartsInsideAComment) {
  m_ptxt->SetText("a /* b\nc */ d\ne\n");
  m_psc->Colorize(*m_ptxt, 1, 1);
  // Only the middle line is coloured; the others keep their default look.
  EXPECT_EQ(Spans(), (std::vector<std::string>{"PPPPPPP", "CCCCPPP", "PP"}));
}

TEST_F(ColouriserTest, ARangeIsClampedToTheText) {
  m_ptxt->SetText("// a\n// b\n");
  m_psc->Colorize(*m_ptxt, 1, 0); // an empty range colours nothing
  EXPECT_EQ(Spans(), (std::vector<std::string>{"PPPPP", "PPPPP"}));
  m_psc->Colorize(*m_ptxt, -4, 99);
  EXPECT_EQ(Spans(), (std::vector<std::string>{"CCCCP", "CCCCP"}));
}

TEST_F(ColouriserTest, EachLookEntersTheTableOnceWhenFirstNeeded) {
  m_ptxt->SetText("x // c\n");
  m_ptxt->ColorizeAll();
  ASSERT_EQ(m_ptxt->txt_aatAttributes.Count(), 2);
  EXPECT_TRUE(m_ptxt->txt_aatAttributes[1] == CSourceColorizer::GetSpanLook(SSP_COMMENT));
  EXPECT_EQ(m_ptxt->txt_chlHardLines[0]->hl_aubAttributes[2], 1);

  m_ptxt->SetText("return 1; // c\n");
  m_ptxt->ColorizeAll();
  // The comment's look is found again; the keyword's and the number's follow in the order they were needed.
  ASSERT_EQ(m_ptxt->txt_aatAttributes.Count(), 4);
  EXPECT_TRUE(m_ptxt->txt_aatAttributes[2] == CSourceColorizer::GetSpanLook(SSP_KEYWORD));
  EXPECT_TRUE(m_ptxt->txt_aatAttributes[3] == CSourceColorizer::GetSpanLook(SSP_NUMBER));
  const CStaticStackArray<UBYTE> &aub = m_ptxt->txt_chlHardLines[0]->hl_aubAttributes;
  EXPECT_EQ(aub[0], 2);
  EXPECT_EQ(aub[7], 3);
  EXPECT_EQ(aub[10], 1);
}

TEST_F(ColouriserTest, ALinesAttributeBytesAreFittedToItsText) {
  m_ptxt->SetText("if\nelse\n");
  // The user edited the lines without their attributes.
  m_ptxt->txt_chlHardLines[0]->hl_strLine = "while x\n";
  m_ptxt->txt_chlHardLines[1]->hl_aubAttributes.Clear();
  m_ptxt->ColorizeAll();
  EXPECT_EQ(Spans(), (std::vector<std::string>{"KKKKKPPP", "KKKKP"}));
}

TEST_F(ColouriserTest, KeywordsAreReplacedBySetKeywords) {
  m_psc->SetKeywords("  loop ");
  ASSERT_EQ(m_psc->sc_astrKeywords.Count(), 1);
  m_ptxt->SetText("loop if\n");
  m_ptxt->ColorizeAll();
  EXPECT_EQ(Spans(), (std::vector<std::string>{"KKKKPPPP"}));
}

} // namespace
