// The small text functions: the placeholder rules, the lenient number reader, the
// name and path helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/text/text.h"
#include "platform/paths.h"

namespace {

// An input and its expected output, for the tables of functions from one string to another.
struct Pair {
  std::string in, out;
};

// format() works through the arguments in rising order and replaces one index throughout the text
// before going on. "{0}{1}" with "{1}" and "x" becomes "{1}{1}" after index 0 and "xx" after index
// 1.
TEST(Format, PlaceholderRules) {
  EXPECT_EQ(rv::format("{0} y {0}", {"a"}), "a y a");
  // An argument holding a higher placeholder is filled again by that argument.
  EXPECT_EQ(rv::format("{0}{1}", {"{1}", "x"}), "xx");
  // A lower placeholder inside a later argument stays: its index is done.
  EXPECT_EQ(rv::format("{1}", {"a", "{0}"}), "{0}");
  // An argument holding its own placeholder is not expanded again.
  EXPECT_EQ(rv::format("{0}", {"{0}"}), "{0}");
  // The search resumes after the inserted text. Starting again from the beginning would find the
  // same placeholder without end.
  EXPECT_EQ(rv::format("{0}{0}", {"{0}{0}"}), "{0}{0}{0}{0}");
  // Placeholders without an argument stay; extra arguments are ignored.
  EXPECT_EQ(rv::format("{1}", {"a"}), "{1}");
  EXPECT_EQ(rv::format("{0}", {}), "{0}");
  EXPECT_EQ(rv::format("plain", {"a", "b"}), "plain");
  EXPECT_EQ(rv::format("", {"a"}), "");
  EXPECT_EQ(rv::format("{0", {"a"}), "{0");
}

// Eleven arguments give indexes 0 to 10, so {10} is the last one, k. With two arguments, index 10
// has no value and the text stays.
TEST(Format, TwoDigitPlaceholders) {
  // "{1}" must not eat the start of "{10}".
  EXPECT_EQ(rv::format("{10}-{1}-{0}", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}),
            "k-b-a");
  EXPECT_EQ(rv::format("{10}", {"a", "b"}), "{10}");
}

TEST(TextFunctions, TrimOneLineLower) {
  EXPECT_EQ(rv::trim(" \t\r\n"), "");
  EXPECT_EQ(rv::trim("\t a b \n"), "a b");
  EXPECT_EQ(rv::trim("\va\f"), "\va\f");  // only space, tab, CR and LF are trimmed
  EXPECT_EQ(rv::trim(""), "");

  // Tab, CR and LF each become one space and the ends are then trimmed, so a CR LF pair leaves two
  // spaces in the middle.
  EXPECT_EQ(rv::one_line("\ta\r\nb "), "a  b");
  EXPECT_EQ(rv::one_line("a\tb"), "a b");
  EXPECT_EQ(rv::one_line("a\vb\fc"), "a\vb\fc");

  // Lowering touches the ASCII letters alone: the two bytes of the accented capital stay as they
  // are, and so do the characters next to the ranges A-Z and a-z. The literal is split because B
  // and C would otherwise be read as part of the hex escape.
  EXPECT_EQ(rv::lower("\xC3\x81" "BC"), "\xC3\x81" "bc");
  EXPECT_EQ(rv::lower("AZaz09[@`{"), "azaz09[@`{");
}

// An affix longer than the text must give false. For ends_with the start position would be 1 - 2,
// which wraps around in unsigned arithmetic if the lengths aren't compared first.
TEST(TextFunctions, StartsEndsWith) {
  EXPECT_FALSE(rv::starts_with("ab", "abc"));
  EXPECT_TRUE(rv::starts_with("abc", "ab"));
  EXPECT_TRUE(rv::starts_with("abc", ""));
  EXPECT_TRUE(rv::starts_with("", ""));
  EXPECT_FALSE(rv::starts_with("abc", "AB"));
  EXPECT_TRUE(rv::ends_with("", ""));
  EXPECT_TRUE(rv::ends_with("abc", "bc"));
  EXPECT_FALSE(rv::ends_with("c", "bc"));
  EXPECT_FALSE(rv::ends_with("abc", "ab"));
}

TEST(ToNumber, LenientReading) {
  struct Case {
    std::string in;
    double out;
  };
  // Reading skips leading spaces but not tabs or newlines, takes one optional sign, then digits
  // with at most one dot, and stops at the first other character. So 1,5 is 1, 1.2.3 is 1.2, and a
  // second sign or a space after the sign gives 0.
  const std::vector<Case> cases = {
      {"", 0},       {"   ", 0},      {"  42abc", 42}, {"+7", 7},       {"-3.25", -3.25},
      {".5", 0.5},   {"5.", 5},       {"--5", 0},      {"1,5", 1},      {"\t5", 0},
      {"\n5", 0},    {"abc", 0},      {"1e5", 1},      {"2.5e3", 2.5},  {"1.2.3", 1.2},
      {"007", 7},    {"-.5", -0.5},   {"+", 0},        {" - 5", 0},     {"12.0x", 12},
      {"3.14159", 3.14159},           {"99999999999", 99999999999.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.in + "'");
    EXPECT_DOUBLE_EQ(rv::to_number(c.in), c.out);
  }
  EXPECT_TRUE(std::signbit(rv::to_number("-")));
  EXPECT_EQ(rv::to_number("-"), 0.0);
}

TEST(ToNumber, ToIntTruncatesTowardZero) {
  EXPECT_EQ(rv::to_int("99999999999"), 99999999999LL);
  EXPECT_EQ(rv::to_int("-7.9"), -7);
  EXPECT_EQ(rv::to_int("7.9"), 7);
  EXPECT_EQ(rv::to_int("-"), 0);
  EXPECT_EQ(rv::to_int("-0.5"), 0);
  EXPECT_EQ(rv::to_int("9007199254740992"), 9007199254740992LL);
  EXPECT_EQ(rv::to_int("x"), 0);
  // Beyond the 64-bit range the value saturates rather than being undefined.
  const std::string thirty(30, '9');
  EXPECT_EQ(rv::to_int(thirty), INT64_MAX);
  EXPECT_EQ(rv::to_int("-" + thirty), INT64_MIN);
  EXPECT_EQ(rv::to_int(std::string(400, '9')), INT64_MAX);  // reads as infinity
  EXPECT_EQ(rv::truncate_to_int(-2.9), -2);
  // This double is exactly 2^63, one more than INT64_MAX, so it has to saturate. Its negative is
  // INT64_MIN itself and fits.
  EXPECT_EQ(rv::truncate_to_int(9.2233720368547758e18), INT64_MAX);
  EXPECT_EQ(rv::truncate_to_int(-9.2233720368547758e18), INT64_MIN);
  // The largest double below 2^63 is 2^63 - 1024 and must convert exactly, without being caught by
  // the saturation.
  EXPECT_EQ(rv::truncate_to_int(9.2233720368547748e18), 9223372036854774784LL);
}

// Encoding works on bytes, not characters: é becomes two escapes. Letters, digits and - . _ ~
// stay, and the hex digits are upper case. The zero byte must not end the text.
TEST(TextFunctions, UrlEncode) {
  const std::vector<Pair> cases = {
      {"mi instancia/1", "mi%20instancia%2F1"},
      {"\xC3\xA9", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"%+&=?#", "%25%2B%26%3D%3F%23"},
      {std::string("a\0b", 3), "a%00b"},
      {"\x7F\xFF", "%7F%FF"},
      {"", ""},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rv::url_encode(c.in), c.out);
  }
}

// Characters that can't stand in a file name, and the control bytes, each become one underscore;
// 0x7F and bytes of UTF-8 text are kept. Spaces and dots are stripped from both ends but not from
// the middle, and a name left empty becomes "_".
TEST(TextFunctions, SafeName) {
  const std::vector<Pair> cases = {
      {"", "_"},
      {"a/b:c*?.zip", "a_b_c__.zip"},
      {" .hidden. ", "hidden"},
      {"...", "_"},
      {" . ", "_"},
      {"x\ty", "x_y"},
      {"con", "con"},
      {"<>:\"/\\|?*", "_________"},
      {std::string("a\x01\x1f\x7f", 4), "a__\x7f"},
      {"caf\xC3\xA9 d\xC3\xAD" "a", "caf\xC3\xA9 d\xC3\xAD" "a"},
      {"a. b", "a. b"},
      {"..a..", "a"},
      {". _ .", "_"},
      {"\x01", "_"},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rv::safe_name(c.in), c.out);
  }
}

// The field count is the number of separators plus one, so empty fields keep their place and an
// empty text gives one empty field. Callers that index by position, like children_of(), depend on
// this.
TEST(TextFunctions, Split) {
  struct Case {
    std::string in;
    std::vector<std::string> out;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a|", {"a", ""}},
      {"|", {"", ""}},
      {"||", {"", "", ""}},
      {"a|b|c", {"a", "b", "c"}},
      {"abc", {"abc"}},
      {"|a", {"", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rv::split(c.in, '|'), c.out);
  }
  EXPECT_EQ(rv::split("a\tb", '\t'), (std::vector<std::string>{"a", "b"}));
}

// The name is what follows the last slash or backslash, whichever comes later, on this platform
// too. A path ending in a separator has an empty name.
TEST(Paths, BaseNameSplitsAtBothSeparators) {
  const std::vector<Pair> cases = {
      {"C:\\a/b.zip", "b.zip"}, {"a/b\\c.zip", "c.zip"}, {"plain", "plain"},
      {"dir\\", ""},            {"dir/", ""},            {"/x/y", "y"},
      {"", ""},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rv::base_name(c.in), c.out);
  }
}

// A separator is added unless the folder is empty or already ends in a slash or a backslash.
TEST(Paths, JoinPathUsesThePlatformSeparator) {
  const std::string sep(1, rv::platform::folder_separator);
  EXPECT_EQ(sep, "/");
  EXPECT_EQ(rv::join_path("", "x"), "x");
  EXPECT_EQ(rv::join_path("", ""), "");
  EXPECT_EQ(rv::join_path("C:\\r/", "x"), "C:\\r/x");
  EXPECT_EQ(rv::join_path("C:\\r\\", "x"), "C:\\r\\x");
  EXPECT_EQ(rv::join_path("C:\\r", "x"), "C:\\r" + sep + "x");
  EXPECT_EQ(rv::join_path("/home/u", "b.zip"), "/home/u" + sep + "b.zip");
  // The name is never examined.
  EXPECT_EQ(rv::join_path("C:\\x", ""), "C:\\x" + sep);
  // A leading slash in the name is kept, so the result is "a//b" and not an absolute path.
  EXPECT_EQ(rv::join_path("a", "/b"), "a" + sep + "/b");
  EXPECT_EQ(rv::base_name(rv::join_path("srv", "db.dump")), "db.dump");
}

// The value is held between two clock readings because the second may change during the test;
// comparing with one reading would fail now and then.
TEST(TextFunctions, NowIsTheClock) {
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t t = rv::now();
  EXPECT_GE(t, before);
  EXPECT_LE(t, static_cast<int64_t>(std::time(nullptr)));
}

}  // namespace
