// `kinema serve`'s request handling (tools/serve/api.h) over arbitrary bytes, without sockets: the
// first byte picks /api/call's body, /api/sample's body, or a whole request (method, path, Host,
// Origin, Content-Type and body, split at NUL bytes) through the Host and Origin checks and the
// routing. The JSON is read, each argument parsed by the command line's code and the call made on
// the module. A finding is a crash, a sanitizer report, an exception out of the handling, or an
// answer other than a 200 or a 4xx whose body is JSON with an "error".

#include "tools/serve/api.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const serve::Api& TheApi()
{
    static const kinema::host::Module module(kinema::host::DefaultModulePath());
    static const serve::Api api({&module, kinema::host::DefaultModulePath(), nullptr, {}});
    return api;
}

// Counts and sample counts within the server's caps can still ask for 4096 samples of a
// 65,536-step chord sum: legal, only slow. The caps themselves are the interface tests' work.
bool TakesLong(const std::string& body)
{
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return false;
    if (const auto count = json.find("count"); count != json.end() && count->is_number() && *count > 64)
        return true;
    if (const auto arguments = json.find("arguments"); arguments != json.end() && arguments->is_array())
        for (const auto& argument : *arguments)
            if (argument.is_string() &&
                argument.get<std::string>().find_first_of("0123456789") != std::string::npos &&
                std::atof(argument.get<std::string>().c_str()) > 4096)
                return true;
    return false;
}

[[noreturn]] void Finding(const serve::Reply& reply)
{
    std::fprintf(stderr, "serve_requests: answered %d with %s\n", reply.status,
                 reply.body.substr(0, 500).c_str());
    std::abort();
}

void Check(const serve::Reply& reply)
{
    const bool ok = reply.status == 200, refused = reply.status >= 400 && reply.status < 500;
    if (!ok && !refused) Finding(reply);
    if (reply.contentType != "application/json") return; // the page's own files
    const nlohmann::json json = nlohmann::json::parse(reply.body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) Finding(reply);
    if (refused && !(json.contains("error") && json["error"].is_string())) Finding(reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        if (!TakesLong(rest)) Check(TheApi().Call(rest));
        break;
    case 1:
        if (!TakesLong(rest)) Check(TheApi().Sample(rest));
        break;
    default:
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= rest.size() && parts.size() < 5; ++i)
            if (i == rest.size() || rest[i] == '\0')
            {
                parts.push_back(rest.substr(start, i - start));
                start = i + 1;
            }
        parts.resize(5);
        serve::Request request;
        request.method = parts[0];
        request.path = parts[1];
        request.host = parts[2];
        request.hasOrigin = !parts[3].empty();
        request.origin = parts[3];
        request.contentType = parts[4];
        request.body = start < rest.size() ? rest.substr(start) : std::string();
        if (!TakesLong(request.body)) Check(TheApi().Handle(request));
    }
    }
    return 0;
}
