// The window a scan opens with and the line that says which and why, including the hint for scans
// that look like CT without saying so.

#include "ScanWindow.h"
#include "ImportOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Corvane::Testing {
namespace {

// A 1000-voxel scan of a kind whose voxel i holds value(i).
Scan ScanOf(const std::function<float(std::size_t)>& value, bool isCt,
            const std::string& kind = "NIfTI file") {
    const Scan::Image::Pointer image = Scan::Image::New();
    Scan::Image::SizeType size;
    size.Fill(10);
    image->SetRegions(size);
    image->Allocate();
    float* values = image->GetBufferPointer();
    // The count is that of the 10 x 10 x 10 region above. Allocate leaves the buffer unset, so the
    // loop has to write each voxel.
    for (std::size_t index = 0; index < 1000; ++index) {
        values[index] = value(index);
    }
    Scan scan;
    scan.voxels = image;
    scan.isCt = isCt;
    scan.kind = kind;
    return scan;
}

// A head in Hounsfield units: 60 % air, 30 % soft tissue, 10 % bone.
float Head(std::size_t index, float air) {
    // Air takes indices 0 to 599, so a case that replaces the first n indices takes them from the
    // air: 100 padded voxels leave 500 of air.
    return index < 600 ? air : index < 900 ? 40.0f : 700.0f;
}

// One row per test: the options go through ImportOptions, the modality flag and the values into
// the scan, and text is the whole line expected, compared exactly.
struct WindowCase {
    const char* name;
    std::vector<std::string> options;
    bool modalityCt;
    std::function<float(std::size_t)> value;
    const char* text;
};

// The quantile limits follow from linear interpolation between the sorted values at rank q x 999.
// For the ramp 0 to 999 the ranks 4.995 and 994.005 are printed as 4.995 and 994. In
// BeyondSixteenBits the five values of 40000 hold ranks 995 to 999, so the upper limit is 700 +
// 0.005 x 39300 = 896.5. A single -1024 holds rank 0 and leaves the lower limit at -1000, whereas
// ten values of -5000 hold ranks 0 to 9 and pull it down to -5000.
const WindowCase WindowCases[] = {
    {"CtByModality",
     {},
     true,
     [](std::size_t index) { return Head(index, -1000.0f); },
     "window -1000 to 500 HU (CT)"},
    {"CtByOption",
     {"--ct"},
     false,
     [](std::size_t index) { return Head(index, -1000.0f); },
     "window -1000 to 500 HU (--ct)"},
    {"NamedWindow",
     {"--window", "bone"},
     true,
     [](std::size_t index) { return Head(index, -1000.0f); },
     "window -450 to 1050 HU (--window bone)"},
    {"Quantiles",
     {},
     false,
     [](std::size_t index) { return static_cast<float>(index); },
     "window 4.995 to 994 (the 0.5 % to 99.5 % quantiles)"},
    {"HounsfieldWithoutModality",
     {},
     false,
     [](std::size_t index) { return index == 0 ? -1024.0f : Head(index, -1000.0f); },
     "window -1000 to 700 (the 0.5 % to 99.5 % quantiles); looks like CT in Hounsfield units: "
     "add --ct"},
    {"HounsfieldPaddedOutsideTheFieldOfView",
     {},
     false,
     [](std::size_t index) { return index < 100 ? -3024.0f : Head(index, -1010.0f); },
     "window -3024 to 700 (the 0.5 % to 99.5 % quantiles); looks like CT in Hounsfield units: "
     "add --ct"},
    {"HounsfieldWithAnOwnWindow",
     {"--window", "-500,500"},
     false,
     [](std::size_t index) { return Head(index, -1000.0f); },
     "window -500 to 500 (--window -500,500); looks like CT in Hounsfield units: add --ct"},
    {"NoAirPeak",
     {},
     false,
     [](std::size_t index) { return index < 100 ? -1000.0f : 40.0f + index % 7; },
     "window -1000 to 46 (the 0.5 % to 99.5 % quantiles)"},
    {"NothingNearAir",
     {},
     false,
     [](std::size_t index) { return 800.0f * index / 999.0f; },
     "window 4 to 796 (the 0.5 % to 99.5 % quantiles)"},
    {"FarBelowAir",
     {},
     false,
     [](std::size_t index) { return index < 10 ? -5000.0f : Head(index, -1000.0f); },
     "window -5000 to 700 (the 0.5 % to 99.5 % quantiles)"},
    {"BeyondSixteenBits",
     {},
     false,
     [](std::size_t index) { return index < 5 ? 40000.0f : Head(index, -1000.0f); },
     "window -1000 to 896.5 (the 0.5 % to 99.5 % quantiles)"},
};

class ScanWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(ScanWindowTest, SaysWhichWindowWasTakenAndWhy) {
    const WindowCase& parameters = GetParam();
    std::vector<std::string> arguments = {"scan"};
    arguments.insert(arguments.end(), parameters.options.begin(), parameters.options.end());
    const ImportOptions options = ImportOptions::Parse(arguments);
    // Both ways to CT set the same flag on the scan. For Choose, CtByModality and CtByOption thus
    // differ only in the options, which is how the text can say CT for one and --ct for the other.
    const Scan scan = ScanOf(parameters.value, parameters.modalityCt || options.treatAsCt);

    // The fourth argument of Choose is left out here, so values that look like Hounsfield units
    // bring the hint to add --ct but do not make the window a CT one.
    EXPECT_EQ(ScanWindow::Choose(options, scan, FiniteValues::Of(scan)).Text(), parameters.text);
}

// GoogleTest needs these names unique and made of letters, digits or underscores, so a row's name
// may hold no spaces. The first row runs as
// EveryReason/ScanWindowTest.SaysWhichWindowWasTakenAndWhy/CtByModality.
std::string WindowCaseName(const testing::TestParamInfo<WindowCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryReason, ScanWindowTest, testing::ValuesIn(WindowCases),
                         WindowCaseName);

// Where the viewer lets the values decide, a NRRD, NIfTI or MetaImage file whose values look like
// Hounsfield units is CT, said so on the window's line, unless --no-ct refuses it (and then the
// hint is left out too); other kinds, and scans that do not look like CT, keep the hint or none.
TEST(ScanWindowByValues, FilesWithoutAModalityWhoseValuesLookLikeHounsfieldUnitsAreCt) {
    // Head has 600 of its 1000 voxels at -1000; the ramp runs from 0 to 999 with nothing near air,
    // so it keeps its quantiles and gets no hint.
    const auto head = [](std::size_t index) { return Head(index, -1000.0f); };
    const auto ramp = [](std::size_t index) { return static_cast<float>(index); };
    const std::string byValues =
        "CT by its values, which look like Hounsfield units; --no-ct refuses";
    // These names go to SCOPED_TRACE and not into test names, so spaces and dashes are fine.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::function<float(std::size_t)> value;
        const char* kind;
        bool ct;
        // A std::string, because some rows join it from byValues; a const char* would point into a
        // temporary already gone when the loop reads it.
        std::string text;
    } cases[] = {
        {"NRRD", {}, head, "NRRD file", true, "window -1000 to 500 HU (" + byValues + ")"},
        {"NIfTI", {}, head, "NIfTI file", true, "window -1000 to 500 HU (" + byValues + ")"},
        {"MetaImage",
         {},
         head,
         "MetaImage file",
         true,
         "window -1000 to 500 HU (" + byValues + ")"},
        {"with a window",
         {"--window", "brain"},
         head,
         "NRRD file",
         true,
         "window 0 to 80 HU (--window brain; " + byValues + ")"},
        {"--no-ct",
         {"--no-ct"},
         head,
         "NRRD file",
         false,
         "window -1000 to 700 (the 0.5 % to 99.5 % quantiles)"},
        {"a DICOM file says its modality",
         {},
         head,
         "DICOM file",
         false,
         "window -1000 to 700 (the 0.5 % to 99.5 % quantiles); looks like CT in Hounsfield "
         "units: add --ct"},
        {"a raw file",
         {},
         head,
         "raw int16 file",
         false,
         "window -1000 to 700 (the 0.5 % to 99.5 % quantiles); looks like CT in Hounsfield "
         "units: add --ct"},
        {"not like CT",
         {},
         ramp,
         "NRRD file",
         false,
         "window 4.995 to 994 (the 0.5 % to 99.5 % quantiles)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = {"scan"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const ImportOptions options = ImportOptions::Parse(arguments);
        // The flag is false for each row and no row passes --ct, so a CT result can come only from
        // the values.
        const Scan scan = ScanOf(row.value, false, row.kind);
        const ScanWindow window = ScanWindow::Choose(options, scan, FiniteValues::Of(scan), true);
        EXPECT_EQ(window.HounsfieldUnits(), row.ct);
        EXPECT_EQ(window.Text(), row.text);
        // The importer never lets the values decide.
        EXPECT_FALSE(ScanWindow::Choose(options, scan, FiniteValues::Of(scan)).HounsfieldUnits());
    }
}

} // namespace
} // namespace Corvane::Testing
