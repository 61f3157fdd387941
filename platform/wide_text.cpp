/*
 * Converts UTF-8 to UTF-16 units and quotes single arguments for a Windows command line; the two
 * functions share no state and report no errors.
 */
#include "platform/wide_text.h"

#include <cstdint>

namespace rv::platform {

std::wstring widen(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t code = c;
    size_t length = 1;
    if (c >= 0xC2 && c <= 0xF4) {
      const size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      uint32_t value = c & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
      size_t k = 1;
      for (; k < want && i + k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80) break;
        value = (value << 6) | (d & 0x3F);
      }
      // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
      const bool valid = k == want && !(want == 3 && value < 0x800) &&
                         !(want == 4 && (value < 0x10000 || value > 0x10FFFF)) &&
                         !(value >= 0xD800 && value <= 0xDFFF);
      if (valid) {
        code = value;
        length = want;
      }
    }
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (code >> 10));
      out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<wchar_t>(code);
    }
    // A broken sequence advances by its first byte only, so the rest is examined afresh: E2 82 41
    // gives the three units E2, 82, 41.
    i += length;
  }
  return out;
}

std::wstring quote_arg(const std::wstring& arg) {
  // An empty argument is quoted too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two stand for the backslash, the third escapes
    // the quote.
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Trailing backslashes are doubled, or the last would escape the closing quote.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

}  // namespace rv::platform
