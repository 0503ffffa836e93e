// The C interface: modules, errors and the safety-check handler. Nothing thrown inside leaves
// through a C function.

#include "host/c_call.h"

#include <new>

namespace burst::host
{

namespace
{

thread_local std::string lastErrorType;
thread_local std::string lastErrorMessage;

} // namespace

BurstStatus Fail(BurstStatus status, const std::string& type, const std::string& message)
{
    lastErrorType = type;
    lastErrorMessage = message;
    return status;
}

} // namespace burst::host

using burst::host::Fail;

extern "C" BurstStatus BurstOpenModule(const char* path, BurstModule** module)
{
    if (module == nullptr)
        return Fail(BURST_INVALID_ARGUMENT, "burst.InvalidArgument", "BurstOpenModule: module is null");
    *module = nullptr;
    if (path == nullptr)
        return Fail(BURST_INVALID_ARGUMENT, "burst.InvalidArgument", "BurstOpenModule: path is null");
    try
    {
        *module = new BurstModule{burst::host::Module(path)};
        return BURST_OK;
    }
    catch (const burst::host::ModuleRefused& refused)
    {
        return Fail(BURST_REFUSED, "burst.ModuleRefused", refused.what());
    }
    catch (const std::bad_alloc&)
    {
        return Fail(BURST_FAILED, "burst.Failed", "BurstOpenModule: out of memory");
    }
    catch (const std::exception& error)
    {
        return Fail(BURST_FAILED, "burst.Failed", std::string("BurstOpenModule: ") + error.what());
    }
}

extern "C" void BurstCloseModule(BurstModule* module)
{
    delete module;
}

extern "C" void* BurstKernelAddress(const BurstModule* module, const char* nameOrHash)
{
    if (module == nullptr || nameOrHash == nullptr) return nullptr;
    const burst::host::KernelInfo* kernel = burst::host::FindKernel(nameOrHash);
    if (kernel == nullptr) return nullptr;
    return module->module.KernelAddresses()[kernel - burst::host::KernelList().data()];
}

extern "C" const char* BurstLastErrorType(void)
{
    return burst::host::lastErrorType.c_str();
}

extern "C" const char* BurstLastErrorMessage(void)
{
    return burst::host::lastErrorMessage.c_str();
}

extern "C" void BurstSetSafetyCheckHandler(BurstSafetyCheckHandler handler, void* context)
{
    if (handler == nullptr)
    {
        burst::host::SetSafetyCheckHandler(nullptr);
        return;
    }
    burst::host::SetSafetyCheckHandler(
        [handler, context](burst::host::Access access, const BurstSafetyHandle& handle)
        {
            return handler(context,
                           access == burst::host::Access::Read ? BURST_ACCESS_READ : BURST_ACCESS_WRITE,
                           &handle) != 0;
        });
}
