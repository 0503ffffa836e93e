// How the batched C calls run a kernel over count elements: every argument checked once, then
// one loop that calls the export with element i's arguments, inside one try block, so that a
// failure report ends the loop at the element that raised it and nothing runs after it.
#pragma once

#include "host/c_call.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kinema::host
{

// The generic batched call of one export (KinemaCallBatch), given its row.
using GenericBatch = KinemaStatus (*)(const KinemaModule* module, int index, std::size_t count,
                                      void* const* arguments, const std::ptrdiff_t* strides,
                                      std::size_t* completed);

// Every export's, in table order; nullptr for a job or a kernel that takes engine arrays
// (host/kernel_batches.cpp, generated).
extern const GenericBatch genericBatches[KINEMA_KERNEL_COUNT];

namespace detail
{

// One array of a batched call: element i at start + i * stride bytes. The address steps as an
// integer, so a negative or zero stride, or the step past the last element, forms no pointer
// outside the caller's objects.
template <typename Element> class Strided
{
  public:
    Strided(const void* start, std::ptrdiff_t stride)
        : at_(reinterpret_cast<std::uintptr_t>(start)), stride_(static_cast<std::uintptr_t>(stride))
    {
    }

    bool Null() const { return at_ == 0; }
    bool Misaligned() const { return (at_ | stride_) % alignof(Element) != 0; }

    Element* Next()
    {
        Element* const element = reinterpret_cast<Element*>(at_);
        at_ += stride_;
        return element;
    }

  private:
    std::uintptr_t at_;
    std::uintptr_t stride_;
};

// The array behind a kernel parameter of type Param: its values for a parameter taken by
// value, the records themselves for a pointer.
template <typename Param> struct Column : Strided<const Param>
{
    using Strided<const Param>::Strided;
    Param Next() { return *Strided<const Param>::Next(); }
};
template <typename Record> struct Column<Record*> : Strided<Record>
{
    using Strided<Record>::Strided;
};

// Where a kernel's result goes: each element's result stored at its place.
template <typename Result> struct ResultColumn : Strided<Result>
{
    using Strided<Result>::Strided;
    template <typename Kernel, typename... Args> void Call(Kernel kernel, Args... args)
    {
        const Result result = kernel(args...);
        std::memcpy(this->Next(), &result, sizeof result);
    }
};
struct NoResult
{
    bool Null() const { return false; }
    bool Misaligned() const { return false; }
    template <typename Kernel, typename... Args> void Call(Kernel kernel, Args... args) { kernel(args...); }
};

// What is wrong with a batch's arguments: the first unusable array's position (1-based, in
// parameter order, the result last), or 0 when every array is usable.
struct UnusableArray
{
    int position = 0;
    bool misaligned = false;
};

template <typename... Arrays> UnusableArray FirstUnusableArray(const Arrays&... arrays)
{
    UnusableArray found;
    int position = 0;
    (
        [&](const auto& array)
        {
            ++position;
            if (found.position == 0 && (array.Null() || array.Misaligned()))
                found = {position, !array.Null()};
        }(arrays),
        ...);
    return found;
}

// The refusals and failures, out of the loop's way.
[[gnu::cold, gnu::noinline]] KinemaStatus RefuseNullModule(int index);
[[gnu::cold, gnu::noinline]] KinemaStatus RefuseBatchArgument(int index, UnusableArray unusable);
// Called inside a catch block: the exception being handled, as a status and the last error.
[[gnu::cold, gnu::noinline]] KinemaStatus CaughtFailure(int index);

template <typename Kernel, typename Result, typename... Columns>
KinemaStatus RunBatch(const KinemaModule* module, int index, std::size_t count, std::size_t* completed,
                      Result result, Columns... columns)
{
    if (completed != nullptr) *completed = 0;
    if (module == nullptr) [[unlikely]]
        return RefuseNullModule(index);
    if (count == 0) return KINEMA_OK;
    if (const UnusableArray unusable = FirstUnusableArray(columns..., result); unusable.position != 0)
        [[unlikely]]
        return RefuseBatchArgument(index, unusable);
    const auto kernel = reinterpret_cast<Kernel>(module->module.KernelAddresses()[index]);
    std::size_t i = 0;
    try
    {
        for (; i < count; ++i)
            result.Call(kernel, columns.Next()...);
    }
    catch (...)
    {
        if (completed != nullptr) *completed = i;
        return CaughtFailure(index);
    }
    if (completed != nullptr) *completed = count;
    return KINEMA_OK;
}

} // namespace detail

// The batched calls of the export typed Kernel: Run for its typed C function (the result's array
// first, then the parameters'), Generic for KinemaCallBatch (the parameters', then the result's).
template <typename Kernel> struct Batch;

template <typename Result, typename... Params> struct Batch<Result (*)(Params...)>
{
    using Kernel = Result (*)(Params...);

    static KinemaStatus Run(const KinemaModule* module, int index, std::size_t count, std::size_t* completed,
                            detail::ResultColumn<Result> result, detail::Column<Params>... columns)
    {
        return detail::RunBatch<Kernel>(module, index, count, completed, result, columns...);
    }

    static KinemaStatus Generic(const KinemaModule* module, int index, std::size_t count,
                                void* const* arguments, const std::ptrdiff_t* strides, std::size_t* completed)
    {
        return [&]<std::size_t... K>(std::index_sequence<K...>)
        {
            constexpr std::size_t R = sizeof...(Params);
            return Run(module, index, count, completed, {arguments[R], strides[R]},
                       {arguments[K], strides[K]}...);
        }
        (std::index_sequence_for<Params...>());
    }
};

template <typename... Params> struct Batch<void (*)(Params...)>
{
    using Kernel = void (*)(Params...);

    static KinemaStatus Run(const KinemaModule* module, int index, std::size_t count, std::size_t* completed,
                            detail::Column<Params>... columns)
    {
        return detail::RunBatch<Kernel>(module, index, count, completed, detail::NoResult{}, columns...);
    }

    static KinemaStatus Generic(const KinemaModule* module, int index, std::size_t count,
                                void* const* arguments, const std::ptrdiff_t* strides, std::size_t* completed)
    {
        return [&]<std::size_t... K>(std::index_sequence<K...>)
        {
            return Run(module, index, count, completed, {arguments[K], strides[K]}...);
        }
        (std::index_sequence_for<Params...>());
    }
};

} // namespace kinema::host
