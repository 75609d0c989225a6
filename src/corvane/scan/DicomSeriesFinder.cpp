/*
 * Gathers DICOM files, groups them into series and puts a series' slices in order. FilesUnder
 * takes the files from a DICOMDIR when it lists images and otherwise walks the folder, while
 * FilesBeside looks at one folder only. Find groups files by series UID, and Order then sorts one
 * series along the normal of its slices, or by instance number when they cannot all be placed.
 * Header checks run before GDCM's scans, as GDCM may abort on a cut file. Order refuses mixed
 * orientations, slices at one position and uneven steps with an ImportError that names the files.
 */
#include "DicomSeriesFinder.h"

#include "DicomHeaderCheck.h"
#include "ImportError.h"
#include "InputFile.h"
#include "SpacingLimits.h"

#include <gdcmReader.h>
#include <gdcmScanner.h>
#include <gdcmSequenceOfItems.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace Corvane {

namespace {

using Vector = std::array<double, 3>;

const gdcm::Tag SeriesUidTag(0x0020, 0x000e);
const gdcm::Tag SeriesDescriptionTag(0x0008, 0x103e);
const gdcm::Tag PositionTag(0x0020, 0x0032);
const gdcm::Tag OrientationTag(0x0020, 0x0037);
const gdcm::Tag InstanceNumberTag(0x0020, 0x0013);
// Find takes a file without this element for one that holds no image.
const gdcm::Tag RowsTag(0x0028, 0x0010);
const gdcm::Tag DirectoryRecordsTag(0x0004, 0x1220);
const gdcm::Tag RecordTypeTag(0x0004, 0x1430);
const gdcm::Tag ReferencedFileTag(0x0004, 0x1500);
const gdcm::Tag PixelDataTag(0x7fe0, 0x0010);

// Steps between slices that differ by more than this share of the usual one make a gap.
const double StepTolerance = 0.1;
// Direction cosines closer than this are one direction; a direction shorter is none.
const double OrientationTolerance = 1e-4;

std::string Trimmed(const char* text) {
    // A null text becomes an empty string, so callers can pass on what the scanner returns without
    // testing it.
    std::string value = text == nullptr ? "" : text;
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) {
        value.pop_back();
    }
    const std::string::size_type first = value.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first);
}

std::vector<double> NumbersIn(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '\\')) {
        char* end = nullptr;
        const double number = std::strtod(part.c_str(), &end);
        // A part that is no number becomes NaN and keeps its place, so the count of values stays
        // right and a test for finite numbers can refuse it. Empty text gives no numbers at all.
        numbers.push_back(end == part.c_str() ? std::nan("") : number);
    }
    return numbers;
}

std::string ElementText(const gdcm::DataSet& dataSet, const gdcm::Tag& tag) {
    if (!dataSet.FindDataElement(tag)) {
        return {};
    }
    // An element can be present without plain bytes, as a sequence is; it then reads as empty,
    // like a missing one.
    const gdcm::ByteValue* value = dataSet.GetDataElement(tag).GetByteValue();
    return value == nullptr ? std::string()
                            : Trimmed(std::string(value->GetPointer(), value->GetLength()).c_str());
}

// A DICOMDIR's Referenced File ID (components joined by backslashes) as a path below its folder.
// A file set lies in that folder, so a component that climbs out ("..") or starts anew from a root
// is refused: it would read any file on the disk.
std::filesystem::path InsideFileSet(const std::filesystem::path& dicomDir,
                                    const std::string& referencedFile) {
    std::filesystem::path file = dicomDir.parent_path();
    std::istringstream components(referencedFile);
    std::string component;
    while (std::getline(components, component, '\\')) {
        const std::filesystem::path part(component);
        // "IMAGES\CT1" becomes IMAGES/CT1 below the folder. The slash is looked for as well
        // because a component such as "a/../../b" is not equal to ".." and would still climb out.
        // An empty component, from a doubled backslash, is refused too.
        if (component.empty() || component == "." || component == ".." || part.has_root_path() ||
            component.find('/') != std::string::npos) {
            throw ImportError("cannot read " + dicomDir.string() + ": it refers to " +
                              referencedFile + ", outside its folder");
        }
        file /= part;
    }
    return file;
}

// The files the DICOMDIR's image records name, relative to its folder; none when it cannot be read.
std::vector<std::string> FilesListedBy(const std::filesystem::path& dicomDir) {
    gdcm::Reader reader;
    reader.SetFileName(dicomDir.string().c_str());
    // An unreadable DICOMDIR is no error: the empty list makes FilesUnder walk the folder instead.
    if (!reader.Read()) {
        return {};
    }
    const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
    if (!dataSet.FindDataElement(DirectoryRecordsTag)) {
        return {};
    }
    const gdcm::SmartPointer<gdcm::SequenceOfItems> records =
        dataSet.GetDataElement(DirectoryRecordsTag).GetValueAsSQ();
    std::vector<std::string> files;
    // GDCM numbers the items of a sequence from 1, so the last index is the count itself. records
    // is null when the element holds no sequence, and the loop then does not run.
    for (gdcm::SequenceOfItems::SizeType index = 1; records && index <= records->GetNumberOfItems();
         ++index) {
        const gdcm::DataSet& record = records->GetItem(index).GetNestedDataSet();
        // The comparison relies on ElementText trimming: DICOM pads values to an even length, so
        // the five letters are stored with a space after them. Records of other types, such as
        // patients and studies, are passed over.
        if (ElementText(record, RecordTypeTag) != "IMAGE") {
            continue;
        }
        const std::filesystem::path file =
            InsideFileSet(dicomDir, ElementText(record, ReferencedFileTag));
        InputFile::RequireRegular(file);
        files.push_back(file.string());
    }
    return files;
}

// Looks in the folder itself, not below it. A folder that cannot be opened gives an empty
// iteration and so no DICOMDIR.
std::optional<std::filesystem::path> DicomDirIn(const std::filesystem::path& folder) {
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder, error)) {
        if (DicomSeriesFinder::IsDicomDir(entry.path()) && entry.is_regular_file(error)) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// The order of the factors sets the sign, and with it which end of the stack comes first: row
// (1,0,0) and column (0,1,0) give (0,0,1).
Vector Cross(const Vector& first, const Vector& second) {
    return {first[1] * second[2] - first[2] * second[1],
            first[2] * second[0] - first[0] * second[2],
            first[0] * second[1] - first[1] * second[0]};
}

struct Slice {
    std::string file;
    std::optional<Vector> position;
    // The row and column directions, when the slice gives them.
    std::optional<std::array<double, 6>> orientation;
    // The key that Order sorts by: the position projected on the normal, or the instance number
    // when the series cannot be placed. One series never mixes the two.
    double along = 0.0;
    long instance = 0;
};

// Files that are not DICOM images are passed over, but one that says it is DICOM and breaks off
// inside its header is a slice the user would miss.
void RequireWholeIfDicom(const std::string& file) {
    if (!DicomHeaderCheck::HasDicomMark(file)) {
        return;
    }
    gdcm::Reader reader;
    reader.SetFileName(file.c_str());
    // Reading stops at the pixel data, so the check costs only the header, however large the
    // image.
    const std::set<gdcm::Tag> skipped = {PixelDataTag};
    if (!reader.ReadUpToTag(PixelDataTag, skipped)) {
        throw ImportError("cannot read " + file + ": it ends inside its DICOM header");
    }
}

std::string Millimetres(double value) {
    std::ostringstream text;
    // The stream's default format keeps six significant digits, which suits messages. No unit is
    // added, so OrientationText can use it for direction cosines as well.
    text << value;
    return text.str();
}

std::string OrientationText(const std::optional<std::array<double, 6>>& orientation) {
    if (!orientation) {
        return "none";
    }
    std::string text;
    for (double value : *orientation) {
        text += (text.empty() ? "" : "\\") + Millimetres(value);
    }
    return text;
}

double Length(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

// A slice's Image Orientation (Patient): six finite numbers, two directions of some length (ITK
// normalises them). Without it a slice has none; anything else is refused, as the slices would be
// placed by numbers that mean nothing.
std::optional<std::array<double, 6>> OrientationOf(const std::string& file,
                                                   const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::vector<double> numbers = NumbersIn(text);
    // The size is tested first, so the indexes below are read only when there are six numbers. The
    // finite test also catches the NaN that NumbersIn puts in for a part that is no number.
    const bool usable = numbers.size() == 6 &&
                        std::all_of(numbers.begin(), numbers.end(),
                                    [](double value) { return std::isfinite(value); }) &&
                        Length(numbers[0], numbers[1], numbers[2]) > OrientationTolerance &&
                        Length(numbers[3], numbers[4], numbers[5]) > OrientationTolerance;
    if (!usable) {
        throw ImportError("cannot read " + file + ": its Image Orientation (Patient) " + text +
                          " is not two directions");
    }
    std::array<double, 6> orientation{};
    std::copy(numbers.begin(), numbers.end(), orientation.begin());
    return orientation;
}

// The normal of the slices' one orientation, none when they give none. ITK stacks the slices along
// the first slice's directions: a series whose slices lie in other directions would be drawn in
// the wrong place, and is refused.
std::optional<Vector> CommonNormal(const std::vector<Slice>& slices) {
    if (slices.empty()) {
        return std::nullopt;
    }
    const Slice& first = slices.front();
    // Each slice is compared with the first and not with its neighbour, so small differences
    // cannot add up along the series to a real turn.
    for (const Slice& slice : slices) {
        // Having an orientation must agree before the values are compared, which keeps the
        // dereference below from reaching an empty one. A series in which only some slices give an
        // orientation counts as mixed.
        const bool same = first.orientation.has_value() == slice.orientation.has_value() &&
                          (!first.orientation ||
                           std::equal(first.orientation->begin(), first.orientation->end(),
                                      slice.orientation->begin(), [](double one, double other) {
                                          return std::abs(one - other) <= OrientationTolerance;
                                      }));
        if (!same) {
            throw ImportError("the series mixes orientations: " + first.file + " has " +
                              OrientationText(first.orientation) + ", " + slice.file + " " +
                              OrientationText(slice.orientation));
        }
    }
    if (!first.orientation) {
        return std::nullopt;
    }
    const std::array<double, 6>& orientation = *first.orientation;
    return Cross({orientation[0], orientation[1], orientation[2]},
                 {orientation[3], orientation[4], orientation[5]});
}

} // namespace

bool DicomSeriesFinder::IsDicomDir(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    // The case is ignored, since a copied disc may carry the name in lower case. The lambda takes
    // an unsigned char because toupper is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char character) { return std::toupper(character); });
    return name == "DICOMDIR";
}

std::vector<std::string> DicomSeriesFinder::FilesUnder(const std::filesystem::path& folder) {
    if (const std::optional<std::filesystem::path> dicomDir = DicomDirIn(folder)) {
        const std::vector<std::string> listed = FilesListedBy(*dicomDir);
        // A DICOMDIR that lists no images does not hide the folder's files: the walk below still
        // runs.
        if (!listed.empty()) {
            return listed;
        }
    }
    std::vector<std::string> files;
    std::error_code error;
    // Links to folders are not followed, as that option is not given, so a link back to a parent
    // cannot make the walk endless.
    std::filesystem::recursive_directory_iterator entries(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && entries != std::filesystem::recursive_directory_iterator();
         entries.increment(error)) {
        const std::filesystem::file_status status = entries->status(error);
        if (std::filesystem::is_directory(status)) {
            // Entries directly in the folder have depth 0. A folder at the limit is seen but not
            // entered.
            if (entries.depth() >= DeepestFolder) {
                entries.disable_recursion_pending();
            }
            continue;
        }
        // A link whose target is gone does not exist by its status and is passed over. Everything
        // else that is no folder must pass RequireRegular, so a fifo is not skipped silently.
        if (std::filesystem::exists(status) && !IsDicomDir(entries->path())) {
            InputFile::RequireRegular(entries->path());
            files.push_back(entries->path().string());
        }
    }
    // Directory order is unspecified; sorting makes the list the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> DicomSeriesFinder::FilesBeside(const std::filesystem::path& file) {
    std::vector<std::string> files;
    std::error_code error;
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::file_status status = entry.status(error);
        // Unlike FilesUnder, this passes over whatever is not a regular file: the user chose one
        // file and not all that lies around it.
        if (std::filesystem::is_regular_file(status) && !IsDicomDir(entry.path())) {
            // For a bare name such as "a.dcm" the folder is ".", but the results stay bare too, so
            // they are spelled the way the given file is.
            files.push_back(file.has_parent_path() ? entry.path().string()
                                                   : entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string DicomSeriesFinder::SeriesOf(const std::filesystem::path& file) {
    // Must come before the reader, which may abort on a file cut inside its header. The result is
    // empty when GDCM cannot read the file or it has no series UID.
    DicomHeaderCheck::RequireWholeHeader(file);
    gdcm::Reader reader;
    reader.SetFileName(file.string().c_str());
    const std::set<gdcm::Tag> skipped = {PixelDataTag};
    if (!reader.ReadUpToTag(PixelDataTag, skipped)) {
        return {};
    }
    return ElementText(reader.GetFile().GetDataSet(), SeriesUidTag);
}

std::vector<DicomSeriesFinder::Series>
DicomSeriesFinder::Find(const std::vector<std::string>& files) {
    // All files are checked before the scan, since the scanner opens every one of them.
    for (const std::string& file : files) {
        DicomHeaderCheck::RequireWholeHeader(file);
    }
    gdcm::Scanner scanner;
    for (const gdcm::Tag& tag : {SeriesUidTag, SeriesDescriptionTag, RowsTag}) {
        scanner.AddTag(tag);
    }
    scanner.Scan(files);
    std::map<std::string, Series> byUid;
    for (const std::string& file : files) {
        const std::string uid = Trimmed(scanner.GetValue(file.c_str(), SeriesUidTag));
        // Not a key means that GDCM could not scan the file. Such files, and those without a
        // series UID or rows, are left out of the result, but only after RequireWholeIfDicom has
        // made sure that none is a DICOM file with a broken header.
        if (!scanner.IsKey(file.c_str()) || uid.empty() ||
            Trimmed(scanner.GetValue(file.c_str(), RowsTag)).empty()) {
            RequireWholeIfDicom(file);
            continue;
        }
        Series& series = byUid[uid];
        series.uid = uid;
        // Each file overwrites the description, so the series ends up with that of its last file.
        series.description = Trimmed(scanner.GetValue(file.c_str(), SeriesDescriptionTag));
        series.files.push_back(file);
    }
    std::vector<Series> found;
    for (auto& entry : byUid) {
        found.push_back(std::move(entry.second));
    }
    // The largest series comes first. The map hands them over sorted by UID and the sort is
    // stable, so series of equal size keep a fixed order.
    std::stable_sort(found.begin(), found.end(), [](const Series& first, const Series& second) {
        return first.files.size() > second.files.size();
    });
    return found;
}

void DicomSeriesFinder::Order(Series& series) {
    gdcm::Scanner scanner;
    for (const gdcm::Tag& tag : {PositionTag, OrientationTag, InstanceNumberTag}) {
        scanner.AddTag(tag);
    }
    scanner.Scan(series.files);
    std::vector<Slice> slices;
    for (const std::string& file : series.files) {
        Slice slice;
        slice.file = file;
        slice.instance =
            std::atol(Trimmed(scanner.GetValue(file.c_str(), InstanceNumberTag)).c_str());
        const std::vector<double> position =
            NumbersIn(Trimmed(scanner.GetValue(file.c_str(), PositionTag)));
        // Any other count of values leaves the slice without a position, which sends the whole
        // series to instance numbers below.
        if (position.size() == 3) {
            const bool usable =
                std::all_of(position.begin(), position.end(), SpacingLimits::WithinReach);
            if (!usable) {
                throw ImportError("cannot read " + file + ": its Image Position (Patient) " +
                                  Trimmed(scanner.GetValue(file.c_str(), PositionTag)) +
                                  " lies beyond " + Millimetres(SpacingLimits::FarthestPosition) +
                                  " mm");
            }
            slice.position = Vector{position[0], position[1], position[2]};
        }
        slice.orientation =
            OrientationOf(file, Trimmed(scanner.GetValue(file.c_str(), OrientationTag)));
        slices.push_back(slice);
    }
    const std::optional<Vector> normal = CommonNormal(slices);
    // One slice without a position is enough to drop the positions of all, as a distance and an
    // instance number cannot be compared in one sort.
    const bool placed = normal && std::all_of(slices.begin(), slices.end(), [](const Slice& slice) {
                            return slice.position.has_value();
                        });
    for (Slice& slice : slices) {
        // The dot product of position and normal: with the normal (0,0,1), a slice at
        // (-120,-80,35) gets 35.
        slice.along = placed ? (*slice.position)[0] * (*normal)[0] +
                                   (*slice.position)[1] * (*normal)[1] +
                                   (*slice.position)[2] * (*normal)[2]
                             : static_cast<double>(slice.instance);
    }
    // Stable, so slices with equal keys, such as those without an instance number, keep the order
    // in which the files came.
    std::stable_sort(slices.begin(), slices.end(), [](const Slice& first, const Slice& second) {
        return first.along < second.along;
    });
    series.files.clear();
    for (const Slice& slice : slices) {
        series.files.push_back(slice.file);
    }
    // Instance numbers say nothing about distance, so a series ordered by them is not checked for
    // gaps. A single slice has no step to check.
    if (!placed || slices.size() < 2) {
        return;
    }
    std::vector<double> steps;
    for (std::size_t index = 1; index < slices.size(); ++index) {
        // steps[i] lies between slices i and i + 1, which the messages below rely on. After the
        // sort no step is negative.
        steps.push_back(slices[index].along - slices[index - 1].along);
    }
    std::vector<double> sorted = steps;
    // The median is not pulled by the gap it should reveal: steps of 5, 5, 10 and 5 give 5, where
    // the mean would be 6.25. nth_element reorders its input, hence the copy; steps must keep the
    // order of the slices.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double usual = sorted[sorted.size() / 2];
    // Duplicates first: a slice copied to another's place also leaves a gap where it was.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        // The floor of 1.0 keeps the limit above zero when the usual step itself is 0, as when
        // most slices are duplicates.
        if (steps[index] <= 1e-6 * std::max(1.0, usual)) {
            throw ImportError("two slices of the series lie at one position: " +
                              slices[index].file + " and " + slices[index + 1].file);
        }
    }
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const std::string& before = slices[index].file;
        const std::string& after = slices[index + 1].file;
        // With a usual step of 5 mm, steps from about 4.5 to 5.5 pass and one of 10, a missing
        // slice, is refused; so is one that is too short. Two slices have a single step, which is
        // the usual one, so they never show a gap.
        if (std::abs(steps[index] - usual) > StepTolerance * usual) {
            throw ImportError("the series has a gap: " + Millimetres(steps[index]) +
                              " mm between " + before + " and " + after + ", " +
                              Millimetres(usual) + " mm between the other slices");
        }
    }
}

} // namespace Corvane
