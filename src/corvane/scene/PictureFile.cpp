#include "corvane/scene/PictureFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

// Enough for a burst of saves within one second; beyond it something is wrong with the directory.
const int MostVariants = 1000;

struct WriteOutcome {
    bool written;
    char message[256];
};

void KeepPngError(png_structp png, png_const_charp message) {
    WriteOutcome* outcome = static_cast<WriteOutcome*>(png_get_error_ptr(png));
    std::snprintf(outcome->message, sizeof outcome->message, "%s", message);
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, which must not cross C++ objects with destructors: this
// function holds none.
void WritePng(std::FILE* file, int width, int height, const unsigned char* rgb,
              WriteOutcome* outcome) {
    outcome->written = false;
    std::snprintf(outcome->message, sizeof outcome->message, "%s", "out of memory");
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, outcome, KeepPngError, IgnorePngWarning);
    if (png == nullptr) {
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = height - 1; row >= 0; --row) {
        png_write_row(png, rgb + static_cast<std::size_t>(row) * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    outcome->written = true;
}

std::string VariantName(const std::string& name, int variant) {
    if (variant == 1) {
        return name;
    }
    const std::string stem = name.substr(0, name.size() - 4);
    return stem + "-" + std::to_string(variant) + ".png";
}

// Opens a file that did not exist ("x": exclusive creation), so a file that appears meanwhile is
// never overwritten either.
std::FILE* CreateNew(const std::filesystem::path& path) {
    return std::fopen(path.string().c_str(), "wbx");
}

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
    throw std::runtime_error("Could not save the picture to " + path.string() + ": " + reason);
}

} // namespace

std::string PictureFile::NameFor(const std::tm& time) {
    char name[64];
    std::strftime(name, sizeof name, "corvane-%Y%m%d-%H%M%S.png", &time);
    return name;
}

std::filesystem::path PictureFile::Save(const std::filesystem::path& directory, const std::tm& time,
                                        int width, int height,
                                        const std::vector<unsigned char>& rgb) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        Fail(directory / NameFor(time), "no picture to save");
    }
    const std::string name = NameFor(time);
    for (int variant = 1; variant <= MostVariants; ++variant) {
        const std::filesystem::path path = directory / VariantName(name, variant);
        std::error_code error;
        if (std::filesystem::exists(path, error) || std::filesystem::is_symlink(path, error)) {
            continue;
        }
        std::FILE* file = CreateNew(path);
        if (file == nullptr) {
            const int openError = errno;
            if (std::filesystem::exists(path, error)) {
                continue;
            }
            Fail(path, std::strerror(openError));
        }
        WriteOutcome outcome;
        WritePng(file, width, height, rgb.data(), &outcome);
        const bool closed = std::fclose(file) == 0;
        if (!outcome.written || !closed) {
            std::filesystem::remove(path, error);
            Fail(path, outcome.written ? "the file could not be written" : outcome.message);
        }
        return path;
    }
    Fail(directory / name, "every variant of the name is taken");
}

} // namespace Corvane
