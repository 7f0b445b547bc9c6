// Text: rendering Czech, measuring, DrawTextW layout (alignment, word break, ellipsis, prefixes).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/text.h"
#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr char16_t kCzech[] = u"Žluťoučký kůň úpěl ďábelské ódy";

class TextTest : public GdiTest {
 protected:
  TextTest() {
    Clear(kPaper);
    SetTextColor(dc_, kInk);
    SetBkMode(dc_, TRANSPARENT);
  }
  // The smallest rectangle holding every pixel that is not paper.
  Rect Ink() {
    Rect box;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (At(x, y) != kPaper) box = box.Union({x, y, x + 1, y + 1});
      }
    }
    return box;
  }
  int Count(COLORREF colour) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        n += At(x, y) == colour;
    }
    return n;
  }
  SIZE Extent(std::u16string_view text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size));
    return size;
  }
  int LineHeight() {
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc_, &tm));
    return tm.tmHeight;
  }
  RECT CalcRect(std::u16string_view text, int width, UINT format) {
    RECT r{0, 0, width, 0};
    DrawTextW(dc_, text.data(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    return r;
  }
};

TEST_F(TextTest, CzechTextInksItsMeasuredExtentInTheTextColour) {
  std::u16string_view text = u"Žluťoučký";
  SIZE size = Extent(text);
  ASSERT_GT(size.cx, 30);
  ASSERT_LT(size.cx, kWidth);
  EXPECT_TRUE(
      ExtTextOutW(dc_, 2, 3, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr));
  Rect ink = Ink();
  EXPECT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 2);
  EXPECT_GE(ink.top, 3);
  EXPECT_LE(ink.right, 2 + size.cx);
  EXPECT_LE(ink.bottom, 3 + size.cy);
  // Anti-aliased: edges are blends of ink and paper, and the solid parts are the ink itself.
  EXPECT_GT(Count(kInk), 3);
  for (int y = ink.top; y < ink.bottom; ++y) {
    for (int x = ink.left; x < ink.right; ++x) {
      COLORREF c = At(x, y);
      EXPECT_GE(GetRValue(c), 200);
      EXPECT_EQ(GetGValue(c), GetBValue(c));
    }
  }
}

TEST_F(TextTest, OpaqueModeFillsTheTextCellFirst) {
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 255));
  SIZE size = Extent(u"ab");
  ExtTextOutW(dc_, 4, 4, 0, nullptr, u"ab", 2, nullptr);
  Rect ink = Ink();
  EXPECT_EQ(ink, (Rect{4, 4, 4 + size.cx, 4 + size.cy}));
  EXPECT_EQ(At(4, 4), RGB(0, 0, 255));
}

TEST_F(TextTest, ClippedTextStaysInsideItsRectangle) {
  RECT clip{0, 0, 10, kHeight};
  ExtTextOutW(dc_, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, kCzech, 10, nullptr);
  Rect ink = Ink();
  EXPECT_LE(ink.right, 10);
  EXPECT_EQ(At(9, kHeight - 1), kPaper);  // ETO_OPAQUE filled with the background colour
}

TEST_F(TextTest, EndEllipsisKeepsTheLineWithinTheRectangle) {
  RECT r{2, 2, 40, 20};
  // DT_NOCLIP: what keeps the text inside must be the layout, not the clip.
  int height = DrawTextW(dc_, kCzech, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_EQ(height, LineHeight());
  Rect ink = Ink();
  EXPECT_FALSE(ink.Empty());
  EXPECT_LE(ink.right, 40);
  EXPECT_LE(CalcRect(kCzech, 38, DT_SINGLELINE | DT_END_ELLIPSIS).right, 38);
  // Room for less than the dots: what is drawn still fits.
  EXPECT_LE(CalcRect(kCzech, 3, DT_SINGLELINE | DT_END_ELLIPSIS).right, 3);
  // Text that fits is left as it is.
  EXPECT_EQ(CalcRect(u"ab", 38, DT_SINGLELINE | DT_END_ELLIPSIS).right, Extent(u"ab").cx);
}

TEST_F(TextTest, CalcRectWithWordBreakStacksLinesWithinTheWidth) {
  int lineHeight = LineHeight();
  RECT wrapped = CalcRect(kCzech, 60, DT_WORDBREAK);
  EXPECT_GE(wrapped.bottom, 3 * lineHeight);
  EXPECT_EQ(wrapped.bottom % lineHeight, 0);
  EXPECT_LE(wrapped.right, 60);
  EXPECT_GT(wrapped.right, 30);
  // One line when it fits; a word wider than the rectangle widens it instead of being cut.
  EXPECT_EQ(CalcRect(u"ab cd", 200, DT_WORDBREAK).bottom, lineHeight);
  RECT word = CalcRect(u"Nejneobhospodařovávatelnějšími", 20, DT_WORDBREAK);
  EXPECT_EQ(word.bottom, lineHeight);
  EXPECT_GT(word.right, 20);
  // Line feeds break lines with or without word breaking; DT_SINGLELINE ignores them.
  EXPECT_EQ(CalcRect(u"a\nb\r\nc", 200, 0).bottom, 3 * lineHeight);
  EXPECT_EQ(CalcRect(u"a\nb", 200, DT_SINGLELINE).bottom, lineHeight);
}

TEST_F(TextTest, WrappedLinesAreDrawnOneUnderAnother) {
  RECT r{0, 0, 40, kHeight};
  int height = DrawTextW(dc_, u"ab ab ab ab ab ab", -1, &r, DT_WORDBREAK);
  EXPECT_GT(height, LineHeight());
  Rect ink = Ink();
  EXPECT_LE(ink.right, 40);
  EXPECT_GT(ink.bottom, LineHeight());
}

TEST_F(TextTest, AmpersandMarksAnUnderlinedMnemonicUnlessNoPrefix) {
  EXPECT_EQ(CalcRect(u"&File", 200, DT_SINGLELINE).right, Extent(u"File").cx);
  EXPECT_EQ(CalcRect(u"&File", 200, DT_SINGLELINE | DT_NOPREFIX).right, Extent(u"&File").cx);
  EXPECT_EQ(CalcRect(u"A&&B", 200, DT_SINGLELINE).right, Extent(u"A&B").cx);

  RECT r{0, 0, kWidth, 20};
  DrawTextW(dc_, u"File", -1, &r, DT_SINGLELINE);
  std::vector<COLORREF> plain;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < kWidth; ++x)
      plain.push_back(At(x, y));
  }
  Clear(kPaper);
  DrawTextW(dc_, u"&File", -1, &r, DT_SINGLELINE);
  // The only difference is the underline: one row, under the F only, in the text colour.
  Rect changed;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (At(x, y) != plain[static_cast<std::size_t>(y) * kWidth + x]) {
        changed = changed.Union({x, y, x + 1, y + 1});
        EXPECT_EQ(At(x, y), kInk);
      }
    }
  }
  EXPECT_EQ(changed.Height(), 1);
  EXPECT_EQ(changed.left, 0);
  EXPECT_LE(changed.right, Extent(u"F").cx);
}

TEST_F(TextTest, SingleLinesAlignInBothDirections) {
  struct Case {
    UINT format;
    int left, top;  // expected ink origin relative to the aligned cell, within a pixel or two
  };
  SIZE size = Extent(u"ab");
  RECT r{0, 0, kWidth, kHeight};
  const Case cases[] = {
      {DT_LEFT | DT_TOP, 0, 0},
      {DT_RIGHT | DT_BOTTOM, kWidth - size.cx, kHeight - size.cy},
      {DT_CENTER | DT_VCENTER, (kWidth - size.cx) / 2, (kHeight - size.cy) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Clear(kPaper);
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(0, 255, 0));
    DrawTextW(dc_, u"ab", 2, &r, c.format | DT_SINGLELINE);
    EXPECT_EQ(Ink(), (Rect{c.left, c.top, c.left + size.cx, c.top + size.cy}));
  }
}

TEST_F(TextTest, BadArgumentsFailWithoutDrawing) {
  RECT r{0, 0, 40, 20};
  EXPECT_EQ(DrawTextW(dc_, u"ab", -2, &r, 0), 0);
  EXPECT_EQ(DrawTextW(dc_, nullptr, 2, &r, 0), 0);
  EXPECT_EQ(DrawTextW(dc_, u"ab", 2, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(nullptr, u"ab", 2, &r, 0), 0);
  EXPECT_FALSE(ExtTextOutW(dc_, 0, 0, 0, nullptr, nullptr, 3, nullptr));
  SIZE size;
  EXPECT_FALSE(GetTextExtentPoint32W(dc_, u"ab", -1, &size));
  EXPECT_FALSE(GetTextMetricsW(dc_, nullptr));
  EXPECT_EQ(Ink(), Rect{});
  // Unpaired surrogates are drawn as replacement characters, not read past.
  const char16_t broken[] = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_GT(CalcRect({broken, 4}, 200, DT_SINGLELINE).right, Extent(u"ab").cx);
}

TEST_F(TextTest, FontsFollowTheirLogicalHeightAndWeight) {
  int system = LineHeight();
  EXPECT_EQ(system, gdi_.DefaultFontHeight());
  EXPECT_EQ(Extent(kCzech).cx, gdi_.TextWidth(kCzech));

  LOGFONTW lf{};
  lf.lfHeight = 24;  // a cell height
  HFONT cell = CreateFontIndirectW(&lf);
  SelectObject(dc_, cell);
  EXPECT_NEAR(LineHeight(), 24, 1);
  lf.lfHeight = -11;  // a character height: the system font's
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  SelectObject(dc_, bold);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(tm.tmHeight, system);
  EXPECT_GT(Extent(kCzech).cx, gdi_.TextWidth(kCzech));
  SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  DeleteObject(cell);
  DeleteObject(bold);
}

// The faces text is drawn in, with what they give at 11 pixels: the cell as Windows sizes it,
// the face's ascent and descent each rounded to the nearest pixel (FreeType's outward rounding
// would make DejaVu Sans's 10.2 and 2.6 a cell of 14), and the width of a Czech line. A face
// name asking for a condensed or narrow face (or Tahoma) gets the narrow face, in the same cell;
// any other name the system face. The Tahoma-metric face is narrow itself and serves both.
struct FaceCase {
  const char* name;
  FontSources sources;
  int ascent, descent;
  int czechWidth;  // kCzech in the system face
  bool narrowFaceIsNarrower;
};

void PrintTo(const FaceCase& face, std::ostream* out) {
  *out << face.name;
}

class FaceSets : public GdiTest, public ::testing::WithParamInterface<FaceCase> {
 protected:
  FaceSets() : GdiTest(GetParam().sources) {}
};

TEST_P(FaceSets, TheCellRoundsLikeWindowsAndACondensedNameGetsTheNarrowFace) {
  const FaceCase& face = GetParam();
  Clear(kPaper);
  SetTextColor(dc_, kInk);
  TEXTMETRICW system{};
  GetTextMetricsW(dc_, &system);
  EXPECT_EQ(system.tmAscent, face.ascent);
  EXPECT_EQ(system.tmDescent, face.descent);
  EXPECT_EQ(system.tmHeight, 13);
  SIZE czech{};
  GetTextExtentPoint32W(dc_, kCzech, static_cast<int>(std::u16string_view(kCzech).size()), &czech);
  EXPECT_EQ(czech.cx, face.czechWidth);
  // Drawn, not only measured: a face whose glyphs come as 1-bit strikes inks them.
  ExtTextOutW(dc_, 0, 0, 0, nullptr, u"Ř", 1, nullptr);
  int inked = 0;
  for (int y = 0; y < system.tmHeight; ++y) {
    for (int x = 0; x < 12; ++x)
      inked += At(x, y) != kPaper;
  }
  EXPECT_GE(inked, 12);
  struct Name {
    std::u16string_view name;
    bool narrow;
  };
  for (const Name& n : {Name{u"DejaVu Sans Condensed", true}, Name{u"Arial Narrow", true},
                        Name{u"Tahoma", true}, Name{u"System", false}, Name{u"", false}}) {
    SCOPED_TRACE(ToUtf8(std::u16string(n.name)));
    LOGFONTW lf{};
    lf.lfHeight = -11;
    n.name.copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc_, font);
    SIZE size{};
    GetTextExtentPoint32W(dc_, kCzech, static_cast<int>(std::u16string_view(kCzech).size()), &size);
    EXPECT_EQ(size.cx < czech.cx, n.narrow && face.narrowFaceIsNarrower);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    EXPECT_EQ(tm.tmHeight, system.tmHeight);
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FaceSets,
    ::testing::Values(FaceCase{"TahomaMetric", FontSources{}, 11, 2, 157, false},
                      FaceCase{"DejaVuSans", WithoutMetricFace(), 10, 3, 186, true}),
    [](const ::testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv::gdi::testing
