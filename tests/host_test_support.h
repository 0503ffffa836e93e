// What the host library's tests share: a module file of their own to open, apart from the one
// the recording engine has started (a file is started once per process, by whoever loads it first).
#pragma once

#include "kinema/host.hpp"
#include "tests/test_support.h"

#include <filesystem>
#include <string>

namespace test
{

// A copy of the module beside the suite, made once and deleted when the suite ends.
inline const std::string& HostModulePath()
{
    struct Copy
    {
        std::filesystem::path path;
        Copy()
        {
            const std::filesystem::path source(kinema::host::DefaultModulePath());
            path = std::filesystem::temp_directory_path() /
                   (source.stem().string() + "-host-" +
                    std::to_string(std::hash<std::string>{}(source.string())) + source.extension().string());
            std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        }
        ~Copy()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const Copy copy;
    static const std::string text = copy.path.string();
    return text;
}

} // namespace test
