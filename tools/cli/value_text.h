// Values as the command line writes them. Floats read as decimals (rounded to nearest, as a
// compiler reads a literal) or as 0x bit patterns, and print as the shortest decimal that
// reads back to the same float beside its exact bits: `25 [0x41C80000]`. A NaN prints as nan
// or -nan; only its bits say which NaN it is, so its hex is what to feed back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli
{

// Bad input on the command line: what was wrong, in one line.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

float ParseFloat(std::string_view text);
std::int32_t ParseInt32(std::string_view text);
std::uint32_t ParseUint32(std::string_view text);   // decimal or 0x, for version words
std::uint8_t ParseTruthByte(std::string_view text); // 0..255, true or false

// count floats separated by commas, e.g. a Float3 as x,y,z.
std::vector<float> ParseFloats(std::string_view text, std::size_t count, std::string_view what);

std::string Decimal(float value);
std::string HexBits(float value);
// One value: 25 [0x41C80000]; several: 0,0,3 [0x00000000,0x00000000,0x40400000].
std::string FloatsText(const float* values, std::size_t count);

std::vector<std::string_view> Split(std::string_view text, char separator);

} // namespace cli
