// The stand-in's runner: flags, iteration counts, clocks and the console table. See
// benchmark/benchmark.h for what it measures and what it leaves out.

#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <regex>

namespace benchmark
{

namespace
{

struct Flags
{
    // The pattern "." matches any non-empty name, so every benchmark runs by default.
    std::string filter = ".";
    int repetitions = 1;
    double minTime = 0.5;
    bool interleave = false;
} flags;

std::vector<std::unique_ptr<internal::Benchmark>>& Registered()
{
    // A function-local static is built on first use, so registrations from static initialisers in
    // other files find it ready whatever the initialisation order.
    static std::vector<std::unique_ptr<internal::Benchmark>> benchmarks;
    return benchmarks;
}

// The calling thread's user plus kernel time, in seconds (100 ns units, Wine: 10 ms steps).
double ThreadCpuSeconds()
{
    FILETIME creation, exit, kernel, user;
    GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
    // FILETIME splits a 64-bit count of 100 ns units into two 32-bit halves, which are joined here
    // before scaling by 1e-7.
    const auto ticks = [](const FILETIME& t)
    { return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime); };
    return (ticks(kernel) + ticks(user)) * 1e-7;
}

double WallSeconds()
{
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The value of --name=value in argument, or nullptr.
const char* FlagValue(const char* argument, const char* name)
{
    const std::size_t length = std::strlen(name);
    // For name "benchmark_filter", "--benchmark_filter=Dist" yields "Dist", while
    // "--benchmark_filterx" yields nullptr because the next character is not '='.
    if (std::strncmp(argument, "--", 2) != 0 || std::strncmp(argument + 2, name, length) != 0) return nullptr;
    return argument[2 + length] == '=' ? argument + 3 + length : nullptr;
}

struct Instance
{
    std::string name;
    const internal::Benchmark* benchmark;
    std::vector<std::int64_t> args;
};

std::vector<Instance> Instances()
{
    const std::regex filter(flags.filter);
    std::vector<Instance> instances;
    for (const auto& b : Registered())
    {
        // One instance per argument set, each named with "/arg" suffixes: "Foo" with Arg(8)
        // becomes "Foo/8". regex_search needs only a partial match of that full name.
        std::vector<std::vector<std::int64_t>> argSets = b->Args();
        if (argSets.empty()) argSets.push_back({});
        for (const auto& args : argSets)
        {
            std::string name = b->Name();
            for (const std::int64_t arg : args)
                name += "/" + std::to_string(arg);
            if (std::regex_search(name, filter)) instances.push_back({name, b.get(), args});
        }
    }
    return instances;
}

BenchmarkReporter::Run Measure(const Instance& instance, IterationCount iterations)
{
    State state(iterations, instance.args);
    instance.benchmark->Body()(state);
    BenchmarkReporter::Run run;
    run.name = instance.name;
    // A body that leaves the range loop early never stops the timer, so finished stays false and
    // the run is reported as an error.
    run.error_occurred = !state.finished;
    run.iterations = iterations;
    run.cpu_accumulated_time = state.cpuSeconds;
    run.real_accumulated_time = state.realSeconds;
    run.itemsProcessed = state.itemsProcessed();
    return run;
}

// Grows the iteration count until one run lasts minTime of CPU time; that run is the first
// repetition.
BenchmarkReporter::Run Calibrated(const Instance& instance)
{
    constexpr IterationCount MaxIterations = 1000000000;
    IterationCount iterations = 1;
    for (;;)
    {
        BenchmarkReporter::Run run = Measure(instance, iterations);
        if (run.error_occurred || run.cpu_accumulated_time >= flags.minTime || iterations >= MaxIterations)
            return run;
        const bool significant = run.cpu_accumulated_time / flags.minTime > 0.1;
        // With minTime 0.5, a run of 0.001 s is at most a tenth of it, so the count grows tenfold;
        // a run of 0.08 s gives 0.5 × 1.4 / 0.08 = 8.75. The max with iterations + 1 forces
        // growth, and the min caps it at MaxIterations.
        const double multiplier = significant ? flags.minTime * 1.4 / run.cpu_accumulated_time : 10.0;
        const double next =
            std::max(multiplier * static_cast<double>(iterations), static_cast<double>(iterations + 1));
        iterations = std::min(static_cast<IterationCount>(next), MaxIterations);
    }
}

BenchmarkReporter::Run MedianOf(const std::vector<BenchmarkReporter::Run>& runs)
{
    const auto median = [&](double BenchmarkReporter::Run::*time)
    {
        std::vector<double> perIteration;
        for (const auto& run : runs)
            perIteration.push_back(run.*time / static_cast<double>(run.iterations));
        std::sort(perIteration.begin(), perIteration.end());
        const std::size_t n = perIteration.size();
        // An even number of runs averages the two middle per-iteration times.
        return n % 2 == 1 ? perIteration[n / 2] : (perIteration[n / 2 - 1] + perIteration[n / 2]) / 2;
    };
    BenchmarkReporter::Run aggregate = runs.front();
    aggregate.run_type = BenchmarkReporter::Run::RT_Aggregate;
    aggregate.aggregate_name = "median";
    // The times are already per iteration, so setting iterations to 1 keeps the reporter's
    // division from changing them; items likewise become per iteration, from the first run.
    aggregate.iterations = 1;
    aggregate.cpu_accumulated_time = median(&BenchmarkReporter::Run::cpu_accumulated_time);
    aggregate.real_accumulated_time = median(&BenchmarkReporter::Run::real_accumulated_time);
    aggregate.itemsProcessed = runs.front().itemsProcessed / runs.front().iterations;
    return aggregate;
}

} // namespace

void State::StartTimer()
{
    // Start reads wall time first and CPU time second, while StopTimer reads them in reverse, so
    // the CPU window lies inside the wall window.
    realStart_ = WallSeconds();
    cpuStart_ = ThreadCpuSeconds();
}

void State::StopTimer()
{
    cpuSeconds = ThreadCpuSeconds() - cpuStart_;
    realSeconds = WallSeconds() - realStart_;
    finished = true;
}

internal::Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> body)
{
    Registered().push_back(std::make_unique<internal::Benchmark>(name, std::move(body)));
    return Registered().back().get();
}

void Initialize(int* argc, char** argv)
{
    // Recognised flags are removed, and the rest are shifted down after argv[0] for
    // ReportUnrecognizedArguments. An unparsable repetition count reads as 0 and becomes 1.
    int kept = 1;
    for (int i = 1; i < *argc; ++i)
    {
        if (const char* filter = FlagValue(argv[i], "benchmark_filter"))
            flags.filter = filter;
        else if (const char* repetitions = FlagValue(argv[i], "benchmark_repetitions"))
            flags.repetitions = std::max(1, std::atoi(repetitions));
        else if (const char* minTime = FlagValue(argv[i], "benchmark_min_time"))
            flags.minTime = std::atof(minTime); // "0.5" and "0.5s" alike
        else if (const char* interleave = FlagValue(argv[i], "benchmark_enable_random_interleaving"))
            flags.interleave = std::strcmp(interleave, "true") == 0;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
}

bool ReportUnrecognizedArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        std::fprintf(stderr, "%s: error: unrecognized command-line flag: %s\n", argv[0], argv[i]);
    // True when any argument besides the program name was left over.
    return argc > 1;
}

std::size_t RunSpecifiedBenchmarks(BenchmarkReporter* reporter)
{
    const std::vector<Instance> instances = Instances();
    reporter->ReportContext({});
    std::vector<std::vector<BenchmarkReporter::Run>> runs(instances.size());
    const auto repeat = [&](std::size_t i)
    {
        // Later repetitions reuse the calibrated run's iteration count, so every repetition of an
        // instance times the same loop.
        runs[i].push_back(Measure(instances[i], runs[i].front().iterations));
        return runs[i].back();
    };
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        runs[i].push_back(Calibrated(instances[i]));
        // Without interleaving, all repetitions of one instance run back to back and are reported
        // together; with it, only the calibration run is reported here.
        if (flags.interleave)
            reporter->ReportRuns({runs[i].front()});
        else
        {
            while (!runs[i].front().error_occurred && static_cast<int>(runs[i].size()) < flags.repetitions)
                repeat(i);
            reporter->ReportRuns(runs[i]);
        }
    }
    // Interleaved: each further round runs every benchmark once, in a shuffled order, so that
    // a change in the machine's load falls on all of them alike.
    std::mt19937 generator(0x5EED);
    std::vector<std::size_t> order(instances.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // There are repetitions - 1 extra rounds, and instances whose calibration failed are skipped.
    // The fixed seed makes the shuffled order the same on every invocation.
    for (int round = 1; flags.interleave && round < flags.repetitions; ++round)
    {
        std::shuffle(order.begin(), order.end(), generator);
        for (const std::size_t i : order)
            if (!runs[i].front().error_occurred) reporter->ReportRuns({repeat(i)});
    }
    // The median is reported only for instances with more than one run.
    for (const auto& instanceRuns : runs)
        if (instanceRuns.size() > 1) reporter->ReportRuns({MedianOf(instanceRuns)});
    return instances.size();
}

void Shutdown() {}

bool ConsoleReporter::ReportContext(const Context&)
{
    std::printf("Google Benchmark stand-in (Windows build): CPU time from GetThreadTimes, min time %g s, "
                "%d repetition(s)\n",
                flags.minTime, flags.repetitions);
    return true;
}

void ConsoleReporter::ReportRuns(const std::vector<Run>& runs)
{
    if (!printedHeader_)
    {
        std::printf("%-60s %15s %15s %12s\n", "Benchmark", "Time", "CPU", "Iterations");
        printedHeader_ = true;
    }
    for (const Run& run : runs)
    {
        if (run.error_occurred)
        {
            std::printf("%-60s ERROR: the timed loop did not run to its end\n", run.benchmark_name().c_str());
            continue;
        }
        std::printf("%-60s %12.1f ns %12.1f ns %12lld", run.benchmark_name().c_str(),
                    run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(),
                    static_cast<long long>(run.iterations));
        // Items per second divide the items by CPU time. For the median row both are per
        // iteration, so the rate stays consistent.
        if (run.itemsProcessed > 0 && run.cpu_accumulated_time > 0)
            std::printf(" items_per_second=%.4gM/s",
                        static_cast<double>(run.itemsProcessed) / run.cpu_accumulated_time * 1e-6);
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace benchmark
