/*
 * Sorts the arguments in one pass into GLUT's list, the scan's list, the crop box and the help
 * flag. The option tables at the top decide where a word goes and whether the next word belongs to
 * it. Words keep their order within each list: "-geometry 800x600 head.nii --window bone" gives
 * GLUT the program's name, -geometry and 800x600, and the scan list head.nii, --window and bone.
 */
#include "corvane/main/ViewerCommandLine.h"

#include "corvane/scene/KeyBindings.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Corvane {

namespace {

// An option listed here takes the next argument along; one listed among the flags stands alone. A
// name in the wrong table would leave its value to be read as a scan, or swallow the argument
// after it.
const std::array<const char*, 2> GlutOptionsWithValue = {"-display", "-geometry"};
const std::array<const char*, 5> GlutFlags = {"-direct", "-indirect", "-iconic", "-gldebug",
                                              "-sync"};
const std::array<const char*, 5> ScanOptionsWithValue = {"--window", "--series", "--raw", "--type",
                                                         "--spacing"};
const std::array<const char*, 1> ScanFlags = {"--ct"};
const char* const CropOption = "--crop";

template <std::size_t Count>
bool IsOneOf(const std::string& argument, const std::array<const char*, Count>& names) {
    // The argument is a std::string, so == compares characters, not pointers.
    return std::any_of(names.begin(), names.end(),
                       [&argument](const char* name) { return argument == name; });
}

} // namespace

std::string ViewerCommandLine::Usage() {
    std::string text =
        "usage: corvane [GLUT options] [SCAN] [--window bone|soft|brain|LOW,HIGH] [--ct]\n"
        "               [--series UID] [--raw WxHxD --type uint8|int16|uint16|float32\n"
        "               [--spacing X,Y,Z]] [--crop X0:X1,Y0:Y1,Z0:Z1]\n"
        "Without SCAN, shows data/VisMale.raw (128 x 256 x 256 bytes). SCAN is shown at its own\n"
        "resolution: a DICOM folder, a .nii/.nii.gz, .nrrd/.nhdr or .mha/.mhd file, or a raw\n"
        "file described with --raw. The options mean what they mean to corvane-import:\n"
        "  --window   the values spread over the densities: bone, soft, brain or LOW,HIGH\n"
        "             (Hounsfield units for CT); by default -1000,500 for CT, the 0.5 % to\n"
        "             99.5 % quantiles otherwise\n"
        "  --ct       the values are Hounsfield units, whatever the file says\n"
        "  --series   the DICOM series with this Series Instance UID (default: the longest)\n"
        "  --raw      a headerless file of little-endian voxels, x fastest, of this size,\n"
        "  --type     this type,\n"
        "  --spacing  and this voxel size in millimetres (default 1,1,1)\n"
        "With any volume:\n"
        "  --crop     show only this box: fractions 0 to 1 of the volume from the patient's\n"
        "             right to left, front to back and head to feet (0:0.5,0:1,0:1 keeps the\n"
        "             patient's right half)\n"
        "GLUT options: -display NAME, -geometry WxH+X+Y, -direct, -indirect, -iconic, -gldebug,\n"
        "-sync.\n\n";
    // The controls come from KeyBindings, so this text holds no second list of keys to maintain.
    for (const std::string& line : KeyBindings::HelpLines()) {
        text += line + "\n";
    }
    return text;
}

ViewerCommandLine ViewerCommandLine::Parse(int argc, const char* const* argv) {
    ViewerCommandLine commandLine;
    // glutInit expects the program's name first, so an empty argv gets a fixed one.
    commandLine.glutArguments.push_back(argc > 0 ? argv[0] : "corvane");
    bool scanGiven = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool glutValue = IsOneOf(argument, GlutOptionsWithValue);
        const bool scanValue = IsOneOf(argument, ScanOptionsWithValue);
        const bool crop = argument == CropOption;
        // Checked once for every option with a value, so each argv[++index] below stays inside the
        // array.
        if ((glutValue || scanValue || crop) && index + 1 >= argc) {
            throw std::invalid_argument(argument + " needs a value");
        }
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after --help, so a later bad argument still throws.
            commandLine.showHelp = true;
        } else if (crop) {
            // A repeated --crop replaces the earlier box, whereas repeated scan options are all
            // passed on.
            commandLine.cropBox = CropBox::Parse(argv[++index]);
        } else if (glutValue || IsOneOf(argument, GlutFlags)) {
            commandLine.glutArguments.push_back(argument);
            if (glutValue) {
                commandLine.glutArguments.push_back(argv[++index]);
            }
        } else if (scanValue || IsOneOf(argument, ScanFlags)) {
            commandLine.scanArguments.push_back(argument);
            if (scanValue) {
                // The value is taken unseen, so "--window -1000,500" works although the value
                // starts with a dash.
                commandLine.scanArguments.push_back(argv[++index]);
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short for this test and counts as a scan name.
            throw std::invalid_argument("unknown option " + argument + " (see --help)");
        } else if (scanGiven) {
            throw std::invalid_argument("one scan at a time: " + argument + " is the second");
        } else {
            scanGiven = true;
            commandLine.scanArguments.push_back(argument);
        }
    }
    return commandLine;
}

} // namespace Corvane
