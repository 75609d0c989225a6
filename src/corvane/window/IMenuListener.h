#pragma once

namespace GlutWrapper {

class IMenuListener {
public:
    // id: the chosen entry's MenuEntry::id.
    virtual void MenuSelected(int id) = 0;
    virtual ~IMenuListener() = 0;
};

} // namespace GlutWrapper
