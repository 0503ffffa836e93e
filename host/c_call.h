// How the C call functions run a kernel: arguments checked, the export called, and a
// failure report caught here so that no exception reaches the C caller's frames.
#pragma once

#include "kinema/host.h"
#include "kinema/host.hpp"

#include <string>
#include <type_traits>

struct KinemaModule
{
    kinema::host::Module module;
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

template <typename Run> KinemaStatus Guarded(const KinemaModule* module, int index, int unusable, Run&& run)
{
    const char* const name = KernelList()[static_cast<std::size_t>(index)].name;
    if (module == nullptr)
        return Fail(KINEMA_INVALID_ARGUMENT, "kinema.InvalidArgument",
                    std::string(name) + ": the module is null");
    if (unusable != 0)
        return Fail(KINEMA_INVALID_ARGUMENT, "kinema.InvalidArgument",
                    std::string(name) + ": argument " + std::to_string(unusable) +
                        " is a null pointer or an array without elements");
    try
    {
        run(module->module.KernelAddresses()[index]);
        return KINEMA_OK;
    }
    catch (const KernelAbort& abort)
    {
        return Fail(KINEMA_ABORTED, abort.typeName, abort.message);
    }
    catch (const std::exception& error)
    {
        return Fail(KINEMA_FAILED, "kinema.Failed", std::string(name) + ": " + error.what());
    }
    catch (...)
    {
        return Fail(KINEMA_FAILED, "kinema.Failed", std::string(name) + ": an unknown exception");
    }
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
KinemaStatus Call(const KinemaModule* module, int index, Args... args)
{
    return detail::Guarded(module, index, detail::FirstUnusable(args...),
                           [&](void* address) { reinterpret_cast<Function>(address)(args...); });
}

// A kernel with a result, stored through result (the C function's last parameter).
template <typename Function, typename Result, typename... Args>
KinemaStatus CallReturning(const KinemaModule* module, int index, Result* result, Args... args)
{
    return detail::Guarded(module, index, detail::FirstUnusable(args..., result),
                           [&](void* address) { *result = reinterpret_cast<Function>(address)(args...); });
}

// A job: its record, and the four arguments the engine passes every job, unread here.
template <typename Function, typename Record>
KinemaStatus CallJob(const KinemaModule* module, int index, const Record* job)
{
    const int unusable = job == nullptr || !detail::JobArraysUsable(job) ? 1 : 0;
    return detail::Guarded(module, index, unusable,
                           [&](void* address)
                           { reinterpret_cast<Function>(address)(job, nullptr, nullptr, nullptr, 0); });
}

} // namespace kinema::host
