// The C interface: modules, errors and the safety-check handler. Nothing thrown inside leaves
// through a C function.

#include "host/c_call.h"

#include <new>

namespace kinema::host
{

namespace
{

// Each thread keeps its own last error, so a failure on one thread never overwrites another's; the
// strings stay unchanged until that thread's next Fail.
thread_local std::string lastErrorType;
thread_local std::string lastErrorMessage;

} // namespace

// Stores the type and message and hands the status back unchanged, so a caller records an error
// and returns its status in one expression.
KinemaStatus Fail(KinemaStatus status, const std::string& type, const std::string& message)
{
    lastErrorType = type;
    lastErrorMessage = message;
    return status;
}

} // namespace kinema::host

using kinema::host::Fail;

extern "C" KinemaStatus KinemaOpenModule(const char* path, KinemaModule** module)
{
    if (module == nullptr)
        return Fail(KINEMA_INVALID_ARGUMENT, "kinema.InvalidArgument", "KinemaOpenModule: module is null");
    *module = nullptr;
    // Because *module was set to null above, any exception caught below leaves the caller holding
    // null rather than a stale pointer.
    try
    {
        *module = new KinemaModule{path != nullptr ? kinema::host::Module(path) : kinema::host::Module()};
        return KINEMA_OK;
    }
    catch (const kinema::host::ModuleRefused& refused)
    {
        return Fail(KINEMA_REFUSED, "kinema.ModuleRefused", refused.what());
    }
    catch (const std::bad_alloc&)
    {
        return Fail(KINEMA_FAILED, "kinema.Failed", "KinemaOpenModule: out of memory");
    }
    catch (const std::exception& error)
    {
        return Fail(KINEMA_FAILED, "kinema.Failed", std::string("KinemaOpenModule: ") + error.what());
    }
}

extern "C" void KinemaCloseModule(KinemaModule* module)
{
    // Deleting a null module does nothing, so closing null is allowed.
    delete module;
}

extern "C" void* KinemaKernelAddress(const KinemaModule* module, const char* nameOrHash)
{
    if (module == nullptr || nameOrHash == nullptr) return nullptr;
    const kinema::host::KernelInfo* kernel = kinema::host::FindKernel(nameOrHash);
    if (kernel == nullptr) return nullptr;
    // The kernel's row is its distance from the start of the table, for example 2 for the third
    // entry, and the module's address array is indexed by that row.
    return module->module.KernelAddresses()[kernel - kinema::host::KernelList().data()];
}

extern "C" const char* KinemaLastErrorType(void)
{
    // The pointer stays valid until this thread's next failure; before any failure the string is
    // empty.
    return kinema::host::lastErrorType.c_str();
}

extern "C" const char* KinemaLastErrorMessage(void)
{
    return kinema::host::lastErrorMessage.c_str();
}

extern "C" void KinemaSetSafetyCheckHandler(KinemaSafetyCheckHandler handler, void* context)
{
    // With no handler installed, Check returns at once and every access is allowed.
    if (handler == nullptr)
    {
        kinema::host::SetSafetyCheckHandler(nullptr);
        return;
    }
    // The lambda copies the C handler and context. It maps Access to the C constant and treats any
    // nonzero return as permission.
    kinema::host::SetSafetyCheckHandler(
        [handler, context](kinema::host::Access access, const KinemaSafetyHandle& handle)
        {
            return handler(context,
                           access == kinema::host::Access::Read ? KINEMA_ACCESS_READ : KINEMA_ACCESS_WRITE,
                           &handle) != 0;
        });
}
