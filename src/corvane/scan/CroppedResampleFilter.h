#pragma once

#include <itkImageAlgorithm.h>
#include <itkResampleImageFilter.h>

namespace Corvane {

// ITK's resampler that asks its input for no more than the part its output's requested region
// samples. ITK 5.2's own asks for the whole input when both corners of that part lie outside it
// (a grid wider than the scan on two sides, as the importer's is): run a slab at a time behind a
// blur, that would blur the whole scan for every slab.
template <typename Image>
class CroppedResampleFilter : public itk::ResampleImageFilter<Image, Image> {
public:
    using Self = CroppedResampleFilter;
    using Superclass = itk::ResampleImageFilter<Image, Image>;
    using Pointer = itk::SmartPointer<Self>;
    using ConstPointer = itk::SmartPointer<const Self>;

    itkNewMacro(Self)
    itkTypeMacro(CroppedResampleFilter, ResampleImageFilter);

protected:
    CroppedResampleFilter() = default;

    void GenerateInputRequestedRegion() override {
        Superclass::GenerateInputRequestedRegion();
        auto* input = const_cast<Image*>(this->GetInput());
        const typename Image::RegionType whole = input->GetLargestPossibleRegion();
        typename Image::RegionType sampled = itk::ImageAlgorithm::EnlargeRegionOverBox(
            this->GetOutput()->GetRequestedRegion(), this->GetOutput(), input,
            this->GetTransform());
        sampled.PadByRadius(this->GetInterpolator()->GetRadius());
        // A part entirely outside the input takes one of its voxels: the output there is the
        // default value.
        if (!sampled.Crop(whole)) {
            typename Image::SizeType one;
            one.Fill(1);
            sampled = typename Image::RegionType(whole.GetIndex(), one);
        }
        input->SetRequestedRegion(sampled);
    }
};

} // namespace Corvane
