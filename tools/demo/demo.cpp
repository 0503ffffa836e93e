// Loads the module beside this executable as the engine would, starts it, and prints
// what its kernels compute.

#include "tools/demo/demo.h"
#include "module/engine_names.h"
#include "host/kernel_registry.h"
#include "tools/digest/recording_engine.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace demo
{

std::vector<Section>& Sections()
{
    static std::vector<Section> sections;
    return sections;
}

} // namespace demo

int main()
{
    try
    {
#if defined(_WIN32)
        const char* platform = "Windows x64 DLL";
#else
        const char* platform = "Linux x86-64 shared object";
#endif
        const kinema::host::ModuleFile& module = recording::SharedModule();
        std::printf("== %s: %s\n", platform, module.Path().c_str());
        const auto& log = recording::Log();
        std::printf(KINEMA_INITIALIZE_NAME " resolved %zu engine names; " KINEMA_SETUP_EXTRA_NAME
                                           " installed the chain accessor\n",
                    log.resolvedNames.size());
        const auto found =
            std::count_if(kinema::exports::Table.begin(), kinema::exports::Table.end(),
                          [&](const kinema::exports::Row& row) { return module.Find(row.hash); });
        std::printf("%zu of %zu kernel exports found by their hash names\n\n",
                    static_cast<std::size_t>(found), kinema::exports::Count);
        std::vector<demo::Section> sections = demo::Sections();
        std::sort(sections.begin(), sections.end(),
                  [](const demo::Section& a, const demo::Section& b) { return a.title < b.title; });
        for (const demo::Section& section : sections)
        {
            std::printf("-- %s\n", section.title.c_str());
            section.show();
            std::printf("\n");
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
}
