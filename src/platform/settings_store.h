#pragma once
// The per-user settings store: application "Morv", a section and a key map
// to a text. Windows and logic reach the settings only through this.
#include <string>

namespace morv {

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // The stored text, or dflt when the key is missing.
    virtual std::string GetSetting(const std::string& section, const std::string& key,
                                   const std::string& dflt = std::string()) const = 0;
    // Stores the text, creating section and key as needed. Throws MorvError
    // when the store cannot be written.
    virtual void SaveSetting(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
};

}  // namespace morv
