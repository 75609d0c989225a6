/*
 * Checks MemorySize in both directions: Parse turns text into a byte count or throws
 * std::invalid_argument, and Text turns a byte count into a readable size.
 */
#include "corvane/volume/MemorySize.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Corvane::Testing {
namespace {

struct SizeCase {
    const char* text;
    std::size_t bytes;
};

// Units are powers of 1024 in each spelling, so 100MB means 100 << 20 = 104857600 bytes. 2.5G is
// written as 5 << 29 to keep the expected value an integer.
const SizeCase SizeCases[] = {
    {"4G", std::size_t{4} << 30},      {"1536M", std::size_t{1536} << 20},
    {"2.5G", std::size_t{5} << 29},    {"512k", std::size_t{512} << 10},
    {"1T", std::size_t{1} << 40},      {"3GiB", std::size_t{3} << 30},
    {"100MB", std::size_t{100} << 20}, {"65536", 65536},
};

TEST(MemorySizeTest, ReadsNumbersWithBinarySuffixes) {
    for (const SizeCase& sizeCase : SizeCases) {
        EXPECT_EQ(MemorySize::Parse(sizeCase.text), sizeCase.bytes) << sizeCase.text;
    }
}

TEST(MemorySizeTest, RefusesWhatIsNotASizeInOneLineThatQuotesIt) {
    // 0.0001 is a positive number but less than one byte, and 1e30T is more than a 64-bit size can
    // hold.
    for (const char* text : {"", "G", "4X", "4GG", "-1G", "0", "0.0001", "4 G", "nan", "1e30T"}) {
        try {
            MemorySize::Parse(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("'") + text + "'"),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(MemorySizeTest, WritesTheLargestUnitThatKeepsANumberOfOneOrMore) {
    EXPECT_EQ(MemorySize::Text(std::size_t{2} << 30), "2 GiB");
    EXPECT_EQ(MemorySize::Text(std::size_t{3} << 29), "1.5 GiB");
    EXPECT_EQ(MemorySize::Text(std::size_t{300} << 20), "300 MiB");
    EXPECT_EQ(MemorySize::Text(512), "512 bytes");
}

} // namespace
} // namespace Corvane::Testing
