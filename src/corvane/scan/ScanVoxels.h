#pragma once

#include <itkImage.h>

#include <cstdint>
#include <variant>

namespace Corvane {

// A scan's voxels as read: in the file's own type when that is 8- or 16-bit whole numbers, which
// hold every value exactly in a quarter or half of the memory of floats; in floats otherwise.
// Whatever reads them visits the image in its type.
class ScanVoxels {
public:
    template <typename Value> using ImageOf = itk::Image<Value, 3>;
    using Floats = ImageOf<float>;

    ScanVoxels() = default;
    ScanVoxels(Floats::Pointer image) : m_image(std::move(image)) {}
    ScanVoxels(ImageOf<std::uint8_t>::Pointer image) : m_image(std::move(image)) {}
    ScanVoxels(ImageOf<std::int16_t>::Pointer image) : m_image(std::move(image)) {}
    ScanVoxels(ImageOf<std::uint16_t>::Pointer image) : m_image(std::move(image)) {}

    explicit operator bool() const { return Base() != nullptr; }
    // The grid: size, spacing, origin and axes, whatever the voxels' type.
    const itk::ImageBase<3>* Base() const {
        return std::visit([](const auto& image) -> const itk::ImageBase<3>* { return image; },
                          m_image);
    }

    // visitor(image) with the image in its own type, ImageOf<Value>.
    template <typename Visitor> decltype(auto) Visit(Visitor&& visitor) const {
        return std::visit([&](const auto& image) -> decltype(auto) { return visitor(*image); },
                          m_image);
    }

private:
    std::variant<Floats::Pointer, ImageOf<std::uint8_t>::Pointer, ImageOf<std::int16_t>::Pointer,
                 ImageOf<std::uint16_t>::Pointer>
        m_image;
};

} // namespace Corvane
