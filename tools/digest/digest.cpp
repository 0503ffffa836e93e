// Prints one digest per kernel export of the module beside this executable:
//   <hash> <name> <digest>
// Run it on both artifacts and compare; regenerate deliberately, never edit by hand.

#include "tools/digest/digest.h"

#include "tools/digest/recording_engine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main()
{
    try
    {
        const kinema::host::ModuleFile& module = recording::SharedModule();
        for (std::size_t i = 0; i < kinema::exports::Count; ++i)
        {
            const kinema::exports::Row& row = kinema::exports::Table[i];
            // KINEMA_DIGEST_TRACE=<kernel name> prints the running digest after every call, to find
            // the first call on which two artifacts part.
            const char* trace = std::getenv("KINEMA_DIGEST_TRACE");
            std::function<void(int, std::uint64_t)> printCall;
            if (trace != nullptr && std::string(trace) == row.kernel)
                printCall = [&](int call, std::uint64_t running) {
                    std::printf("  %s call %d %016llx\n", row.hash, call,
                                static_cast<unsigned long long>(running));
                };
            const std::uint64_t value = digest::DigestOfExport(static_cast<kinema::exports::Export>(i),
                                                               module.Get<void*>(row.hash), printCall);
            std::printf("%s %-32s %016llx\n", row.hash, row.kernel, static_cast<unsigned long long>(value));
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "digest: %s\n", error.what());
        return 1;
    }
}
