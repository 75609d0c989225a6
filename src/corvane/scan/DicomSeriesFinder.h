#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// Finds DICOM series the way they come: in nested folders (a CD export's PT.../ST.../SE...), listed
// by a DICOMDIR, or around one file of a series. Series are told apart by their Series Instance
// UID; a series' slices are put in order by their position along the slices' normal.
class DicomSeriesFinder {
public:
    struct Series {
        std::string uid;
        std::string description;
        std::vector<std::string> files;
    };

    // Folders below the one given that are searched.
    static constexpr int DeepestFolder = 8;

    // Every regular file a DICOMDIR at the top of folder refers to, or, without one, every file in
    // folder and its subfolders down to DeepestFolder. Throws ImportError for a fifo, device or
    // other special file among them, and for a DICOMDIR that refers outside its folder.
    static std::vector<std::string> FilesUnder(const std::filesystem::path& folder);
    // The files in the folder that holds file, the file itself among them.
    static std::vector<std::string> FilesBeside(const std::filesystem::path& file);
    // The Series Instance UID in the file's header; empty when it has none.
    static std::string SeriesOf(const std::filesystem::path& file);
    // The series among the files, the one with the most slices first; files that are not DICOM
    // images are left out.
    static std::vector<Series> Find(const std::vector<std::string>& files);
    // Puts the series' slices in order of position and checks that they make one volume: one
    // orientation of finite directions, no two at one place, positions finite, steps even.
    // Throws ImportError otherwise.
    static void Order(Series& series);
    // Whether the file is a DICOMDIR, by its name.
    static bool IsDicomDir(const std::filesystem::path& file);
};

} // namespace Corvane
