// The module against its reference build (every fast path compiled out), call by call. Each runs
// as a private instance started with the recording engine's abort, chain head and slerp but with
// checks of its own: while a call is being recorded on a thread, every read or write check it
// asks is logged with the handle copy it received and, when the caller asks, the arrays as the
// check saw them (a check is engine code that may look at the arrays, so a fast path that moved
// a write across a check shows), and the n-th check may refuse by throwing. The fuzz targets of
// the array kernels and the reference-access tests run each call on both instances through it
// and compare what it recorded.
#pragma once

#include "core/engine_array.h"
#include "kinema/host.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace recording
{

// One call of the engine's read or write check.
struct CheckedAccess
{
    bool write;
    kinema::SafetyHandle handle;     // the copy the check received
    std::vector<unsigned char> seen; // the arrays as the check saw them (empty without a snapshot)
};

// How a recorded call ended: it returned, its kernel aborted through the engine's abort, or the
// refusing check's exception unwound through it.
enum class Ending
{
    Returned,
    Aborted,
    Refused,
};

struct RecordedCall
{
    Ending ending = Ending::Returned;
    std::int64_t result = 0; // what the call returned; 0 unless it returned
    std::string abortType, abortMessage;
    std::vector<CheckedAccess> checks;
    // The thread's chain head is back at the record it named before the call, and that record's
    // previous link untouched: a record unlinked twice, or never, shows here.
    bool chainRestored = true;
};

struct RecordingOptions
{
    int refuseAtCheck = -1;                               // the check, from 0, that throws; -1: none
    std::function<std::vector<unsigned char>()> snapshot; // taken at each check when set
};

// What the refusing check throws: an engine exception, unwinding through the kernel's frames.
struct CheckRefused
{
};

// A private instance of the module file at path, started with the recorder's engine functions.
std::unique_ptr<kinema::host::ModuleFile> RecordedInstance(const std::string& path);

// The module beside the executable and its reference build, each such an instance, started once
// per process.
const kinema::host::ModuleFile& RecordedModule();
const kinema::host::ModuleFile& RecordedReference();

// Runs call (which returns the kernel's result, 0 for none) on this thread with its checks
// recorded. The chain head names a record of the recorder's own during the call (its previous
// link a poison value) and is put back afterwards.
RecordedCall RecordCall(const std::function<std::int64_t()>& call, const RecordingOptions& options = {});

} // namespace recording
