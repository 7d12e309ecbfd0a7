// Numbers as text: the shortest that reads back exactly, the same whether the
// standard library's to_chars writes it or printf and strtod do (the web
// build's way).
#include "engine/storage/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(NumberText, ShortestExactTextInBothWays) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1e-7, "1e-07"},       {0.1, "0.1"},         {100, "100"},
      {-0.0, "-0"},          {1e21, "1e+21"},      {123.456, "123.456"},
      {0.1 + 0.2, "0.30000000000000004"},          {1e-4, "1e-04"},
      {0.001, "0.001"},      {123456789012, "123456789012"},
      {std::pow(2.0, 70), "1180591620717411303424"},  // plain: its own digits, no shorter exponent form
      {5e-324, "5e-324"},    {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-2.5, "-2.5"},        {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::numberText(c.value), c.text);
    EXPECT_EQ(engine::numberTextByPrintf(c.value), c.text);
    if (std::isfinite(c.value)) {
      EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;
    }
  }
  // A float gives the digits of that float, not of the double it widens to.
  EXPECT_EQ(engine::numberText(0.1f), "0.1");
  EXPECT_EQ(engine::numberTextByPrintf(0.1f), "0.1");
  EXPECT_EQ(engine::numberText(1e-7f), "1e-07");
  EXPECT_EQ(engine::numberText(16777217.0f), "16777216");
  EXPECT_EQ(engine::numberText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(NumberText, PrintfWayAgreesWithToCharsOnPowersOfTwoAndRandomNumbers) {
  // Powers of two read back from further above than below, so the correctly
  // rounded digits are not always the shortest that read back.
  for (int k = -1074; k <= 1023; ++k) {
    const double v = std::ldexp(1.0, k);
    ASSERT_EQ(engine::numberTextByPrintf(v), engine::numberText(v)) << "2^" << k;
  }
  for (int k = -149; k <= 127; ++k) {
    const float v = std::ldexp(1.0f, k);
    ASSERT_EQ(engine::numberTextByPrintf(v), engine::numberText(v)) << "2^" << k << " as a float";
  }
  std::mt19937_64 random(15);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    const auto low = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &low, sizeof f);
    if (std::isfinite(d)) {
      ASSERT_EQ(engine::numberTextByPrintf(d), engine::numberText(d));
      ASSERT_EQ(std::strtod(engine::numberText(d).c_str(), nullptr), d);
    }
    if (std::isfinite(f)) {
      ASSERT_EQ(engine::numberTextByPrintf(f), engine::numberText(f));
      ASSERT_EQ(std::strtof(engine::numberText(f).c_str(), nullptr), f);
    }
    // Numbers of a design: whole or a few decimals.
    const double designed = static_cast<double>(static_cast<std::int64_t>(bits % 2000001) - 1000000) / 1000;
    ASSERT_EQ(engine::numberTextByPrintf(designed), engine::numberText(designed));
  }
}

}  // namespace
