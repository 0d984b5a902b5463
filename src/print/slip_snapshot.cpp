/*
 * Turns the ticked kind boxes into a string of digit codes in ascending order, empty when none is
 * ticked.
 */
#include "print/slip_snapshot.h"

namespace print {

QString SlipSnapshot::kindCodes() const {
    QString codes;
    for (int k = 1; k <= 6; ++k)
        if (kindTicked(k)) codes += QChar(u'0' + k);
    return codes;
}

QString SlipSnapshot::formTwoKindCodes() const {
    QString codes;
    for (int k = 1; k <= 4; ++k)
        if (kindTicked(k)) codes += QChar(u'0' + k);
    return codes;
}

} // namespace print
