#include "corvane/scene/StillTables.h"

#include "corvane/math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Corvane {

namespace {

const Vector3 SkinColour(0.93f, 0.72f, 0.60f);
const Vector3 BoneColour(0.96f, 0.93f, 0.84f);
const Vector3 FatColour(0.95f, 0.84f, 0.52f);
const Vector3 MuscleColour(0.75f, 0.22f, 0.18f);

// Where the tables change, as fractions of the window (0 at its lower end, 1 at its upper).
// Air meets skin just above the lower end; soft tissue gives way to bone at three quarters.
const float SkinRise = 0.03f;
const float SkinSolid = 0.08f;
// Translucent skin keeps to the thin layers that lie under the skin's surface, so that the
// muscle and brain behind it do not pile up into a fog.
const float SkinLayerFade = 0.12f;
const float SkinLayerEnd = 0.17f;
const float SkinLayerOpacity = 0.12f;
const float BoneRise = 0.72f;
const float BoneSolid = 0.78f;
// Soft tissue: fat faint and yellow, muscle and organs redder and denser, bone left out.
const float FatStart = 0.05f;
const float MuscleFull = 0.30f;
const float SoftTissueFade = 0.60f;
const float SoftTissueEnd = 0.70f;
const float FatOpacity = 0.02f;
const float MuscleOpacity = 0.25f;
// Between the skin's layers and the bone, for choosing the colour of the two-part table.
const float SkinOrBone = 0.45f;

struct Material {
    Vector3 colour;
    float alpha;
};

// 0 below from, 1 above to, linear in between.
float Rise(float t, float from, float to) {
    return std::clamp((t - from) / (to - from), 0.0f, 1.0f);
}

Material Skin(float t) {
    return {SkinColour, Rise(t, SkinRise, SkinSolid)};
}

Material Bone(float t) {
    return {BoneColour, Rise(t, BoneRise, BoneSolid)};
}

Material SkinOverBone(float t) {
    if (t >= SkinOrBone) {
        return Bone(t);
    }
    const float layer =
        Rise(t, SkinRise, SkinSolid) * (1.0f - Rise(t, SkinLayerFade, SkinLayerEnd));
    return {SkinColour, SkinLayerOpacity * layer};
}

Material SoftTissue(float t) {
    const float muscle = Rise(t, FatStart, MuscleFull);
    const float present =
        Rise(t, SkinRise, FatStart) * (1.0f - Rise(t, SoftTissueFade, SoftTissueEnd));
    return {Lerp(FatColour, MuscleColour, muscle),
            present * (FatOpacity + (MuscleOpacity - FatOpacity) * muscle)};
}

Material Evaluate(TransferTable table, float t) {
    switch (table) {
    case TransferTable::Skin:
        return Skin(t);
    case TransferTable::Bone:
        return Bone(t);
    case TransferTable::SkinOverBone:
        return SkinOverBone(t);
    case TransferTable::SoftTissue:
        return SoftTissue(t);
    case TransferTable::Animated:
    case TransferTable::MaximumIntensity:
        break;
    }
    return {Vector3(0.0f, 0.0f, 0.0f), 0.0f};
}

// Where each table bends or steps, as fractions of the window, rising: between two of them the
// table is a straight line (a fraction of the window on each side of the skin's layers and the
// soft tissue's fade is one line times a constant). The stretch before a step holds still.
struct Kink {
    float at;
    bool step;
};

std::vector<Kink> KinksOf(TransferTable table) {
    switch (table) {
    case TransferTable::Skin:
        return {{0.0f, false}, {SkinRise, false}, {SkinSolid, false}, {1.0f, false}};
    case TransferTable::Bone:
        return {{0.0f, false}, {BoneRise, false}, {BoneSolid, false}, {1.0f, false}};
    case TransferTable::SkinOverBone:
        return {{0.0f, false},          {SkinRise, false},     {SkinSolid, false},
                {SkinLayerFade, false}, {SkinLayerEnd, false}, {SkinOrBone, true},
                {BoneRise, false},      {BoneSolid, false},    {1.0f, false}};
    case TransferTable::SoftTissue:
        return {{0.0f, false},       {SkinRise, false},       {FatStart, false},
                {MuscleFull, false}, {SoftTissueFade, false}, {SoftTissueEnd, false},
                {1.0f, false}};
    case TransferTable::Animated:
    case TransferTable::MaximumIntensity:
        break;
    }
    return {};
}

PointTable::Point PointOf(const Material& material, double value) {
    return {value, material.alpha, material.colour};
}

double Below(double value) {
    return std::nextafter(value, -std::numeric_limits<double>::infinity());
}

double Above(double value) {
    return std::nextafter(value, std::numeric_limits<double>::infinity());
}

} // namespace

std::optional<PointTable> StillTables::Points(TransferTable table, double low, double high,
                                              AboveWindow above) {
    const std::vector<Kink> kinks = KinksOf(table);
    if (kinks.empty()) {
        return std::nullopt;
    }
    std::vector<PointTable::Point> points;
    for (std::size_t index = 0; index < kinks.size(); ++index) {
        const Kink& kink = kinks[index];
        // The upper end exactly, which low + (high - low) need not give back.
        const double value =
            kink.at < 1.0f ? low + static_cast<double>(kink.at) * (high - low) : high;
        if (kink.step) {
            points.push_back(PointOf(Evaluate(table, kinks[index - 1].at), Below(value)));
        }
        points.push_back(PointOf(Evaluate(table, kink.at), value));
    }
    // A table's last point holds beyond it; for nothing to show above the window, the step down
    // comes right after its upper end.
    const PointTable::Point top = points.back();
    if (above == AboveWindow::Hidden && top.opacity > 0.0f) {
        points.push_back({Above(top.value), 0.0f, top.colour});
    }
    return PointTable(Name(table), points);
}

void StillTables::Write(TransferTable table, int windowMin, int windowMax, float* entries) {
    Write(table, windowMin, windowMax, Entries, entries);
}

void StillTables::Write(TransferTable table, int windowMin, int windowMax, int count,
                        float* entries) {
    const float width = static_cast<float>(std::max(windowMax - windowMin, 1));
    for (int index = 0; index < count; ++index) {
        // Outside the window an entry takes the colour of the nearest end: the texture blends
        // neighbouring entries, and a colour of its own would tint the window's edges.
        const int inside = std::clamp(index, windowMin, windowMax);
        const Material material = Evaluate(table, static_cast<float>(inside - windowMin) / width);
        float* entry = entries + 4 * index;
        entry[0] = material.colour.x;
        entry[1] = material.colour.y;
        entry[2] = material.colour.z;
        entry[3] = index == inside ? material.alpha : 0.0f;
    }
}

std::string StillTables::Name(TransferTable table) {
    switch (table) {
    case TransferTable::Animated:
        return "animated";
    case TransferTable::Skin:
        return "skin";
    case TransferTable::Bone:
        return "bone";
    case TransferTable::SkinOverBone:
        return "translucent skin over bone";
    case TransferTable::SoftTissue:
        return "soft tissue";
    case TransferTable::MaximumIntensity:
        return "maximum intensity projection";
    }
    return "";
}

} // namespace Corvane
