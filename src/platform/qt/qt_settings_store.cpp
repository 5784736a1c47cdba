/*
 * Reads and writes settings as text in an INI file through QSettings, with the section as group.
 * Saved values are held by QSettings until it writes them out, which Sync forces.
 */
#include "platform/qt/qt_settings_store.h"

#include <QSettings>
#include <QStringList>

#include "core/tracer.h"

namespace morv {

namespace {
QString Path(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}
}  // namespace

QtSettingsStore::QtSettingsStore()
    : s_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Morv", "Morv")) {}

QtSettingsStore::QtSettingsStore(const std::string& iniPath)
    : s_(std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat)) {}

// Defined here because the header only declares QSettings, and the unique_ptr needs the full type
// to delete it.
QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::GetSetting(const std::string& section, const std::string& key,
                                        const std::string& dflt) const {
    QVariant v = s_->value(Path(section, key));
    // Only a missing key gives the default; a value stored as empty comes back empty.
    if (!v.isValid()) return dflt;
    // An INI value with an unquoted comma reads back as a list.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(",").toStdString();
    return v.toString().toStdString();
}

void QtSettingsStore::SaveSetting(const std::string& section, const std::string& key,
                                  const std::string& value) {
    s_->setValue(Path(section, key), QString::fromStdString(value));
    // setValue does not write the file itself, so this reports an access error already met; Sync
    // reports on the write.
    if (s_->status() != QSettings::NoError) Fail(err::PathFileAccess, "Path/File access error");
}

void QtSettingsStore::Sync() {
    s_->sync();
    if (s_->status() != QSettings::NoError) Fail(err::PathFileAccess, "Path/File access error");
}

std::string QtSettingsStore::FileName() const { return s_->fileName().toStdString(); }

}  // namespace morv
