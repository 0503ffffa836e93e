// Prints one digest per kernel export of the module beside this executable:
//   <hash> <name> <digest>
// Run it on both artifacts and compare; regenerate deliberately, never edit by hand.

#include "tools/digest/digest.h"

#include "tools/engine/engine.h"
#include "tools/engine/exports.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main()
{
    try
    {
        const standin::ModuleFile& module = standin::SharedModule();
        int missing = 0;
        for (const standin::KernelRow& row : standin::KernelRows)
        {
            void* address = module.Find(row.hash);
            // KINEMA_DIGEST_TRACE=<kernel name> prints the running digest after every call, to find
            // the first call on which two artifacts part.
            const char* trace = std::getenv("KINEMA_DIGEST_TRACE");
            std::function<void(int, std::uint64_t)> printCall;
            if (trace != nullptr && std::string(trace) == row.name)
                printCall = [&](int call, std::uint64_t running) {
                    std::printf("  %s call %d %016llx\n", row.hash, call,
                                static_cast<unsigned long long>(running));
                };
            const std::optional<std::uint64_t> value = digest::DigestOfExport(row.name, address, printCall);
            if (!value)
            {
                std::fprintf(stderr, "digest: no generator for %s (%s)\n", row.name, row.hash);
                ++missing;
                continue;
            }
            std::printf("%s %-32s %016llx\n", row.hash, row.name, static_cast<unsigned long long>(*value));
        }
        return missing == 0 ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "digest: %s\n", error.what());
        return 1;
    }
}
