// A scan of 8- or 16-bit whole numbers is held in its own type, with the values and geometry the
// file holds; anything the file's type cannot hold exactly is read as floats.
#include "ScanReader.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <itkImageFileWriter.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <type_traits>

namespace Corvane::Testing {
namespace {

const std::size_t Size[3] = {13, 11, 7};

// Values over the whole of the type's range, in no order, voxel i the same in every type.
template <typename Value> Value ValueAt(std::size_t index) {
    const double low =
        std::is_same_v<Value, float> ? -1024.5 : std::numeric_limits<Value>::lowest();
    const double high = std::is_same_v<Value, float> ? 3071.25 : std::numeric_limits<Value>::max();
    const double fraction = static_cast<double>((index * 7919) % 1001) / 1000.0;
    return static_cast<Value>(low + fraction * (high - low));
}

template <typename Value> std::filesystem::path Write(const std::string& name) {
    using Image = ScanVoxels::ImageOf<Value>;
    const typename Image::Pointer image = Image::New();
    typename Image::SizeType size;
    std::copy(std::begin(Size), std::end(Size), size.begin());
    image->SetRegions(size);
    image->SetSpacing(std::array<double, 3>{0.5, 0.75, 2.0}.data());
    image->SetOrigin(std::array<double, 3>{-10.0, 4.0, 30.0}.data());
    image->Allocate();
    for (std::size_t index = 0; index < image->GetBufferedRegion().GetNumberOfPixels(); ++index) {
        image->GetBufferPointer()[index] = ValueAt<Value>(index);
    }
    const auto writer = itk::ImageFileWriter<Image>::New();
    writer->SetInput(image);
    writer->SetFileName(name);
    writer->Update();
    return name;
}

// A raw file of the voxels as Value, little-endian as the machine is.
template <typename Value> std::filesystem::path WriteRaw(const std::string& name) {
    std::ofstream file(name, std::ios::binary);
    for (std::size_t index = 0; index < Size[0] * Size[1] * Size[2]; ++index) {
        const Value value = ValueAt<Value>(index);
        file.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return name;
}

class OwnTypeReadTest : public ::testing::Test {
protected:
    Scan Read(const std::filesystem::path& file,
              std::optional<ImportOptions::RawType> rawType = std::nullopt) {
        ImportOptions options;
        options.scanPath = file.string();
        if (rawType) {
            options.raw = ImportOptions::RawDescription{
                {Size[0], Size[1], Size[2]}, *rawType, {0.5, 0.75, 2.0}};
        }
        return m_reader.Read(options);
    }

private:
    const TemporaryWorkingDirectory m_directory;
    ProgressReporter m_silent{false};
    // Registers the formats the writers need too.
    ScanReader m_reader{m_silent};
};

// Whether the scan holds Held, and every voxel's value as written times slope plus intercept.
template <typename Held, typename Written>
void ExpectHeld(const Scan& scan, double slope = 1.0, double intercept = 0.0) {
    scan.voxels.Visit([&](const auto& image) {
        using Pixel = typename std::decay_t<decltype(image)>::PixelType;
        EXPECT_TRUE((std::is_same_v<Pixel, Held>)) << "held in " << sizeof(Pixel) << " bytes";
        ASSERT_EQ(image.GetLargestPossibleRegion().GetNumberOfPixels(),
                  Size[0] * Size[1] * Size[2]);
        EXPECT_DOUBLE_EQ(image.GetSpacing()[1], 0.75);
        EXPECT_DOUBLE_EQ(image.GetSpacing()[2], 2.0);
        for (std::size_t index = 0; index < Size[0] * Size[1] * Size[2]; ++index) {
            // As the type held rounds it: floats hold 32-bit whole numbers only to 24 bits.
            const auto expected = static_cast<Held>(ValueAt<Written>(index) * slope + intercept);
            ASSERT_EQ(image.GetBufferPointer()[index], expected) << "voxel " << index;
        }
    });
}

TEST_F(OwnTypeReadTest, WholeNumbersOf16BitsOrFewerStayInTheirType) {
    ExpectHeld<std::uint8_t, std::uint8_t>(Read(Write<std::uint8_t>("a.nii.gz")));
    ExpectHeld<std::int16_t, std::int16_t>(Read(Write<std::int16_t>("b.nii")));
    ExpectHeld<std::uint16_t, std::uint16_t>(Read(Write<std::uint16_t>("c.nrrd")));
    ExpectHeld<std::int16_t, std::int16_t>(Read(Write<std::int16_t>("d.mha")));
    ExpectHeld<std::int16_t, std::int8_t>(Read(Write<std::int8_t>("e.nii")));
    ExpectHeld<float, float>(Read(Write<float>("f.nii.gz")));
    ExpectHeld<float, std::int32_t>(Read(Write<std::int32_t>("g.nii")));
    ExpectHeld<std::uint8_t, std::uint8_t>(
        Read(WriteRaw<std::uint8_t>("h.raw"), ImportOptions::RawType::UInt8));
    ExpectHeld<std::int16_t, std::int16_t>(
        Read(WriteRaw<std::int16_t>("i.raw"), ImportOptions::RawType::Int16));
}

// The NIfTI library's scaling makes other values than those stored: they are read through ITK,
// which applies it, not as stored.
TEST_F(OwnTypeReadTest, AScaledNiftiGivesItsScaledValues) {
    const std::filesystem::path file = Write<std::int16_t>("scaled.nii");
    {
        // scl_slope and scl_inter, float32 at bytes 112 and 116 of the header.
        std::fstream header(file, std::ios::in | std::ios::out | std::ios::binary);
        const float scaling[2] = {2.0f, -1024.0f};
        header.seekp(112);
        header.write(reinterpret_cast<const char*>(scaling), sizeof scaling);
    }
    ExpectHeld<float, std::int16_t>(Read(file), 2.0, -1024.0);
}

} // namespace
} // namespace Corvane::Testing
