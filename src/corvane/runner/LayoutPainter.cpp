/*
 * Composes a frame in three passes: the volume panes, the borders, then the slice panes. The order
 * matters because the volume is drawn at the window's lower-left corner and copied from there,
 * leaving pixels behind that the later passes paint over. SliceView works in pixels of its pane,
 * so pane.left and pane.bottom are added wherever a position goes to the painter or to Render.
 * Slice panes are layered from the bottom up: background, slice, crosshair lines, ruler, captions
 * and letters.
 */
#include "corvane/runner/LayoutPainter.h"

#include "corvane/runner/TextLayout.h"

#include "corvane/render/BitmapFont.h"
#include "corvane/scene/SliceView.h"

#include <string>
#include <vector>

namespace Corvane {

const Vector3 LayoutPainter::BorderColour(0.35f, 0.35f, 0.35f);
const Vector3 LayoutPainter::SliceBackground(0.0f, 0.0f, 0.0f);
const Vector3 LayoutPainter::LetterColour(1.0f, 0.85f, 0.45f);
const Vector3 LayoutPainter::RulerColour(0.3f, 0.9f, 1.0f);

namespace {

const int TextInset = TextLayout::TextInset;

// Both rectangle types count from the left and the bottom, so the fields carry over unchanged.
SlicePainter::Rectangle ToPainter(const ViewportLayout::Rectangle& area) {
    return {area.left, area.bottom, area.width, area.height};
}

ScanPoint ToPoint(const Crosshair::Voxel& voxel) {
    return {static_cast<double>(voxel[0]), static_cast<double>(voxel[1]),
            static_cast<double>(voxel[2])};
}

Vector3 ToVector(const ScanPoint& point) {
    return Vector3(static_cast<float>(point[0]), static_cast<float>(point[1]),
                   static_cast<float>(point[2]));
}

// The slice's picture in window pixels, counter-clockwise from the lower left, with the texture
// coordinates of the volume's outer faces.
std::array<SlicePainter::Corner, 4> PictureCorners(const SliceView& view,
                                                   const ViewportLayout::Pane& pane, int slice) {
    const double left = view.PictureLeft();
    const double bottom = view.PictureBottom();
    const double right = left + view.PictureWidth();
    const double top = bottom + view.PictureHeight();
    // Read as columns: (left, bottom), (right, bottom), (right, top), (left, top).
    const double cornerX[4] = {left, right, right, left};
    const double cornerY[4] = {bottom, bottom, top, top};
    std::array<SlicePainter::Corner, 4> corners{};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        corners[corner].x = static_cast<float>(pane.left + cornerX[corner]);
        corners[corner].y = static_cast<float>(pane.bottom + cornerY[corner]);
        // PointAt expects pixels of the pane, so it gets the corners without the pane's offset.
        // Going from pixel to point to texture coordinate keeps the picture in line with PixelOf,
        // which places the lines over it.
        corners[corner].textureCoordinate =
            ToVector(view.TextureCoordinate(view.PointAt(cornerX[corner], cornerY[corner], slice)));
    }
    return corners;
}

// The orientation whose slices are planes across axis.
SliceOrientation AcrossAxis(int axis) {
    // Searching through NormalAxis leaves the pairing of axes and orientations to SliceView alone,
    // so the line colours follow if it changes there.
    for (const SliceOrientation orientation :
         {SliceOrientation::Axial, SliceOrientation::Coronal, SliceOrientation::Sagittal}) {
        if (SliceView::NormalAxis(orientation) == axis) {
            return orientation;
        }
    }
    // Reached only when none of the three has axis as its normal.
    return SliceOrientation::Sagittal;
}

} // namespace

Vector3 LayoutPainter::ColourOf(SliceOrientation orientation) {
    switch (orientation) {
    case SliceOrientation::Axial:
        return Vector3(1.0f, 0.35f, 0.35f);
    case SliceOrientation::Coronal:
        return Vector3(0.4f, 0.85f, 0.4f);
    case SliceOrientation::Sagittal:
        // Sagittal shares the return after the switch, which also gives a value outside the
        // enumeration a colour.
        break;
    }
    return Vector3(1.0f, 0.9f, 0.3f);
}

LayoutPainter::LayoutPainter(int width, int height)
    : m_width(width), m_height(height), m_slices(width, height) {}

void LayoutPainter::Init() {
    m_slices.Init();
}

void LayoutPainter::Reshape(int width, int height) {
    // The window's size is kept here because DrawVolumePane gives Render the pane's size for a
    // while and has to put the window's back.
    m_width = width;
    m_height = height;
    m_slices.Reshape(width, height);
}

void LayoutPainter::Draw(Render& render, const Scene& scene, const LinkedViews& views,
                         const std::function<void()>& drawVolume) {
    const std::vector<ViewportLayout::Pane> panes = views.Panes();
    // Drawn after the slices, the volume would overwrite whichever pane lies at the window's
    // lower-left corner.
    for (const ViewportLayout::Pane& pane : panes) {
        if (!pane.slice) {
            DrawVolumePane(render, scene, pane, drawVolume);
        }
    }
    for (const ViewportLayout::Rectangle& border :
         ViewportLayout::Borders(views.GetLayout(), m_width, m_height)) {
        m_slices.Fill(ToPainter(border), BorderColour);
    }
    for (const ViewportLayout::Pane& pane : panes) {
        if (pane.slice) {
            DrawSlicePane(render, scene, views, pane);
        }
    }
}

// Render draws from the window's lower-left corner; its picture of the pane's size is then moved
// into the pane, and the slice views drawn afterwards cover what it left behind.
void LayoutPainter::DrawVolumePane(Render& render, const Scene& scene,
                                   const ViewportLayout::Pane& pane,
                                   const std::function<void()>& drawVolume) {
    // A pane without area is left out before Render is given its size.
    if (pane.width <= 0 || pane.height <= 0) {
        return;
    }
    // While drawVolume runs, Render takes the pane for its whole window. The full size has to be
    // back before DrawLetters, whose positions are window pixels.
    render.Reshape(pane.width, pane.height);
    drawVolume();
    render.Reshape(m_width, m_height);
    // A pane of 400 x 300 at (401, 301) is copied from the rectangle at (0, 0) to (401, 301); for
    // a pane at the corner itself, source and target are the same.
    m_slices.CopyPixels({0, 0, pane.width, pane.height}, pane.left, pane.bottom);
    // Lifted again below, so that the clip does not cut what is drawn next.
    m_slices.ClipTo(ToPainter(pane));
    DrawLetters(render, pane,
                OrientationLabels::ForVolume(scene.GetViewMatrix(), scene.GetModelMatrix()), true);
    m_slices.Unclip();
}

// Needs pane.slice set, as it is dereferenced here and in DrawRuler; Draw passes only such panes.
void LayoutPainter::DrawSlicePane(Render& render, const Scene& scene, const LinkedViews& views,
                                  const ViewportLayout::Pane& pane) {
    if (pane.width <= 0 || pane.height <= 0) {
        return;
    }
    m_slices.Fill(ToPainter(pane), SliceBackground);
    const SliceView view = views.ViewOf(pane);
    // The crosshair chooses the slice: at voxel (10, 20, 30), a view whose normal is axis 2 shows
    // slice 30.
    const int slice = views.GetCrosshair().Point()[static_cast<std::size_t>(view.NormalAxis())];
    const Volume::Size& size = views.VolumeSize();
    const std::array<float, 2> window = scene.SliceWindowPositions();
    m_slices.DrawSlice(ToPainter(pane), PictureCorners(view, pane, slice),
                       Vector3(static_cast<float>(size[0]), static_cast<float>(size[1]),
                               static_cast<float>(size[2])),
                       window[0], window[1],
                       static_cast<float>(scene.GetValueMapping().PositionScale()));
    DrawCrosshairLines(views, pane);
    // Texts wider than a small pane stop at its edges.
    m_slices.ClipTo(ToPainter(pane));
    DrawRuler(render, views, pane);
    // The same colour that this plane's line has in the other views, so that a line can be matched
    // to the view it stands for.
    const Vector3 colour = ColourOf(*pane.slice);
    // The slices' own window, once they have one, shares the position's line.
    const std::string position = scene.SliceWindow()
                                     ? view.Position(slice) + "  " +
                                           scene.SliceWindow()->Text(scene.GetValueMapping().Unit())
                                     : view.Position(slice);
    for (const TextLayout::Placed& caption :
         TextLayout::Captions(pane, view.Title(slice), position)) {
        render.DrawText(caption.text, caption.x, caption.baseline, colour);
    }
    // In every layout but the quad one, a slice pane is treated as sharing its space with the
    // statistics lines.
    DrawLetters(render, pane, OrientationLabels::ForSlice(*pane.slice),
                views.GetLayout() != ViewLayout::Quad);
    m_slices.Unclip();
}

void LayoutPainter::DrawCrosshairLines(const LinkedViews& views, const ViewportLayout::Pane& pane) {
    const SliceView view = views.ViewOf(pane);
    const std::array<double, 2> centre = view.PixelOf(ToPoint(views.GetCrosshair().Point()));
    const float x = static_cast<float>(pane.left + centre[0]);
    const float y = static_cast<float>(pane.bottom + centre[1]);
    // The lines end at the picture's edges, not the pane's, so they move and grow with the
    // picture; the painter gets the pane as the area to draw in.
    const float left = static_cast<float>(pane.left + view.PictureLeft());
    const float bottom = static_cast<float>(pane.bottom + view.PictureBottom());
    const float right = left + static_cast<float>(view.PictureWidth());
    const float top = bottom + static_cast<float>(view.PictureHeight());
    // The vertical line is the plane across the screen's horizontal axis, and so on.
    m_slices.DrawSegments(ToPainter(pane), {{x, bottom, x, top}},
                          ColourOf(AcrossAxis(view.RightAxis())));
    m_slices.DrawSegments(ToPainter(pane), {{left, y, right, y}},
                          ColourOf(AcrossAxis(view.UpAxis())));
}

// The ruler shows in its own view while that view shows the slice it was drawn on.
void LayoutPainter::DrawRuler(Render& render, const LinkedViews& views,
                              const ViewportLayout::Pane& pane) {
    const std::optional<Ruler::Line>& line = views.GetRuler().GetLine();
    if (!line || line->orientation != *pane.slice) {
        return;
    }
    const SliceView view = views.ViewOf(pane);
    const std::size_t normal = static_cast<std::size_t>(view.NormalAxis());
    // An exact comparison of a double with a whole slice number: a line starting at 30.0 shows on
    // slice 30, one at 30.5 would show on none. Only the first end is tested.
    if (line->from[normal] != views.GetCrosshair().Point()[normal]) {
        return;
    }
    const std::array<double, 2> from = view.PixelOf(line->from);
    const std::array<double, 2> to = view.PixelOf(line->to);
    m_slices.DrawSegments(
        ToPainter(pane),
        {{static_cast<float>(pane.left + from[0]), static_cast<float>(pane.bottom + from[1]),
          static_cast<float>(pane.left + to[0]), static_cast<float>(pane.bottom + to[1])}},
        RulerColour);
    // The length stands TextInset pixels to the right of and above the line's second end; the
    // caller's clip cuts it at the pane's edge.
    render.DrawText(views.GetRuler().LengthText(), static_cast<int>(pane.left + to[0]) + TextInset,
                    static_cast<int>(pane.bottom + to[1]) + TextInset, RulerColour);
}

// Sets no clip of its own: both callers clip to the pane first.
void LayoutPainter::DrawLetters(Render& render, const ViewportLayout::Pane& pane,
                                const OrientationLabels::Edges& edges, bool overlayArea) {
    for (const TextLayout::Placed& letter : TextLayout::Letters(pane, edges, overlayArea)) {
        render.DrawText(letter.text, letter.x, letter.baseline, LetterColour);
    }
}

} // namespace Corvane
