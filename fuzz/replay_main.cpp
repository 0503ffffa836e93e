// A replay driver for a fuzz target where libFuzzer is not at hand (the arm64 build): it runs
// each file of the given corpus folders through the target once, in name order, until the
// folders are done or the time is up. The target checks each input as it does under libFuzzer
// (the access oracle, the module against its reference build) and stops the process at a
// finding, so a finding fails the run.
//
//   fuzz_<target> SECONDS FOLDER...

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s SECONDS FOLDER...\n", argv[0]);
        return 2;
    }
    const auto budget = std::chrono::seconds(std::atoi(argv[1]));
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

    const auto start = std::chrono::steady_clock::now();
    std::size_t replayed = 0;
    for (const auto& input : inputs)
    {
        if (std::chrono::steady_clock::now() - start >= budget) break;
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    std::fprintf(stderr, "replay: %zu of %zu inputs\n", replayed, inputs.size());
    return 0;
}
