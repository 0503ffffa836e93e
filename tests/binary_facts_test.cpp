// The ELF and PE readers on truncated and corrupted copies of the module beside the suite: each
// copy is read from a buffer that ends at an inaccessible page, so a read past the file faults
// instead of passing unseen. Every copy must be read or refused with ModuleRefused.

#include "tests/host_test_support.h"
#include "tests/initialisation_order.h"

#include <cstring>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace
{

using kinema::host::BinaryFacts;
using kinema::host::ModuleRefused;
using kinema::host::ReadBinaryFacts;

// Bytes that end exactly where an inaccessible page begins.
class GuardedBytes
{
  public:
    explicit GuardedBytes(std::size_t capacity)
    {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        dataPages_ = (capacity + page_ - 1) / page_ + 1;
#if defined(_WIN32)
        base_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, (dataPages_ + 1) * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_ + dataPages_ * page_, page_, PAGE_NOACCESS, &old);
#else
        base_ = static_cast<unsigned char*>(mmap(nullptr, (dataPages_ + 1) * page_, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + dataPages_ * page_, page_, PROT_NONE);
#endif
    }
    ~GuardedBytes()
    {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, (dataPages_ + 1) * page_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // Places the first length bytes so that they end where the inaccessible page begins.
    void Place(const std::vector<unsigned char>& bytes, std::size_t length)
    {
        length_ = length;
        std::memcpy(Data(), bytes.data(), length);
    }

    // The placed bytes, to be changed in place between reads.
    unsigned char* Data()
    {
        return base_ + dataPages_ * page_ - length_;
    }

    // Reads the placed bytes as a file: ModuleRefused is the only way to fail.
    ::testing::AssertionResult ReadsOrRefuses()
    {
        try
        {
            ReadBinaryFacts(Data(), length_);
        }
        catch (const ModuleRefused&)
        {
        }
        catch (const std::exception& other)
        {
            return ::testing::AssertionFailure() << "threw " << other.what();
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult ReadsOrRefuses(const std::vector<unsigned char>& bytes, std::size_t length)
    {
        Place(bytes, length);
        return ReadsOrRefuses();
    }

  private:
    std::size_t page_ = 0, dataPages_ = 0, length_ = 0;
    unsigned char* base_ = nullptr;
};

std::vector<unsigned char> ModuleBytes()
{
    std::ifstream file(test::HostModulePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <typename T> void Put(std::vector<unsigned char>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST(BinaryFacts, ReadsTheModuleFromItsBytes)
{
    const std::vector<unsigned char> bytes = ModuleBytes();
    const BinaryFacts facts = ReadBinaryFacts(bytes.data(), bytes.size());
    EXPECT_EQ(facts.architecture, kinema::host::NativeArchitecture);
    EXPECT_EQ(facts.exports.size(), 3 * std::size(test::InitialisationOrder) + 2);
    EXPECT_TRUE(kinema::host::CheckContract(facts).Kept());
}

TEST(BinaryFacts, RefusesEveryTruncationWithoutReadingPastIt)
{
    const std::vector<unsigned char> bytes = ModuleBytes();
    GuardedBytes guarded(bytes.size());
    // Every length through the headers, then a thousand lengths spread over the whole file.
    for (std::size_t length = 0; length < std::min<std::size_t>(bytes.size(), 2048); ++length)
        ASSERT_TRUE(guarded.ReadsOrRefuses(bytes, length)) << "length " << length;
    const std::size_t stride = std::max<std::size_t>(257, bytes.size() / 1000);
    for (std::size_t length = 2048; length < bytes.size(); length += stride)
        ASSERT_TRUE(guarded.ReadsOrRefuses(bytes, length)) << "length " << length;
    for (std::size_t cut = 1; cut <= 64; ++cut)
        ASSERT_TRUE(guarded.ReadsOrRefuses(bytes, bytes.size() - cut)) << "cut " << cut;
}

// Whatever part of the file the directories lie in, a module cut short is refused: the ELF
// loses its section table, the DLL its last sections' data.
TEST(BinaryFacts, RefusesTheModuleCutShort)
{
    const std::vector<unsigned char> bytes = ModuleBytes();
    for (const std::size_t length : {bytes.size() / 2, bytes.size() - 1})
        EXPECT_THROW(ReadBinaryFacts(bytes.data(), length), ModuleRefused) << "length " << length;
}

TEST(BinaryFacts, RefusesCorruptedFieldsWithoutReadingPastTheFile)
{
    const std::vector<unsigned char> original = ModuleBytes();
    GuardedBytes guarded(original.size());
    guarded.Place(original, original.size());
    unsigned char* const bytes = guarded.Data();
    // Every 32-bit field of the headers and tables at the start of the file, set to values that
    // make offsets, counts and sizes point anywhere, then put back.
    const std::uint32_t hostile[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u, 0u};
    for (std::size_t offset = 0; offset + 4 <= std::min<std::size_t>(original.size(), 1024); offset += 2)
        for (const std::uint32_t value : hostile)
        {
            std::memcpy(bytes + offset, &value, sizeof value);
            ASSERT_TRUE(guarded.ReadsOrRefuses()) << "offset " << offset << " = " << value;
            std::memcpy(bytes + offset, original.data() + offset, sizeof value);
        }
    // And random damage anywhere: a few bytes at a time, from a fixed seed.
    std::uint64_t state = 0x5EED;
    auto next = [&state]
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (int round = 0; round < 3000; ++round)
    {
        std::size_t changed[8];
        const int changes = 1 + static_cast<int>(next() % 8);
        for (int i = 0; i < changes; ++i)
        {
            changed[i] = next() % original.size();
            bytes[changed[i]] = static_cast<unsigned char>(next());
        }
        ASSERT_TRUE(guarded.ReadsOrRefuses()) << "round " << round;
        for (int i = 0; i < changes; ++i)
            bytes[changed[i]] = original[changed[i]];
    }
}

TEST(BinaryFacts, SaysWhatIsWrongWithAFile)
{
    std::vector<unsigned char> elf(64, 0);
    std::memcpy(elf.data(),
                "\x7f"
                "ELF",
                4);
    elf[4] = 2;
    elf[5] = 1;
    std::vector<unsigned char> mz(0x80, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    Put<std::uint32_t>(mz, 0x3C, 0x40);

    struct Case
    {
        const char* label;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    auto with = [](std::vector<unsigned char> bytes, std::size_t offset, std::uint8_t value)
    {
        bytes[offset] = value;
        return bytes;
    };
    std::vector<unsigned char> sections = elf;
    Put<std::uint16_t>(sections, 0x3C, 3);    // three sections
    Put<std::uint16_t>(sections, 0x3A, 64);   // of 64 bytes
    Put<std::uint64_t>(sections, 0x28, 4096); // beyond the file
    std::vector<unsigned char> pe = mz;
    pe.resize(0x40 + 24 + 112, 0);
    std::memcpy(&pe[0x40], "PE\0\0", 4);
    Put<std::uint16_t>(pe, 0x40 + 24, 0x10B);
    const Case cases[] = {
        {"nothing", {}, "neither an ELF nor a PE file"},
        {"a 32-bit ELF file", with(elf, 4, 1), "a 32-bit ELF file"},
        {"a big-endian ELF file", with(elf, 5, 2), "a big-endian ELF file"},
        {"a header cut short", std::vector<unsigned char>(elf.begin(), elf.begin() + 40), "the ELF header"},
        {"sections beyond the file", sections, "the section table lies outside the file"},
        {"an MZ file without PE", mz, "an MZ file without a PE image"},
        {"a 32-bit PE image", pe, "a 32-bit PE image"},
    };
    for (const Case& c : cases)
    {
        try
        {
            ReadBinaryFacts(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << c.label << ": read";
        }
        catch (const ModuleRefused& refused)
        {
            EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos)
                << c.label << ": " << refused.what();
        }
    }
}

} // namespace
