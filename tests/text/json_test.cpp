// The JSON reader: the shapes the panel answers in, the lenient corners (numbers,
// unknown escapes, raw control bytes), the strict ones (whole text, commas, depth)
// and the accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/text/json.h"
#include "files/peak_memory.h"

namespace {

using Kind = rv::Json::Kind;

// Parses text that must be valid. It uses EXPECT because ASSERT needs a function returning void,
// so after a failure the caller carries on with whatever is in out.
rv::Json parsed(const std::string& text) {
  rv::Json out;
  EXPECT_TRUE(rv::parse_json(text, out)) << text;
  return out;
}

// Wraps inner in depth arrays: nested(2, "1") is [[1]]. The inner text may be empty, which leaves
// the innermost array empty.
std::string nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(Json, ParsesATypicalDocument) {
  const rv::Json doc = parsed(R"({"a": [1, 2.5, "x\u00e9\n", true, null, {"b": -3}]})");
  ASSERT_EQ(doc.kind, Kind::object);
  const rv::Json& a = doc.get("a");
  ASSERT_EQ(a.kind, Kind::array);
  ASSERT_EQ(a.items.size(), 6u);
  EXPECT_EQ(a.items[0].kind, Kind::number);
  EXPECT_EQ(a.items[0].number, 1);
  EXPECT_EQ(a.items[1].number, 2.5);
  EXPECT_EQ(a.items[2].kind, Kind::string);
  EXPECT_EQ(a.items[2].text, "x\xC3\xA9\n");
  EXPECT_EQ(a.items[3].kind, Kind::boolean);
  EXPECT_TRUE(a.items[3].boolean);
  EXPECT_EQ(a.items[4].kind, Kind::null);
  EXPECT_EQ(a.items[5].kind, Kind::object);
  EXPECT_EQ(a.items[5].get("b").number, -3);
  EXPECT_EQ(a.items[5].get("b").as_int(), -3);
}

// Pins the number of each kind, so reordering the enum fails here. A default Json is null with its
// other fields empty.
TEST(Json, KindNumbersAndDefaults) {
  EXPECT_EQ(static_cast<int>(Kind::null), 0);
  EXPECT_EQ(static_cast<int>(Kind::boolean), 1);
  EXPECT_EQ(static_cast<int>(Kind::number), 2);
  EXPECT_EQ(static_cast<int>(Kind::string), 3);
  EXPECT_EQ(static_cast<int>(Kind::array), 4);
  EXPECT_EQ(static_cast<int>(Kind::object), 5);
  const rv::Json j;
  EXPECT_EQ(j.kind, Kind::null);
  EXPECT_FALSE(j.boolean);
  EXPECT_EQ(j.number, 0);
  EXPECT_TRUE(j.text.empty() && j.items.empty() && j.keys.empty());
}

TEST(Json, RejectsMalformedTexts) {
  const std::vector<std::string> bad = {
      "",           "  ",          R"({"a": })",  "{} x",      "1 2",        "[1,]",
      R"({"a":1,})", "[1 2]",      "[1",          "[",         "{",          R"({"a")",
      R"({"a" 1})", R"({1:2})",    R"({"a":1 "b":2})",         "]",          "tru",
      "True",       "NaN",         "Infinity",    "truex",     "nul",        "[,1]",
      "\"\\u00G1\"", "\"abc",      "\"abc\\",     "\"\\u12",   "\"\\ud83d\\u12",
      "\x01",       "[\x0b]",      "\x0c{}",      "[1]\x01",   "'a'",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    rv::Json out;
    EXPECT_FALSE(rv::parse_json(text, out));
  }
}

// Space, tab, CR and LF may stand around any token, including inside an empty array and on both
// sides of a colon.
TEST(Json, EmptyContainersAndWhitespace) {
  EXPECT_EQ(parsed("[]").kind, Kind::array);
  EXPECT_EQ(parsed("{}").kind, Kind::object);
  const rv::Json spaced = parsed(" [ ] ");
  EXPECT_EQ(spaced.kind, Kind::array);
  EXPECT_TRUE(spaced.items.empty());
  EXPECT_EQ(parsed("\t\r\n{ \"a\" :\n1 }\r\n").get("a").number, 1);
}

TEST(Json, LenientNumbersAndWords) {
  struct Case {
    std::string text;
    double value;
  };
  // The reader takes in the whole run of number characters but values only its leading plain
  // decimal part. 1e5 therefore yields 1 with nothing left over; were the e5 left behind, the text
  // would be rejected for its trailing characters. A run with no digits, such as + or e, counts as
  // 0.
  const std::vector<Case> cases = {
      {"1e5", 1},  {"2.5E3", 2.5}, {"+", 0},   {"1.2.3", 1.2}, {"e", 0},
      {"007", 7},  {"-0.5", -0.5}, {"12", 12}, {"[3]", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rv::Json j = parsed(c.text);
    if (j.kind == Kind::array) j = j.items.at(0);
    EXPECT_EQ(j.kind, Kind::number);
    EXPECT_DOUBLE_EQ(j.number, c.value);
  }
  // A lone minus gives negative zero. It has a check of its own because -0.0 compares equal to 0,
  // so the table above could not tell them apart.
  const rv::Json minus = parsed("-");
  EXPECT_EQ(minus.kind, Kind::number);
  EXPECT_TRUE(std::signbit(minus.number));

  EXPECT_TRUE(parsed("true").boolean);
  EXPECT_EQ(parsed("false").kind, Kind::boolean);
  EXPECT_FALSE(parsed("false").boolean);
  EXPECT_EQ(parsed(" null ").kind, Kind::null);
  // The word is matched and what follows is left to the caller.
  EXPECT_EQ(parsed("[true,false,null]").items.size(), 3u);
}

// Content is put between quotes and parsed, and the result is compared byte for byte as UTF-8.
TEST(Json, StringEscapes) {
  struct Case {
    std::string content;  // between the quotes of a JSON string
    std::string bytes;
  };
  // An unknown escape loses its backslash and keeps its letter, so \U0041 is just U0041. The cases
  // 07FF, 0800 and FFFF sit at the edges of the two- and three-byte forms. A surrogate pair is
  // joined: d83d gives 0x3D, de00 gives 0x200, and 0x10000 + (0x3D << 10) + 0x200 is U+1F600, four
  // bytes. The string with a zero byte needs its explicit length, or it would end at the a.
  const std::vector<Case> cases = {
      {R"(\"\\\/)", "\"\\/"},
      {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
      {R"(\x\a\U0041)", "xaU0041"},
      {R"(\u0041\u00e9\u00E9)", "A\xC3\xA9\xC3\xA9"},
      {R"(\u07FF\u0800\u20AC\uFFFF)", "\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
      {R"(a\u0000b)", std::string("a\0b", 3)},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\uD800\uDC00)", "\xF0\x90\x80\x80"},
      {R"(\udbff\udfff)", "\xF4\x8F\xBF\xBF"},
      // A high surrogate without its low half stays in three bytes; a following
      // escape is read as one of its own.
      {R"(\ud83d\u0041)", "\xED\xA0\xBD" "A"},
      {R"(\ud83d\ue000)", "\xED\xA0\xBD\xEE\x80\x80"},
      {R"(\ud83dx)", "\xED\xA0\xBD" "x"},
      {R"(\ud83d)", "\xED\xA0\xBD"},
      {R"(\ud83d\n)", "\xED\xA0\xBD\n"},
      {R"(\ud83d\ud83d\ude00)", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {R"(\ude00)", "\xED\xB8\x80"},
      // Raw control bytes and invalid UTF-8 are copied unchanged.
      {"a\tb\nc\x01\xff", "a\tb\nc\x01\xff"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const rv::Json j = parsed("\"" + c.content + "\"");
    EXPECT_EQ(j.kind, Kind::string);
    EXPECT_EQ(j.text, c.bytes);
  }
}

// A value may lie inside at most 64 containers, and scalars count as values. So 65 nested arrays
// pass when the innermost is empty, since that one has 64 around it, but a 1 inside 65 arrays
// fails.
TEST(Json, DepthLimit) {
  EXPECT_TRUE(parsed(nested(65, "")).kind == Kind::array);
  rv::Json out;
  EXPECT_FALSE(rv::parse_json(nested(66, ""), out));
  const rv::Json deep = parsed(nested(64, "1"));
  const rv::Json* inner = &deep;
  // Walks down through all 64 arrays to the number, which shows that no level was dropped. at()
  // throws if one is missing.
  for (int i = 0; i < 64; ++i) inner = &inner->items.at(0);
  EXPECT_EQ(inner->number, 1);
  EXPECT_FALSE(rv::parse_json(nested(65, "1"), out));
  // Objects count the same as arrays.
  std::string objects;
  // Builds 64 open objects. A 1 inside them is at the limit; replacing it with another object puts
  // that object's own 1 one level too deep.
  for (int i = 0; i < 64; ++i) objects += "{\"k\":";
  EXPECT_TRUE(rv::parse_json(objects + "1" + std::string(64, '}'), out));
  EXPECT_FALSE(rv::parse_json(objects + "{\"k\":1}" + std::string(64, '}'), out));
  // A hostile depth fails without exhausting the stack.
  EXPECT_FALSE(rv::parse_json(std::string(200000, '['), out));
}

// keys and items run in parallel and keep every duplicate, so the second "a" is items[2]. get()
// returns the first match, 1, not the last.
TEST(Json, DuplicateKeysKeepDocumentOrder) {
  const rv::Json j = parsed(R"({"a":1,"b":"x","a":2})");
  EXPECT_EQ(j.keys, (std::vector<std::string>{"a", "b", "a"}));
  ASSERT_EQ(j.items.size(), 3u);
  EXPECT_EQ(j.items[2].number, 2);
  EXPECT_EQ(j.get("a").number, 1);
  EXPECT_EQ(j.get("b").text, "x");
  EXPECT_EQ(j.get("A").kind, Kind::null);  // case-sensitive
}

// get() returns a reference, so a miss needs an object to refer to: one null value shared by all
// lookups. The tests compare addresses, not just kinds.
TEST(Json, GetYieldsTheSharedNull) {
  const rv::Json object = parsed(R"({"a":1})");
  const rv::Json& missing = object.get("zz");
  EXPECT_EQ(missing.kind, Kind::null);
  EXPECT_EQ(missing.as_text(), "");
  EXPECT_EQ(missing.as_int(), 0);
  // An array, a number and null have no members; all point at one shared value.
  for (const char* text : {R"(["a"])", "5", "null", R"("a")"}) {
    SCOPED_TRACE(text);
    // The parsed document is a temporary destroyed at the end of this statement. The reference
    // stays usable because it refers to the shared null and not to a part of that document.
    const rv::Json& got = parsed(text).get("a");
    EXPECT_EQ(&got, &missing);
  }
  // Since null itself answers get() with the same null, a path of lookups needs no check at each
  // step.
  EXPECT_EQ(&object.get("zz").get("a").get("b"), &missing);
}

TEST(Json, AsIntAndAsText) {
  const rv::Json j = parsed(
      R"({"s":"12.9","n":-3.7,"t":true,"f":false,"i":194,"r":12.7,"x":"abc","e":[1],"o":{}})");
  EXPECT_EQ(j.get("s").as_int(), 12);
  EXPECT_EQ(j.get("n").as_int(), -3);
  EXPECT_EQ(j.get("t").as_int(), 0);
  EXPECT_EQ(j.get("x").as_int(), 0);
  EXPECT_EQ(j.get("e").as_int(), 0);
  EXPECT_EQ(j.get("i").as_int(), 194);
  EXPECT_EQ(parsed("99999999999").as_int(), 99999999999LL);
  // Values outside the 64-bit range stop at its ends, whether they come from a number or from a
  // quoted string.
  EXPECT_EQ(parsed(std::string(30, '9')).as_int(), INT64_MAX);
  EXPECT_EQ(parsed("\"-" + std::string(30, '9') + "\"").as_int(), INT64_MIN);

  EXPECT_EQ(j.get("i").as_text(), "194");
  EXPECT_EQ(j.get("r").as_text(), "13");
  EXPECT_EQ(j.get("f").as_text(), "false");
  EXPECT_EQ(j.get("t").as_text(), "true");
  EXPECT_EQ(j.get("x").as_text(), "abc");
  EXPECT_EQ(j.get("s").as_text(), "12.9");
  // Arrays, objects and null have no text form and give an empty string, so this result alone
  // doesn't tell them from an empty string value.
  EXPECT_EQ(j.get("e").as_text(), "");
  EXPECT_EQ(j.get("o").as_text(), "");
  EXPECT_EQ(parsed("null").as_text(), "");
}

// Changing the nested number and the key in out must leave copy untouched, which would fail if the
// two shared their children.
TEST(Json, OutIsReplacedAndCopiesAreDeep) {
  rv::Json out = parsed(R"({"a":[1,2]})");
  const rv::Json copy = out;
  out.items[0].items[0].number = 9;
  out.keys[0] = "b";
  EXPECT_EQ(copy.get("a").items[0].number, 1);
  EXPECT_EQ(copy.keys[0], "a");

  // A failed parse doesn't keep the previous tree: out ends up null with no keys. A caller that
  // wants the old value on failure has to parse into another object.
  EXPECT_FALSE(rv::parse_json("", out));
  EXPECT_EQ(out.kind, Kind::null);
  EXPECT_TRUE(out.keys.empty());
  EXPECT_TRUE(rv::parse_json("[7]", out));
  EXPECT_EQ(out.kind, Kind::array);
  EXPECT_TRUE(out.keys.empty());
}

// The elements are quoted numbers, so the last check goes through both the string parser and the
// string reading of as_int().
TEST(Json, LargeContainers) {
  std::string text = "[";
  for (int i = 0; i < 100000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  text += "]";
  const rv::Json j = parsed(text);
  ASSERT_EQ(j.items.size(), 100000u);
  EXPECT_EQ(j.items[99999].as_int(), 99999);
}

// An answer of many tiny values: the value count, not the text's size, bounds what the
// tree may take. One value short of the limit parses; one more fails, and a 64 MiB
// answer of zeros fails within bounded memory instead of taking gigabytes.
TEST(Json, ValueCountLimit) {
  // Builds an array of n zeros, 2n + 1 bytes long: n digits, n - 1 commas and two brackets.
  auto zeros = [](size_t n) {
    std::string text = "[";
    for (size_t i = 0; i < n; ++i) text += i ? ",0" : "0";
    return text + "]";
  };
  rv::Json out;
  // The limit less one zeros plus the array itself is exactly the limit.
  EXPECT_TRUE(rv::parse_json(zeros(rv::json_max_values - 1), out));  // the array counts too
  EXPECT_EQ(out.items.size(), rv::json_max_values - 1);
  EXPECT_FALSE(rv::parse_json(zeros(rv::json_max_values), out));
  const std::string huge = zeros(size_t{32} << 20);  // 64 MiB of text
  // The text is built before the lambda, so the work measured is the parse alone. If the parse
  // wrongly succeeds, _exit ends the process at once, without running destructors or exit
  // handlers.
  const long kib = added_peak_kib([&] {
    rv::Json tree;
    if (rv::parse_json(huge, tree)) _exit(2);
  });
  // A negative result would also pass the upper bound below, so it has to be ruled out first.
  ASSERT_GE(kib, 0) << "the child parsed the huge answer";
  // 512 * 1024 KiB is 512 MiB, eight times the size of the text.
  EXPECT_LT(kib, 512 * 1024) << kib << " KiB";
  std::printf("64 MiB of zeros: %ld KiB added at the peak\n", kib);
}

}  // namespace
