#include "engine/storage/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace engine {
namespace {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
constexpr bool kHasFloatToChars = true;

template <class T>
std::string byToChars(T value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}
#else
constexpr bool kHasFloatToChars = false;

template <class T>
std::string byToChars(T) {
  return {};
}
#endif

template <class T>
T readBack(const char* text) {
  if constexpr (sizeof(T) == sizeof(float)) {
    return std::strtof(text, nullptr);
  } else {
    return std::strtod(text, nullptr);
  }
}

// Significant digits d1 d2 ... dn, the value d1.d2...dn times 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

std::string scientificText(const Decimal& d) {
  char power[16];
  std::snprintf(power, sizeof power, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return d.digits.substr(0, 1) + (d.digits.size() > 1 ? "." + d.digits.substr(1) : "") + power;
}

// Of %.Ne's "d.ddde+XX".
Decimal parseScientific(std::string_view text) {
  const std::size_t e = text.find('e');
  Decimal d;
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') d.digits += c;
  }
  d.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return d;
}

// The next decimal of as many digits away from zero.
Decimal nextUp(Decimal d) {
  std::size_t i = d.digits.size();
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  if (i > 0) {
    ++d.digits[i - 1];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
  }
  return d;
}

template <class T>
bool readsBack(const Decimal& d, T magnitude) {
  return readBack<T>(scientificText(d).c_str()) == magnitude;
}

template <class T>
std::string byPrintf(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  const T magnitude = std::abs(value);
  // The fewest significant digits that read back as the value: the
  // correctly rounded ones, or the next up where the value is a power of two
  // and the numbers that read back as it reach further above than below.
  constexpr int kMostDigits = std::numeric_limits<T>::max_digits10;
  Decimal d;
  for (int digits = 1; digits <= kMostDigits; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(magnitude));
    d = parseScientific(text);
    if (readsBack(d, magnitude)) break;
    if (const Decimal up = nextUp(d); readsBack(up, magnitude)) {
      d = up;
      break;
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // The plain form, as %f would write it, against the exponent form: the
  // shorter wins, the plain one on a tie. Where the plain form must end in
  // zeros before the point, the value's own whole digits take their place,
  // as many and nearer to it.
  const int n = static_cast<int>(d.digits.size());
  std::string plain;
  if (d.exponent < 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  } else if (d.exponent + 1 > n) {
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
    plain = whole;
  } else {
    const auto point = static_cast<std::size_t>(d.exponent + 1);
    plain = d.digits.substr(0, point) + (point < d.digits.size() ? "." + d.digits.substr(point) : "");
  }
  const std::string scientific = scientificText(d);
  return (value < 0 ? "-" : "") + (plain.size() <= scientific.size() ? plain : scientific);
}

}  // namespace

std::string numberText(double value) { return kHasFloatToChars ? byToChars(value) : byPrintf(value); }
std::string numberText(float value) { return kHasFloatToChars ? byToChars(value) : byPrintf(value); }
std::string numberTextByPrintf(double value) { return byPrintf(value); }
std::string numberTextByPrintf(float value) { return byPrintf(value); }

}  // namespace engine
