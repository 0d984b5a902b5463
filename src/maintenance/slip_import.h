#pragma once
// What the conversion window does to the main window's slip: an old slip or
// estimate put in, and for the bulk conversion the customer registration
// and the save of each slip. The program implements it over the main
// window; the window holds nothing else of it.
#include "maintenance/old_files.h"

#include <QString>
#include <functional>
#include <optional>

namespace store {
struct RegisteredCopy;
}

namespace maintenance {

// One text of a customer's name 1, name 2 and postal code, by which the bulk
// conversion finds a customer again.
inline QString customerKeyOf(const QString& name1, const QString& name2, const QString& zip) {
    return name1 + QChar(0x1F) + name2 + QChar(0x1F) + zip;
}

// What became of a slip the bulk conversion saved.
enum class SlipSaved {
    Stored,
    // Refused without a box: the slip has no customer name.
    NoCustomerName,
    // Refused without a box: dated from 2019-10-01, when the 5 % rate the
    // conversion gives a slip can no longer be set.
    RateRefused,
    // Refused without a box: a figure of the slip could not be computed (a
    // line's product beyond the money range, a total that does not fit), so
    // its totals would be wrong.
    NotComputed,
    // Not stored; the main window's own notice said why.
    Failed,
};

class SlipImportTarget {
public:
    virtual ~SlipImportTarget() = default;

    // Blanks the slip (白紙, no question), fills the header and the lines
    // of slip, recomputes it and makes line 1 current. A date that could
    // not be read is told by the main window's notice; the date stays (the
    // bulk conversion puts no such slip: it would be stored misdated).
    virtual void putSlip(const OldSlip& slip) = 0;
    // The slip's tax mode (0 外税, 1 内税, 2 非課税) and rounding (0 切り捨て,
    // 1 切り上げ, 2 四捨五入).
    virtual int slipTaxMode() const = 0;
    virtual int slipRounding() const = 0;

    // The bulk conversion: the main window saves and registers without its
    // questions and success notices, at the 5 % rate.
    virtual void setConverting(bool on) = 0;
    // customerKeyOf the slip's name 1, name 2 and postal code.
    virtual QString customerKey() const = 0;
    // Registers the slip's customer block as a new customer; its code, or
    // "" when none was registered (the main window told why).
    virtual QString registerCustomer() = 0;
    virtual void setCustomerCode(const QString& code) = 0;
    // An empty closing day becomes "31".
    virtual void defaultClosingDay() = 0;
    // Why saveAsNew would refuse the slip as it stands (recomputed as the
    // save computes it), without a box; nothing when it would be saved. The
    // bulk conversion asks before it registers the slip's customer, so that
    // a refused slip leaves no customer without slips.
    virtual std::optional<SlipSaved> refusal() = 0;
    // Marks the slip new and saves it.
    virtual SlipSaved saveAsNew() = 0;

    // The parts catalogue's window is made anew at its next opening.
    virtual void forgetPartsWindow() = 0;
    // Ends the program at once (a new network path).
    virtual void endProgram() = 0;
    // Runs work while no other copy of the program is registered on the
    // database at path or works in the settings folder it may lie in, as a
    // restore replaces a database (whileNoOtherUser); false, work not run,
    // and that copy in other, when one is.
    virtual bool whileNoOtherUser(const QString& databasePath, const std::function<void()>& work,
                                  store::RegisteredCopy* other) = 0;
};

} // namespace maintenance
