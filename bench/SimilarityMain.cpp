// corvane_ssim: the structural similarity of two pictures of one size (docs/quality.md), over the
// whole picture and over the pixels where either shows something other than the background.

#include "PngPicture.h"
#include "StructuralSimilarity.h"

#include "corvane/scene/PictureFile.h"
#include "volumes/VolumeFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Corvane;

// The viewer's background (0.5, 0.5, 0.7) as 8-bit RGB, and how far a pixel may lie from it on
// each channel and still count as background.
const int Background[3] = {128, 128, 179};
const int BackgroundTolerance = 2;

const char* Usage() {
    return "usage: corvane_ssim FIRST.png SECOND.png [--side-by-side OUT.png]\n"
           "Prints the SSIM of the two pictures over the whole picture and over the pixels where\n"
           "either is not the viewer's background; --side-by-side writes the part of both that\n"
           "shows the volume beside each other.\n";
}

bool IsBackground(const unsigned char* rgb) {
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(rgb[channel] - Background[channel]) > BackgroundTolerance) {
            return false;
        }
    }
    return true;
}

std::vector<bool> Foreground(const PngPicture& first, const PngPicture& second) {
    std::vector<bool> shows(first.rgb.size() / 3);
    for (std::size_t pixel = 0; pixel < shows.size(); ++pixel) {
        shows[pixel] =
            !IsBackground(&first.rgb[3 * pixel]) || !IsBackground(&second.rgb[3 * pixel]);
    }
    return shows;
}

struct Rectangle {
    int left;
    int top;
    int width;
    int height;
};

// The smallest rectangle that holds every pixel that shows, with a margin, within the picture.
Rectangle Around(const std::vector<bool>& shows, int width, int height) {
    const int margin = 8;
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (shows[static_cast<std::size_t>(y) * width + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {0, 0, width, height};
    }
    left = std::max(left - margin, 0);
    top = std::max(top - margin, 0);
    right = std::min(right + margin, width - 1);
    bottom = std::min(bottom + margin, height - 1);
    return {left, top, right - left + 1, bottom - top + 1};
}

// The part of both pictures that shows the volume, beside each other at full size, bottom row
// first as PictureFile takes it.
std::vector<unsigned char> SideBySide(const PngPicture& first, const PngPicture& second,
                                      const Rectangle& part) {
    const int width = 2 * part.width;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * part.height * 3);
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PngPicture& source = x < part.width ? first : second;
            const std::size_t from = 3 * (static_cast<std::size_t>(part.top + y) * source.width +
                                          part.left + x % part.width);
            const std::size_t to = 3 * (static_cast<std::size_t>(part.height - 1 - y) * width + x);
            std::copy(&source.rgb[from], &source.rgb[from] + 3, &rgb[to]);
        }
    }
    return rgb;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--side-by-side")) {
        std::cerr << Usage();
        return 2;
    }
    try {
        const PngPicture first = PngPicture::Read(argv[1]);
        const PngPicture second = PngPicture::Read(argv[2]);
        if (first.width != second.width || first.height != second.height) {
            throw std::runtime_error("the pictures differ in size");
        }
        const StructuralSimilarity similarity(first.rgb, second.rgb, first.width, first.height);
        const std::vector<bool> shows = Foreground(first, second);
        std::printf("SSIM %.4f whole picture, %.4f where either shows the volume\n",
                    similarity.Mean(), similarity.MeanWhere(shows));
        if (argc == 5) {
            const Rectangle part = Around(shows, first.width, first.height);
            VolumeFileWriter::Write(
                argv[4],
                PictureFile::Encode(2 * part.width, part.height, SideBySide(first, second, part)),
                VolumeFileWriter::ExistingFile::Replace);
        }
    } catch (const std::exception& failure) {
        std::cerr << "corvane_ssim: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
