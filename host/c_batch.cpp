// The batched calls' refusals and failures, and the generic batched call for language bindings.

#include "host/c_batch.h"

#include <string>

namespace kinema::host::detail
{

namespace
{

// The index is not range-checked here; callers pass a row that has already been validated.
std::string KernelName(int index)
{
    return KernelList()[static_cast<std::size_t>(index)].name;
}

KinemaStatus Invalid(const std::string& message)
{
    return Fail(KINEMA_INVALID_ARGUMENT, "kinema.InvalidArgument", message);
}

} // namespace

KinemaStatus RefuseNullModule(int index)
{
    return Invalid(KernelName(index) + ": the module is null");
}

// The position is 1-based, so an unusable third array reads as "argument 3". The misaligned flag
// is set only for a non-null array.
KinemaStatus RefuseBatchArgument(int index, UnusableArray unusable)
{
    const std::string argument =
        KernelName(index) + ": the batch's argument " + std::to_string(unusable.position);
    return Invalid(argument + (unusable.misaligned
                                   ? " or its stride is not a multiple of its element's alignment"
                                   : " is a null pointer"));
}

// This must run inside a catch block. The bare throw rethrows the exception being handled so the
// clauses below can sort it: a KernelAbort keeps its own type and message, and anything else is
// reported as a failure prefixed with the kernel's name.
KinemaStatus CaughtFailure(int index)
{
    try
    {
        throw;
    }
    catch (const KernelAbort& abort)
    {
        return Fail(KINEMA_ABORTED, abort.typeName, abort.message);
    }
    catch (const std::exception& error)
    {
        return Fail(KINEMA_FAILED, "kinema.Failed", KernelName(index) + ": " + error.what());
    }
    catch (...)
    {
        return Fail(KINEMA_FAILED, "kinema.Failed", KernelName(index) + ": an unknown exception");
    }
}

} // namespace kinema::host::detail

// Returns the kernel's row, or -1 for a null pointer or a name or hash that is not found.
extern "C" int32_t KinemaKernelIndex(const char* nameOrHash)
{
    if (nameOrHash == nullptr) return -1;
    const kinema::host::KernelInfo* kernel = kinema::host::FindKernel(nameOrHash);
    return kernel == nullptr ? -1 : static_cast<int32_t>(kernel - kinema::host::KernelList().data());
}

extern "C" KinemaStatus KinemaCallBatch(const KinemaModule* module, int32_t kernel, size_t count,
                                        void* const* arguments, const ptrdiff_t* strides, size_t* completed)
{
    using kinema::host::detail::Invalid;
    // Zeroing completed first means every early refusal reports no elements done.
    if (completed != nullptr) *completed = 0;
    // The row is checked before genericBatches is indexed, so a negative or too-large value never
    // reads outside the table.
    if (kernel < 0 || kernel >= KINEMA_KERNEL_COUNT)
        return Invalid("KinemaCallBatch: kernel " + std::to_string(kernel) + " is no export's row (0 to " +
                       std::to_string(KINEMA_KERNEL_COUNT - 1) + ")");
    const kinema::host::GenericBatch batch = kinema::host::genericBatches[kernel];
    if (batch == nullptr)
        return Invalid("KinemaCallBatch: " + kinema::host::detail::KernelName(kernel) +
                       " has no batched call: it is a job or takes engine arrays");
    // The module is checked only after the row, so a bad row is reported even when the module is
    // null.
    if (module == nullptr) return kinema::host::detail::RefuseNullModule(kernel);
    // An empty batch succeeds before the arrays are looked at, so null arrays are accepted when
    // count is zero.
    if (count == 0) return KINEMA_OK;
    // Only the two outer arrays are checked here; each element array is checked inside the batch
    // before the loop starts.
    if (arguments == nullptr || strides == nullptr)
        return Invalid(kinema::host::detail::KernelName(kernel) + ": the batch's " +
                       (arguments == nullptr ? "arguments" : "strides") + " are a null pointer");
    // The batch zeroes completed again and sets it to the number of elements that finished.
    return batch(module, kernel, count, arguments, strides, completed);
}
