#pragma once
// The tables behind PrintSettings: the boxes (print_settings.h) and the
// lines of the file in the order they are written.
#include "maintenance/print_settings.h"

#include <span>

namespace maintenance {

// How a line is written from its box.
enum class LineForm {
    Value,   // key + the box's value
    Flag,    // key + "1", only while the box is on
    Pair,    // key + onText or offText, always
    Uti,     // "[UTI_CHK]=1", only while 内税 is on and 外税 is off
    Hikazei, // "[HIKAZEI_CHK]=1", only while neither 外税 nor 内税 is on
    Hasuu,   // "[HASUU_CHK]=" 1 切り上げ, else 2 四捨五入, else 0
};

// How the line's value reaches its box on reading.
enum class ReadRule {
    Plain,     // the value, or the box's fallback
    OnlyFor,   // on exactly when the value is onText
    Unless,    // on unless the value is offText
    Unchanged, // a check box turns on for onText, else stays; a text box takes only a non-empty value
    None,      // written only: the box is read through another line
    Special,   // read by its own rule (readSettingsFile)
};

struct LineSpec {
    const char* key;
    Box box;
    LineForm form = LineForm::Value;
    ReadRule read = ReadRule::Plain;
    const char* onText = "1";
    const char* offText = "";
};

// The 157 lines in file order.
std::span<const LineSpec> settingsLineSpecs();

} // namespace maintenance
