/*
 * Keeps settings in a map under the pair of section and key. Reads look a pair up without
 * inserting it, so asking for a missing setting neither creates it nor raises the count.
 */
#include "platform/memory_settings_store.h"

namespace morv {

std::string MemorySettingsStore::GetSetting(const std::string& section, const std::string& key,
                                            const std::string& dflt) const {
    auto it = values_.find({section, key});
    return it == values_.end() ? dflt : it->second;
}

void MemorySettingsStore::SaveSetting(const std::string& section, const std::string& key,
                                      const std::string& value) {
    values_[{section, key}] = value;
    // Counts saves, not changes: saving the same value twice adds two.
    ++writes_;
}

bool MemorySettingsStore::Has(const std::string& section, const std::string& key) const {
    return values_.count({section, key}) != 0;
}

void MemorySettingsStore::Remove(const std::string& section, const std::string& key) {
    values_.erase({section, key});
}

}  // namespace morv
