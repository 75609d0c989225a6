#pragma once

#include "ScanVoxels.h"
#include "SeparableGaussian.h"

#include <itkImageSource.h>

#include <algorithm>
#include <cstddef>

namespace Corvane {

// A scan's values as floats, blurred (SeparableGaussian), made only for the region asked of it:
// that region with a kernel's reach around it, converted from the scan's own type and blurred.
// Behind a resampler run a slab at a time, the scan is never held as floats whole, nor blurred
// in a copy of it. Within the region the values equal those of the whole scan blurred: what a
// cut edge changes lies within a reach of the cut.
template <typename Value> class AntiAliasedSource : public itk::ImageSource<ScanVoxels::Floats> {
public:
    using Self = AntiAliasedSource;
    using Superclass = itk::ImageSource<ScanVoxels::Floats>;
    using Pointer = itk::SmartPointer<Self>;
    using ConstPointer = itk::SmartPointer<const Self>;
    using Scan = ScanVoxels::ImageOf<Value>;
    using Floats = ScanVoxels::Floats;

    itkNewMacro(Self)
    itkTypeMacro(AntiAliasedSource, ImageSource);

    // Both must outlive the source's updates.
    void SetScan(const Scan& scan, const SeparableGaussian& blur) {
        m_scan = &scan;
        m_blur = &blur;
        this->Modified();
    }

protected:
    AntiAliasedSource() = default;

    void GenerateOutputInformation() override {
        Floats* output = this->GetOutput();
        output->CopyInformation(m_scan);
        output->SetLargestPossibleRegion(m_scan->GetLargestPossibleRegion());
    }

    // The output buffers the region with its reach: a resampler reads only the region, and the
    // values need no second copy.
    void GenerateData() override {
        Floats* output = this->GetOutput();
        typename Floats::RegionType reached = output->GetRequestedRegion();
        typename Floats::SizeType reach;
        for (unsigned int axis = 0; axis < 3; ++axis) {
            reach[axis] = m_blur->Kernel(static_cast<int>(axis)).size() / 2;
        }
        // One buffer for every slab: ITK gives the output a fresh one at every update, and each
        // larger than the last would leave that one unused behind it. When it must grow, it takes
        // room for a slab a little larger, uncut by the scan's edges.
        typename Floats::RegionType room = reached;
        typename Floats::SizeType roomReach = reach;
        for (unsigned int axis = 0; axis < 3; ++axis) {
            ++roomReach[axis];
        }
        room.PadByRadius(roomReach);
        reached.PadByRadius(reach);
        reached.Crop(m_scan->GetLargestPossibleRegion());
        if (m_buffer->Capacity() < reached.GetNumberOfPixels()) {
            m_buffer->Initialize();
            m_buffer->Reserve(room.GetNumberOfPixels());
        }
        m_buffer->Reserve(reached.GetNumberOfPixels());
        output->SetPixelContainer(m_buffer);
        output->SetBufferedRegion(reached);
        CopyRegion(*m_scan, *output);
        m_blur->BlurInPlace(*output);
    }

private:
    // The values of to's buffered region, from from (which holds them), row by row.
    static void CopyRegion(const Scan& from, Floats& to) {
        const typename Floats::RegionType region = to.GetBufferedRegion();
        const std::size_t rowLength = region.GetSize(0);
        typename Floats::IndexType index = region.GetIndex();
        const itk::IndexValueType firstY = index[1];
        const itk::IndexValueType endY =
            firstY + static_cast<itk::IndexValueType>(region.GetSize(1));
        const itk::IndexValueType endZ =
            index[2] + static_cast<itk::IndexValueType>(region.GetSize(2));
        float* out = to.GetBufferPointer();
        for (; index[2] < endZ; ++index[2]) {
            for (index[1] = firstY; index[1] < endY; ++index[1]) {
                out = std::copy_n(from.GetBufferPointer() + from.ComputeOffset(index), rowLength,
                                  out);
            }
        }
    }

    const Scan* m_scan = nullptr;
    const SeparableGaussian* m_blur = nullptr;
    const typename Floats::PixelContainerPointer m_buffer = Floats::PixelContainer::New();
};

} // namespace Corvane
