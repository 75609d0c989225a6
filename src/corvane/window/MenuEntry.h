#pragma once

#include <string>

namespace GlutWrapper {

// One entry of the popup menu: the text shown and the value reported when it is chosen.
struct MenuEntry {
    std::string label;
    int id;

    MenuEntry(const std::string& labelText, int entryId);
};

} // namespace GlutWrapper
