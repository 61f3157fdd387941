// The program's own JSON reader: one value type holding a parsed tree, a parser
// that accepts a whole text or fails, and the accessors the panel client uses.
// It only reads; the program never writes JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rv {

struct Json {
  // Scoped, so that the enumerators may share their names with the fields below.
  enum class Kind : int32_t { null = 0, boolean = 1, number = 2, string = 3, array = 4, object = 5 };

  Kind kind = Kind::null;
  bool boolean = false;              // the value of a boolean
  double number = 0;                 // the value of a number
  std::string text;                  // the value of a string, UTF-8
  std::vector<Json> items;           // array elements or object member values, in order
  std::vector<std::string> keys;     // object member names, parallel to items

  // The first member named key, or the shared null when there is none or this is
  // not an object.
  const Json& get(const std::string& key) const;
  // A number or a numeric string truncated toward zero; 0 for anything else.
  int64_t as_int() const;
  // "true"/"false", a number as "%.0f", a string's text; "" for the rest.
  std::string as_text() const;
};

// The parser's state while reading one text.
struct JsonReader {
  const std::string* text = nullptr;  // the whole input, not owned
  size_t pos = 0;                     // byte index of the next character
  bool ok = true;                     // cleared at the first error, never set again
  size_t values = 0;                  // values read so far, containers included
};

// The most values one text may hold. A parsed value costs about a hundred times the
// bytes of a short one in the text ("0,"), so this, not the text's size, bounds the
// memory a hostile or broken answer can take; real answers hold a few thousand.
constexpr size_t json_max_values = 1000000;

// True when text holds exactly one value (whitespace around it allowed) nested at
// most 64 levels below the top, with at most json_max_values values in all; false too
// when memory runs out. out is replaced in every case; after false it may
// hold a partial tree.
bool parse_json(const std::string& text, Json& out);

}  // namespace rv
