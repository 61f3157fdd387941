// A fuzz target as an ordinary test: every input of its committed corpus (the seeds and
// every input a fuzzing run found worth keeping) runs through it once. A crash or a
// failed check ends the test binary, and the last input named on the output is the one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

TEST(FuzzCorpus, EveryInputRunsThroughTheTarget) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(TIDEWELL_FUZZ_CORPUS))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 3u) << TIDEWELL_FUZZ_CORPUS;
  for (const std::filesystem::path& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(file.good() || file.eof()) << input;
    std::printf("%s\n", input.filename().c_str());
    std::fflush(stdout);
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace
