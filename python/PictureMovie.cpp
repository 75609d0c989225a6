/*
 * Feeds Python's pictures to the encoder as frames and writes the finished movie to a file. The
 * interpreter lock is held while an array is read and let go for the slow work.
 */
#include "PictureMovie.h"

#include "FrameConversion.h"

#include "volumes/VolumeFileWriter.h"

#include <stdexcept>
#include <vector>

namespace Corvane {

PictureMovie::PictureMovie(int width, int height)
    : m_width(width), m_height(height), m_encoder(width, height, MovieEncoder::FramesPerSecond) {}

void PictureMovie::Add(const pybind11::array& picture) {
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> rgb = FrameConversion::ToFrame(picture, width, height);
    if (width != m_width || height != m_height) {
        throw std::invalid_argument("a picture of " + std::to_string(width) + "x" +
                                    std::to_string(height) + " in a movie of " +
                                    std::to_string(m_width) + "x" + std::to_string(m_height));
    }
    // Only the copy in rgb is used from here on, so Python's other threads may run.
    pybind11::gil_scoped_release released;
    m_encoder.Add(rgb);
}

void PictureMovie::Finish(const std::string& path, bool overwrite) {
    // Taken back when the scope ends, also when encoding or writing throws.
    pybind11::gil_scoped_release released;
    VolumeFileWriter::Write(path, m_encoder.Finish(),
                            overwrite ? VolumeFileWriter::ExistingFile::Replace
                                      : VolumeFileWriter::ExistingFile::Keep);
}

} // namespace Corvane
