#include "corvane/main/StillTableFiles.h"
#include "corvane/scene/TableFile.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

// The files are what the tables are now; when the tables change, tools/tables writes them anew.
TEST(StillTableFiles, TheShippedFilesHoldTheTablesOfTheirKeys) {
    const std::filesystem::path source = Testing::TemporaryWorkingDirectory::SourceDirectory();
    for (const TransferTable table : StillTableFiles::Tables) {
        const std::filesystem::path path = source / StillTableFiles::FileName(table);
        EXPECT_EQ(TableFile::Read(path), StillTableFiles::For(table))
            << path.string() << " is not the table it stands for: run corvane_table_files";
    }
}

} // namespace
} // namespace Corvane
