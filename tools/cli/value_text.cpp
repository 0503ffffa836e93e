/*
 * Turns command-line text into floats, integers, truth bytes and comma-separated float lists, and
 * turns floats back into text. Each parser reads the whole argument with std::from_chars. It
 * throws UsageError, quoting the argument, when the text is empty, a character is left over or the
 * value does not fit. ParseFloats splits with Split and sends every part through ParseFloat, so
 * each element may be a decimal or a bit pattern. FloatsText pairs Decimal and HexBits for each
 * value.
 */
#include "tools/cli/value_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cli
{

namespace
{

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

float ParseFloat(std::string_view text)
{
    // The hex case is tested first because from_chars in its default format takes no 0x prefix.
    // Size > 2 leaves at least one digit, so a bare "0x" falls to the decimal path and fails
    // there.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        const std::string_view digits = text.substr(2);
        std::uint32_t bits = 0;
        // Characters are checked before length, so "0x12345678Z" reports a bad pattern, not too
        // many bits; with 1 to 8 valid digits from_chars cannot fail.
        for (char c : digits)
            if (!IsHexDigit(c))
                throw UsageError(Quoted(text) + " is not a bit pattern (0x and 1 to 8 hex digits)");
        if (digits.size() > 8) throw UsageError(Quoted(text) + " has more than 32 bits");
        std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        return std::bit_cast<float>(bits);
    }
    std::string_view number = text;
    // from_chars rejects a leading plus, so one is dropped here; a bare "+" becomes empty and
    // fails below.
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error == std::errc::invalid_argument || end != number.data() + number.size())
        throw UsageError(Quoted(text) +
                         " is not a float (a decimal such as -1.5e3, inf, nan, or bits such as 0x3FC00000)");
    // An overflowing decimal such as "1e99" is still consumed whole, so it passes the check above
    // and is caught here.
    if (error == std::errc::result_out_of_range)
        throw UsageError(Quoted(text) + " is outside the float range; write inf, 0, or the bits as 0x...");
    return value;
}

std::int32_t ParseInt32(std::string_view text)
{
    std::string_view number = text;
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error == std::errc::invalid_argument || end != number.data() + number.size())
        throw UsageError(Quoted(text) + " is not an integer");
    if (error == std::errc::result_out_of_range)
        throw UsageError(Quoted(text) + " is outside the 32-bit signed range");
    return value;
}

std::uint32_t ParseUint32(std::string_view text)
{
    int base = 10;
    std::string_view digits = text;
    // Unlike ParseInt32 no plus is stripped, and from_chars takes no minus for unsigned types, so
    // "+1" and "-1" both fail.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        digits.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw UsageError(Quoted(text) + " is not a 32-bit unsigned integer");
    return value;
}

std::uint8_t ParseTruthByte(std::string_view text)
{
    if (text == "true") return 1;
    if (text == "false") return 0;
    unsigned value = 256;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only decimal digits count, so "0x1", "+1" and "256" are rejected; true and false must match
    // exactly, case included.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 255)
        throw UsageError(Quoted(text) + " is not a truth byte (true, false, or 0 to 255: bit 0 decides)");
    return static_cast<std::uint8_t>(value);
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;)
    {
        // Every call yields at least one part: "" gives one empty part, "a,,b" three with an empty
        // middle, and a trailing separator an empty last part.
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::vector<float> ParseFloats(std::string_view text, std::size_t count, std::string_view what)
{
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() != count)
        throw UsageError(Quoted(text) + " is not a " + std::string(what) + " (" + std::to_string(count) +
                         " floats separated by commas)");
    std::vector<float> values;
    for (std::string_view part : parts)
        values.push_back(ParseFloat(part));
    return values;
}

std::string Decimal(float value)
{
    // value != value holds only for NaN, which is printed before to_chars so the text is exactly
    // nan or -nan whatever its payload.
    if (value != value) return std::signbit(value) ? "-nan" : "nan";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string HexBits(float value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<std::uint32_t>(value));
    return text;
}

std::string FloatsText(const float* values, std::size_t count)
{
    std::string decimals, bits;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The comma goes before every value but the first; count 0 gives " []".
        decimals += (i ? "," : "") + Decimal(values[i]);
        bits += (i ? "," : "") + HexBits(values[i]);
    }
    return decimals + " [" + bits + "]";
}

} // namespace cli
