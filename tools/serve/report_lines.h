// The lines `kinema call` prints for a call ("name = decimals [bits]"), read back into their
// parts, so that the page shows exactly what the command line shows and no second formatter
// can drift from the first.
#pragma once

#include <string>
#include <vector>

namespace serve
{

struct ReportedValue
{
    std::string name;                  // result, out, points[2], output[0], or engine
    std::string text;                  // everything after "name = " (or after "engine: ")
    std::string kind;                  // float, integer, truth, empty, engine
    std::vector<std::string> decimals; // one per component; the integer for integer and truth
    std::vector<std::string> bits;     // 0x........ per component, floats only
};

// Throws std::logic_error for a line the tool's call report never prints.
ReportedValue ReadReportLine(const std::string& line);

} // namespace serve
