#pragma once

#include "ImportError.h"

#include <string>

namespace Corvane {

// One rule for every format: a scan without a single finite value shows nothing, whatever the
// window, and is refused with this line.
class NoFiniteValue : public ImportError {
public:
    explicit NoFiniteValue(const std::string& source)
        : ImportError("cannot read " + source + ": it holds no finite value") {}
};

} // namespace Corvane
