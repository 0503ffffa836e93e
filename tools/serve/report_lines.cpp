/*
 * Turns one line of a call report back into a ReportedValue. A line starting with "engine: " is
 * taken whole. Any other line must read "name = text", and its text is sorted by shape in a fixed
 * order: "(empty)", then a comma list followed by bracketed bits, then a parenthesised truth, and
 * otherwise an integer. Parts splits the comma lists. A logic_error is thrown for a line with no "
 * = " or for floats whose decimals and bits differ in count.
 */
#include "tools/serve/report_lines.h"

#include "tools/cli/value_text.h"

#include <stdexcept>

namespace serve
{

namespace
{

std::vector<std::string> Parts(std::string_view text)
{
    std::vector<std::string> parts;
    for (std::string_view part : cli::Split(text, ','))
        parts.emplace_back(part);
    return parts;
}

} // namespace

ReportedValue ReadReportLine(const std::string& line)
{
    ReportedValue value;
    if (line.rfind("engine: ", 0) == 0)
    {
        value.name = "engine";
        value.kind = "engine";
        // 8 is the length of "engine: ".
        value.text = line.substr(8);
        return value;
    }
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) throw std::logic_error("a call report line without ' = ': " + line);
    value.name = line.substr(0, equals);
    value.text = line.substr(equals + 3);
    const std::string& text = value.text;
    if (text == "(empty)")
    {
        value.kind = "empty";
        return value;
    }
    // Floats: "1,2,3 [0x3F800000,0x40000000,0x40400000]".
    if (const std::size_t open = text.find(" ["); open != std::string::npos && text.back() == ']')
    {
        value.kind = "float";
        value.decimals = Parts(std::string_view(text).substr(0, open));
        // For "1,2 [0x3F800000,0x40000000]" (27 chars), open is 3, so this takes 21 chars from 5,
        // dropping " [" and the closing "]".
        value.bits = Parts(std::string_view(text).substr(open + 2, text.size() - open - 3));
        if (value.decimals.size() != value.bits.size())
            throw std::logic_error("a call report line with unpaired bits: " + line);
        return value;
    }
    // Truth: "1 (true)", "0 (false)", "7 (neither 1 nor 0)"; an integer otherwise.
    const std::size_t space = text.find(" (");
    value.kind = space == std::string::npos ? "integer" : "truth";
    // With no " (", space is npos and substr keeps the whole text as the integer.
    value.decimals = {text.substr(0, space)};
    return value;
}

} // namespace serve
