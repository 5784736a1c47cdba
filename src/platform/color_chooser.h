#pragma once
// The colour chooser. Colours are red + 256 * green + 65536 * blue.
#include <cstdint>
#include <optional>
#include <string>

namespace morv {

class IColorChooser {
public:
    virtual ~IColorChooser() = default;
    // Opens on `current`; the chosen colour, or nothing when the user
    // cancelled.
    virtual std::optional<int32_t> Choose(int32_t current, const std::string& title) = 0;
};

}  // namespace morv
