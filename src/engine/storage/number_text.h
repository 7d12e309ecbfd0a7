// Numbers as text: the shortest text that reads back as exactly the same
// number, for messages, labels and anything stored.
// Depends on: nothing but the standard library.
#pragma once

#include <string>

namespace engine {

/// The fewest digits that read back (strtod, a JSON reader) as exactly
/// `value`, in plain or exponent form, whichever is shorter, plain on a tie:
/// "0.1", "100", "-0", "1e-07", "1e+21", "123.456". What is no number is
/// "nan", "inf" or "-inf". A float gives the digits that read back as that
/// float.
std::string numberText(double value);
std::string numberText(float value);

/// The same text made with printf and strtod alone, for a standard library
/// without floating-point std::to_chars (the web build's); numberText uses
/// it there. Kept apart so that both builds can be checked against each other.
std::string numberTextByPrintf(double value);
std::string numberTextByPrintf(float value);

}  // namespace engine
