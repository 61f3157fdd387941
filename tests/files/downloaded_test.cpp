// The stored-file list and the retention.
#include <gtest/gtest.h>

#include <random>

#include "engine/store/downloaded.h"
#include "files/pairwise_prune.h"
#include "files/peak_memory.h"

namespace {

// The key groups entries for retention and the path identifies one stored file. Times are in
// seconds, and tests that only look at times leave the size at 100.
rv::Downloaded entry(const std::string& key, const std::string& path, int64_t t,
                     int64_t size = 100) {
  rv::Downloaded d;
  d.key = key;
  d.path = path;
  d.stored_at = t;
  d.size = size;
  return d;
}

// Keeps list order, so comparing the result checks the position of the entries as well as which
// ones are there.
std::vector<std::string> paths(const std::vector<rv::Downloaded>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.path);
  return out;
}

// The times are whole days: 95, 96 and 98 for key a, 91 for key b, then 99 for a path that is
// already listed. The last call therefore exercises replacement, and four entries remain from five
// additions.
std::vector<rv::Downloaded> sample() {
  std::vector<rv::Downloaded> list;
  rv::add_downloaded(list, entry("a", "/r/a/1.zip", 8208000));
  rv::add_downloaded(list, entry("a", "/r/a/2.zip", 8294400));
  rv::add_downloaded(list, entry("a", "/r/a/3.zip", 8467200));
  rv::add_downloaded(list, entry("b", "/r/b/1.zip", 7862400));
  rv::add_downloaded(list, entry("a", "/r/a/3.zip", 8553600));
  return list;
}

TEST(Downloaded, AddReplacesTheSamePath) {
  const auto list = sample();
  ASSERT_EQ(list.size(), 4u);
  // The replaced path moves to the end, behind /r/b/1.zip, instead of keeping its old third place.
  EXPECT_EQ(paths(list),
            (std::vector<std::string>{"/r/a/1.zip", "/r/a/2.zip", "/r/b/1.zip", "/r/a/3.zip"}));
  EXPECT_EQ(list[3].stored_at, 8553600);
}

TEST(Downloaded, TextRoundTrip) {
  auto list = sample();
  // Covers an empty key, a negative time, a size beyond 32 bits, and a tab inside the path, which
  // would otherwise read as a field separator.
  list.push_back(entry("", "/r/x\ty.zip", -5, 5368709120LL));
  const std::string text = rv::downloaded_text(list);
  EXPECT_EQ(text.substr(0, 28), "a\t/r/a/1.zip\t8208000\t100\na\t/");
  EXPECT_NE(text.find("\t/r/x y.zip\t-5\t5368709120\n"), std::string::npos);
  const auto back = rv::parse_downloaded(text);
  // Writing turned the tab into a space, so the path read back differs from the original in that
  // one character; the expectation is adjusted before comparing.
  list.back().path = "/r/x y.zip";
  EXPECT_TRUE(same_entries(back, list));
  EXPECT_EQ(rv::downloaded_text({}), "");
}

TEST(Downloaded, ReaderSkipsUnusableLines) {
  const auto list = rv::parse_downloaded(
      "k\t/p/1\t10\n"          // 3 fields
      "k\t\t10\t1\n"           // empty path
      "k\t/p/2\t10\t1\textra\n"
      "\t/p/3\tx\t7.9\r\n"    // empty key, bad number, CR in the last field
      "k\t/p/2\t11\t2\n"       // the reader keeps equal paths
      "\n");
  // Dropped are the line with three fields, the one with an empty path and the blank one. A fifth
  // field is ignored, a number that does not parse gives 0, and 7.9 is read as 7.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, "/p/2");
  EXPECT_EQ(list[0].size, 1);
  EXPECT_EQ(list[1].key, "");
  EXPECT_EQ(list[1].stored_at, 0);
  EXPECT_EQ(list[1].size, 7);
  EXPECT_EQ(list[2].path, "/p/2");
}

TEST(Downloaded, RetentionTable) {
  struct Case {
    int64_t now;
    int32_t days;
    std::vector<std::string> removed, kept;
  };
  // Zero or negative days turn pruning off. With now at day 100 and 3 days, the files of days 95
  // and 96 go, while /r/b/1.zip stays at 9 days old because it is the newest of its key. At day
  // 130 everything is too old, yet the newest of each key survives.
  const Case cases[] = {
      {8640000, 0, {}, {"/r/a/1.zip", "/r/a/2.zip", "/r/b/1.zip", "/r/a/3.zip"}},
      {8640000, -1, {}, {"/r/a/1.zip", "/r/a/2.zip", "/r/b/1.zip", "/r/a/3.zip"}},
      {8640000, 3, {"/r/a/1.zip", "/r/a/2.zip"}, {"/r/b/1.zip", "/r/a/3.zip"}},
      {11232000, 1, {"/r/a/1.zip", "/r/a/2.zip"}, {"/r/b/1.zip", "/r/a/3.zip"}},
      // Exactly at the window's edge stays; one second beyond leaves.
      {8294400 + 86400, 1, {"/r/a/1.zip"}, {"/r/a/2.zip", "/r/b/1.zip", "/r/a/3.zip"}},
      {8294400 + 86401, 1, {"/r/a/1.zip", "/r/a/2.zip"}, {"/r/b/1.zip", "/r/a/3.zip"}},
      // A time in the future stays.
      {0, 1, {}, {"/r/a/1.zip", "/r/a/2.zip", "/r/b/1.zip", "/r/a/3.zip"}},
  };
  for (const Case& c : cases) {
    // Pruning edits the list in place, so each case starts from a new sample.
    auto list = sample();
    EXPECT_EQ(rv::prune_downloaded(list, c.now, c.days), c.removed) << c.now << " " << c.days;
    EXPECT_EQ(paths(list), c.kept) << c.now << " " << c.days;
  }
}

TEST(Downloaded, TiesGoToTheLaterEntry) {
  std::vector<rv::Downloaded> list = {entry("k", "/1", 100), entry("k", "/2", 100),
                                      entry("", "/e1", 50), entry("", "/e2", 40)};
  // All four entries are past the one-day window, so only the newest-per-key rule saves any. Equal
  // times favour the later /2, and the empty key forms a group of its own, where /e1 is newer.
  EXPECT_EQ(rv::prune_downloaded(list, 100 + 86401, 1),
            (std::vector<std::string>{"/1", "/e2"}));
  EXPECT_EQ(paths(list), (std::vector<std::string>{"/2", "/e1"}));
}

// Extreme times must not overflow the age computation.
TEST(Downloaded, ExtremeTimes) {
  std::vector<rv::Downloaded> list = {entry("k", "/old", INT64_MIN), entry("k", "/new", 0),
                                      entry("j", "/future", INT64_MAX)};
  // INT64_MAX minus INT64_MIN does not fit in 64 bits, yet /old must still count as expired. The
  // second call works on the two entries left by this one.
  EXPECT_EQ(rv::prune_downloaded(list, INT64_MAX, 30), (std::vector<std::string>{"/old"}));
  EXPECT_EQ(rv::prune_downloaded(list, INT64_MIN, INT32_MAX), std::vector<std::string>{});
}

TEST(Downloaded, LinearPruneAgreesWithPairwiseRule) {
  // The fixed seed makes a failing round number reproducible.
  std::mt19937_64 random(20261123);
  for (int round = 0; round < 3000; ++round) {
    const int n = static_cast<int>(random() % 14);
    const int keys = 1 + static_cast<int>(random() % 4);
    std::vector<rv::Downloaded> list;
    for (int i = 0; i < n; ++i) {
      // Few distinct times, so ties and edge ages are common.
      const int64_t t = static_cast<int64_t>(random() % 8) * 43200;
      list.push_back(entry(std::string(1, static_cast<char>('a' + random() % keys)),
                           "/f" + std::to_string(i), t));
    }
    const int64_t now = static_cast<int64_t>(random() % 10) * 43200;
    // Gives -1 to 2, so rounds with retention turned off are compared too.
    const int32_t days = static_cast<int32_t>(random() % 4) - 1;
    // Both functions modify their argument, so the reference needs its own copy taken before
    // either runs.
    auto expected = list;
    const auto expected_removed = pairwise_prune(expected, now, days);
    const auto removed = rv::prune_downloaded(list, now, days);
    ASSERT_EQ(removed, expected_removed) << "round " << round;
    ASSERT_TRUE(same_entries(list, expected)) << "round " << round;
  }
}

// A downloaded.tsv of one long line, or of many empty ones, costs little to read.
TEST(Downloaded, ALargeFileIsReadInLittleMoreThanItsOwnSize) {
  // The sample line has the four fields the reader requires; the parsed list is discarded, since
  // only the cost of reading matters here.
  expect_light_reading("k\t/p\t1\t2", [](const std::string& text) { rv::parse_downloaded(text); });
}

}  // namespace
