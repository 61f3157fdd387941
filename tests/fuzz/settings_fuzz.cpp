// rv::parse_settings on any bytes: no crash, every value within its bounds, and what
// the writer makes of the result keeps the file's line structure.
#include <vector>

#include "engine/store/schedule.h"
#include "engine/store/settings.h"
#include "engine/text/text.h"
#include "fuzz/fuzz_target.h"

// Parses the input, checks the settings, servers and rows it gives, then writes them out and
// parses that text again. The second parse has to agree on the schedule choice, the hour, the
// weekday and the number of rows; servers and row contents are not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv::Settings s;
  std::vector<rv::Row> rows;
  rv::parse_settings(fuzz_text(data, size), s, rows);
  FUZZ_CHECK(rv::every_choices[rv::every_index(s.every)] == s.every);
  FUZZ_CHECK(s.hour >= 0 && s.hour <= 23);
  FUZZ_CHECK(s.wday >= 0 && s.wday <= 6);
  FUZZ_CHECK(s.days >= 0);
  for (const rv::Server& server : s.servers) {
    FUZZ_CHECK(server.id > 0 && !server.host.empty());
    FUZZ_CHECK(server.port >= 1 && server.port <= 65535);
    FUZZ_CHECK(server.password.empty());
  }
  for (const rv::Row& row : rows) FUZZ_CHECK(row.id != 0);

  const std::string text = rv::settings_text(s, rows);
  FUZZ_CHECK(!text.empty() && text.back() == '\n');
  const std::vector<std::string> lines = rv::split(text, '\n');
  // Eleven setting lines, one line per server, one per row and the empty piece after the last line
  // feed: 2 servers and 3 rows make 17 pieces.
  FUZZ_CHECK(lines.size() == 11 + s.servers.size() + rows.size() + 1);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const size_t fields = rv::split(lines[i], '\t').size();
    FUZZ_CHECK(fields == (i < 11 ? 2u : i < 11 + s.servers.size() ? 8u : 16u));
  }
  rv::Settings back;
  std::vector<rv::Row> back_rows;
  rv::parse_settings(text, back, back_rows);
  FUZZ_CHECK(back.every == s.every && back.hour == s.hour && back.wday == s.wday);
  FUZZ_CHECK(back_rows.size() == rows.size());
  return 0;
}
