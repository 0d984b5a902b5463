// Names typed through a real input method, replayed event by event into
// the customer-name field: each commit must add its reading to the reading
// field.
#include "test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <algorithm>
#include <optional>
#include <vector>

using window_fixture::StartedWindow;

namespace {

// One recorded line:
//   commit=[…] TAB preedit=[…] TAB replacement=START/LENGTH TAB attributes={tTYPE sSTART lLENGTH}… or -
// and, after a commit, the reading it should add from the comment below it.
struct RecordedEvent {
    int line = 0;
    QString commit;
    QString preedit;
    int replaceFrom = 0;
    int replaceLength = 0;
    QList<QInputMethodEvent::Attribute> attributes;
    std::optional<QString> reading;
};

const QString kReadingComment = QStringLiteral("# reading of this commit: ");
// The comment of a word picked from the prediction list: its reading was
// never shown, so there is nothing to compare.
const QString kPrediction = QStringLiteral("(prediction");

QString bracketed(const QString& field, const QString& name) {
    if (!field.startsWith(name + QStringLiteral("=[")) || !field.endsWith(u']')) return QString();
    return field.mid(name.size() + 2, field.size() - name.size() - 3);
}

// Fails the test on a line it cannot read.
std::vector<RecordedEvent> readRecording(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression replacement(QStringLiteral("^replacement=(-?\\d+)/(\\d+)$"));
    static const QRegularExpression attribute(QStringLiteral("\\{t(\\d+) s(\\d+) l(\\d+)\\}"));

    std::vector<RecordedEvent> events;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& text = lines[n];
        if (text.isEmpty()) continue;
        if (text.startsWith(u'#')) {
            EXPECT_TRUE(text.startsWith(kReadingComment)) << "line " << n + 1;
            EXPECT_TRUE(!events.empty() && !events.back().commit.isEmpty() && !events.back().reading)
                << "line " << n + 1 << ": a reading without its commit";
            if (!events.empty()) events.back().reading = text.mid(kReadingComment.size());
            continue;
        }
        const QStringList fields = text.split(u'\t');
        RecordedEvent e;
        e.line = n + 1;
        EXPECT_EQ(fields.size(), 4) << "line " << e.line;
        if (fields.size() != 4) continue;
        e.commit = bracketed(fields[0], QStringLiteral("commit"));
        e.preedit = bracketed(fields[1], QStringLiteral("preedit"));
        EXPECT_TRUE(fields[0].startsWith(QStringLiteral("commit=[")) &&
                    fields[1].startsWith(QStringLiteral("preedit=[")))
            << "line " << e.line;
        const QRegularExpressionMatch r = replacement.match(fields[2]);
        EXPECT_TRUE(r.hasMatch()) << "line " << e.line;
        e.replaceFrom = r.captured(1).toInt();
        e.replaceLength = r.captured(2).toInt();
        EXPECT_TRUE(fields[3].startsWith(QStringLiteral("attributes="))) << "line " << e.line;
        for (auto it = attribute.globalMatch(fields[3]); it.hasNext();) {
            const QRegularExpressionMatch a = it.next();
            const auto type = QInputMethodEvent::AttributeType(a.captured(1).toInt());
            const int start = a.captured(2).toInt();
            const int length = a.captured(3).toInt();
            if (type == QInputMethodEvent::TextFormat) {
                // The segment underline the frontend sends.
                QTextCharFormat format;
                format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
                e.attributes << QInputMethodEvent::Attribute(type, start, length, format);
            } else {
                e.attributes << QInputMethodEvent::Attribute(type, start, length, QVariant());
            }
        }
        events.push_back(e);
    }
    return events;
}

void replay(QWidget* target, const RecordedEvent& e) {
    QInputMethodEvent event(e.preedit, e.attributes);
    event.setCommitString(e.commit, e.replaceFrom, e.replaceLength);
    QApplication::sendEvent(target, &event);
}

// One recording per input method: they show pending romaji differently.
class ReadingCapture : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadingCapture, RecordedInputMethodSessionGivesTheTypedReadings) {
    const std::vector<RecordedEvent> events =
        readRecording(QStringLiteral(MIRUSOKA_FIXTURES "/input-method/") + QString::fromUtf8(GetParam()));
    ASSERT_FALSE(testing::Test::HasFailure());

    StartedWindow w;
    ASSERT_TRUE(w->KCODE->text().isEmpty());
    int compared = 0;
    for (const RecordedEvent& e : events) {
        // A name begins (or the composition was cancelled): the recording
        // empties both fields between names, which also keeps them below
        // their length limits.
        if (e.commit.isEmpty() && e.preedit.isEmpty()) {
            w->NAME1->clear();
            w->FURI->clear();
        }
        const QString readingBefore = w->FURI->text();
        replay(w->NAME1, e);
        if (e.commit.isEmpty()) {
            EXPECT_EQ(w->FURI->text(), readingBefore) << "line " << e.line << ": no commit, no reading";
            continue;
        }
        EXPECT_TRUE(w->NAME1->text().endsWith(e.commit)) << "line " << e.line;
        ASSERT_TRUE(e.reading.has_value()) << "line " << e.line << ": a commit without its reading";
        if (e.reading->startsWith(kPrediction)) continue;
        EXPECT_EQ(w->FURI->text(), readingBefore + *e.reading)
            << "line " << e.line << ": commit " << e.commit.toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(InputMethods, ReadingCapture,
                         ::testing::Values("fcitx5-mozc.events", "ibus-anthy.events"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
