#pragma once
// "PRINT.ixi" as the slip layouts read it: the file is read once when a run
// starts and every key is then looked up in that copy, with the same rule
// as every other settings file (first line holding the key, up to 200 bytes
// after it). Numbers are held to a range before a layout uses them, since a
// hand-edited file may hold anything.
#include "platform/text_file.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <array>
#include <stdexcept>
#include <string_view>

namespace print {

// A number or colour of "PRINT.ixi" and what the pages show while the key is
// missing or unreadable. The settings window shows the same for a missing
// key, so that saving it unchanged leaves every printed page as it was; the
// values are those the layouts have always printed with.
struct IniDefault {
    std::string_view key;
    int missing;
};

// clang-format off
inline constexpr std::array<IniDefault, 29> kIniDefaults = {{
    {"[TEXT1SIZE]=", 6},    {"[社名SIZE]=", 15},    {"[支店SIZE]=", 11},      {"[〒SIZE]=", 11},
    {"[住所SIZE]=", 11},    {"[住所2SIZE]=", 11},   {"[telSIZE]=", 11},       {"[faxSIZE]=", 11},
    {"[顧客名SIZE]=", 10},
    {"[枠太さ]=", 8},       {"[角丸]=", 30},
    // Window-envelope mode: the frame and the customer block where the
    // layout puts them.
    {"[住所枠x位置]=", 0},  {"[明細請求書住所枠x位置]=", 0}, {"[住所枠y位置]=", 0}, {"[住所文字y位置]=", 0},
    // Colours, red in the low byte.
    {"[請求書色]=", 8388608}, {"[納品書色]=", 32768},     {"[受領書色]=", 4227327}, {"[伝票控色]=", 0},
    {"[発注書色]=", 8388608}, {"[見積依頼書色]=", 32768}, {"[領収証色]=", 16711680}, {"[領収証控色]=", 32768},
    {"[請求明細書色]=", 8388608}, {"[請求明細控色]=", 0}, {"[封筒自社名色]=", 16711680}, {"[DATA色]=", 0},
    {"[伝票小計色]=", 16711680}, {"[模様色]=", 16777196},
}};
// clang-format on

// What a missing key prints as; a key not in the table is a fault of the
// program, found at compile time where the key is a constant.
constexpr int iniDefault(std::string_view key) {
    for (const IniDefault& d : kIniDefaults)
        if (d.key == key) return d.missing;
    throw std::logic_error("PRINT.ixi key without a default");
}
// Keys the table does not hold (offsets, positions) print as 0 when missing.
inline constexpr int kUnlistedIniDefault = 0;

class PrintIni {
public:
    // Every key missing.
    PrintIni() = default;
    // The file as it is now; a missing or unreadable file reads as empty.
    // A read that failed is added to into, when given: what is made of
    // this copy then stands in for the file and is not written over it.
    static PrintIni load(const QString& path, platform::ReadOrigin* into = nullptr);
    // Lines of a settings file given as text (tests, and callers that hold
    // the file already).
    static PrintIni fromText(const QString& text);

    // The value of key, "" when missing. Not trimmed.
    QString text(const QString& key) const;
    // The value of key, or fallback when it is empty or missing.
    QString textOr(const QString& key, const QString& fallback) const {
        const QString set = text(key);
        return set.isEmpty() ? fallback : set;
    }
    // The value is exactly "1".
    bool isOne(const QString& key) const { return text(key) == QLatin1String("1"); }
    // A whole number as the settings files have always been read (sign,
    // decimal or hexadecimal, nothing else), held to [low, high]; fallback
    // when it is not one.
    int number(const QString& key, int fallback, int low = -100000, int high = 100000) const;
    // A decimal number ("12.5"), held to [low, high]; fallback when it is
    // not one. Millimetre settings read this way.
    double decimal(const QString& key, double fallback = 0, double low = -10000, double high = 10000) const;
    // A Windows colour value (blue in the high byte); fallback when the
    // value is not a number or not a colour.
    QColor color(const QString& key, quint32 fallback) const;

    // A key of kIniDefaults, its own default when missing or unreadable.
    int setting(const QString& key, int low, int high) const;
    QColor settingColor(const QString& key) const;

    // The file as read ("" when missing or unreadable).
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace print
