// What the libraries say, as the one plain line the user gets.

#include "LibraryMessage.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {
namespace {

struct MessageCase {
    const char* name;
    const char* library;
    const char* line;
};

// Together the rows fix what is cut and what is kept. The source path, the ERROR label and the
// class name with its address go, while a later colon stays, as in the UNKNOWNCOMPONENTTYPE row.
// Of a Teem chain the last line remains, which names the cause, without its [nrrd] and function
// prefix. A line break and the spaces around it become one space.
const MessageCase MessageCases[] = {
    {"ItkPrefix", "ITK ERROR: MetaImageIO(0x55d0c2a0): Unknown component type",
     "Unknown component type"},
    {"ItkSourcePathAndPrefix",
     "./Modules/IO/ImageBase/src/itkImageIOBase.cxx:399: ITK ERROR: MetaImageIO(0x5622fc9fb2a0): "
     "Unknown component type: itk::CommonEnums::IOComponent::UNKNOWNCOMPONENTTYPE",
     "Unknown component type: itk::CommonEnums::IOComponent::UNKNOWNCOMPONENTTYPE"},
    {"TeemChain",
     "itk::ERROR: NrrdImageIO(0x556fcd04c140): ReadImageInformation: Error reading bad2.nrrd:\n"
     "[nrrd] nrrdLoad: trouble reading \"bad2.nrrd\"\n[nrrd] nrrdRead: trouble\n"
     "[nrrd] _nrrdFieldCheck_sizes: trouble with array sizes\n"
     "[nrrd] _nrrdSizeCheck: axis 2 size is zero!\n",
     "axis 2 size is zero!"},
    {"SeveralLines", "File cannot be read\r\n  for reading.\n", "File cannot be read for reading."},
    {"PlainText", "not a volume", "not a volume"},
};

class LibraryMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(LibraryMessageTest, BecomesOnePlainLine) {
    EXPECT_EQ(LibraryMessage::OneLine(GetParam().library), GetParam().line);
}

// GoogleTest accepts letters, digits and underscores in these names, and each must be unique.
std::string MessageCaseName(const testing::TestParamInfo<MessageCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, LibraryMessageTest, testing::ValuesIn(MessageCases),
                         MessageCaseName);

} // namespace
} // namespace Corvane::Testing
