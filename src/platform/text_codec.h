#pragma once
// Settings, list and export files are CP932 (Shift-JIS with the Windows
// extensions) so that a folder copied from an existing installation reads
// the same; inside the program every text is a QString.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// Characters CP932 cannot hold become '?'. U+301C and U+2212 are mapped to
// the code points CP932 uses for the wave dash and the minus sign first.
QByteArray toCp932(const QString& text);

// The checked form: the bytes, or nothing when the text holds a character
// CP932 cannot hold; then *unencodable (when given) gets the first such
// character (a surrogate pair whole).
std::optional<QByteArray> toCp932Checked(const QString& text, QString* unencodable = nullptr);

// Bytes that are not valid CP932 become U+FFFD; never fails.
QString fromCp932(const QByteArray& bytes);

// Length of a text in CP932 bytes (the unit of every byte limit of the files).
int cp932Length(const QString& text);

// Cuts CP932 bytes to at most maxBytes without splitting a double-byte character.
QByteArray truncateCp932(const QByteArray& bytes, int maxBytes);

// The conversions above with one converter each way kept open: a list that
// converts a text on every row opens them once, not once per text.
class Cp932Codec {
public:
    Cp932Codec();
    ~Cp932Codec();
    Cp932Codec(const Cp932Codec&) = delete;
    Cp932Codec& operator=(const Cp932Codec&) = delete;
    // As toCp932 and fromCp932.
    QByteArray encode(const QString& text);
    QString decode(const QByteArray& bytes);

private:
    struct Converters;
    std::unique_ptr<Converters> converters_;
};

} // namespace platform
