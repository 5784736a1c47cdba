#pragma once
// The settings store as an INI file read and written through QSettings.
#include <memory>
#include <string>

#include "platform/settings_store.h"

class QSettings;

namespace morv {

class QtSettingsStore : public ISettingsStore {
public:
    // The user's store: <config folder>/Morv/Morv.ini.
    QtSettingsStore();
    // A store in the given INI file (tests, portable runs).
    explicit QtSettingsStore(const std::string& iniPath);
    ~QtSettingsStore() override;

    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& dflt = std::string()) const override;
    void SaveSetting(const std::string& section, const std::string& key,
                     const std::string& value) override;
    void Sync();
    std::string FileName() const;

private:
    std::unique_ptr<QSettings> s_;
};

}  // namespace morv
