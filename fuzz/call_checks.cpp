/*
 * Compares each observed kernel call with the access oracle and with the reference build, stopping
 * the process with a printed description at the first difference. RunOnBothBuilds drives the
 * checks: it runs the call on the module, then on the reference build, asks expectedFor what each
 * run should show, checks each run with CheckAgainstOracle and then the two runs with
 * CheckSameAsReference, and counts the call in a process-wide counter printed at exit. Hex,
 * FloatBits and ViewText format words, floats and views for these descriptions.
 */
#include "fuzz/call_checks.h"

#include "core/report_names.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace fuzz
{

namespace
{

// Shared by every call in the process and read by the exit handler.
std::atomic<std::uint64_t> callsChecked{0};

void PrintCallsChecked()
{
    std::fprintf(stderr, "fuzz: %llu kernel calls checked, each on the module and its reference build\n",
                 static_cast<unsigned long long>(callsChecked.load()));
}

// Aborting makes libFuzzer treat the input as a crash and save it; describe runs only here, so a
// call that passes never builds its text.
[[noreturn]] void Finding(const std::string& what, const std::function<std::string()>& describe)
{
    std::fprintf(stderr, "\n==== fuzz finding ====\n%s\n---- call ----\n%s\n", what.c_str(),
                 describe().c_str());
    std::fflush(stderr);
    std::abort();
}

const char* OutcomeName(Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::Returned:
        return "returned";
    case Outcome::Aborted:
        return "aborted";
    case Outcome::Refused:
        return "left through the throwing check";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

} // namespace

void RunOnBothBuilds(CallCase& call, const CallCase::Invoke& invoke, const ExpectedFor& expectedFor,
                     const std::function<std::string()>& describe)
{
    // The static's initializer runs once, on the first call, so the exit handler is registered
    // once however many calls follow.
    static const bool registered = (std::atexit(&PrintCallsChecked), true);
    (void)registered;
    Observed results[2];
    const LoadedModule* modules[2] = {&RealModule(), &ReferenceModule()};
    for (int m = 0; m < 2; ++m)
    {
        // Each run starts from the same laid-out initial words, so the two results compare word by
        // word.
        results[m] = call.Run(*modules[m], invoke);
        // expectedFor gets this run's observation because the expectation may depend on what the
        // kernel returned.
        CheckAgainstOracle(call, expectedFor(results[m], *modules[m]), results[m], *modules[m], describe);
    }
    CheckSameAsReference(results[0], results[1], describe);
    // Counted only after every check has passed, since any finding aborts first.
    ++callsChecked;
}

std::string Hex(std::uint32_t word)
{
    // Ten characters and the terminator fit.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", word);
    return text;
}

std::string FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::ostringstream text;
    text << Hex(bits) << " (" << value << ")";
    return text.str();
}

std::string ViewText(const KinemaArrayView& view, std::uint32_t word)
{
    std::ostringstream text;
    text << "length " << view.length << ", range [" << view.minIndex << ", " << view.maxIndex << "], version "
         << Hex(view.safety.version) << ", word " << Hex(word);
    return text.str();
}

// ---- Checks ------------------------------------------------------------------------------------

void CheckAgainstOracle(const CallCase& call, const Expected& expected, const Observed& observed,
                        const LoadedModule& module, const std::function<std::string()>& describe)
{
    std::ostringstream what;
    what << module.label << ": ";
    // An incomplete expectation cannot judge the call, so it stops the run before any other check,
    // and its message carries no module label.
    if (!expected.complete) Finding("the oracle's access list ended before the call did", describe);
    if (!observed.chainRestored)
        Finding(what.str() + "the chain head is not what it was before the call", describe);
    if (!observed.viewsUnchanged) Finding(what.str() + "a view record was changed", describe);
    if (observed.outcome != expected.outcome)
    {
        what << "the call " << OutcomeName(observed.outcome) << " (" << observed.abortType << " "
             << observed.abortMessage << "); expected it " << OutcomeName(expected.outcome) << " ("
             << expected.abortMessage << ")";
        Finding(what.str(), describe);
    }
    // An expected abort must be the index-out-of-range report with the oracle's exact message; any
    // other report is a finding even when the outcome matched.
    if (expected.outcome == Outcome::Aborted && (observed.abortType != KINEMA_INDEX_OUT_OF_RANGE_NAME ||
                                                 observed.abortMessage != expected.abortMessage))
    {
        what << "the report is " << observed.abortType << " \"" << observed.abortMessage << "\"; expected \""
             << expected.abortMessage << "\"";
        Finding(what.str(), describe);
    }
    const auto& arrays = call.Arrays();
    // Checks must match one for one and in order: the same kind, the array's own version word as
    // node, and the decoded version and id; a different count fails without comparing entries.
    bool checksMatch = observed.checks.size() == expected.checks.size();
    for (std::size_t k = 0; checksMatch && k < observed.checks.size(); ++k)
    {
        const ObservedCheck& seen = observed.checks[k];
        const CheckCall& want = expected.checks[k];
        const ArrayState& array = arrays[static_cast<std::size_t>(want.array)];
        checksMatch = seen.write == want.write && seen.handle.versionNode == &array.versionWord &&
                      seen.handle.version == array.view.safety.version &&
                      seen.handle.staticSafetyId == array.view.safety.staticSafetyId;
    }
    if (!checksMatch)
    {
        what << "engine checks called:";
        for (const ObservedCheck& seen : observed.checks)
            what << " " << (seen.write ? "write" : "read") << "@" << Hex(seen.handle.staticSafetyId);
        what << "; expected:";
        for (const CheckCall& want : expected.checks)
            what << " " << (want.write ? "write" : "read") << "@"
                 << arrays[static_cast<std::size_t>(want.array)].name;
        Finding(what.str(), describe);
    }
    for (std::size_t a = 0; a < arrays.size(); ++a)
    {
        const ArrayState& array = arrays[a];
        const std::vector<std::uint32_t>& final = observed.finals[a];
        const std::vector<std::int32_t>& written = expected.written[a];
        const std::size_t elements = array.initial.size() / static_cast<std::size_t>(array.elementFloats);
        std::vector<bool> shouldBeWrittenAt(elements, false);
        // Written indices outside the laid-out window are dropped, as no word there can be
        // inspected.
        for (std::int32_t index : written)
            if (index >= array.firstIndex && index - array.firstIndex < static_cast<std::int64_t>(elements))
                shouldBeWrittenAt[static_cast<std::size_t>(index - array.firstIndex)] = true;
        for (std::size_t k = 0; k < elements; ++k)
        {
            const std::int64_t index = array.firstIndex + static_cast<std::int64_t>(k);
            // A read-only array must keep every word, even at an index the oracle lists as
            // written.
            const bool shouldBeWritten = array.writable && shouldBeWrittenAt[k];
            for (int f = 0; f < array.elementFloats; ++f)
            {
                const std::size_t word =
                    k * static_cast<std::size_t>(array.elementFloats) + static_cast<std::size_t>(f);
                const bool bad =
                    shouldBeWritten ? final[word] == call.Fill() : final[word] != array.initial[word];
                if (bad)
                {
                    what << array.name << " element " << index << " (word " << f << ") "
                         << (shouldBeWritten ? "was not written" : "changed") << ": "
                         << Hex(array.initial[word]) << " -> " << Hex(final[word])
                         << "; elements expected written:";
                    for (std::int32_t i : written)
                        what << " " << i;
                    Finding(what.str(), describe);
                }
            }
        }
    }
}

void CheckSameAsReference(const Observed& real, const Observed& reference,
                          const std::function<std::string()>& describe)
{
    std::ostringstream what;
    // The kinds of difference are tried in this order, and only the first kind found is described.
    if (real.outcome != reference.outcome || real.abortType != reference.abortType ||
        real.abortMessage != reference.abortMessage)
        what << "the module " << OutcomeName(real.outcome) << " (" << real.abortMessage
             << "), the reference build " << OutcomeName(reference.outcome) << " (" << reference.abortMessage
             << ")";
    else if (real.outcome == Outcome::Returned && real.result != reference.result)
        what << "the module returned " << real.result << ", the reference build " << reference.result;
    else if (real.checks.size() != reference.checks.size())
        what << "the module called " << real.checks.size() << " checks, the reference build "
             << reference.checks.size();
    else
    {
        // Handles are compared bytewise: both runs use the same ArrayState version words and
        // decoded views, so matching calls record identical handles.
        for (std::size_t k = 0; k < real.checks.size(); ++k)
            if (real.checks[k].write != reference.checks[k].write ||
                std::memcmp(&real.checks[k].handle, &reference.checks[k].handle,
                            sizeof real.checks[k].handle) != 0)
            {
                what << "check " << k << " differs";
                break;
            }
        // tellp stays 0 until something is written, so the words are scanned only when every check
        // agreed, and the outer condition ends the scan after the first differing word.
        for (std::size_t a = 0; what.tellp() == 0 && a < real.finals.size(); ++a)
            for (std::size_t w = 0; w < real.finals[a].size(); ++w)
                if (real.finals[a][w] != reference.finals[a][w])
                {
                    what << "array " << a << " word " << w << ": module " << Hex(real.finals[a][w])
                         << ", reference build " << Hex(reference.finals[a][w]);
                    break;
                }
    }
    if (what.tellp() != 0) Finding("module against reference build: " + what.str(), describe);
}

} // namespace fuzz
