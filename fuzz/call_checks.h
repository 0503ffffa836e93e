// The checks of one decoded call: each build's call against the access oracle, and the module
// against its reference build. Any difference stops the fuzzer with a description.
#pragma once

#include "fuzz/access_oracle.h"
#include "fuzz/call_case.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fuzz
{

// Checks one module's call against the oracle: outcome and report, the checks called (which
// array, read or write, the handle copy), the elements written and every other byte, and the
// chain head. describe() prints the call for the finding.
void CheckAgainstOracle(const CallCase& call, const Expected& expected, const Observed& observed,
                        const LoadedModule& module, const std::function<std::string()>& describe);

// Checks the module against its reference build: the same outcome, report, result, checks and
// bytes of every array.
void CheckSameAsReference(const Observed& real, const Observed& reference,
                          const std::function<std::string()>& describe);

// What the oracle expects of one build's call. It may depend on what the call returned (a
// kernel that refuses or stops early), and may stop the run on a result the kernel never gives.
using ExpectedFor = std::function<Expected(const Observed& observed, const LoadedModule& module)>;

// Runs the call on the module and on its reference build, checks each against what
// expectedFor says and the two against each other, and counts the call.
void RunOnBothBuilds(CallCase& call, const CallCase::Invoke& invoke, const ExpectedFor& expectedFor,
                     const std::function<std::string()>& describe);

std::string Hex(std::uint32_t word);
std::string FloatBits(float value);
std::string ViewText(const KinemaArrayView& view, std::uint32_t word);

} // namespace fuzz
