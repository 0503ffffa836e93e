// How the C call functions run a kernel: arguments checked, the export called, and a
// failure report caught here so that no exception reaches the C caller's frames.
//
// A call that succeeds costs its export and a few instructions, all inline in its C function:
// the null tests, one load of the export's address, the call inside a try block (which costs
// nothing on the way through: the unwinder finds the handler from tables), the store of the
// result. Refusals and failures, which build messages, are out of line and cold.
#pragma once

#include "kinema/host.h"
#include "kinema/host.hpp"

#include <string>
#include <type_traits>

struct KinemaModule
{
    explicit KinemaModule(kinema::host::Module opened);

    kinema::host::Module module;
    // The export addresses in table order, copied from the module: a call reads its kernel's
    // with one load, where asking the module is a call and three dependent loads.
    void* kernels[KINEMA_KERNEL_COUNT];
};

namespace kinema::host
{

// The thread's last error, as KinemaLastErrorType and KinemaLastErrorMessage return it.
KinemaStatus Fail(KinemaStatus status, const std::string& type, const std::string& message);

namespace detail
{

// A null pointer, or an array whose elements are missing, among the arguments: its position.
template <typename T> bool Unusable(T argument)
{
    if constexpr (std::is_same_v<T, const KinemaArrayView*>)
        return argument == nullptr || (argument->buffer == nullptr && argument->length > 0);
    else if constexpr (std::is_pointer_v<T>)
        return argument == nullptr;
    else
        return false;
}

template <typename... Args> int FirstUnusable(Args... args)
{
    int position = 0, found = 0;
    ((++position, found = (found == 0 && Unusable(args)) ? position : found), ...);
    return found;
}

// The refusals and failures, out of the calls' way (host/c_api.cpp).
[[gnu::cold, gnu::noinline]] KinemaStatus RefuseNullModule(int index);
[[gnu::cold, gnu::noinline]] KinemaStatus RefuseArgument(int index, int position);
// Called inside a catch block: the exception being handled, as a status and the last error.
[[gnu::cold, gnu::noinline]] KinemaStatus CaughtFailure(int index);

template <typename Run>
[[gnu::always_inline]] inline KinemaStatus Guarded(const KinemaModule* module, int index, int unusable,
                                                   Run&& run)
{
    if (module == nullptr) [[unlikely]]
        return RefuseNullModule(index);
    if (unusable != 0) [[unlikely]]
        return RefuseArgument(index, unusable);
    try
    {
        run(module->kernels[index]);
    }
    catch (...)
    {
        return CaughtFailure(index);
    }
    return KINEMA_OK;
}

// The arrays a job record names must have their elements behind them.
template <typename Record> bool JobArraysUsable(const Record* job)
{
    if constexpr (std::is_same_v<Record, KinemaAnimateFloat4WeightedJobRecord>)
        return JobArraysUsable(&job->job);
    else
        return !Unusable(&job->curve.samples) && !Unusable(&job->output);
}

} // namespace detail

// A kernel without a result.
template <typename Function, typename... Args>
[[gnu::always_inline]] inline KinemaStatus Call(const KinemaModule* module, int index, Args... args)
{
    return detail::Guarded(module, index, detail::FirstUnusable(args...),
                           [&](void* address) { reinterpret_cast<Function>(address)(args...); });
}

// A kernel with a result, stored through result (the C function's last parameter).
template <typename Function, typename Result, typename... Args>
[[gnu::always_inline]] inline KinemaStatus CallReturning(const KinemaModule* module, int index,
                                                         Result* result, Args... args)
{
    return detail::Guarded(module, index, detail::FirstUnusable(args..., result),
                           [&](void* address) { *result = reinterpret_cast<Function>(address)(args...); });
}

// A job: its record, and the four arguments the engine passes every job, unread here.
template <typename Function, typename Record>
[[gnu::always_inline]] inline KinemaStatus CallJob(const KinemaModule* module, int index, const Record* job)
{
    const int unusable = job == nullptr || !detail::JobArraysUsable(job) ? 1 : 0;
    return detail::Guarded(module, index, unusable,
                           [&](void* address)
                           { reinterpret_cast<Function>(address)(job, nullptr, nullptr, nullptr, 0); });
}

} // namespace kinema::host
