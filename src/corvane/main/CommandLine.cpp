/*
 * Turns the program's arguments into a CommandLine. Parse walks them once from left to right,
 * hands view options, sizes and numbers to the parsers above it, and keeps scan and GLUT options
 * as text to be passed on. Combinations of options are judged only after the walk, by Validate, so
 * the order on the line is free. ParseView runs the same view option parser over a plain list of
 * options. Errors found here are thrown as std::invalid_argument with a text for the user.
 */
#include "corvane/main/CommandLine.h"

#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/CropBox.h"
#include "corvane/scene/KeyBindings.h"
#include "corvane/scene/TableFile.h"
#include "corvane/scene/ViewFile.h"
#include "corvane/scene/ViewFraming.h"
#include "corvane/scene/ViewportLayout.h"
#include "corvane/volume/MemorySize.h"
#include "corvane/volume/NamedWindow.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace Corvane {

namespace {

// Options with a value and flags are listed apart, because Parse takes the next argument along for
// the first kind only.
const std::array<const char*, 2> GlutOptionsWithValue = {"-display", "-geometry"};
const std::array<const char*, 5> GlutFlags = {"-direct", "-indirect", "-iconic", "-gldebug",
                                              "-sync"};
const std::array<const char*, 5> ScanOptionsWithValue = {"--window", "--series", "--raw", "--type",
                                                         "--spacing"};
const std::array<const char*, 2> ScanFlags = {"--ct", "--no-ct"};
const std::array<const char*, 1> MemoryOption = {"--memory"};
// Parse and ParseView both accept the names listed here, and ParseViewOption has a branch for
// each. A name added without a branch would be accepted and its value dropped silently.
const std::array<const char*, 10> ViewOptions = {
    "--size", "--table", "--clock",  "--azimuth", "--elevation",
    "--zoom", "--view",  "--layout", "--crop",    "--slice-window"};
const std::array<const char*, 3> RenderOptionsWithValue = {"--output", "--output-dir",
                                                           "--turntable"};
const std::array<const char*, 2> RenderFlags = {"--force", "--overlay"};

// Beyond this a framebuffer is refused by most drivers, and a picture is rarely wanted larger.
const int LargestSide = 16384;
const int TableCount = 6;
const int MostTurntableFrames = 100000;
const double LargestAngle = 1e6;

template <std::size_t Count>
bool IsOneOf(const std::string& argument, const std::array<const char*, Count>& names) {
    // The comparison is of text, not of pointers, and of the whole argument: "--window=bone"
    // matches nothing and ends as an unknown option.
    return std::any_of(names.begin(), names.end(),
                       [&argument](const char* name) { return argument == name; });
}

// Being noreturn, it can stand at the end of a function that returns a value, as in ParseSize. The
// message reads like "--clock 9999: not seconds from 0 to 3600".
[[noreturn]] void Bad(const std::string& option, const std::string& value,
                      const std::string& expected) {
    throw std::invalid_argument(option + " " + value + ": " + expected);
}

double ParseNumber(const std::string& option, const std::string& value) {
    const char* start = value.c_str();
    char* end = nullptr;
    // strtod sets errno when a number is out of range but does not clear it otherwise, so an
    // ERANGE left from earlier would refuse a good number.
    errno = 0;
    const double number = std::strtod(start, &end);
    // strtod alone is too lenient: "5mm" stops before the end, "1e999" overflows, "nan" and "inf"
    // are not finite, and leading blanks would be skipped. The test for empty text comes first, so
    // that value[0] is a real character.
    if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number) ||
        std::isspace(static_cast<unsigned char>(value[0]))) {
        Bad(option, value, "not a number");
    }
    return number;
}

long ParseWhole(const std::string& option, const std::string& value, long lowest, long highest) {
    const double number = ParseNumber(option, value);
    // Text is judged by its value, so "1e3" and "16.0" are whole numbers and "2.5" is not. The
    // range is tested before the cast, which keeps the cast within long.
    if (number != std::floor(number) || number < static_cast<double>(lowest) ||
        number > static_cast<double>(highest)) {
        Bad(option, value,
            "not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return static_cast<long>(number);
}

// Degrees, reduced to one turn in double precision, where the reduction is exact: as a float
// 1e39 degrees is infinite and the picture blank. Beyond LargestAngle a number is a mistake.
float ParseAngle(const std::string& option, const std::string& value) {
    const double degrees = ParseNumber(option, value);
    if (std::abs(degrees) > LargestAngle) {
        // The limit is spelled out in the text and has to change together with LargestAngle.
        Bad(option, value, "not an angle from -1000000 to 1000000 degrees");
    }
    // fmod keeps the sign: 370 becomes 10 and -450 becomes -90.
    return static_cast<float>(std::fmod(degrees, 360.0));
}

// WxH, both from 1 to LargestSide; the rest of the text after them is returned.
std::pair<int, int> ParseSize(const std::string& option, const std::string& value,
                              std::string* rest) {
    // For "800x600+10+20" cross is 3 and end is 7, so the height is "600" and the rest "+10+20".
    // Without a cross the second search is skipped, as cross + 1 would wrap round to 0.
    const std::size_t cross = value.find('x');
    std::size_t end =
        cross == std::string::npos ? std::string::npos : value.find_first_of("+-", cross + 1);
    if (cross == std::string::npos) {
        Bad(option, value, "not WIDTHxHEIGHT");
    }
    const std::string heightText =
        value.substr(cross + 1, end == std::string::npos ? std::string::npos : end - cross - 1);
    // A null rest means that the caller allows nothing after the height, as for --size; a sign
    // there is then an error instead of the start of an offset.
    if (rest != nullptr) {
        *rest = end == std::string::npos ? std::string() : value.substr(end);
    } else if (end != std::string::npos) {
        Bad(option, value, "not WIDTHxHEIGHT");
    }
    const std::string expected =
        "not WIDTHxHEIGHT with sides from 1 to " + std::to_string(LargestSide);
    // ParseWhole would report one side alone; the catch replaces its message by one that shows the
    // whole value, so "0x600" is named in full.
    try {
        return {static_cast<int>(ParseWhole(option, value.substr(0, cross), 1, LargestSide)),
                static_cast<int>(ParseWhole(option, heightText, 1, LargestSide))};
    } catch (const std::invalid_argument&) {
        Bad(option, value, expected);
    }
}

// A number is a key; anything else names a table file, read now so that a bad one ends the
// program before a window opens.
void ParseTable(const std::string& value, ViewRequest& view) {
    // strtod only decides here whether the whole text is a number. "7" is one and is refused as a
    // key out of range, not looked for as a file; "2.json" is a file, and a file called "3" can be
    // given as "./3".
    char* end = nullptr;
    static_cast<void>(std::strtod(value.c_str(), &end));
    if (!value.empty() && *end == '\0') {
        // Key 1 is table value 0 and key 6 is value 5. The key and the file's points each clear
        // the other, so that the last --table on the line decides.
        view.table = static_cast<TransferTable>(ParseWhole("--table", value, 1, TableCount) - 1);
        view.points.reset();
        return;
    }
    try {
        // Read comes before the reset, so a file that can't be read leaves the view unchanged.
        view.points = TableFile::Read(value);
        view.table.reset();
    } catch (const std::runtime_error& failure) {
        // std::invalid_argument is not a std::runtime_error, so the failure is thrown anew to
        // reach callers as the same type as other bad options.
        throw std::invalid_argument(failure.what());
    }
}

// The option must be one of ViewOptions; another name falls through without an error. Options
// write to the view as they come, so a repeated one replaces its earlier value.
void ParseViewOption(const std::string& option, const std::string& value, ViewRequest& view) {
    if (option == "--size") {
        const std::pair<int, int> size = ParseSize(option, value, nullptr);
        view.width = size.first;
        view.height = size.second;
    } else if (option == "--table") {
        ParseTable(value, view);
    } else if (option == "--clock") {
        const double seconds = ParseNumber(option, value);
        // Two comparisons are enough, since ParseNumber has already refused NaN and infinity.
        if (seconds < 0.0 || seconds > 3600.0) {
            Bad(option, value, "not seconds from 0 to 3600");
        }
        view.clock = static_cast<float>(seconds);
    } else if (option == "--azimuth") {
        view.azimuth = ParseAngle(option, value);
    } else if (option == "--elevation") {
        view.elevation = ParseAngle(option, value);
    } else if (option == "--zoom") {
        const double factor = ParseNumber(option, value);
        // The margin lets a rounded limit through: against 1/3, 0.333333 is short by about 3.3e-7
        // and passes, while 0.33 is refused.
        if (factor < ViewFraming::SmallestZoom - 1e-6 || factor > ViewFraming::LargestZoom + 1e-6) {
            Bad(option, value, "not a factor from 1/3 to 20 (the wheel's limits)");
        }
        view.zoom = static_cast<float>(factor);
    } else if (option == "--layout") {
        // Stored before it is tested; an unknown name leaves the layout empty, and Bad then
        // throws, so that view is not returned to the caller.
        view.layout = ViewportLayout::FromName(value);
        if (!view.layout) {
            Bad(option, value, "not single, quad, axial, coronal or sagittal");
        }
    } else if (option == "--crop") {
        view.crop = CropBox::Parse(value);
    } else if (option == "--slice-window") {
        const std::optional<NamedWindow> window = NamedWindow::Parse(value);
        if (!window) {
            Bad(option, value, "not bone, soft, brain or LOW,HIGH with LOW below HIGH");
        }
        view.sliceWindow = WindowLevel::FromEnds(window->low, window->high);
    } else if (option == "--view") {
        try {
            // The file's view goes into a field of its own and overwrites none of the others, so
            // --zoom is kept whether it stands before or after --view.
            view.view = ViewFile::Read(value);
        } catch (const std::runtime_error& failure) {
            throw std::invalid_argument(failure.what());
        }
    }
}

// -geometry WxH+X+Y: freeglut reads it too, but the window's size is set after it.
void ParseGeometry(const std::string& value, CommandLine& commandLine) {
    std::string rest;
    const std::pair<int, int> size = ParseSize("-geometry", value, &rest);
    // A size from --size wins in either order: an earlier one is kept here, and a later one
    // overwrites this. Testing the width is enough, as width and height are set together.
    if (!commandLine.view.width) {
        commandLine.view.width = size.first;
        commandLine.view.height = size.second;
    }
    // A size without a position is complete; windowX and windowY keep the values they had.
    if (rest.empty()) {
        return;
    }
    // The search starts at 1 to step over the sign that opens the rest. In "+10+20" it finds 3,
    // which gives "10" and "20"; a lone "+10" has no second sign and is refused.
    const std::size_t second = rest.find_first_of("+-", 1);
    if (second == std::string::npos) {
        Bad("-geometry", value, "not WIDTHxHEIGHT+X+Y");
    }
    commandLine.windowX =
        static_cast<int>(ParseWhole("-geometry", rest.substr(1, second - 1), 0, LargestSide));
    commandLine.windowY =
        static_cast<int>(ParseWhole("-geometry", rest.substr(second + 1), 0, LargestSide));
}

void Validate(const CommandLine& commandLine) {
    // Scan options describe a scan, so without one they would have no effect. View options and
    // --memory are not held in scanOptions and stay allowed with the default volume.
    if (commandLine.scans.empty() && !commandLine.scanOptions.empty()) {
        throw std::invalid_argument("no scan given (see --help)");
    }
    // The viewer is done here: the checks below concern the output, which Parse fills for render
    // only.
    if (commandLine.program == CommandLine::Program::Viewer) {
        if (commandLine.scans.size() > 1) {
            throw std::invalid_argument("one scan at a time: " + commandLine.scans[1] +
                                        " is the second");
        }
        return;
    }
    // Equal means that both are given or neither is, so exactly one of the two gets past this. An
    // empty text counts as not given.
    if (commandLine.output.empty() == commandLine.outputDirectory.empty()) {
        throw std::invalid_argument(
            "render needs --output FILE.png (or .mp4 with --turntable), or --output-dir DIR");
    }
    if (!commandLine.output.empty() && commandLine.scans.size() > 1) {
        throw std::invalid_argument("several scans need --output-dir DIR, not --output");
    }
    const std::string& output = commandLine.output;
    const auto endsWith = [&output](const std::string& ending) {
        // The length is compared first, because the unsigned subtraction would wrap round for a
        // name shorter than the ending. Case matters: "a.PNG" does not end with ".png".
        return output.size() >= ending.size() &&
               output.compare(output.size() - ending.size(), ending.size(), ending) == 0;
    };
    // A .png passes with or without --turntable, a .mp4 only with it. With --output-dir the output
    // is empty and there is no ending to check.
    if (!output.empty() && !endsWith(".png") &&
        !(endsWith(".mp4") && commandLine.turntableFrames)) {
        throw std::invalid_argument("--output " + output +
                                    ": a .png file (or .mp4 with --turntable)");
    }
}

} // namespace

// Limits and defaults in this text, such as 1..6 or 1/3 to 20, are written by hand and do not
// follow TableCount or ViewFraming when those change.
std::string CommandLine::ViewerUsage() {
    std::string text =
        "usage: corvane [GLUT options] [SCAN] [scan options] [view options]\n"
        "       corvane render [SCAN...] --output FILE.png|--output-dir DIR [options]\n"
        "Without SCAN, shows data/VisMale.raw (128 x 256 x 256 bytes). SCAN is shown at its own\n"
        "resolution: a DICOM folder (or one of its files, or a DICOMDIR), an OME-Zarr folder, a\n"
        ".nii/.nii.gz, .nrrd/.nhdr or .mha/.mhd file, or a raw file described with --raw. The\n"
        "scan options mean what they mean to corvane-import:\n"
        "  --window   the values the tables and the maximum intensity projection start\n"
        "             over: bone, soft, brain or LOW,HIGH (Hounsfield units for CT); by\n"
        "             default -1000,500 for CT, the 0.5 % to 99.5 % quantiles otherwise.\n"
        "             The scan keeps its whole range; Ctrl + left drag in the 3D view moves\n"
        "             the window: sideways its width, up and down its level\n"
        "  --ct       the values are Hounsfield units, whatever the file says; a NRRD,\n"
        "             NIfTI or MetaImage whose values look like them is opened as CT\n"
        "  --no-ct    not even then\n"
        "  --series   the DICOM series with this Series Instance UID (default: the longest)\n"
        "  --raw      a headerless file of little-endian voxels, x fastest, of this size,\n"
        "  --type     this type,\n"
        "  --spacing  and this voxel size in millimetres (default 1,1,1)\n"
        "View options (the same for corvane render):\n"
        "  --size WxH        the window's size (default 800x600)\n"
        "  --table 1..6      the table to start with, as its key\n"
        "  --table FILE.json a table in ParaView's colour-map JSON, values in the scan's units\n"
        "                    (Hounsfield units for CT); straight lines between points only\n"
        "                    (midpoint 0.5, sharpness 0), colours mixed in RGB. data/ holds\n"
        "                    tables 2 to 5 for CT as files\n"
        "  --clock SECONDS   the animated sweep as it is this long after the start\n"
        "  --azimuth DEG     turn from the start view about the screen's vertical axis\n"
        "  --elevation DEG   and about its horizontal axis\n"
        "  --zoom F          F times larger than at the start (1/3 to 20)\n"
        "  --layout NAME     single (the 3D view, the default), quad (three slice views\n"
        "                    beside it), or one slice view: axial, coronal or sagittal\n"
        "  --slice-window W  the slice views' own window: bone, soft, brain or LOW,HIGH;\n"
        "                    by default the scan's DICOM window, W 400 L 40 for CT, else the\n"
        "                    quantiles. Ctrl + left drag in a slice view moves it\n"
        "  --view FILE       a view saved with v (the options above apply on top of it)\n"
        "Memory (the same for corvane render):\n"
        "  --memory SIZE     what may be held, textures included, such as 4G or 1536M\n"
        "                    (default 2G); a larger scan is shown reduced. An OME-Zarr folder\n"
        "                    shows its coarsest level at once, then the finest level that fits,\n"
        "                    loaded meanwhile\n"
        "  --crop X0:X1,Y0:Y1,Z0:Z1  show only this box: fractions 0 to 1 of the volume from\n"
        "                    the patient's right to left, front to back and head to feet\n"
        "                    (0:0.5,0:1,0:1 keeps the patient's right half)\n"
        "GLUT options: -display NAME, -geometry WxH+X+Y, -direct, -indirect, -iconic, -gldebug,\n"
        "-sync. \"--\" ends the options.\n\n";
    // The lines about keys come from KeyBindings, so a change to its help lines shows up here
    // without an edit.
    for (const std::string& line : KeyBindings::HelpLines()) {
        text += line + "\n";
    }
    return text;
}

// Covers what render adds to the viewer's options; a new render option in Parse needs its line
// here too.
std::string CommandLine::RenderUsage() {
    return "usage: corvane render [SCAN...] [scan options] [view options]\n"
           "                      (--output FILE.png | --output FILE.mp4 --turntable N |\n"
           "                       --output-dir DIR) [--turntable N] [--overlay] [--force]\n"
           "Draws pictures without a window or a display. Without SCAN, draws the default\n"
           "volume. Scan and view options are the viewer's (corvane --help).\n"
           "  --output FILE     the picture (.png); with --turntable, FILE-0001.png and on,\n"
           "                    or an H.264 movie at 30 frames per second (.mp4)\n"
           "  --output-dir DIR  one picture per scan, named after it\n"
           "  --turntable N     N frames over one full turn about the screen's vertical axis\n"
           "  --overlay         draw the six statistics lines and the table's name\n"
           "  --force           replace files that exist (never links, fifos, devices, folders)\n";
}

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine commandLine;
    // GLUT expects the program's name as the first argument and its options after it, so the list
    // starts with one even when argc is 0.
    commandLine.glutArguments.push_back(argc > 0 ? argv[0] : "corvane");
    int index = 1;
    // The word counts only as the first argument. A scan of that name can still be opened as
    // "./render" or after "--".
    if (argc > 1 && std::string(argv[1]) == "render") {
        commandLine.program = Program::Render;
        index = 2;
    }
    const bool render = commandLine.program == Program::Render;
    bool optionsEnded = false;
    for (; index < argc; ++index) {
        const std::string argument = argv[index];
        // A lone "-" and an empty argument are shorter than two characters and count as scans, as
        // does everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            commandLine.scans.push_back(argument);
            continue;
        }
        // For render the GLUT options are not looked up, so "-geometry" ends there as an unknown
        // option.
        const bool glutValue = !render && IsOneOf(argument, GlutOptionsWithValue);
        const bool scanValue = IsOneOf(argument, ScanOptionsWithValue);
        const bool viewValue = IsOneOf(argument, ViewOptions);
        const bool memoryValue = IsOneOf(argument, MemoryOption);
        const bool renderValue = render && IsOneOf(argument, RenderOptionsWithValue);
        // Tested once for all options with a value, so that each argv[++index] below has an
        // argument to read. The value itself may begin with a dash, which is what lets "--azimuth
        // -30" work.
        if ((glutValue || scanValue || viewValue || memoryValue || renderValue) &&
            index + 1 >= argc) {
            throw std::invalid_argument(argument + " needs a value");
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            commandLine.showHelp = true;
        } else if (glutValue || (!render && IsOneOf(argument, GlutFlags))) {
            commandLine.glutArguments.push_back(argument);
            if (glutValue) {
                // Advancing the index here keeps the loop from reading the value as an argument of
                // its own.
                commandLine.glutArguments.push_back(argv[++index]);
                if (argument == "-geometry") {
                    // The option stays in GLUT's list as well; this only takes its numbers over
                    // into the command line.
                    ParseGeometry(commandLine.glutArguments.back(), commandLine);
                }
            }
        } else if (scanValue || IsOneOf(argument, ScanFlags)) {
            // Kept as text, an option and its value as two entries, and not checked here;
            // ScanArguments hands them on for a scan.
            commandLine.scanOptions.push_back(argument);
            if (scanValue) {
                commandLine.scanOptions.push_back(argv[++index]);
            }
        } else if (memoryValue) {
            commandLine.memoryBudget = MemorySize::Parse(argv[++index]);
        } else if (viewValue) {
            ParseViewOption(argument, argv[++index], commandLine.view);
        } else if (argument == "--output" && render) {
            commandLine.output = argv[++index];
        } else if (argument == "--output-dir" && render) {
            commandLine.outputDirectory = argv[++index];
        } else if (argument == "--turntable" && render) {
            commandLine.turntableFrames =
                static_cast<int>(ParseWhole(argument, argv[++index], 1, MostTurntableFrames));
        } else if (argument == "--force" && render) {
            commandLine.force = true;
        } else if (argument == "--overlay" && render) {
            commandLine.overlay = true;
        } else {
            // The viewer also gets here for render's own options, such as --output, because their
            // branches ask for render.
            throw std::invalid_argument("unknown option " + argument + " (see --help)");
        }
    }
    // Help needs neither a scan nor an output. The walk still goes to the end, so a bad value
    // beside --help is reported all the same.
    if (!commandLine.showHelp) {
        Validate(commandLine);
    }
    return commandLine;
}

// Takes options and values in turn, such as "--zoom", "2", "--azimuth", "30", without a program
// name. Scans, "--" and options of other kinds are refused as unknown.
ViewRequest CommandLine::ParseView(const std::vector<std::string>& arguments) {
    ViewRequest view;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& option = arguments[index];
        if (!IsOneOf(option, ViewOptions)) {
            throw std::invalid_argument("unknown option " + option);
        }
        if (index + 1 >= arguments.size()) {
            throw std::invalid_argument(option + " needs a value");
        }
        // Steps over the value as well, so that the loop goes on with the next option.
        ParseViewOption(option, arguments[++index], view);
    }
    return view;
}

// The budget that holds unless --memory replaces it; the 2G in the help text is written
// separately.
CommandLine::CommandLine() : memoryBudget(SceneHandover::TextureMemoryBudget) {}

std::vector<std::string> CommandLine::ScanArguments(std::size_t scan) const {
    // An index past the end gives an empty list and not an error, so asking for scan 0 is allowed
    // when no scan was named.
    if (scan >= scans.size()) {
        return {};
    }
    // After "--", so that a scan named like an option ("-x.nii") stays a scan.
    std::vector<std::string> arguments = scanOptions;
    arguments.push_back("--");
    // With --ct and the scan "a.nii" the list is "--ct", "--", "a.nii". The same options go with
    // whichever scan is asked for.
    arguments.push_back(scans[scan]);
    return arguments;
}

} // namespace Corvane
