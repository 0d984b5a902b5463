/*
 * Keeps one in-memory copy of the settings bytes, and each lookup searches that copy again by key.
 * The typed getters all go through text(), then parse, range-check or fall back, so a later change
 * to the file goes unseen until the next load.
 */
#include "print/print_ini.h"

#include "platform/canvas.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "slip/money.h"

#include <algorithm>
#include <cmath>

namespace print {

PrintIni PrintIni::load(const QString& path, platform::ReadOrigin* into) {
    PrintIni ini;
    // Missing or unreadable reads as empty; what stands in for an
    // unreadable one says so (into).
    const platform::Found<QByteArray> read = platform::readSettingsBytes(path);
    // Added rather than assigned, so one origin can gather the reads of several files.
    if (into) *into += platform::ReadOrigin::of(path, read);
    ini.bytes_ = read.valueOrDefaults(QByteArray());
    return ini;
}

PrintIni PrintIni::fromText(const QString& text) {
    PrintIni ini;
    ini.bytes_ = platform::toCp932(text);
    return ini;
}

QString PrintIni::text(const QString& key) const {
    return platform::settingsValueIn(bytes_, key);
}

int PrintIni::number(const QString& key, int fallback, int low, int high) const {
    return platform::settingNumber(text(key), low, high, fallback);
}

double PrintIni::decimal(const QString& key, double fallback, double low, double high) const {
    const auto v = slip::floatFromText(text(key));
    // NaN must stop here, since clamp would let it through.
    if (!v || !std::isfinite(static_cast<double>(*v))) return fallback;
    // Out of range is clamped, not replaced: 12000 under the default limits gives 10000.
    return std::clamp(static_cast<double>(*v), low, high);
}

QColor PrintIni::color(const QString& key, quint32 fallback) const {
    const auto v = platform::parseWholeNumber(text(key));
    // The system colours (high byte set) have no meaning on paper.
    if (!v || *v < 0 || *v > 0xFFFFFF) return platform::colorFromRef(fallback);
    return platform::colorFromRef(quint32(*v));
}

int PrintIni::setting(const QString& key, int low, int high) const {
    // The default is looked up first, so an unlisted key throws std::logic_error even when the
    // file holds a value for it.
    return number(key, iniDefault(key.toStdString()), low, high);
}

QColor PrintIni::settingColor(const QString& key) const {
    return color(key, quint32(iniDefault(key.toStdString())));
}

} // namespace print
