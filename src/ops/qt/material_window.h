#pragma once
// The window "Material Settings": the eight rows of the material table.
// The speed column of the program's unit is typed, the other follows it.
#include <QDialog>
#include <QLineEdit>
#include <array>

#include "ops/materials.h"

namespace morv {

class IMessageBox;

class MaterialWindow : public QDialog {
    Q_OBJECT
public:
    MaterialWindow(ISettingsStore& settings, IMessageBox& box, QWidget* parent = nullptr);

    MaterialTable Table() const;
    void SetTable(const MaterialTable& t);
    bool UnitMetric() const { return metric_; }

    void SpeedEdited(int index);
    void SurfaceSpeedEdited(int index);
    void DefaultMaterials() { SetTable(MetalDefaults(metric_)); }
    void AcceptMaterials();
    void CancelMaterials() { reject(); }

private:
    using Column = std::array<QLineEdit*, kMaterialRows>;
    void Derive(int index);

    ISettingsStore& settings_;
    IMessageBox& box_;
    bool metric_;
    Column txtMatdesc, txtFPM, txtMPM, txtfactorHC, txtFactorC, txtFactorCC;
};

}  // namespace morv
