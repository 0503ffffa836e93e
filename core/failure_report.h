// Failure reports: the only failure any kernel reports is an index outside an engine
// array's allowed range. It leaves through abortEntry with an exception type name (the engine
// names file's index_out_of_range, "System.IndexOutOfRangeException" by default) and a
// NUL-terminated ASCII message, and never returns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kinema
{

struct ArrayView;

[[noreturn]] void Abort(const char* typeName, const char* message);

// "Index <i> is out of range of '<length>' Length." for an index past the end, a negative
// index in a whole-range view, or any index into an empty array; the restricted-range
// report for an index below length that lies outside a narrowed [minIndex, maxIndex].
[[noreturn, gnu::cold]] void ReportIndexOutOfRange(const ArrayView* view, std::int32_t index);

// Appends source to the NUL-terminated text in destination, stopping at capacity (the
// terminating NUL always fits). A null destination or source is refused through the
// abort path ("System.ArgumentNullException", "destination" / "source").
void AppendText(char* destination, std::size_t capacity, const char* source);

// As AppendText, with value in decimal: '-' before a negative value, no leading zeros,
// no grouping; -2147483648 in full.
void AppendDecimal(char* destination, std::size_t capacity, std::int32_t value);

} // namespace kinema
