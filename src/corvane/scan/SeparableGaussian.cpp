/*
 * Blurs a float image in place with a Gaussian of its own width along each axis. The constructor
 * turns the sigmas into one kernel per axis, and BlurInPlace runs a pass along x, y and z in turn,
 * skipping axes whose kernel has a single tap. Each pass reads original values from copies where
 * it has already overwritten them, repeats the edge values beyond the image, and leaves the
 * arithmetic to WeightedSum. TwoCores::Split divides each pass into parts that share no output.
 */
#include "SeparableGaussian.h"

#include "TwoCores.h"

#include <itkGaussianOperator.h>

#include <algorithm>
#include <cstddef>

namespace Corvane {

namespace {

// With 10 elements, index -2 becomes 0 and 12 becomes 9. The index is signed so that positions
// before the start can be expressed, and count must be at least 1.
std::size_t Clamped(std::ptrdiff_t index, std::size_t count) {
    return static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(count) - 1));
}

const std::size_t Block = 8;

// out = sum over taps t of kernel[t] * rows[t], element by element; out is none of the rows.
void WeightedSum(const std::vector<float>& kernel, const std::vector<const float*>& rows,
                 std::size_t length, float* __restrict out) {
    // Clearing out first is one reason it may not be one of the rows; __restrict also promises the
    // compiler that they do not overlap.
    std::fill_n(out, length, 0.0f);
    for (std::size_t tap = 0; tap < kernel.size(); ++tap) {
        const float weight = kernel[tap];
        const float* __restrict row = rows[tap];
        // Blocks of a fixed width, which compilers turn into vector instructions without being
        // asked to (GCC's -O2 vectorizes no loop of unknown length); the rest one by one.
        std::size_t element = 0;
        // A length of 20 takes two blocks, elements 0 to 15, and leaves 16 to 19 to the loop
        // below.
        for (; element + Block <= length; element += Block) {
            for (std::size_t lane = 0; lane < Block; ++lane) {
                out[element + lane] += weight * row[element + lane];
            }
        }
        for (; element < length; ++element) {
            out[element] += weight * row[element];
        }
    }
}

} // namespace

SeparableGaussian::SeparableGaussian(const itk::ImageBase<3>& image,
                                     const VolumeGeometry::Vector& sigmas, double maximumError,
                                     unsigned int maximumKernelWidth) {
    for (unsigned int axis = 0; axis < 3; ++axis) {
        if (sigmas[axis] <= 0.0) {
            // A single tap of 1 stands for no blur: BlursAnything and BlurInPlace recognise it by
            // its size.
            m_kernels[axis] = {1.0f};
            continue;
        }
        // The sigmas are in the unit of the image's spacing, while the operator counts in voxels:
        // a sigma of 1.5 at spacing 0.5 is 3 voxels, a variance of 9.
        const double inVoxels = sigmas[axis] / image.GetSpacing()[axis];
        itk::GaussianOperator<double, 1> gaussian;
        gaussian.SetVariance(inVoxels * inVoxels);
        gaussian.SetMaximumError(maximumError);
        gaussian.SetMaximumKernelWidth(maximumKernelWidth);
        // Computes the coefficients from the settings above, so those must come first. The kernel
        // has an odd number of taps, centred on the middle one, which is why the passes take half
        // its size as their reach.
        gaussian.CreateDirectional();
        for (unsigned int tap = 0; tap < gaussian.Size(); ++tap) {
            m_kernels[axis].push_back(static_cast<float>(gaussian[tap]));
        }
    }
}

bool SeparableGaussian::BlursAnything() const {
    return std::any_of(std::begin(m_kernels), std::end(m_kernels),
                       [](const std::vector<float>& kernel) { return kernel.size() > 1; });
}

void SeparableGaussian::BlurInPlace(Scan::Image& image) const {
    // The buffer pointer refers to the start of the buffered region, so the size has to be that
    // region's too.
    const Scan::Image::SizeType imageSize = image.GetBufferedRegion().GetSize();
    const std::size_t size[3] = {imageSize[0], imageSize[1], imageSize[2]};
    float* values = image.GetBufferPointer();
    if (m_kernels[0].size() > 1) {
        BlurAlongX(values, size);
    }
    if (m_kernels[1].size() > 1) {
        BlurAlongY(values, size);
    }
    if (m_kernels[2].size() > 1) {
        BlurAlongZ(values, size);
    }
}

// Each line copied with its edges repeated a kernel's reach beyond them, then summed back.
void SeparableGaussian::BlurAlongX(float* values, const std::size_t size[3]) const {
    const std::vector<float>& kernel = m_kernels[0];
    const std::size_t reach = kernel.size() / 2;
    const std::size_t lines = size[1] * size[2];
    TwoCores::Split(lines, [&](std::size_t first, std::size_t end, bool) {
        // Allocated inside the lambda, so each core works on scratch memory of its own.
        std::vector<float> padded(size[0] + 2 * reach);
        std::vector<const float*> rows(kernel.size());
        for (std::size_t line = first; line < end; ++line) {
            float* row = values + line * size[0];
            // With a reach of 2, a line a b c d becomes a a a b c d d d.
            for (std::size_t index = 0; index < padded.size(); ++index) {
                padded[index] = row[Clamped(static_cast<std::ptrdiff_t>(index) -
                                                static_cast<std::ptrdiff_t>(reach),
                                            size[0])];
            }
            // Starting each tap's row one element later makes output i the sum of kernel[t] *
            // padded[i + t], centred on element i of the original line. As all input comes from
            // padded, the result can go straight back into the line.
            for (std::size_t tap = 0; tap < kernel.size(); ++tap) {
                rows[tap] = padded.data() + tap;
            }
            WeightedSum(kernel, rows, size[0], row);
        }
    });
}

// Slice by slice: each slice copied, then every row the sum of the rows around it.
void SeparableGaussian::BlurAlongY(float* values, const std::size_t size[3]) const {
    const std::vector<float>& kernel = m_kernels[1];
    const auto reach = static_cast<std::ptrdiff_t>(kernel.size() / 2);
    const std::size_t sliceValues = size[0] * size[1];
    TwoCores::Split(size[2], [&](std::size_t first, std::size_t end, bool) {
        std::vector<float> slice(sliceValues);
        std::vector<const float*> rows(kernel.size());
        for (std::size_t z = first; z < end; ++z) {
            float* out = values + z * sliceValues;
            // The copy must precede the first write, because later rows still need the original
            // values of rows already blurred.
            std::copy_n(out, sliceValues, slice.begin());
            for (std::size_t y = 0; y < size[1]; ++y) {
                for (std::size_t tap = 0; tap < kernel.size(); ++tap) {
                    const std::ptrdiff_t from =
                        static_cast<std::ptrdiff_t>(y) + static_cast<std::ptrdiff_t>(tap) - reach;
                    // With a reach of 2, row 0 would need rows -2 to 2 and gets 0, 0, 0, 1, 2.
                    rows[tap] = slice.data() + Clamped(from, size[1]) * size[0];
                }
                WeightedSum(kernel, rows, size[0], out + y * size[0]);
            }
        }
    });
}

// Slice after slice, the slices already overwritten kept as they were in a ring of copies; each
// core takes half of every slice's rows.
void SeparableGaussian::BlurAlongZ(float* values, const std::size_t size[3]) const {
    const std::vector<float>& kernel = m_kernels[2];
    const auto reach = static_cast<std::ptrdiff_t>(kernel.size() / 2);
    const std::size_t sliceValues = size[0] * size[1];
    // Split by rows rather than slices, because a slice depends on its neighbours along z but only
    // on the same rows in them. Neither core therefore reads what the other writes.
    TwoCores::Split(size[1], [&](std::size_t firstRow, std::size_t endRow, bool) {
        const std::size_t offset = firstRow * size[0];
        const std::size_t length = (endRow - firstRow) * size[0];
        // Slice z's part as it was, at ring position z % ring, while later slices need it.
        const std::size_t ring = static_cast<std::size_t>(reach) + 1;
        // With a reach of 2 the ring holds 3 slices. Slice 5 needs 3 to 7: it finds 3 and 4 at
        // positions 0 and 1, and reads 5 to 7 from the image, where they are still unblurred. Its
        // own original then goes to position 2, over slice 2, which slice 4 was the last to need.
        std::vector<float> kept(ring * length);
        std::vector<float> sum(length);
        std::vector<const float*> rows(kernel.size());
        for (std::size_t z = 0; z < size[2]; ++z) {
            float* part = values + z * sliceValues + offset;
            for (std::size_t tap = 0; tap < kernel.size(); ++tap) {
                const std::ptrdiff_t from =
                    static_cast<std::ptrdiff_t>(z) + static_cast<std::ptrdiff_t>(tap) - reach;
                const std::size_t source = Clamped(from, size[2]);
                rows[tap] = source < z ? kept.data() + (source % ring) * length
                                       : values + source * sliceValues + offset;
            }
            // Summed into a separate buffer because this slice's own part is among the rows.
            WeightedSum(kernel, rows, length, sum.data());
            // The original has to be saved before the next line overwrites it with the sum.
            std::copy_n(part, length,
                        kept.begin() + static_cast<std::ptrdiff_t>((z % ring) * length));
            std::copy(sum.begin(), sum.end(), part);
        }
    });
}

} // namespace Corvane
