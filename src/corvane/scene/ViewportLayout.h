#pragma once

#include "corvane/scene/SliceOrientation.h"
#include "corvane/scene/ViewLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// Where each view of a layout lies in the window. Panes are in window pixels from the lower-left
// corner, as GL counts them; four-up leaves a border of BorderPixels between its panes and splits
// the rest as evenly as whole pixels allow.
class ViewportLayout {
public:
    static constexpr int BorderPixels = 2;

    struct Rectangle {
        int left = 0;
        int bottom = 0;
        int width = 0;
        int height = 0;

        bool Contains(int x, int y) const;
    };
    struct Pane : Rectangle {
        // Empty for the 3D view.
        std::optional<SliceOrientation> slice;
    };

    // The 3D view first, if the layout has one.
    static std::vector<Pane> Panes(ViewLayout layout, int width, int height);
    // What lies between the panes.
    static std::vector<Rectangle> Borders(ViewLayout layout, int width, int height);
    // The pane under window pixel (x, y), y from the top as pointer events give it; none on a
    // border or outside the window.
    static std::optional<Pane> PaneAtPointer(ViewLayout layout, int width, int height, int x,
                                             int y);
    // The layout `l` goes to.
    static ViewLayout Next(ViewLayout layout);
    // single, quad, axial, coronal, sagittal.
    static const char* Name(ViewLayout layout);
    static std::optional<ViewLayout> FromName(const std::string& name);
};

} // namespace Corvane
