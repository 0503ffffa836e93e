// The demonstration: the module loaded and started as the engine does, then each kernel
// family shows what it computes. A family adds a section with KINEMA_DEMO_SECTION in its
// own file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace demo
{

struct Section
{
    std::string title;
    std::function<void()> show;
};

std::vector<Section>& Sections();

struct SectionRegistrar
{
    SectionRegistrar(std::string title, std::function<void()> show)
    {
        Sections().push_back({std::move(title), std::move(show)});
    }
};

} // namespace demo

#define KINEMA_DEMO_SECTION(identifier, title)                                                               \
    static void identifier();                                                                                \
    static const demo::SectionRegistrar identifier##Registrar{title, identifier};                            \
    static void identifier()
