#pragma once

#include <ios>

namespace Corvane {

// Silences std::cerr while ITK and the libraries below it read a file: MetaIO writes its parse
// errors there, and the user gets the import's own line instead. The progress line goes through
// C's stderr and still shows.
class LibraryMessageMute {
public:
    LibraryMessageMute();
    ~LibraryMessageMute();
    LibraryMessageMute(const LibraryMessageMute&) = delete;
    LibraryMessageMute& operator=(const LibraryMessageMute&) = delete;

private:
    std::ios::iostate m_previousState;
};

} // namespace Corvane
