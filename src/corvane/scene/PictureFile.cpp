/*
 * Encodes a bottom-up RGB picture as PNG in memory, then writes the bytes to a newly created file.
 * Save encodes before it asks FreshFile for a file, so a picture that cannot be encoded fails
 * before a file is made. Errors inside libpng jump back into WritePng, travel out as a
 * WriteOutcome and become an exception in Encode.
 */
#include "corvane/scene/PictureFile.h"

#include "corvane/scene/FreshFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Corvane {

namespace {

// Handed to libpng as its error pointer, so KeepPngError can leave its text here before it jumps.
struct WriteOutcome {
    bool written;
    char message[256];
};

void KeepPngError(png_structp png, png_const_charp message) {
    WriteOutcome* outcome = static_cast<WriteOutcome*>(png_get_error_ptr(png));
    // A longer text is cut to 255 characters and still ends in a null.
    std::snprintf(outcome->message, sizeof outcome->message, "%s", message);
    // libpng does not allow an error handler to return; this lands at the setjmp in WritePng.
    png_longjmp(png, 1);
}

// Given to libpng in place of its default handler, which prints warnings to stderr.
void IgnorePngWarning(png_structp, png_const_charp) {}

// libpng hands over the file in consecutive pieces, so appending them in turn builds the whole.
void AppendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* buffer = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng reports errors by longjmp, which must not cross C++ objects with destructors: this
// function holds none.
void WritePng(std::vector<unsigned char>* buffer, int width, int height, const unsigned char* rgb,
              WriteOutcome* outcome) {
    outcome->written = false;
    // Stands as the reason when either create call returns null; KeepPngError replaces it for
    // other errors.
    std::snprintf(outcome->message, sizeof outcome->message, "%s", "out of memory");
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, outcome, KeepPngError, IgnorePngWarning);
    if (png == nullptr) {
        return;
    }
    png_infop info = png_create_info_struct(png);
    // A failure in a later libpng call returns here with a nonzero value, so those calls need no
    // checks. The structures are freed and written is still false.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_set_write_fn(png, buffer, AppendToBuffer, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // PNG stores the top row first, and rgb starts with the bottom one, so the rows go out
    // backwards.
    for (int row = height - 1; row >= 0; --row) {
        png_write_row(png, rgb + static_cast<std::size_t>(row) * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    outcome->written = true;
}

} // namespace

std::string PictureFile::NameFor(const std::tm& time) {
    char name[64];
    std::strftime(name, sizeof name, "corvane-%Y%m%d-%H%M%S.png", &time);
    return name;
}

std::vector<unsigned char> PictureFile::Encode(int width, int height,
                                               const std::vector<unsigned char>& rgb) {
    // WritePng reads the rows through a bare pointer, so the size has to match exactly before it
    // runs.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        throw std::runtime_error("no picture to save");
    }
    std::vector<unsigned char> png;
    WriteOutcome outcome;
    WritePng(&png, width, height, rgb.data(), &outcome);
    if (!outcome.written) {
        throw std::runtime_error(outcome.message);
    }
    return png;
}

std::filesystem::path PictureFile::Save(const std::filesystem::path& directory, const std::tm& time,
                                        int width, int height,
                                        const std::vector<unsigned char>& rgb) {
    const std::string name = NameFor(time);
    std::vector<unsigned char> png;
    try {
        png = Encode(width, height, rgb);
    } catch (const std::runtime_error& failure) {
        // Adds the intended path to Encode's text, which knows nothing of files.
        throw std::runtime_error("Could not save the picture to " + (directory / name).string() +
                                 ": " + failure.what());
    }
    return FreshFile::Create(directory, name, "the picture", [&png](std::FILE* file) {
        return std::fwrite(png.data(), 1, png.size(), file) == png.size();
    });
}

} // namespace Corvane
