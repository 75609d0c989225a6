/*
 * Turns synthetic scans into the folder tree of a CD export, with an optional DICOMDIR built by
 * GDCM. Write has each series written to a temporary folder, then moves its slices to their
 * numbered places and collects their paths. Only when a DICOMDIR is wanted are those files
 * re-encoded in place and handed to the generator, which reads them from disk, so the moves and
 * the re-encoding have to be finished first.
 */
#include "CdExportWriter.h"

#include <gdcmDICOMDIRGenerator.h>
#include <gdcmFileExplicitFilter.h>
#include <gdcmReader.h>
#include <gdcmWriter.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

// Pads to six digits: "IM" and 1 give IM000001. With a two-letter prefix and numbers below a
// million, names keep to the eight characters DICOM allows for each part of a file ID.
std::string Numbered(const char* prefix, std::size_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06zu", prefix, number);
    return name;
}

// A CD's files are in explicit VR little endian, as the DICOMDIR's rules want them.
void MakeExplicit(const std::string& file) {
    gdcm::Reader reader;
    reader.SetFileName(file.c_str());
    if (!reader.Read()) {
        throw std::runtime_error("cannot read " + file);
    }
    gdcm::FileExplicitFilter filter;
    filter.SetFile(reader.GetFile());
    filter.Change();
    // The writer encodes the data set by the transfer syntax in the header, so the header has to
    // change along with the elements.
    reader.GetFile().GetHeader().SetDataSetTransferSyntax(
        gdcm::TransferSyntax::ExplicitVRLittleEndian);
    gdcm::Writer writer;
    writer.SetFile(reader.GetFile());
    writer.SetFileName(file.c_str());
    if (!writer.Write()) {
        throw std::runtime_error("cannot write " + file);
    }
}

} // namespace

void CdExportWriter::Write(const std::filesystem::path& folder, const std::vector<Series>& series,
                           bool withDicomDir) {
    const std::filesystem::path study = folder / "PT000000" / "ST000000";
    std::vector<std::string> files;
    for (std::size_t index = 0; index < series.size(); ++index) {
        const std::filesystem::path written = SyntheticScanWriter::Write(
            series[index].scan, ScanFormat::DicomSeries, folder / "written", series[index].dicom);
        const std::filesystem::path target = study / Numbered("SE", index);
        std::filesystem::create_directories(target);
        std::vector<std::filesystem::path> slices;
        for (const auto& entry : std::filesystem::directory_iterator(written)) {
            slices.push_back(entry.path());
        }
        // A directory iterator promises no order, so sorting by path makes the numbering
        // repeatable.
        std::sort(slices.begin(), slices.end());
        for (std::size_t slice = 0; slice < slices.size(); ++slice) {
            // Slices count from 1 while series folders count from 0.
            const std::filesystem::path name = target / Numbered("IM", slice + 1);
            std::filesystem::rename(slices[slice], name);
            files.push_back(name.string());
        }
        std::filesystem::remove_all(written);
    }
    if (!withDicomDir) {
        return;
    }
    for (const std::string& file : files) {
        MakeExplicit(file);
    }
    gdcm::DICOMDIRGenerator generator;
    generator.SetFilenames(files);
    // The DICOMDIR refers to files relative to this folder, which is why the tree lies directly
    // below it.
    generator.SetRootDirectory(folder.string());
    generator.SetDescriptor("CORVANE TEST");
    gdcm::Writer writer;
    if (!generator.Generate()) {
        throw std::runtime_error("cannot make a DICOMDIR for " + folder.string());
    }
    writer.SetFile(generator.GetFile());
    writer.SetFileName((folder / "DICOMDIR").string().c_str());
    if (!writer.Write()) {
        throw std::runtime_error("cannot write " + folder.string() + "/DICOMDIR");
    }
}

} // namespace Corvane::Testing
