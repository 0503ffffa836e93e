// kinema_serve_bench [MODULE] [--repetitions N]: how long a plot of 1,024 samples takes to answer,
// the page's target being under 10 ms at the 95th percentile. Each plot is timed in the handling
// alone (Api::Sample: JSON in, 1,024 calls through the command line's parsing, JSON out) and over
// HTTP on loopback through a server like kinema serve's, interleaved, and reported as the median
// and the 95th percentile of its repetitions. A benchmark: it prints figures and judges them, but
// the suite never times anything.

#include "support/kernel_registry.h"
#include "tools/serve/api.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Plot
{
    const char* label;
    std::string body;
};

// The request for a plot of the export Tag: its name as the registry spells it, then the rest of
// the request's fields.
template <kinema::exports::Export Tag> Plot PlotOf(const char* label, const char* fields)
{
    return {label, std::string(R"({"kernel":")") + kinema::exports::Traits<Tag>::name + "\"," + fields};
}

std::vector<Plot> Plots()
{
    using namespace kinema::exports;
    return {
        PlotOf<EaseOutBounceLerp>(
            "easing, 1024 t", R"("arguments":["0","1","0","1"],"vary":2,"from":"0","to":"1","count":1024})"),
        PlotOf<CubicBezierPoint>(
            "Bezier point, 1024 t",
            R"("arguments":["0,0,0","0,2,0","4,2,0","4,0,0","0","-"],"vary":4,"from":"0","to":"1","count":1024})"),
        PlotOf<SteerBallisticVelocity>(
            "ballistic steering, 1024 t",
            R"("arguments":["0,0,0","10,2,0","6,7,0","9.81","60","0.5","2","0","1e-3","-"],"vary":7,"from":"0","to":"1","count":1024})"),
        PlotOf<SampleQuadraticCurveTrimmed>(
            "path, 1024 points",
            R"("arguments":["1024","0,0,0","0,2,0","4,0,0","zeros:1024","0","1","0.5"],"vary":4})"),
    };
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

template <typename F> double Milliseconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string modulePath = kinema::host::DefaultModulePath();
    int repetitions = 200;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--repetitions" && i + 1 < argc)
            repetitions = std::max(20, std::atoi(argv[++i]));
        else
            modulePath = argument;
    }
    const kinema::host::Module module(modulePath);
    const serve::Api api({&module, modulePath, nullptr, {}});

    httplib::Server server;
    server.Post("/api/sample",
                [&api](const httplib::Request& request, httplib::Response& response)
                {
                    const serve::Reply reply = api.Sample(request.body);
                    response.status = reply.status;
                    response.set_content(reply.body, reply.contentType.c_str());
                });
    server.set_tcp_nodelay(true); // as kinema serve does
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true); // as the page's fetches reuse their connection
    client.set_tcp_nodelay(true);

    constexpr double TargetMs = 10.0;
    bool met = true;
    std::printf("%-28s %10s %10s %10s %10s %8s\n", "plot (ms)", "api p50", "api p95", "http p50", "http p95",
                "bytes");
    for (const Plot& plot : Plots())
    {
        std::vector<double> inProcess, overHttp;
        std::size_t bytes = 0;
        for (int r = 0; r < repetitions + 5; ++r)
        {
            serve::Reply reply;
            const double a = Milliseconds([&] { reply = api.Sample(plot.body); });
            int status = 0;
            std::string body;
            const double h = Milliseconds(
                [&]
                {
                    const httplib::Result result = client.Post("/api/sample", plot.body, "application/json");
                    if (result) status = result->status, body = result->body;
                });
            if (reply.status != 200 || status != 200 || body != reply.body)
            {
                std::fprintf(stderr, "kinema_serve_bench: %s was not answered alike: %s\n", plot.label,
                             reply.body.substr(0, 300).c_str());
                server.stop();
                listener.join();
                return 2;
            }
            bytes = reply.body.size();
            if (r < 5) continue; // warming up
            inProcess.push_back(a);
            overHttp.push_back(h);
        }
        const double p95 = Percentile(overHttp, 0.95);
        met = met && p95 < TargetMs;
        std::printf("%-28s %10.3f %10.3f %10.3f %10.3f %8zu\n", plot.label, Percentile(inProcess, 0.5),
                    Percentile(inProcess, 0.95), Percentile(overHttp, 0.5), p95, bytes);
    }
    server.stop();
    listener.join();
    std::printf(
        "target: a 1,024-sample plot over HTTP under %.0f ms at the 95th percentile: %s (%d repetitions)\n",
        TargetMs, met ? "met" : "NOT met", repetitions);
    return met ? 0 : 1;
}
