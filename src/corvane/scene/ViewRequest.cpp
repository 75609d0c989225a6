/*
 * Settles the window size and passes the request on to the scene and the linked views, the saved
 * view first so that options given beside it win. The crop box and clip normal are left to
 * VolumeCuts::Apply.
 */
#include "corvane/scene/ViewRequest.h"

namespace Corvane {

int ViewRequest::Width() const {
    return width.value_or(view ? view->width : DefaultWidth);
}

int ViewRequest::Height() const {
    return height.value_or(view ? view->height : DefaultHeight);
}

void ViewRequest::ApplyTo(Scene& scene) const {
    if (view) {
        scene.ApplyView(*view);
    }
    if (clock) {
        scene.PlaySweepFor(*clock);
    }
    if (table) {
        scene.SetStartTable(*table);
    }
    if (points) {
        scene.SetStartPoints(*points);
    }
    if (sliceWindow) {
        scene.SetStartSliceWindow(*sliceWindow);
    }
    if (zoom) {
        scene.SetZoom(*zoom);
    }
    // Added to whatever direction the saved view set; both are zero when not asked for.
    scene.TurnHorizontally(azimuth);
    scene.TurnVertically(elevation);
}

void ViewRequest::ApplyTo(LinkedViews& views) const {
    if (view) {
        views.Apply(*view);
    }
    if (layout) {
        views.SetLayout(*layout);
    }
}

} // namespace Corvane
