// The engine's side of the start-up contract, written out here independently of the module's
// own table so that a mistake in either shows: the kernel exports by hash in the order the
// engine's start-up initialises them, and what each one's externals initialiser asks the
// engine's resolver for after its abort. The module frame's tests and the public interface's
// hold the module to it. A new kernel is a new row here, agreed with the engine.
#pragma once

#include <cstddef>
#include <iterator>

namespace test
{

enum EngineNeeds
{
    NothingMore,        // the abort only
    WriteCheck,         // the abort, the array write check
    WriteAndReadChecks, // the abort, the array write check, the array read check
    Vector3Slerp,       // the abort, the engine's 3-vector slerp
};

struct InitialisedKernel
{
    const char* hash;
    EngineNeeds needs;
};

// clang-format off
inline constexpr InitialisedKernel InitialisationOrder[] = {
    {"34aec427743d7d01c0cb7a219c9fbe32", WriteAndReadChecks},
    {"7b34c3dffc84f10481a1321aaaf80051", NothingMore},
    {"8008a6a3699780086c12ba5f1e4708d7", NothingMore},
    {"c06f54b5eb2bc9082fba4f33dc266ab3", WriteAndReadChecks},
    {"28e1563bbb72a609c41ad98f7e0ca3c8", NothingMore},
    {"944197a6c18b440af6a3c7e184b0a8ea", NothingMore},
    {"9565f2f08e35a615b134e190670199ce", NothingMore},
    {"9047fd4b6010891c75ac987c92c57b84", NothingMore},
    {"879d53c6a507a320d7047615ccb4ec9a", WriteCheck},
    {"171741635bc6b3205dacbff36f6c2249", NothingMore},
    {"8d6dcb582074e6220332ebaea56ad1f6", NothingMore},
    {"a83735b7c0a11424acbbeb20b66fb291", NothingMore},
    {"1c4a5ee6e6e3402955d801fcdb9a08d2", WriteCheck},
    {"eb34c8e60335e02c0acbdc14c457d562", NothingMore},
    {"97d13f55156b1b37e784278d9f6eb4c6", NothingMore},
    {"97617acd6f54253917fdba9be8f754d0", NothingMore},
    {"999bc20f879c063e23e71d42f662b971", NothingMore},
    {"56a36c2389379e44d3a29b6c72f61b0a", NothingMore},
    {"1a3505ef810fbc484fb52dae3bef4835", NothingMore},
    {"9fe389e1fd10d1487d3d60c423a2ac64", NothingMore},
    {"9601b35d01a8744dce3aae65cc281ef3", NothingMore},
    {"01f8a636d5cdcc50bd56c5fd2984144a", NothingMore},
    {"54cb6d9323328d551daec12af4bc8a9f", NothingMore},
    {"ed0df4aaa6dfa655df2ce8f660cf6297", NothingMore},
    {"765d31cc4c059b5812523caa91f7fc02", NothingMore},
    {"8215f79e3afe9f5aab562f7411b0dac2", NothingMore},
    {"25939b8474af666369f4cf1d8ab2eefc", WriteAndReadChecks},
    {"9521fd3eed4a5371f33943fa29b9337d", WriteCheck},
    {"df27f962efaa79731715cfa641dbd7ac", NothingMore},
    {"c1d63f109aae977902338c147017af56", NothingMore},
    {"091be65075c75d7ca1e278fb2ec2618d", NothingMore},
    {"b0113a945b6c8e7c7fdfaaf0ddea0121", NothingMore},
    {"ce6d0665b3dc8680757cd1b10155b11b", NothingMore},
    {"629299b9c0dd4e8151d910b0df5f6824", WriteCheck},
    {"9a247faf5c5f98849e3bf49841a41fdb", NothingMore},
    {"a9bd2aa243b63987555271cf24b42b3a", NothingMore},
    {"65e46f1d337eca8aa4f2eb13549c9589", NothingMore},
    {"ad37c6b8f6a23b8f6a16695ea1d9ee45", NothingMore},
    {"d996430103f8559136f786ba348d49a1", NothingMore},
    {"1745ec9b2dfd8892465691a8bc6501f2", NothingMore},
    {"8b2561c181baea92bb80a409701e9b50", WriteAndReadChecks},
    {"7c8d25648a2421940798309977ad4f91", WriteAndReadChecks},
    {"30ecc45efb78b49a87790335d9572a86", NothingMore},
    {"3084844e7184a69cd445cd0b0e6bab4a", WriteAndReadChecks},
    {"6ae5920e95b1db9d6fc7cbe7f7508557", NothingMore},
    {"95cdb598460d5ca09645a37492dd8598", NothingMore},
    {"6d929bbe9a7fc1a1c6a4f818c1d99b59", NothingMore},
    {"5c911618a79540a2e74df5192a3934cf", NothingMore},
    {"98a442998d5c9fa3def4b7c34e6884f5", NothingMore},
    {"ac8b4cf9148106aaf5217bf17aaee241", NothingMore},
    {"b700b42bd01569aad6a9bbed238da46e", NothingMore},
    {"85f7960146e9f8ac4446266cd9babc8a", NothingMore},
    {"cbbcae9b5afdaead3031ec90ce379c76", NothingMore},
    {"af824c4fd09652aecf78cf94bfb9162c", NothingMore},
    {"b5118d24736a64b3b5909549d3f93ab2", NothingMore},
    {"4506a2a638e225b8c30d87d363451716", NothingMore},
    {"30cd4b053d1276ba6e25dda69ba981e0", NothingMore},
    {"8e6846f7e4ef61c1e84db2157a9f15e7", NothingMore},
    {"8e4a9a898b2d68c6eb815fefaad7e87d", NothingMore},
    {"a3df4857cfb8f5cacedd86b46a985449", NothingMore},
    {"4557d043901cbfd3b2921278812e8f7a", NothingMore},
    {"4a9f2d0909c3d8debf4369f5b66c2c2b", NothingMore},
    {"74d2854ed92bbee0121bb26825a09e03", WriteCheck},
    {"51d59c1693a2f9e3c15912982b9a930f", NothingMore},
    {"fbf8a8bea50a64ea6167190933a8c2ec", NothingMore},
    {"07649c22bfaae2eb2f0ed36d91f46755", NothingMore},
    {"364cf10b37bb57ee780e80ee817d33b4", NothingMore},
    {"9e282ba915aad7efd55ee273f9e18aa2", NothingMore},
    {"ee63a6f9ad3fd8f33d228e588b52d7ab", NothingMore},
    {"1e08dab93568e9f4a5078990b82d492b", Vector3Slerp},
    {"26b738f183433ff6f246641cdbfb8374", NothingMore},
    {"0a833071528b4df953c77147f8c69da5", NothingMore},
};
// clang-format on

// How many names one kernel's externals initialiser resolves.
constexpr std::size_t NamesResolved(EngineNeeds needs)
{
    return needs == NothingMore ? 1 : needs == WriteAndReadChecks ? 3 : 2;
}

// How many names kinema.initialize resolves, all rows together.
constexpr std::size_t NamesResolvedAtStartUp()
{
    std::size_t names = 0;
    for (const InitialisedKernel& kernel : InitialisationOrder)
        names += NamesResolved(kernel.needs);
    return names;
}

} // namespace test
