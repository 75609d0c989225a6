// corvane_ssim: the structural similarity of two pictures of one size (docs/quality.md), over the
// whole picture and over the pixels where either shows something other than the background.

#include "PngPicture.h"
#include "StructuralSimilarity.h"

#include "corvane/scene/PictureFile.h"
#include "volumes/VolumeFileWriter.h"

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
           "either is not the viewer's background; --side-by-side writes both beside each other\n"
           "at half size.\n";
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

// The two pictures beside each other, each averaged over 2 x 2 pixels, bottom row first as
// PictureFile takes it.
std::vector<unsigned char> SideBySide(const PngPicture& first, const PngPicture& second, int& width,
                                      int& height) {
    const int half = first.width / 2;
    width = 2 * half;
    height = first.height / 2;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PngPicture& source = x < half ? first : second;
            const int sourceX = 2 * (x % half);
            for (int channel = 0; channel < 3; ++channel) {
                int sum = 0;
                for (int corner = 0; corner < 4; ++corner) {
                    const int row = 2 * y + corner / 2;
                    const int column = sourceX + corner % 2;
                    sum += source.rgb[3 * (static_cast<std::size_t>(row) * source.width + column) +
                                      channel];
                }
                rgb[3 * (static_cast<std::size_t>(height - 1 - y) * width + x) + channel] =
                    static_cast<unsigned char>((sum + 2) / 4);
            }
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
        std::printf("SSIM %.4f whole picture, %.4f where either shows the volume\n",
                    similarity.Mean(), similarity.MeanWhere(Foreground(first, second)));
        if (argc == 5) {
            int width = 0;
            int height = 0;
            const std::vector<unsigned char> rgb = SideBySide(first, second, width, height);
            VolumeFileWriter::Write(argv[4], PictureFile::Encode(width, height, rgb),
                                    VolumeFileWriter::ExistingFile::Replace);
        }
    } catch (const std::exception& failure) {
        std::cerr << "corvane_ssim: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
