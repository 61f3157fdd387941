/*
 * Parses JSON by recursive descent into a tree of Json values and offers accessors that answer
 * with a default instead of failing. read_value chooses by the first character and hands objects
 * and arrays to read_container, which calls it back for each member. They share one JsonReader,
 * whose cleared ok flag stops the loops at every level. What was read before an error stays in the
 * tree, so the result of parse_json must be checked before the tree is relied on.
 */
#include "engine/text/json.h"

#include <cstdio>
#include <new>

#include "engine/text/text.h"

namespace rv {
namespace {

// The top value is at depth 0; a value deeper than this fails.
constexpr int max_depth = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool at_end(const JsonReader& r) { return r.pos >= r.text->size(); }
// Makes no check of its own: callers rule out at_end first, and read_container relies on
// read_value having done so.
char peek(const JsonReader& r) { return (*r.text)[r.pos]; }

void skip_space(JsonReader& r) {
  while (!at_end(r) && is_space(peek(r))) ++r.pos;
}

// A remainder shorter than the word just does not match. This is a prefix test: "truex" passes it,
// and the x left over makes the parse fail later.
bool starts_here(const JsonReader& r, const char* word) {
  return r.text->compare(r.pos, std::char_traits<char>::length(word), word) == 0;
}

// The size of the code decides the length: 0xE9 takes the two-byte branch and becomes C3 A9.
void put_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads the four hexadecimal digits of a \u escape. A bad digit counts as 0 and
// clears ok; running out of text inside them fails (returns false).
bool read_hex4(JsonReader& r, uint32_t& code) {
  code = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end(r)) {
      r.ok = false;
      return false;
    }
    const char c = (*r.text)[r.pos++];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else r.ok = false;
    // For 00e9 code goes 0, 0, 14, 233.
    code = code * 16 + digit;
  }
  return true;
}

// At the opening quote; reads up to and including the closing quote.
std::string read_string(JsonReader& r) {
  std::string out;
  ++r.pos;
  for (;;) {
    if (at_end(r)) {
      r.ok = false;
      return out;
    }
    const char c = (*r.text)[r.pos++];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at_end(r)) {
      r.ok = false;
      return out;
    }
    const char e = (*r.text)[r.pos++];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t code = 0;
        if (!read_hex4(r, code)) return out;
        if (code >= 0xD800 && code <= 0xDBFF && starts_here(r, "\\u")) {
          const size_t after_first = r.pos;
          r.pos += 2;
          uint32_t low = 0;
          if (!read_hex4(r, low)) return out;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // The two halves carry ten bits each: D83D and DE00 give 0x10000 + 0x3D * 1024 + 0x200
            // = 0x1F600.
            put_utf8(out, 0x10000 + (code - 0xD800) * 1024 + (low - 0xDC00));
            break;
          }
          // Not a pair: the second escape is read again on its own.
          r.pos = after_first;
        }
        put_utf8(out, code);
        break;
      }
      // The quote, the backslash and the slash stand for themselves; other characters without a
      // case above are kept in the same way.
      default: out += e; break;
    }
  }
}

// Declared ahead because it and read_container call each other.
Json read_value(JsonReader& r, int depth);

void read_container(JsonReader& r, Json& value, int depth) {
  const bool is_object = peek(r) == '{';
  const char closer = is_object ? '}' : ']';
  value.kind = is_object ? Json::Kind::object : Json::Kind::array;
  ++r.pos;
  skip_space(r);
  // An empty container must be caught before the loop, which expects a member on each round. For
  // the same reason a trailing comma fails: after "[1," the loop asks for a value and meets "]".
  if (!at_end(r) && peek(r) == closer) {
    ++r.pos;
    return;
  }
  while (r.ok) {
    if (is_object) {
      skip_space(r);
      if (at_end(r) || peek(r) != '"') {
        r.ok = false;
        return;
      }
      value.keys.push_back(read_string(r));
      skip_space(r);
      if (at_end(r) || peek(r) != ':') {
        r.ok = false;
        return;
      }
      ++r.pos;
    }
    value.items.push_back(read_value(r, depth + 1));
    skip_space(r);
    if (at_end(r)) {
      r.ok = false;
      return;
    }
    const char c = peek(r);
    if (c == ',') {
      ++r.pos;
    } else if (c == closer) {
      ++r.pos;
      return;
    } else {
      r.ok = false;
      return;
    }
  }
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

Json read_value(JsonReader& r, int depth) {
  Json value;
  skip_space(r);
  // The depth test bounds the recursion and with it the stack. The count lives in the reader, so
  // it adds up over the whole tree, not per container.
  if (at_end(r) || depth > max_depth || ++r.values > json_max_values) {
    r.ok = false;
    return value;
  }
  const char c = peek(r);
  if (c == '{' || c == '[') {
    read_container(r, value, depth);
  } else if (c == '"') {
    value.kind = Json::Kind::string;
    value.text = read_string(r);
  } else if (starts_here(r, "true")) {
    value.kind = Json::Kind::boolean;
    value.boolean = true;
    r.pos += 4;
  } else if (starts_here(r, "false")) {
    value.kind = Json::Kind::boolean;
    r.pos += 5;
  } else if (starts_here(r, "null")) {
    // A new Json is already null, so only the position moves.
    r.pos += 4;
  } else {
    const size_t start = r.pos;
    while (!at_end(r) && is_number_char(peek(r))) ++r.pos;
    // Nothing was consumed, so this character starts no value; a stray word or closing bracket
    // ends up here.
    if (r.pos == start) {
      r.ok = false;
      return value;
    }
    value.kind = Json::Kind::number;
    value.number = to_number(r.text->substr(start, r.pos - start));
  }
  return value;
}

}  // namespace

bool parse_json(const std::string& text, Json& out) {
  JsonReader r;
  r.text = &text;
  try {
    out = read_value(r, 0);
  } catch (const std::bad_alloc&) {
    // Callers run on worker threads, where an exception would end the program.
    out = Json();
    return false;
  }
  // Only whitespace may follow the value: "1 2" fails, although out already holds 1.
  skip_space(r);
  return r.ok && at_end(r);
}

// Because a miss gives a null value, calls can be chained without checks in between. The reference
// to a found member is good only while this tree lives unchanged.
const Json& Json::get(const std::string& key) const {
  // A function-local static is initialised once, thread-safely, on first use.
  static const Json shared_null;
  if (kind != Kind::object) return shared_null;
  // Both sizes are tested because a failed parse can leave a name without its value.
  for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
    if (keys[i] == key) return items[i];
  return shared_null;
}

int64_t Json::as_int() const {
  if (kind == Kind::number) return truncate_to_int(number);
  if (kind == Kind::string) return to_int(text);
  return 0;
}

std::string Json::as_text() const {
  switch (kind) {
    case Kind::boolean: return boolean ? "true" : "false";
    case Kind::number: {
      // The largest double has 309 digits before the point, so the buffer holds any finite number.
      // The format rounds where as_int truncates: 2.7 gives "3" here and 2 there.
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, "%.0f", number);
      return buffer;
    }
    case Kind::string: return text;
    default: return "";
  }
}

}  // namespace rv
