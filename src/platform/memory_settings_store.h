#pragma once
// A settings store held in memory: for tests and for runs without a store.
#include <map>
#include <utility>

#include "platform/settings_store.h"

namespace morv {

class MemorySettingsStore : public ISettingsStore {
public:
    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& dflt = std::string()) const override;
    void SaveSetting(const std::string& section, const std::string& key,
                     const std::string& value) override;

    bool Has(const std::string& section, const std::string& key) const;
    void Remove(const std::string& section, const std::string& key);
    std::size_t Count() const { return values_.size(); }
    // Every value, by section and key.
    const std::map<std::pair<std::string, std::string>, std::string>& Values() const { return values_; }
    // Number of SaveSetting calls since construction.
    int Writes() const { return writes_; }

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
    int writes_ = 0;
};

}  // namespace morv
