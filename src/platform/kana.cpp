#include "platform/kana.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char16_t kVoicedMark = u'ﾞ';
constexpr char16_t kSemiVoicedMark = u'ﾟ';

bool isHiragana(char16_t c) {
    return (c >= u'ぁ' && c <= u'ゖ') || c == u'ゝ' || c == u'ゞ';
}

// The hiragana block lies exactly 0x60 below its katakana twins.
constexpr char16_t kHiraToKata = u'ア' - u'あ';

// Plain katakana with a half-width form, and that form, position by position.
const char16_t kPlainFull[] = u"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホ"
                              u"マミムメモャヤュユョヨラリルレロワヲンー・";
const char16_t kPlainHalf[] = u"ｧｱｨｲｩｳｪｴｫｵｶｷｸｹｺｻｼｽｾｿﾀﾁｯﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎ"
                              u"ﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜｦﾝｰ･";
static_assert(sizeof(kPlainFull) == sizeof(kPlainHalf));

char16_t plainHalf(char16_t full) {
    for (std::size_t i = 0; kPlainFull[i] != 0; ++i)
        if (kPlainFull[i] == full) return kPlainHalf[i];
    return 0;
}

// Appends the half-width form of a full-width katakana (or Japanese sign);
// false when it has none.
bool appendHalfKana(char16_t c, QString& out) {
    if (char16_t h = plainHalf(c)) {
        out += QChar(h);
        return true;
    }
    // Voiced forms follow their base by one code point, semi-voiced by two
    // (ハ バ パ); the half-width form is the base plus a separate mark.
    static const QString voiced = QStringLiteral("ガギグゲゴザジズゼゾダヂヅデドバビブベボ");
    static const QString semiVoiced = QStringLiteral("パピプペポ");
    if (voiced.contains(QChar(c))) {
        out += QChar(plainHalf(c - 1));
        out += QChar(kVoicedMark);
        return true;
    }
    if (semiVoiced.contains(QChar(c))) {
        out += QChar(plainHalf(c - 2));
        out += QChar(kSemiVoicedMark);
        return true;
    }
    switch (c) {
    case u'ヴ':
        out += QChar(u'ｳ');
        out += QChar(kVoicedMark);
        return true;
    case u'ヷ':
        out += QChar(u'ﾜ');
        out += QChar(kVoicedMark);
        return true;
    case u'ヺ':
        out += QChar(u'ｦ');
        out += QChar(kVoicedMark);
        return true;
    case u'゛':
    case u'\u3099':
        out += QChar(kVoicedMark);
        return true;
    case u'゜':
    case u'\u309A':
        out += QChar(kSemiVoicedMark);
        return true;
    case u'。':
        out += QChar(u'｡');
        return true;
    case u'「':
        out += QChar(u'｢');
        return true;
    case u'」':
        out += QChar(u'｣');
        return true;
    case u'、':
        out += QChar(u'､');
        return true;
    default:
        return false;
    }
}

// Full-width letters, digits, signs and space. The mapping worked on CP932
// text, so the characters that CP932 holds in place of the full-width
// apostrophe, quote, yen sign, tilde and minus narrow as those do.
char16_t halfAscii(char16_t c) {
    if (c >= u'！' && c <= u'～') return c - (u'！' - u'!');
    switch (c) {
    case u'\u3000':
        return u' ';
    case u'’':
        return u'\'';
    case u'”':
        return u'"';
    case u'￥':
        return u'\\';
    case u'\u301C': // wave dash, CP932's full-width tilde
        return u'~';
    case u'\u2212': // minus sign, CP932's full-width hyphen-minus
        return u'-';
    default:
        return 0;
    }
}

} // namespace

QString HIRA_to_KATAKANA(const QString& text) {
    QString out = text;
    for (QChar& ch : out)
        if (isHiragana(ch.unicode())) ch = QChar(char16_t(ch.unicode() + kHiraToKata));
    return out;
}

QString ZEN_to_HANKAKU(const QString& text) {
    const QString katakana = HIRA_to_KATAKANA(text);
    QString out;
    out.reserve(katakana.size() * 2);
    for (QChar ch : katakana) {
        const char16_t c = ch.unicode();
        if (char16_t a = halfAscii(c)) {
            out += QChar(a);
            continue;
        }
        if (!appendHalfKana(c, out)) out += ch;
    }
    return out;
}

bool isKanaChar(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'ぁ' && c <= u'ゖ') || (c >= u'\u3099' && c <= u'ゞ') || (c >= u'ァ' && c <= u'ヾ') ||
           (c >= u'･' && c <= u'ﾟ');
}

} // namespace platform
