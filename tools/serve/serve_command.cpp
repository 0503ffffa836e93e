// kinema serve [MODULE] [--port N] [--host H] [--compare OTHER_MODULE]: the page and the JSON
// interface of tools/serve/api.h over HTTP. This file is the HTTP layer alone: it moves requests
// into the Api and replies out, caps what it reads, and stops on Ctrl-C or SIGTERM.

#include "tools/cli/command.h"
#include "tools/cli/value_text.h"
#include "tools/serve/api.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <thread>

namespace cli
{

namespace
{

// Used when --port is not given, and quoted in the help text.
constexpr int DefaultPort = 8127;
// Connections served at once; more wait in the queue. The page keeps one request in flight.
constexpr std::size_t Workers = 8;

std::string ServeHelp()
{
    // DefaultPort and the Limits are spliced in, so the help always states the values actually
    // enforced.
    return "usage: kinema serve [MODULE] [--port N] [--host H] [--compare OTHER_MODULE]\n"
           "\n"
           "Serves a page for choosing kernel parameters against the exact bits, and the JSON interface\n"
           "it uses (docs/serve.md), from MODULE (by default the module beside this executable, or the\n"
           "file KINEMA_MODULE names). Open the printed address in a browser. Every plotted value is\n"
           "computed by the module; the page only draws.\n"
           "\n"
           "  --port N                 the port (default " +
           std::to_string(DefaultPort) +
           "; 0 picks a free one, printed at start)\n"
           "  --host H                 listen on H instead of 127.0.0.1 (prints a warning: whoever reaches\n"
           "                           H can call the kernels); requests must name H or a loopback host\n"
           "  --compare OTHER_MODULE   a second module file (an earlier release, the reference build);\n"
           "                           the page marks the samples whose bits differ\n"
           "\n"
           "The modules are fixed at start: no request names a file. Requests whose Host is not a\n"
           "loopback name, or whose Origin is another site, are refused (403); so is any malformed\n"
           "request, with a 4xx and a JSON error naming the fault. Bodies are at most " +
           std::to_string(serve::Limits::MaxBodyBytes) + " bytes, samples at most " +
           std::to_string(serve::Limits::MaxSamples) +
           " a request.\n"
           "Ctrl-C or SIGTERM stops the server.\n";
}

// An empty compare means no second module. An empty module is replaced by the default path at the
// end of ReadOptions.
struct Options
{
    std::string module, compare, host = "127.0.0.1";
    int port = DefaultPort;
};

// Options may come in any order. The first bare argument is the module, and a second bare argument
// is a usage error.
Options ReadOptions(const std::vector<std::string>& arguments)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--port" || argument == "--host" || argument == "--compare")
        {
            // Covers an option given last with no value after it.
            if (i + 1 == arguments.size()) throw UsageError(argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--port")
            {
                const std::int32_t port = ParseInt32(value);
                // 0 is accepted: it later makes the server bind any free port and print it.
                if (port < 0 || port > 65535) throw UsageError("--port is 0 to 65535");
                options.port = port;
            }
            else
                (argument == "--host" ? options.host : options.compare) = value;
        }
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError("unknown option " + argument + " (see kinema serve --help)");
        else if (options.module.empty())
            options.module = argument;
        else
            throw UsageError("expected one MODULE, got " + options.module + " and " + argument);
    }
    // The default is only taken when no MODULE argument was given.
    if (options.module.empty()) options.module = kinema::host::DefaultModulePath();
    return options;
}

// Api::Handle sees only these copied fields of the httplib request.
serve::Request RequestOf(const httplib::Request& request)
{
    serve::Request converted;
    converted.method = request.method;
    converted.path = request.path;
    converted.host = request.get_header_value("Host");
    // Recorded separately because an absent header and an empty Origin both give an empty value.
    converted.hasOrigin = request.has_header("Origin");
    converted.origin = request.get_header_value("Origin");
    converted.contentType = request.get_header_value("Content-Type");
    converted.body = request.body;
    return converted;
}

// What httplib refuses before a handler runs, in words: its replies have no body of their own.
std::string StatusMessage(int status)
{
    // Only httplib's own refusals reach this, and they arrive with no body, so these words become
    // the JSON error.
    switch (status)
    {
    case 400:
        return "the request is not well-formed HTTP";
    case 404:
        return "nothing here has that name";
    case 405:
        return "that method is not served here";
    case 413:
        return "a body is at most " + std::to_string(serve::Limits::MaxBodyBytes) + " bytes";
    case 414:
        return "the request's path is too long";
    case 416:
        return "the range requested is not served";
    default:
        return "the request is refused (HTTP " + std::to_string(status) + ")";
    }
}

// Ctrl-C and SIGTERM arrive at a thread that waits for them (every other thread blocks them), so
// stopping the server runs as ordinary code, not in a signal handler.
class StopOnSignal
{
  public:
    // Must be built before any thread that should leave these signals to the waiter is started,
    // since new threads inherit the blocked mask.
    explicit StopOnSignal(httplib::Server& server)
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        // Blocking is required for sigwait, and it keeps a plain Ctrl-C from killing the process
        // before the server stops.
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        std::signal(SIGPIPE, SIG_IGN); // a peer that closes early is an error return, not a signal
        waiter_ = std::thread(
            [this, &server]
            {
                int signal = 0;
                // Returns with one of the two blocked signals, whether sent by a user or by the
                // destructor.
                sigwait(&signals_, &signal);
                // done_ set means the destructor sent the signal, so nothing is printed and stop
                // is not called.
                if (done_) return;
                std::fprintf(stderr, "kinema serve: stopping (%s)\n",
                             signal == SIGINT ? "Ctrl-C" : "SIGTERM");
                // A signal that comes between binding and listening would find nothing to stop.
                while (!server.is_running() && !done_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // Makes listen_after_bind return in RunServe's thread.
                server.stop();
            });
    }
    ~StopOnSignal()
    {
        done_ = true;
        // If a real signal already ended the waiter, this signal goes to a thread that has
        // returned but is not yet joined. Otherwise it ends the waiter's sigwait, so join cannot
        // hang. This also runs when RunServe throws after the stopper is built.
        pthread_kill(waiter_.native_handle(), SIGTERM); // wakes the waiter when the server stopped by itself
        waiter_.join();
    }

  private:
    sigset_t signals_;
    std::atomic<bool> done_{false};
    std::thread waiter_;
};

int RunServe(const std::vector<std::string>& arguments)
{
    const Options options = ReadOptions(arguments);
    const kinema::host::Module module = OpenModule(options.module);
    std::optional<kinema::host::Module> compare;
    // The compared module is opened only when --compare names a file, and both opens happen before
    // the server starts.
    if (!options.compare.empty()) compare.emplace(OpenModule(options.compare));
    const bool elsewhere = options.host != "127.0.0.1";
    // The Api keeps pointers to module and compare, both declared earlier in this scope and so
    // destroyed after api. The host is passed only when listening elsewhere, and is empty
    // otherwise.
    const serve::Api api({&module, options.module, compare ? &*compare : nullptr, options.compare},
                         elsewhere ? options.host : "");

    httplib::Server server;
    // At most Workers connections are handled at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(Workers); };
    // httplib answers a larger body with 413 before the Api sees it, and the error handler words
    // that refusal.
    server.set_payload_max_length(serve::Limits::MaxBodyBytes);
    server.set_tcp_nodelay(true); // a reply goes out whole at once: nothing to gain by holding its tail back
    // Seconds, so a stalled client frees its worker after 5.
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    server.set_keep_alive_timeout(5);
    // Added to every response, the Api's replies and error bodies alike.
    server.set_default_headers(
        {{"Cache-Control", "no-store"},
         {"X-Content-Type-Options", "nosniff"},
         {"X-Frame-Options", "DENY"},
         {"Referrer-Policy", "no-referrer"},
         {"Content-Security-Policy",
          "default-src 'self'; img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'"}});
    const auto handle = [&api](const httplib::Request& request, httplib::Response& response)
    {
        const serve::Reply reply = api.Handle(RequestOf(request));
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
    };
    // Every path under these six methods goes to the Api, which decides what exists and what is
    // refused.
    server.Get("/.*", handle);
    server.Post("/.*", handle);
    server.Delete("/.*", handle);
    server.Put("/.*", handle);
    server.Patch("/.*", handle);
    server.Options("/.*", handle);
    // Replies that httplib builds on error, or that a handler leaves with an error status, pass
    // through here.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response)
        {
            // A body already set came from the Api (for example its own 404 or 403 JSON) and is
            // kept as it is.
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const serve::Reply reply = serve::ErrorReply(response.status, StatusMessage(response.status));
            response.set_content(reply.body, reply.contentType.c_str());
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Nothing a request holds makes the Api throw; this answers what is left (memory running out)
    // without taking the server down.
    server.set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error)
        {
            // Stays "unknown" when the thrown object is not a std::exception.
            std::string what = "unknown";
            try
            {
                std::rethrow_exception(error);
            }
            catch (const std::exception& exception)
            {
                what = exception.what();
            }
            catch (...)
            {
            }
            std::fprintf(stderr, "kinema serve: %s %s: %s\n", request.method.c_str(), request.path.c_str(),
                         what.c_str());
            // Logged above with method and path, then answered as a 400 so the connection and the
            // server carry on.
            const serve::Reply reply = serve::ErrorReply(400, "the request could not be answered: " + what);
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType.c_str());
        });

    // Built before binding and listening, so the pool threads started by listening inherit the
    // blocked signals.
    const StopOnSignal stopper(server);
    int port = options.port;
    // bind_to_any_port returns the chosen port, or a negative value on failure. bind_to_port only
    // reports success, so failure is mapped to -1.
    if (port == 0)
        port = server.bind_to_any_port(options.host);
    else if (!server.bind_to_port(options.host, port))
        port = -1;
    // With --port 0 the message says port 0, since options.port keeps what was asked for.
    if (port < 0)
        throw std::runtime_error("cannot listen on " + options.host + " port " +
                                 std::to_string(options.port));
    if (elsewhere)
        std::fprintf(
            stderr,
            "kinema serve: warning: listening on %s instead of 127.0.0.1: whoever reaches it there can "
            "call the kernels\n",
            options.host.c_str());
    const std::string address =
        options.host.find(':') == std::string::npos ? options.host : "[" + options.host + "]";
    std::printf("kinema serve: http://%s:%d/ serving %s%s%s (Ctrl-C stops it)\n", address.c_str(), port,
                options.module.c_str(), compare ? ", compared with " : "", options.compare.c_str());
    // Makes the address appear at once even when stdout is a pipe, since the next call blocks.
    std::fflush(stdout);
    // Blocks until the waiter thread calls server.stop() on Ctrl-C or SIGTERM.
    server.listen_after_bind();
    std::printf("kinema serve: stopped\n");
    return 0;
}

} // namespace

// The extern declaration gives this namespace-scope const external linkage, so other files can
// refer to ServeCommand.
extern const Command ServeCommand;
const Command ServeCommand = {"serve", "serve a page for choosing kernel parameters against the exact bits",
                              &ServeHelp, &RunServe};

} // namespace cli
