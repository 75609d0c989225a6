#include "LibraryMessageMute.h"

#include <iostream>

namespace Corvane {

// A stream in a failed state writes nothing.
LibraryMessageMute::LibraryMessageMute() : m_previousState(std::cerr.rdstate()) {
    std::cerr.setstate(std::ios::badbit);
}

LibraryMessageMute::~LibraryMessageMute() {
    std::cerr.clear(m_previousState);
}

} // namespace Corvane
