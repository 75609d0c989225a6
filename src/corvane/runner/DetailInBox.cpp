/*
 * Switches the renderer between the whole volume and a detailed part of it as the crop box
 * changes. Each Update takes one of two paths: a changed request puts the whole volume back and
 * asks the source anew, an unchanged one collects what the source has delivered. m_whole is filled
 * just before a detail first covers the texture and emptied when the volume returns, so its
 * presence doubles as the mark that the detail shows.
 */
#include "corvane/runner/DetailInBox.h"

#include "corvane/render/VolumeReadBack.h"

#include <algorithm>

namespace Corvane {

namespace {

// The comparison is exact, so the smallest move of a crop face counts as a new box.
bool SameBox(const std::array<Vector3, 2>& a, const std::array<Vector3, 2>& b) {
    for (std::size_t corner = 0; corner < a.size(); ++corner) {
        if (a[corner].x != b[corner].x || a[corner].y != b[corner].y ||
            a[corner].z != b[corner].z) {
            return false;
        }
    }
    return true;
}

// The reverse of Fractions: on a side from -1 to 1, the fraction 0.25 gives -1 + 0.25 * 2 = -0.5.
Vector3 ModelPoint(const std::array<double, 3>& fractions,
                   const SceneHandover::VolumeShape& whole) {
    const Vector3 sides = whole.boxMax - whole.boxMin;
    return whole.boxMin + Vector3(static_cast<float>(fractions[0]) * sides.x,
                                  static_cast<float>(fractions[1]) * sides.y,
                                  static_cast<float>(fractions[2]) * sides.z);
}

} // namespace

std::array<double, 3> DetailInBox::Fractions(const Vector3& point,
                                             const SceneHandover::VolumeShape& whole) {
    const Vector3 sides = whole.boxMax - whole.boxMin;
    const Vector3 offset = point - whole.boxMin;
    // Crop faces beyond the volume land on its border: on a side from -1 to 1, the point 1.5 gives
    // 1.25, clamped to 1.
    return {std::clamp(static_cast<double>(offset.x / sides.x), 0.0, 1.0),
            std::clamp(static_cast<double>(offset.y / sides.y), 0.0, 1.0),
            std::clamp(static_cast<double>(offset.z / sides.z), 0.0, 1.0)};
}

void DetailInBox::ShowInPlace(const IVolumeSource::Detail& detail, Scene& scene, Render& render,
                              const SceneHandover::VolumeShape& whole) {
    SceneHandover::Show(detail.volume, scene, render);
    render.SetVolumeBox(ModelPoint(detail.low, whole), ModelPoint(detail.high, whole));
}

bool DetailInBox::Update(IVolumeSource& source, Scene& scene, Render& render,
                         const SceneHandover::VolumeShape& whole, const Vector3& cropMin,
                         const Vector3& cropMax, bool allowed) {
    std::optional<std::array<Vector3, 2>> wanted;
    if (allowed) {
        wanted = std::array<Vector3, 2>{cropMin, cropMax};
    }
    const bool sameAsAsked = wanted && m_asked && SameBox(*wanted, *m_asked);
    // With nothing wanted and nothing asked there is no change either, so the withdrawal below
    // goes out once, not every frame.
    if (!sameAsAsked && (wanted || m_asked)) {
        // Read before PutBack, which empties m_whole.
        const bool shown = m_whole.has_value();
        PutBack(scene, render);
        m_asked = wanted;
        if (wanted) {
            source.RequestDetail(Fractions(cropMin, whole), Fractions(cropMax, whole));
        } else {
            source.RequestDetail({0.0, 0.0, 0.0}, {1.0, 1.0, 1.0});
        }
        return shown;
    }
    std::optional<IVolumeSource::Detail> detail = source.TakeDetail();
    if (!detail || !m_asked) {
        return false;
    }
    Show(*detail, scene, render, whole);
    return true;
}

void DetailInBox::Show(IVolumeSource::Detail& detail, Scene& scene, Render& render,
                       const SceneHandover::VolumeShape& whole) {
    // Read back only while the texture still holds the whole volume; once a detail shows, a second
    // read would keep the detail's codes instead.
    if (!m_whole) {
        // The region comes with the whole volume's mapping, so the texture's codes mean the same.
        const ValueMapping& mapping = detail.volume.Mapping();
        m_whole = Volume(whole.size, whole.spacing,
                         VolumeReadBack::Codes(whole.size, mapping.BytesPerVoxel()), mapping);
    }
    ShowInPlace(detail, scene, render, whole);
}

void DetailInBox::Restore(Scene& scene, Render& render) {
    PutBack(scene, render);
    m_asked.reset();
}

void DetailInBox::PutBack(Scene& scene, Render& render) {
    if (m_whole) {
        SceneHandover::Show(*m_whole, scene, render);
        m_whole.reset();
    }
}

void DetailInBox::Forget() {
    // Dropped without being shown, since PutBack would lay the old volume over the new one.
    m_whole.reset();
    m_asked.reset();
}

} // namespace Corvane
