#include "platform/text_codec.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace platform {
namespace {

bool isLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

QString normaliseForCp932(QString s) {
    // iconv's CP932 table knows these characters only by their Windows forms.
    s.replace(QChar(0x301C), QChar(0xFF5E)); // wave dash -> full-width tilde
    s.replace(QChar(0x2212), QChar(0xFF0D)); // minus sign -> full-width hyphen-minus
    s.replace(QChar(0x2016), QChar(0x2225)); // double vertical line
    s.replace(QChar(0x00A2), QChar(0xFFE0));
    s.replace(QChar(0x00A3), QChar(0xFFE1));
    s.replace(QChar(0x00AC), QChar(0xFFE2));
    s.replace(QChar(0x2014), QChar(0x2015));
    return s;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts one unit; returns false when it cannot be converted.
    bool convert(const char* in, size_t inLen, QByteArray& out) {
        char buf[16];
        char* inPtr = const_cast<char*>(in);
        char* outPtr = buf;
        size_t inLeft = inLen, outLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return false;
        out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
        return true;
    }
    // The same for a converter into UTF-16LE, appending to text: no
    // allocation for each character of a long text.
    bool convert(const char* in, size_t inLen, QString& text) {
        char16_t buf[8];
        char* inPtr = const_cast<char*>(in);
        char* outPtr = reinterpret_cast<char*>(buf);
        size_t inLeft = inLen, outLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return false;
        text.append(QStringView(buf, static_cast<qsizetype>((sizeof buf - outLeft) / sizeof(char16_t))));
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

namespace {

// Encodes text; a character CP932 cannot hold becomes '?', or, with
// firstUnencodable given, ends the encoding there.
QByteArray encodeCp932(const QString& text, QString* firstUnencodable, Iconv& cv) {
    const QString s = normaliseForCp932(text);
    QByteArray out;
    out.reserve(s.size() * 2);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.unicode() < 0x80) {
            out.append(static_cast<char>(c.unicode()));
            continue;
        }
        QString unit(c);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) unit.append(s.at(++i));
        // A lone surrogate would reach iconv as a '?' of its own.
        const bool lone = unit.size() == 1 && c.isSurrogate();
        const QByteArray utf8 = unit.toUtf8();
        if (!lone && cv.valid() && cv.convert(utf8.constData(), static_cast<size_t>(utf8.size()), out))
            continue;
        if (firstUnencodable) {
            *firstUnencodable = unit;
            return out;
        }
        out.append('?');
    }
    return out;
}

// What each unit of one or two CP932 bytes decoded to, learned from iconv
// the first time it is met: the same bytes always decode the same, and a
// long text asks iconv once for each character it holds, not for each
// place it stands.
class DecodedUnits {
public:
    // The unit's text into out; false when iconv cannot decode it.
    bool decode(Iconv& cv, const char* in, size_t len, QString& out) {
        if (known_.empty()) known_.assign(0x10000, kUnknown);
        const auto* u = reinterpret_cast<const unsigned char*>(in);
        // Two-byte units begin with a lead byte, 0x81 or above.
        char32_t& known = known_[len == 2 ? (u[0] << 8) | u[1] : u[0]];
        if (known == kUnknown) {
            QString one;
            if (!cv.convert(in, len, one))
                known = kInvalid;
            else
                known = one.size() == 1 ? one.at(0).unicode() : kAskAgain;
        }
        if (known == kInvalid) return false;
        if (known == kAskAgain) return cv.convert(in, len, out);
        out.append(QChar(static_cast<char16_t>(known)));
        return true;
    }

private:
    static constexpr char32_t kUnknown = 0xFFFFFFFF;
    static constexpr char32_t kInvalid = 0xFFFFFFFE;
    // Not one UTF-16 unit: asked of iconv every time.
    static constexpr char32_t kAskAgain = 0xFFFFFFFD;
    std::vector<char32_t> known_;
};

// Bytes that are not valid CP932 become U+FFFD.
QString decodeCp932(const QByteArray& bytes, Iconv& cv, DecodedUnits* units = nullptr) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        const qsizetype len = (isLeadByte(c) && i + 1 < n) ? 2 : 1;
        const char* unit = bytes.constData() + i;
        const size_t unitLen = static_cast<size_t>(len);
        if (cv.valid() && (units ? units->decode(cv, unit, unitLen, out) : cv.convert(unit, unitLen, out))) {
            i += len;
        } else {
            out.append(QChar(0xFFFD));
            ++i;
        }
    }
    return out;
}

} // namespace

QByteArray toCp932(const QString& text) {
    Iconv cv("CP932", "UTF-8");
    return encodeCp932(text, nullptr, cv);
}

std::optional<QByteArray> toCp932Checked(const QString& text, QString* unencodable) {
    QString first;
    Iconv cv("CP932", "UTF-8");
    QByteArray bytes = encodeCp932(text, &first, cv);
    if (unencodable) *unencodable = first;
    if (!first.isEmpty()) return std::nullopt;
    return bytes;
}

QString fromCp932(const QByteArray& bytes) {
    Iconv cv("UTF-16LE", "CP932");
    return decodeCp932(bytes, cv);
}

struct Cp932Codec::Converters {
    Iconv encoder{"CP932", "UTF-8"};
    Iconv decoder{"UTF-16LE", "CP932"};
    DecodedUnits decoded;
};

Cp932Codec::Cp932Codec() : converters_(std::make_unique<Converters>()) {}

Cp932Codec::~Cp932Codec() = default;

QByteArray Cp932Codec::encode(const QString& text) {
    return encodeCp932(text, nullptr, converters_->encoder);
}

QString Cp932Codec::decode(const QByteArray& bytes) {
    return decodeCp932(bytes, converters_->decoder, &converters_->decoded);
}

int cp932Length(const QString& text) {
    return static_cast<int>(toCp932(text).size());
}

QByteArray truncateCp932(const QByteArray& bytes, int maxBytes) {
    if (bytes.size() <= maxBytes) return bytes;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    int i = 0;
    while (i < maxBytes) {
        const int len = isLeadByte(p[i]) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return bytes.left(i);
}

} // namespace platform
