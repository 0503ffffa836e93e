// What `kinema serve` answers, without sockets: a request (method, path, the headers that decide
// whether it is answered at all, and its body) in, a reply (status, content type, body) out. The
// HTTP layer (http_server.cpp) only moves bytes; everything a request can get wrong is decided
// here, so the fuzz target drives exactly what a browser reaches.
//
// Every refusal is a 4xx whose JSON body names the fault: {"error": "..."}. A kernel's abort is no
// refusal: it is part of an ordinary 200 answer.
#pragma once

#include "kinema/host.hpp"

#include <cstddef>
#include <mutex>
#include <string>

namespace serve
{

// Documented in docs/serve.md; the interface tests hold the server to them.
struct Limits
{
    static constexpr std::size_t MaxBodyBytes = 64 * 1024;     // a request body
    static constexpr int MaxSamples = 4096;                    // /api/sample's count
    static constexpr int MaxArrayElements = 4096;              // an engine array's elements
    static constexpr int MaxIntegerArgument = 65536;           // an int32 argument's magnitude
    static constexpr std::size_t MaxArguments = 32;            // arguments of one call
    static constexpr std::size_t MaxArgumentBytes = 16 * 1024; // one argument's text
};

struct Request
{
    std::string method; // GET, POST, ...
    std::string path;   // without the query
    std::string host;   // the Host header, empty when missing
    std::string origin; // the Origin header, empty when missing
    bool hasOrigin = false;
    std::string contentType;
    std::string body;
};

struct Reply
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

// A 4xx with its JSON body.
Reply ErrorReply(int status, const std::string& message);

// The modules a server answers from: fixed when it starts, never named by a request.
struct Modules
{
    const kinema::host::Module* main = nullptr;
    std::string mainPath;
    const kinema::host::Module* compare = nullptr; // optional
    std::string comparePath;
};

class Api
{
  public:
    // allowedHost: a host name besides the loopback names that Host may carry (the address the
    // server was told to bind with --host), or empty.
    Api(Modules modules, std::string allowedHost = {});

    // Never throws for anything a request holds; answers 200 or a 4xx.
    Reply Handle(const Request& request) const;

    // The parts, for the fuzz target and the benchmark: a POST body as /api/call and /api/sample
    // take it (Host and Origin already accepted).
    Reply Call(const std::string& body) const;
    Reply Sample(const std::string& body) const;
    Reply Kernels() const;

  private:
    Modules modules_;
    std::string allowedHost_;
    std::string kernelsJson_;
    // The catalog counts engine checks through a process-wide handler: calls run one at a time.
    mutable std::mutex calls_;
};

// Whether a Host header value names this machine's loopback (localhost, 127.x.y.z, [::1]), with
// or without a port, or allowedHost.
bool IsAllowedHost(const std::string& host, const std::string& allowedHost);

} // namespace serve
