#include "core/failure_report.h"

#include "core/engine_array.h"
#include "core/host_entries.h"
#include "core/report_names.h"

namespace kinema
{

namespace
{

// The report type is one of the names the engine defines (generated from the engine names file);
// the argument-null refusal, which no caller in the module can reach, keeps its own.
constexpr const char IndexOutOfRange[] = KINEMA_INDEX_OUT_OF_RANGE_NAME;
constexpr const char ArgumentNull[] = "System.ArgumentNullException";

// The buffers below start as an empty text, not zero-filled: AppendText reads no further than
// the first NUL, and a zero fill of a whole buffer would be a call to memset on compilers that
// do not inline it (gcc for AArch64), which the module does not link.
// The longest plain message has two 11-character numbers: 58 characters and the NUL.
constexpr std::size_t PlainMessageCapacity = 59;
// The longest restricted-range line has three 11-character numbers: 106 characters and the
// NUL, in the buffer of 110 the report has always had.
constexpr std::size_t RestrictedLineCapacity = 110;

constexpr const char RestrictedExplanation[] =
    "ReadWriteBuffers are restricted to only read & write the element at the job index. You can use double "
    "buffering strategies to avoid race conditions due to reading & writing in parallel to the same elements "
    "from a job.";

// The line and the explanation, one after the other.
constexpr std::size_t RestrictedMessageCapacity = RestrictedLineCapacity - 1 + sizeof(RestrictedExplanation);

std::size_t TextLength(const char* text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return length;
}

[[noreturn]] void ReportOutsideWholeArray(const ArrayView* view, std::int32_t index)
{
    char message[PlainMessageCapacity];
    message[0] = '\0';
    AppendText(message, sizeof message, "Index ");
    AppendDecimal(message, sizeof message, index);
    AppendText(message, sizeof message, " is out of range of '");
    AppendDecimal(message, sizeof message, view->length);
    AppendText(message, sizeof message, "' Length.");
    Abort(IndexOutOfRange, message);
}

[[noreturn]] void ReportOutsideRestrictedRange(const ArrayView* view, std::int32_t index)
{
    char line[RestrictedLineCapacity];
    line[0] = '\0';
    AppendText(line, sizeof line, "Index ");
    AppendDecimal(line, sizeof line, index);
    AppendText(line, sizeof line, " is out of restricted parallel-for range [");
    AppendDecimal(line, sizeof line, view->minIndex);
    AppendText(line, sizeof line, "...");
    AppendDecimal(line, sizeof line, view->maxIndex);
    AppendText(line, sizeof line, "] in ReadWriteBuffer.\n");

    char message[RestrictedMessageCapacity];
    message[0] = '\0';
    AppendText(message, sizeof message, line);
    AppendText(message, sizeof message, RestrictedExplanation);
    Abort(IndexOutOfRange, message);
}

} // namespace

void Abort(const char* typeName, const char* message)
{
    hostEntries.abortEntry(typeName, message);
    // The engine's abort does not return; should a broken engine return anyway, stop here
    // rather than run on past a failed check.
    __builtin_trap();
}

void ReportIndexOutOfRange(const ArrayView* view, std::int32_t index)
{
    const bool narrowed = view->minIndex != 0 || view->maxIndex != LastIndex(view->length);
    if (index < view->length && narrowed) ReportOutsideRestrictedRange(view, index);
    ReportOutsideWholeArray(view, index);
}

void AppendText(char* destination, std::size_t capacity, const char* source)
{
    if (destination == nullptr) Abort(ArgumentNull, "destination");
    if (source == nullptr) Abort(ArgumentNull, "source");
    if (capacity == 0) return;
    std::size_t end = TextLength(destination, capacity - 1);
    for (std::size_t i = 0; source[i] != '\0' && end < capacity - 1; ++i)
        destination[end++] = source[i];
    destination[end] = '\0';
}

void AppendDecimal(char* destination, std::size_t capacity, std::int32_t value)
{
    // Digits are produced from the unsigned magnitude, which holds 2147483648 as well.
    char digits[12];
    digits[sizeof digits - 1] = '\0';
    std::size_t first = sizeof digits - 1;
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do
    {
        digits[--first] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) digits[--first] = '-';
    AppendText(destination, capacity, digits + first);
}

} // namespace kinema
