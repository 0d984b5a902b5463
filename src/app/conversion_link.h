#pragma once
// The conversion window as the main window's 変換 reaches it, and the slip
// it imports into: the main window's own.
#include "maintenance/slip_import.h"

namespace mainwindow {
class TMIRUSOKA;
}

namespace app {

class MainSlipImport : public maintenance::SlipImportTarget {
public:
    explicit MainSlipImport(mainwindow::TMIRUSOKA& main) : main_(main) {}
    void putSlip(const maintenance::OldSlip& slip) override;
    int slipTaxMode() const override;
    int slipRounding() const override;
    void setConverting(bool on) override;
    QString customerKey() const override;
    QString registerCustomer() override;
    void setCustomerCode(const QString& code) override;
    void defaultClosingDay() override;
    std::optional<maintenance::SlipSaved> refusal() override;
    maintenance::SlipSaved saveAsNew() override;
    void forgetPartsWindow() override;
    void endProgram() override;
    bool whileNoOtherUser(const QString& databasePath, const std::function<void()>& work,
                          store::RegisteredCopy* other) override;

private:
    mainwindow::TMIRUSOKA& main_;
};

// 変換 opens a new conversion window each time, modally.
void linkConversionWindow(mainwindow::TMIRUSOKA& main);

} // namespace app
