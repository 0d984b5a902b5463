#include "platform/ime_reading.h"

#include "platform/kana.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Letters, digits, signs and spaces, full- or half-width: an input method
// shows them as typed, and they stay in the reading.
bool isSign(char16_t c) {
    return (c >= u' ' && c <= u'~') || (c >= u'！' && c <= u'～') || c == u'￥' ||
           (c >= u'\u3000' && c <= u'。') || (c >= u'〈' && c <= u'】') || (c >= u'〔' && c <= u'〟') ||
           (c >= u'｡' && c <= u'､') || (c >= u'‐' && c <= u'…') || c == u'\u2212';
}

bool standsForItself(QChar c) {
    return isKanaChar(c) || isSign(c.unicode());
}

// A single character that stands for itself, or a run of other characters
// (kanji), in the half-width converted text.
struct Piece {
    qsizetype begin;
    qsizetype end;
    bool literal;
};

std::vector<Piece> piecesOf(const QString& text) {
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool literal = standsForItself(text[i]);
        if (!literal && !pieces.empty() && !pieces.back().literal)
            pieces.back().end = i + 1;
        else
            pieces.push_back({i, i + 1, literal});
    }
    return pieces;
}

// Lays the pieces over the reading: a literal matches its own character, a
// run at least one reading character per kanji (shortest first). Leaves the
// reading's start of each piece in `starts`.
class Fitter {
public:
    Fitter(const QString& text, const std::vector<Piece>& pieces, const QString& reading)
        : text_(text), pieces_(pieces), reading_(reading), starts_(pieces.size() + 1, reading.size()),
          failed_((pieces.size() + 1) * std::size_t(reading.size() + 1), false) {}

    bool fit(std::size_t i = 0, qsizetype r = 0) {
        if (i == pieces_.size()) return r == reading_.size();
        const std::size_t key = i * std::size_t(reading_.size() + 1) + std::size_t(r);
        if (failed_[key]) return false;
        starts_[i] = r;
        const Piece& p = pieces_[i];
        if (p.literal) {
            if (r < reading_.size() && reading_[r] == text_[p.begin] && fit(i + 1, r + 1)) return true;
        } else {
            for (qsizetype end = r + (p.end - p.begin); end <= reading_.size(); ++end)
                if (fit(i + 1, end)) return true;
        }
        failed_[key] = true;
        return false;
    }

    const std::vector<qsizetype>& starts() const { return starts_; }

private:
    const QString& text_;
    const std::vector<Piece>& pieces_;
    const QString& reading_;
    std::vector<qsizetype> starts_;
    std::vector<bool> failed_;
};

// Where the reading of a run of `count` kanji divides after the first
// `before` of them: in proportion, rounding half down, at a syllable start
// (a voicing mark or small kana stays with its syllable), at least one
// syllable per kanji where there are enough, and never before ﾝ, ｯ or ｰ,
// which begin no kanji's reading.
qsizetype cutInRun(QStringView reading, qsizetype before, qsizetype count) {
    std::vector<qsizetype> syllables;
    for (qsizetype p = 0; p < reading.size(); ++p)
        if (p == 0 || !QStringView(u"ﾞﾟｧｨｩｪｫｬｭｮ").contains(reading[p])) syllables.push_back(p);
    const auto n = qsizetype(syllables.size());
    const qsizetype lo = std::min(before, n);
    const qsizetype hi = std::max(lo, n - (count - before));
    auto u = std::clamp(qsizetype(std::ceil(double(n) * double(before) / double(count) - 0.5)), lo, hi);
    while (u < hi && QStringView(u"ﾝｯｰ").contains(reading[syllables[std::size_t(u)]]))
        ++u;
    return u < n ? syllables[std::size_t(u)] : reading.size();
}

} // namespace

QString preeditReading(const QString& preedit) {
    QString typed = preedit;
    // Some input methods show the pending romaji full-width, others as typed.
    if (typed.endsWith(u'ｎ') || typed.endsWith(u'n')) typed.back() = QChar(u'ん');
    if (!std::all_of(typed.begin(), typed.end(), standsForItself)) return {};
    return ZEN_to_HANKAKU(typed);
}

ReadingSplit splitReading(const QString& converted, const QString& reading, qsizetype committedLength) {
    const QString text = ZEN_to_HANKAKU(converted);
    const qsizetype at = ZEN_to_HANKAKU(converted.left(committedLength)).size();
    std::vector<Piece> pieces = piecesOf(text);
    Fitter fitter(text, pieces, reading);
    std::vector<qsizetype> starts;
    if (fitter.fit()) {
        starts = fitter.starts();
    } else {
        // The converted text does not follow the reading (a word from the
        // prediction list): all of it counts as one run.
        pieces = {{0, text.size(), false}};
        starts = {0, reading.size()};
    }
    qsizetype cut = reading.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.begin == at) {
            cut = starts[i];
            break;
        }
        if (p.begin < at && at < p.end) {
            const QStringView run = QStringView(reading).mid(starts[i], starts[i + 1] - starts[i]);
            cut = starts[i] + cutInRun(run, at - p.begin, p.end - p.begin);
            break;
        }
    }
    return {reading.left(cut), reading.mid(cut)};
}

} // namespace platform
