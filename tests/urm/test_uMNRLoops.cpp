// Loops skipped at once: the machine against the plain one, on random
// programs and on the loop shapes students write.

#include "fuzz/mnrDifferential.h"
#include "urm/uMNR.h"

#include <gtest/gtest.h>

#include <random>

using namespace nerrik;

namespace {

TEST(MNRLoops, AgreesWithThePlainMachineOnRandomPrograms)
{
    std::mt19937 rng(18);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 20000; ++round) {
        bytes.resize(std::uniform_int_distribution<size_t>(8, 160)(rng));
        for (auto& b : bytes)
            b = uint8_t(rng());
        const std::string differs = mnrdiff::Differential(bytes.data(), bytes.size());
        ASSERT_EQ(differs, "") << "round " << round;
    }
}

} // namespace
