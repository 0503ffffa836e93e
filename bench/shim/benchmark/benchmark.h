// A stand-in for the part of Google Benchmark's API that kinema_bench uses, for the Windows
// build only: Debian ships Google Benchmark as a Linux library and no source to cross-build.
//
// What it does as Google Benchmark does: each benchmark's iteration count grows until one run
// lasts --benchmark_min_time seconds of CPU time (0.5 by default; x10 while a run stays under
// a tenth of that, then predicted with a 1.4 margin), later repetitions reuse that count, and
// DoNotOptimize and ClobberMemory are the same asm barriers. Times reported per iteration are
// the whole timed loop divided by its iterations.
//
// What it does not do: no threads, no manual or real-time timing choice, no counters but
// items processed, no JSON; --benchmark_filter (a regular expression searched in the name),
// --benchmark_repetitions, --benchmark_min_time and --benchmark_enable_random_interleaving
// (each round after the first runs every benchmark once, in a shuffled order) are the only
// flags. After the repetitions of a benchmark it reports their median only.
//
// CPU time is the thread's user and kernel time from GetThreadTimes. Under Wine that clock
// advances in 10 ms steps, so one measured run of min_time carries up to 10 ms of error
// (2% at the default 0.5 s; use a longer min_time for finer figures). Wall time comes from
// std::chrono::steady_clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace benchmark
{

using IterationCount = std::int64_t;

enum TimeUnit
{
    kNanosecond
};

class State
{
  public:
    State(IterationCount iterations, std::vector<std::int64_t> args)
        : iterations_(iterations), args_(std::move(args))
    {
    }

    std::int64_t range(std::size_t index = 0) const { return args_.at(index); }
    IterationCount iterations() const { return iterations_; }
    void SetItemsProcessed(std::int64_t items) { itemsProcessed_ = items; }

    struct [[maybe_unused]] Value
    {
    };

    class Iterator
    {
      public:
        Iterator() = default;
        explicit Iterator(State* state) : state_(state), remaining_(state->iterations_) {}
        Value operator*() const { return {}; }
        Iterator& operator++()
        {
            --remaining_;
            return *this;
        }
        bool operator!=(const Iterator&)
        {
            if (remaining_ != 0) [[likely]]
                return true;
            state_->StopTimer();
            return false;
        }

      private:
        State* state_ = nullptr;
        IterationCount remaining_ = 0;
    };

    Iterator begin()
    {
        StartTimer();
        return Iterator(this);
    }
    Iterator end() { return Iterator(); }

    // Set by the timed loop: the seconds it took, and whether it ran to the end.
    double cpuSeconds = 0, realSeconds = 0;
    bool finished = false;
    std::int64_t itemsProcessed() const { return itemsProcessed_; }

  private:
    void StartTimer();
    void StopTimer();

    IterationCount iterations_;
    std::vector<std::int64_t> args_;
    std::int64_t itemsProcessed_ = 0;
    double cpuStart_ = 0, realStart_ = 0;
};

namespace internal
{

class Benchmark
{
  public:
    Benchmark(std::string name, std::function<void(State&)> body)
        : name_(std::move(name)), body_(std::move(body))
    {
    }

    Benchmark* Arg(std::int64_t value)
    {
        args_.push_back({value});
        return this;
    }
    Benchmark* Unit(TimeUnit) { return this; } // nanoseconds are the only unit

    const std::string& Name() const { return name_; }
    const std::function<void(State&)>& Body() const { return body_; }
    // One instance per Arg, or one without arguments.
    const std::vector<std::vector<std::int64_t>>& Args() const { return args_; }

  private:
    std::string name_;
    std::function<void(State&)> body_;
    std::vector<std::vector<std::int64_t>> args_;
};

} // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> body);

class BenchmarkReporter
{
  public:
    struct Context
    {
    };

    struct Run
    {
        enum RunType
        {
            RT_Iteration,
            RT_Aggregate
        };

        std::string name;
        RunType run_type = RT_Iteration;
        std::string aggregate_name;
        bool error_occurred = false;
        IterationCount iterations = 0;
        double real_accumulated_time = 0; // seconds, all iterations
        double cpu_accumulated_time = 0;
        std::int64_t itemsProcessed = 0;

        std::string benchmark_name() const
        {
            return run_type == RT_Aggregate ? name + "_" + aggregate_name : name;
        }
        // Per iteration, in nanoseconds.
        double GetAdjustedRealTime() const
        {
            return real_accumulated_time * 1e9 / static_cast<double>(iterations);
        }
        double GetAdjustedCPUTime() const
        {
            return cpu_accumulated_time * 1e9 / static_cast<double>(iterations);
        }
    };

    virtual ~BenchmarkReporter() = default;
    virtual bool ReportContext(const Context& context) = 0;
    virtual void ReportRuns(const std::vector<Run>& runs) = 0;
};

class ConsoleReporter : public BenchmarkReporter
{
  public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

  private:
    bool printedHeader_ = false;
};

void Initialize(int* argc, char** argv);
bool ReportUnrecognizedArguments(int argc, char** argv);
std::size_t RunSpecifiedBenchmarks(BenchmarkReporter* reporter);
void Shutdown();

// The barriers of Google Benchmark's GCC build, unchanged.
template <class Tp>
inline __attribute__((always_inline))
typename std::enable_if<std::is_trivially_copyable<Tp>::value && (sizeof(Tp) <= sizeof(Tp*))>::type
DoNotOptimize(Tp const& value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

template <class Tp>
inline __attribute__((always_inline))
typename std::enable_if<!std::is_trivially_copyable<Tp>::value || (sizeof(Tp) > sizeof(Tp*))>::type
DoNotOptimize(Tp const& value)
{
    asm volatile("" : : "m"(value) : "memory");
}

template <class Tp>
inline __attribute__((always_inline))
typename std::enable_if<std::is_trivially_copyable<Tp>::value && (sizeof(Tp) <= sizeof(Tp*))>::type
DoNotOptimize(Tp& value)
{
    asm volatile("" : "+m,r"(value) : : "memory");
}

template <class Tp>
inline __attribute__((always_inline))
typename std::enable_if<!std::is_trivially_copyable<Tp>::value || (sizeof(Tp) > sizeof(Tp*))>::type
DoNotOptimize(Tp& value)
{
    asm volatile("" : "+m"(value) : : "memory");
}

inline __attribute__((always_inline)) void ClobberMemory()
{
    std::atomic_signal_fence(std::memory_order_acq_rel);
}

} // namespace benchmark
