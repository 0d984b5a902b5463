// The update against a real HTTP server on this machine (and a proxy in
// front of it), through the real client: what is asked, what is checked,
// what is unpacked and started, and every way a server can fail it.
#include "first_failure.h"
#include "maintenance/archive_bytes.h"
#include "maintenance/http_test_server.h"
#include "maintenance/update.h"
#include "platform/look.h"
#include "platform/network_state.h"
#include "platform/settings_read.h"
#include "platform/text_codec.h"
#include "store/backup_archive.h"
#include "test_support.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <optional>

using maintenance::Updater;
using maintenance_fixture::HttpTestReply;
using maintenance_fixture::HttpTestRequest;
using maintenance_fixture::HttpTestServer;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// The payload of the default package. It is a script that does nothing, so the tests recognise it
// by its bytes: what is started, or lies on the desktop, is compared with this value.
const QByteArray kInstaller = "#!/bin/sh\nexit 0\n";

// The hex digits come out in lower case, which is the form the updater accepts; the upper-case row
// of the table turns them round to show that the other form is refused.
QByteArray md5(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// The update server with everything a successful update needs.
struct Site {
    // The handlers below hold this object's address, so a Site must stay where it was built. The
    // tests keep it as a local and pass it by reference.
    HttpTestServer server;
    // The handlers read this member when a request arrives, not when they are set up. A test can
    // therefore assign another package after construction, and the digest and the download both
    // follow it.
    QByteArray package =
        maintenance_fixture::archiveOf({{"Tamv_2014_DERU.exe", kInstaller}, {"readme.txt", "new build"}});
    // A handler set later for the same path takes the place of the one set here. The cases rely on
    // that: they start from a site that works and change the one answer they are about.
    Site() {
        // The probe lies outside the member path, so it needs no credential, and the table test
        // checks that none is sent with it.
        server.serveBytes("/__CONNECT__", "ok");
        // One above the 5030 that Recorder::host gives as the running build, so the default site
        // offers an update. The line end is part of the answer and must not spoil the number.
        server.serveBytes("/member/Tamv_2011/Tamv_2011", "5031\r\n");
        // Worked out per request from the current package. A case that swaps in a broken package
        // thus still passes the digest check, and what fails is the later step it is meant to
        // test.
        server.serve("/member/Tamv_2011/Tamv_2011_chks", [this](const HttpTestRequest&) {
            return HttpTestReply{200, md5(package) + "\r\n", {}, -1, 0};
        });
        // Answers HEAD and GET alike. The updater sends HEAD first to learn the length and then
        // GET for the bytes, so cases that need the two to differ look at the request's method.
        server.serve("/member/Tamv_2011/Tamv_2011.jpg", [this](const HttpTestRequest&) {
            return HttpTestReply{200, package, {}, -1, 0};
        });
        server.requireBasic("/member/", "Wepa_8352", "Wepa_8352");
    }
    // Turns the requests into "METHOD path" strings in the order of arrival, ready to compare with
    // kWholeRun or a part of it. A request refused with 401 is listed too, as the credentials case
    // expects.
    QStringList asked() const {
        QStringList out;
        for (const HttpTestRequest& r : server.requests())
            out << QString::fromLatin1(r.method + ' ' + r.path);
        return out;
    }
};

// The main window as the update sees it, recorded.
struct Recorder {
    // Settings, desktop and temporary folder all lie below this one folder, so a run touches
    // nothing of the user's and each test starts empty.
    TempFolder home;
    // One entry per change of the banner: "#rrggbb:text" when it is shown, the bare text when only
    // the text changes, and "hidden" when it goes.
    QStringList banners;
    // The updater closes the database just before it starts the installer and reopens it only if
    // that start fails, so 1 and 0 mean a started installer, and 1 and 1 a failed start.
    int closes = 0, reopens = 0;
    QStringList started, pages, pauses;
    // What the recorded start reports back. It is read at the moment of the call, so a test may
    // set it at any time before the run.
    bool startWorks = true;
    // Copied into the host when host() is called, so it has to be set before that. Null means the
    // update runs without a main window.
    QWidget* window = nullptr; // the main window
    int closeWindowCalls = 0;

    // The callbacks hold this Recorder's address, so it must outlive the Updater built from them;
    // the tests declare it first. Calling this also creates the settings folder, which the proxy
    // and credential tests then write into.
    maintenance::UpdateHost host(int runCount = 12) {
        maintenance::UpdateHost h;
        h.settingsFolder = home.file("settings/");
        QDir().mkpath(h.settingsFolder);
        h.buildCode = "5030";
        // Ends up as the last part of the user agent: the default 12 is the "_12" the table test
        // looks for.
        h.runCount = runCount;
        h.showBanner = [this](const QString& text, const QColor& c) { banners << c.name() + ":" + text; };
        // A text equal to the last entry is dropped, so a progress text set again and again leaves
        // one entry and the list does not depend on how often the updater refreshes it.
        h.setBannerText = [this](const QString& text) {
            if (banners.isEmpty() || banners.last() != text) banners << text;
        };
        h.hideBanner = [this] { banners << "hidden"; };
        h.closeDatabase = [this] { ++closes; };
        h.reopenDatabase = [this] {
            ++reopens;
            return true;
        };
        h.window = window;
        h.closeWindow = [this] { ++closeWindowCalls; };
        return h;
    }
    // Replaces what the updater would do to the machine (start a program, open a page, wait) with
    // entries in the lists above, and shortens its limits. Callers may change the returned value
    // before they hand it to the Updater.
    maintenance::UpdateReach reach(const QString& base) {
        maintenance::UpdateReach r;
        r.serverBase = base;
        r.desktopFolder = home.file("Desktop");
        r.temporaryFolder = home.file("tmp");
        QDir().mkpath(r.temporaryFolder);
        r.connectTimeoutSeconds = 2;
        // The program's limits, shrunk to keep the tests short.
        r.smallRequestsMs = 4000;
        // The least rate stays at the program's 10 KB/s, so about 10 KB must come within each
        // second. A server that stalls for 4000 ms brings nothing in that time and is given up.
        r.packageRateWindowMs = 1000;
        // Keeps the path for the checks and answers with startWorks. The ARealInstallerRuns test
        // clears this callback to get the program's own start.
        r.startInstaller = [this](const QString& path) {
            started << path;
            return startWork(path);
        };
        r.openPage = [this](const QString& url) {
            pages << url;
            return true;
        };
        // Notes the length instead of waiting, so a pause costs the tests no time and can still be
        // compared, such as the "800" of the disconnected case.
        r.pause = [this](int ms) { pauses << QString::number(ms); };
        return r;
    }
    bool startWork(const QString&) const { return startWorks; }
    // Lists what a run left in the temporary folder, subfolders included, since the updater
    // unpacks into a private folder of its own there.
    QStringList temporaryEntries() const {
        return QDir(home.file("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

// The first dialog of the check at start. Answer 6 opens the history page; answer 7 leaves it
// closed and puts a hint into the question that follows.
const QString kHistoryQuestion = "アップデートを確認しました。(C-520)\r\n\r\n変更履歴を表示しますか？";
// Builds the second dialog's text. The hint stands between two blank lines, and those stay when it
// is empty: runQuestion("") has four line breaks in a row before the next sentence.
QString runQuestion(const QString& hint) {
    return "アップデートを実行しますか？\r\n\r\n" + hint +
           "\r\n\r\nアップデートできない場合はグリッドのサブメニューから\r\n\r\n"
           "『 MIRUSOKA請求書2014 最新版のダウンロード 』でアップデートして下さい。";
}
// The last word of a manual download that worked. The name before を実行すると is what the user is told
// to run, and TheManualDownloadReplacesTheDesktopInstallers reads it out of this text and looks
// for that file.
const QString kDesktopNotice = "『 デスクトップ 』に『 Tamv_2014_DERU.exe 』をダウンロードしました。\r\n\r\n"
                               "『 Tamv_2014_DERU.exe 』を実行すると『 インストール 』を開始します。\r\n\r\n"
                               "実行する前に、『 MIRUSOKA請求書2014 』は『 終了 』させてください。";
const QString kPath = "/member/Tamv_2011/";
// The five requests of a full run in order: probe, version, check text, HEAD and GET of the
// package. The cases cut it with mid(0, n) to say how far a run came; mid(0, 4) means refused
// after HEAD. It uses kPath, so it has to stand below it.
const QStringList kWholeRun{"GET /__CONNECT__", "GET " + kPath + "Tamv_2011",
                            "GET " + kPath + "Tamv_2011_chks", "HEAD " + kPath + "Tamv_2011.jpg",
                            "GET " + kPath + "Tamv_2011.jpg"};

// ---------------------------------------------------------------- the table

struct UpdateCase {
    // The case's description, which testNameOf turns into the name of the test.
    const char* what;
    // Passed to HTTP_UPDATE. True stands for the download the user asked for: it skips the version
    // request and both questions, and ends on the desktop instead of starting the installer.
    bool manual = false;
    // Changes to the site before the run.
    std::function<void(Site&)> setUp;
    // One answer per dialog, in order, so the list is as long as messages. 6 agrees to a question
    // and 7 declines it; 6 also closes a plain notice.
    QList<int> answers;
    // What HTTP_UPDATE returns. It is true just for a started installer, so a manual download that
    // worked is false as well.
    bool result = false;
    QStringList messages;
    QStringList requests; // "METHOD path", in order
    bool installerStarted = false;
};

// Carries no state of its own; each case builds its Site and Recorder in the test body, so no case
// sees another's server or folders.
class UpdateCases : public ::testing::TestWithParam<UpdateCase> {};

// Found by GoogleTest through the argument's type. Without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const UpdateCase& c, std::ostream* os) {
    *os << c.what;
}

// Runs one row of the table: the site is changed first, then the update runs to its end inside
// HTTP_UPDATE, and the dialogs, requests and started programs it left behind are compared.
TEST_P(UpdateCases, AskChecksAndEnds) {
    const UpdateCase& c = GetParam();
    Site site;
    // A row with nullptr here keeps the working site as it is.
    if (c.setUp) c.setUp(site);
    Recorder rec;
    // Has to exist before the update runs, because HTTP_UPDATE asks its questions before it
    // returns.
    ScriptedDialogs dialogs(c.answers);
    Updater updater(rec.host(), rec.reach(site.server.base()));
    EXPECT_EQ(updater.HTTP_UPDATE(c.manual), c.result);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(site.asked(), c.requests);
    EXPECT_EQ(rec.started.size(), c.installerStarted ? 1 : 0);
    // The program's user agent on every request, credentials on the member pages only.
    const QRegularExpression agent("^TOBERA_5030_\\d+\\.\\d+_(64|32)_12$");
    // Runs over the requests that reached the server, including those it refused, so the user
    // agent is checked on failing runs too.
    for (const HttpTestRequest& r : site.server.requests()) {
        EXPECT_TRUE(agent.match(QString::fromLatin1(r.header("user-agent"))).hasMatch())
            << r.header("user-agent").data();
        if (r.path == "/__CONNECT__") {
            EXPECT_TRUE(r.header("authorization").isEmpty());
        }
    }
    // A manual download that worked belongs here as well: its installer has gone to the desktop,
    // so the private folder must be gone, and the database was not touched.
    if (!c.installerStarted) {
        // Nothing stays in the temporary folder, nothing was started.
        EXPECT_TRUE(rec.temporaryEntries().isEmpty()) << rec.temporaryEntries().join(",").toStdString();
        EXPECT_EQ(rec.closes, 0);
    }
}

// Shortens the server's answer to what the cases vary. claimed is the length announced in place of
// the body's own, with -1 for no false claim, and stallMs makes the server hold back.
HttpTestReply reply(int status, const QByteArray& body, qint64 claimed = -1, int stallMs = 0) {
    return HttpTestReply{status, body, {}, claimed, stallMs};
}

// Shown when the package came whole but its digest is not the check text.
const QString kCse = "アップデートの確認が出来ませんでした。(CSE001)";
// Shown when the package is refused for what it is: a length announced too large, or contents that
// cannot or must not be unpacked, although the digest was right.
const QString k10 = "アップデートの確認が出来ませんでした。(10)";
// Shown when the bytes did not all arrive: cut off, stalled, too slow, or fewer than HEAD had
// announced. The digest is not the judge here, so a cut download does not end in kCse.
const QString k05 = "アップデートが出来ませんでした。(05)";

// Each row gives, in this order, the name, manual, the change to the site, the answers, the
// result, the messages, the requests and whether the installer started. A row that leaves out the
// last value means false. The requests show at which step the run stopped.
INSTANTIATE_TEST_SUITE_P(Table, UpdateCases,
                         ::
                             testing::Values(UpdateCase{"a newer build installs after both questions",
                                                        false,
                                                        nullptr,
                                                        {6, 6},
                                                        true,
                                                        {kHistoryQuestion, runQuestion("")},
                                                        kWholeRun,
                                                        true},
                                             UpdateCase{
                                                 "no history puts the hint between the blank lines",
                                                 false,
                                                 nullptr,
                                                 {7, 7},
                                                 false,
                                                 {kHistoryQuestion,
                                                  runQuestion("変更履歴はユーザーのページで確認できます。")},
                                                 kWholeRun.mid(0, 2)},
                                             UpdateCase{"the same build ends silently",
                                                        false,
                                                        [](Site& s) {
                                                            // Equal to the running build, 5030, so there is
                                                            // nothing to offer: no dialog comes up and the check
                                                            // text is not asked for.
                                                            s.server.serveBytes("/member/Tamv_2011/Tamv_2011",
                                                                                "5030");
                                                        },
                                                        {},
                                                        false,
                                                        {},
                                                        kWholeRun.mid(0, 2)},
                                             UpdateCase{"a version that is no number counts as 0",
                                                        false,
                                                        [](Site& s) {
                                                            // The digits inside the tags are not picked out. If
                                                            // they were, 5031 would be newer than 5030 and the
                                                            // history question would appear.
                                                            s.server.serveBytes("/member/Tamv_2011/Tamv_2011",
                                                                                "<html>5031</html>");
                                                        },
                                                        {},
                                                        false,
                                                        {},
                                                        kWholeRun.mid(0, 2)},
                                             UpdateCase{"a failing probe says nothing",
                                                        false,
                                                        [](Site& s) {
                                                            // The probe is the first request, and its failure
                                                            // ends the run without a word. A user who is offline
                                                            // at start is not bothered, unlike with a version
                                                            // file that fails after a good probe.
                                                            s.server.serve("/__CONNECT__",
                                                                           [](const HttpTestRequest&) {
                                                                               return reply(404, "no");
                                                                           });
                                                        },
                                                        {},
                                                        false,
                                                        {},
                                                        kWholeRun.mid(0, 1)},
                                             UpdateCase{"a version file answered 404",
                                                        false,
                                                        [](Site& s) {
                                                            // The probe has answered by now, so the server is
                                                            // known to be there and the failure is told with a
                                                            // notice.
                                                            s.server.serve("/member/Tamv_2011/Tamv_2011",
                                                                           [](const HttpTestRequest&) {
                                                                               return reply(
                                                                                   404, "<html>gone</html>");
                                                                           });
                                                        },
                                                        {6},
                                                        false,
                                                        {"アップデートの確認ができませんでした。(C-850)"},
                                                        kWholeRun.mid(0, 2)},
                                             UpdateCase{"a redirect is not followed",
                                                        false,
                                                        [](Site& s) {
                                                            // Following the redirect would show twice: a third
                                                            // request in the list, and the question for the
                                                            // newer build, since 9999 is above 5030.
                                                            s.server.serve(
                                                                "/member/Tamv_2011/Tamv_2011",
                                                                [](const HttpTestRequest&) {
                                                                    return HttpTestReply{
                                                                        302,
                                                                        "",
                                                                        {{"Location", "/elsewhere"}},
                                                                        -1,
                                                                        0};
                                                                });
                                                            s.server.serveBytes("/elsewhere", "9999");
                                                        },
                                                        {6},
                                                        false,
                                                        {"アップデートの確認ができませんでした。(C-850)"},
                                                        kWholeRun.mid(0, 2)},
                                             UpdateCase{"wrong member credentials are refused with 401",
                                                        false,
                                                        [](Site& s) {
                                                            // The updater still sends its usual credential, so
                                                            // the first member page, the version file, is
                                                            // refused. The probe needs none and passes, which
                                                            // makes two requests.
                                                            s.server.requireBasic("/member/", "Wepa_8352",
                                                                                  "other");
                                                        },
                                                        {6},
                                                        false,
                                                        {"アップデートの確認ができませんでした。(C-850)"},
                                                        kWholeRun.mid(0, 2)},
                                             UpdateCase{"a check text that cannot be fetched ends silently",
                                                        false,
                                                        [](Site& s) {
                                                            // Both questions have been agreed to by now, yet no
                                                            // third dialog follows, and the package is not asked
                                                            // for because there would be nothing to check it
                                                            // against.
                                                            s.server.serve("/member/Tamv_2011/Tamv_2011_chks",
                                                                           [](const HttpTestRequest&) {
                                                                               return reply(404, "no");
                                                                           });
                                                        },
                                                        {6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion("")},
                                                        kWholeRun.mid(0, 3)},
                                             UpdateCase{"an upper-case check text never matches",
                                                        false,
                                                        [](Site& s) {
                                                            // The digits are right but for their case, so this
                                                            // row pins an exact comparison. All five requests
                                                            // are made, because the digest can be compared only
                                                            // once the package is there.
                                                            s.server.serveBytes(
                                                                "/member/Tamv_2011/Tamv_2011_chks",
                                                                md5(s.package).toUpper());
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), kCse},
                                                        kWholeRun},
                                             UpdateCase{"an empty check text never matches",
                                                        false,
                                                        [](Site& s) {
                                                            // An empty check text must count as a mismatch and
                                                            // not as leave to skip the check.
                                                            s.server.serveBytes(
                                                                "/member/Tamv_2011/Tamv_2011_chks", "");
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), kCse},
                                                        kWholeRun},
                                             UpdateCase{"an HTML page for a check text never matches",
                                                        false,
                                                        [](Site& s) {
                                                            // The right digest is in the page, so a search for
                                                            // it would succeed. The whole text has to be the
                                                            // digest.
                                                            s.server.serveBytes(
                                                                "/member/Tamv_2011/Tamv_2011_chks",
                                                                "<html><body>" + md5(s.package) +
                                                                    "</body></html>");
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), kCse},
                                                        kWholeRun},
                                             UpdateCase{"a check text with spaces and a line end matches",
                                                        false,
                                                        [](Site& s) {
                                                            // White space at both ends is taken off before the
                                                            // comparison; this is what lets the default site end
                                                            // its check text with a line end.
                                                            s.server.serveBytes(
                                                                "/member/Tamv_2011/Tamv_2011_chks",
                                                                "  " + md5(s.package) + "  \r\n");
                                                        },
                                                        {6, 6},
                                                        true,
                                                        {kHistoryQuestion, runQuestion("")},
                                                        kWholeRun,
                                                        true},
                                             UpdateCase{"a 2 GB length is refused before the download",
                                                        false,
                                                        [](Site& s) {
                                                            // HEAD alone must settle it: the run stops after
                                                            // four requests. GET would bring one byte under the
                                                            // same claim, so a run that went on would show as a
                                                            // fifth request.
                                                            s.server.serve("/member/Tamv_2011/Tamv_2011.jpg",
                                                                           [](const HttpTestRequest& r) {
                                                                               // The length is computed in 64 bits, because 2 *
                                                                               // 1024 * 1024 * 1024 is 2147483648, one more than a
                                                                               // 32-bit int holds.
                                                                               return reply(
                                                                                   200,
                                                                                   r.method == "HEAD"
                                                                                       ? QByteArray()
                                                                                       : QByteArray("x"),
                                                                                   2LL * 1024 * 1024 * 1024);
                                                                           });
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), k10},
                                                        kWholeRun.mid(0, 4)},
                                             UpdateCase{"a body shorter than its length fails the download",
                                                        false,
                                                        [](Site& s) {
                                                            // The handler keeps a reference to the Site that
                                                            // owns the server, so it reads the package at the
                                                            // time of the request and copies nothing. The Site
                                                            // is a local of the test and outlives the run.
                                                            s.server.serve(
                                                                "/member/Tamv_2011/Tamv_2011.jpg",
                                                                [&s](const HttpTestRequest&) {
                                                                    // Announces the full length and sends half. The
                                                                    // message is k05 and not kCse, so the missing bytes
                                                                    // are noticed before the digest is looked at.
                                                                    return reply(
                                                                        200,
                                                                        s.package.left(s.package.size() / 2),
                                                                        s.package.size());
                                                                });
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), k05},
                                                        kWholeRun},
                                             UpdateCase{"a length the download does not reach fails it",
                                                        false,
                                                        [](Site& s) {
                                                            s.server.serve(
                                                                "/member/Tamv_2011/Tamv_2011.jpg",
                                                                [&s](const HttpTestRequest& r) {
                                                                    // HEAD promises ten bytes more than GET then
                                                                    // delivers under its own correct length. The
                                                                    // transfer itself is complete and the digest would
                                                                    // match, so the failure comes from holding the
                                                                    // download against HEAD's length.
                                                                    return r.method == "HEAD"
                                                                               ? reply(200, {},
                                                                                       s.package.size() + 10)
                                                                               : reply(200, s.package);
                                                                });
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), k05},
                                                        kWholeRun},
                                             UpdateCase{"a download that stalls is given up",
                                                        false,
                                                        [](Site& s) {
                                                            s.server.serve("/member/Tamv_2011/Tamv_2011.jpg",
                                                                           [&s](const HttpTestRequest& r) {
                                                                               // HEAD is answered at once so that the run reaches
                                                                               // the download. GET then stalls for 4000 ms, four
                                                                               // times the rate window of 1000 ms set in
                                                                               // Recorder::reach.
                                                                               return reply(
                                                                                   200, s.package, -1,
                                                                                   r.method == "HEAD" ? 0
                                                                                                      : 4000);
                                                                           });
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), k05},
                                                        kWholeRun},
                                             UpdateCase{
                                                 "a package climbing out of its folder is not unpacked",
                                                 false,
                                                 [](Site& s) {
                                                     // The package is replaced whole, and the site's
                                                     // check text follows it, so the digest matches and
                                                     // the refusal comes from the member's name.
                                                     s.package = maintenance_fixture::archiveNaming(
                                                         "../evil", kInstaller);
                                                 },
                                                 {6, 6, 6},
                                                 false,
                                                 {kHistoryQuestion, runQuestion(""), k10},
                                                 kWholeRun},
                                             UpdateCase{"an HTML page as the package is not unpacked",
                                                        false,
                                                        [](Site& s) {
                                                            // The digest is that of the page itself, so the
                                                            // check passes and it is the unpacking that finds no
                                                            // archive, hence k10 and not kCse.
                                                            s.package =
                                                                "<html><body>maintenance</body></html>";
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""), k10},
                                                        kWholeRun},
                                             UpdateCase{"a package without the installer",
                                                        false,
                                                        [](Site& s) {
                                                            // The archive is in order and its digest right, but
                                                            // there is nothing in it to start, which has a
                                                            // number of its own in the message.
                                                            s.package = maintenance_fixture::archiveOf(
                                                                {{"readme.txt", "x"}});
                                                        },
                                                        {6, 6, 6},
                                                        false,
                                                        {kHistoryQuestion, runQuestion(""),
                                                         "アップデートの確認が出来ませんでした。(107)"},
                                                        kWholeRun},
                                             UpdateCase{
                                                 "the manual download takes any build onto the desktop",
                                                 true,
                                                 [](Site& s) {
                                                     // Far below the running build, which would end a
                                                     // check at start. The manual run leaves the version
                                                     // request out, so kWholeRun[1] is missing from the
                                                     // expected list.
                                                     s.server.serveBytes("/member/Tamv_2011/Tamv_2011", "1");
                                                 },
                                                 {6},
                                                 false,
                                                 {kDesktopNotice},
                                                 {kWholeRun[0], kWholeRun[2], kWholeRun[3], kWholeRun[4]}},
                                             UpdateCase{"a manual download that stalls says so",
                                                        true,
                                                        [](Site& s) {
                                                            // The same stall as in the check at start, but the
                                                            // text speaks of the download and not of the update,
                                                            // and it is the one dialog of the run.
                                                            s.server.serve("/member/Tamv_2011/Tamv_2011.jpg",
                                                                           [&s](const HttpTestRequest& r) {
                                                                               return reply(
                                                                                   200, s.package, -1,
                                                                                   r.method == "HEAD" ? 0
                                                                                                      : 4000);
                                                                           });
                                                        },
                                                        {6},
                                                        false,
                                                        {"ダウンロードが出来ませんでした。(05)"},
                                                        {kWholeRun[0], kWholeRun[2], kWholeRun[3],
                                                         kWholeRun[4]}}),
                         [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// ---------------------------------------------------------------- more

TEST(Update, TheInstallerStartedIsTheCheckedOneInAPrivateFolder) {
    // The default site and two agreements: the plain successful run, looked at more closely than
    // the table does.
    Site site;
    Recorder rec;
    ScriptedDialogs dialogs({6, 6});
    Updater updater(rec.host(), rec.reach(site.server.base()));
    ASSERT_TRUE(updater.HTTP_UPDATE(false));
    // Asserted, because first() on an empty list would end the whole test program.
    ASSERT_EQ(rec.started.size(), 1);
    const QFileInfo installer(rec.started.first());
    EXPECT_EQ(installer.fileName(), "Tamv_2014_DERU.exe");
    EXPECT_TRUE(installer.isAbsolute());
    EXPECT_EQ(readBytes(installer.filePath()), kInstaller);
    EXPECT_TRUE(installer.isExecutable());
    // The folder is the user's alone and holds nothing but the installer.
    const QFileInfo folder(installer.path());
    // installer.path() is the private folder, so the path of that folder is its parent: the
    // private folder lies directly in the temporary folder given to the updater.
    EXPECT_EQ(folder.path(), QDir(rec.home.file("tmp")).absolutePath());
    // Masks out the group's and others' read and execute bits and expects none of them set, so
    // other accounts can neither list the folder nor enter it.
    EXPECT_EQ(folder.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    // The package also holds a readme.txt. That it is missing here shows that the installer alone
    // is written out.
    EXPECT_EQ(QDir(folder.filePath()).entryList(QDir::Files), QStringList{"Tamv_2014_DERU.exe"});
    // The database was closed before the start and not opened again.
    EXPECT_EQ(rec.closes, 1);
    EXPECT_EQ(rec.reopens, 0);
    // The first answer was 6, so the history page was opened, once, below the server's base and
    // outside the member path.
    EXPECT_EQ(rec.pages, QStringList{site.server.base() + "/Tamv_2011_rireki.html"});
    // The banner showed the download and went.
    ASSERT_GE(rec.banners.size(), 2);
    // The text after the colon includes the wide spaces the banner is padded with.
    EXPECT_EQ(rec.banners.first(), "#000000:　ダウンロード中です。　");
    EXPECT_EQ(rec.banners.last(), "hidden");
}

// The one path on which the database is reopened: it is closed for the installer, the start fails,
// and the program has to go on working with it. The third answer is for the notice, and the
// private folder is removed as after other failures.
TEST(Update, AnInstallerThatCannotStartReopensTheDatabase) {
    Site site;
    Recorder rec;
    rec.startWorks = false;
    ScriptedDialogs dialogs({6, 6, 6});
    Updater updater(rec.host(), rec.reach(site.server.base()));
    EXPECT_FALSE(updater.HTTP_UPDATE(false));
    EXPECT_EQ(rec.closes, 1);
    EXPECT_EQ(rec.reopens, 1);
    EXPECT_TRUE(dialogs.messages().last().startsWith("インストーラを起動できませんでした。"));
    EXPECT_TRUE(rec.temporaryEntries().isEmpty());
}

// Runs the updater with its real way of starting a program, so this covers what the recorded start
// in the other tests skips: the file can be executed and gets its working folder.
TEST(Update, ARealInstallerRuns) {
    Site site;
    TempFolder out;
    const QString marker = out.file("ran");
    // The script writes its working folder into a marker. The marker lies in a folder of the
    // test's own, outside what the updater creates and removes.
    site.package = maintenance_fixture::archiveOf(
        {{"Tamv_2014_DERU.exe", "#!/bin/sh\necho \"$PWD\" > '" + marker.toUtf8() + "'\n"}});
    Recorder rec;
    maintenance::UpdateReach reach = rec.reach(site.server.base());
    reach.startInstaller = nullptr; // the program's own start
    ScriptedDialogs dialogs({6, 6});
    Updater updater(rec.host(), reach);
    ASSERT_TRUE(updater.HTTP_UPDATE(false));
    QElapsedTimer t;
    t.start();
    // The start does not wait for the installer, so the marker is looked for every 20 ms for at
    // most ten seconds.
    while (!QFileInfo::exists(marker) && t.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(marker));
    // It ran in its own folder.
    QThread::msleep(50);
    // The shell creates the marker before echo writes into it, so a file that exists may still be
    // empty for a moment. The name of the private folder is not known here, so just the start of
    // the path is compared.
    EXPECT_TRUE(readBytes(marker).trimmed().startsWith(QDir(rec.home.file("tmp")).absolutePath().toUtf8()));
}

// Looks at the disk where the table row looks at the message.
TEST(Update, NothingClimbsOutOfTheFolderUnderACorrectDigest) {
    Site site;
    site.package = maintenance_fixture::archiveNaming("../evil", kInstaller);
    Recorder rec;
    ScriptedDialogs dialogs({6, 6, 6});
    Updater updater(rec.host(), rec.reach(site.server.base()));
    EXPECT_FALSE(updater.HTTP_UPDATE(false));
    // This is where "../evil" leads from the temporary folder, and the path below is where it
    // leads from a private folder inside it. Both have to stay empty.
    EXPECT_FALSE(QFileInfo::exists(rec.home.file("evil")));
    EXPECT_FALSE(QFileInfo::exists(rec.home.file("tmp/evil")));
    EXPECT_TRUE(rec.temporaryEntries().isEmpty());
}

TEST(Update, TheManualDownloadReplacesTheDesktopInstallers) {
    Site site;
    Recorder rec;
    // Two installers of earlier downloads: one has the name of the new file and must be
    // overwritten, the other has an older name and must be removed.
    writeBytes(rec.home.file("Desktop/Tamv_2014_DERU.exe"), "old");
    writeBytes(rec.home.file("Desktop/Tamv_2011_DERU.exe"), "older");
    ScriptedDialogs dialogs({6});
    Updater updater(rec.host(), rec.reach(site.server.base()));
    // False although the download worked, since the result stands for a started installer.
    EXPECT_FALSE(updater.HTTP_UPDATE(true));
    EXPECT_EQ(readBytes(rec.home.file("Desktop/Tamv_2014_DERU.exe")), kInstaller);
    EXPECT_FALSE(QFileInfo::exists(rec.home.file("Desktop/Tamv_2011_DERU.exe")));
    // The file the notice tells the user to run is the one on the desktop.
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Takes the bracketed name that stands right before を実行すると. Brackets are excluded from the
    // capture so that it cannot begin at an earlier 『 and run across several names.
    static const QRegularExpression toRun("『 ([^『』]+) 』を実行すると");
    const QRegularExpressionMatch named = toRun.match(dialogs.messages().first());
    ASSERT_TRUE(named.hasMatch()) << dialogs.messages().first().toStdString();
    EXPECT_EQ(readBytes(rec.home.file("Desktop/" + named.captured(1))), kInstaller);
    // The package's other member stays off the desktop.
    EXPECT_FALSE(QFileInfo::exists(rec.home.file("Desktop/readme.txt")));
    EXPECT_TRUE(rec.started.isEmpty());
}

// A package the disk cannot take (full, or failing) is not taken for a
// network that cut off: the notice names the file and why, the desktop's
// installer stays, and nothing is left in the private folder.
TEST(Update, APackageTheDiskCannotTakeNamesTheFileAndWhy) {
    // Three file operations by two errors make six runs, each with its own site, folders and
    // dialogs.
    for (const platform::FileOp failing :
         {platform::FileOp::Create, platform::FileOp::Write, platform::FileOp::Read}) {
        for (const int error : {ENOSPC, EIO}) {
            SCOPED_TRACE(std::to_string(int(failing)) + ", " + std::to_string(error));
            Site site;
            Recorder rec;
            writeBytes(rec.home.file("Desktop/Tamv_2014_DERU.exe"), "old");
            ScriptedDialogs dialogs({6});
            Updater updater(rec.host(), rec.reach(site.server.base()));
            {
                // The fault lives in its own block, so it is lifted before the checks below read
                // files themselves; otherwise a failing Read could hit them.
                const testing_support::FirstOperationFails fault(failing, error);
                EXPECT_FALSE(updater.HTTP_UPDATE(true));
                // Shows that the chosen operation was really reached and failed. Without it a run
                // that never came to that operation would prove nothing.
                EXPECT_TRUE(fault.failed());
            }
            ASSERT_EQ(dialogs.messages().size(), 1);
            const QString notice = dialogs.messages().first();
            EXPECT_TRUE(notice.startsWith("ダウンロードが出来ませんでした。(05)\r\n\r\n"))
                << notice.toStdString();
            // The file named is the package as it is downloaded, not the installer inside it: the
            // disk fails before anything is unpacked.
            EXPECT_TRUE(notice.contains("Tamv_2011.jpg")) << notice.toStdString();
            EXPECT_TRUE(notice.contains(platform::errnoWords(error, true))) << notice.toStdString();
            // The old installer is still whole, so the desktop is not touched until the new one is
            // ready.
            EXPECT_EQ(readBytes(rec.home.file("Desktop/Tamv_2014_DERU.exe")), "old");
            EXPECT_TRUE(rec.temporaryEntries().isEmpty());
        }
    }
}

// ---------------------------------------------------------------- the system's connection

struct ConnectionCase {
    const char* what;
    // What the replaced system query answers, if the updater asks it at all.
    platform::NetworkState state;
    bool probeAnswers;
    QList<int> answers;
    bool result;
    QStringList messages;
    // Just as many of the first banners as are listed here are compared, since a run that goes on
    // adds further entries for the progress and the end of the download.
    QStringList banners;
    QStringList requests;
    QStringList pauses;
    // Whether the system is asked for its state. It is asked once, and only after the probe has
    // answered.
    bool stateAsked;
};

class UpdateConnection : public ::testing::TestWithParam<ConnectionCase> {};

void PrintTo(const ConnectionCase& c, std::ostream* os) {
    *os << c.what;
}

// Shows the order of the two checks: the probe comes first, and the system's state matters only
// when it has been answered. Unknown counts as connected, so a machine without a network service
// can still update.
TEST_P(UpdateConnection, OnlyAKnownDisconnectionStopsIt) {
    const ConnectionCase& c = GetParam();
    Site site;
    if (!c.probeAnswers)
        site.server.serve("/__CONNECT__", [](const HttpTestRequest&) {
            return HttpTestReply{404, "no", {}, -1, 0};
        });
    Recorder rec;
    maintenance::UpdateReach reach = rec.reach(site.server.base());
    int asked = 0;
    // Counts the calls as well as answering them, which lets the test tell a state that was
    // ignored from one that was not asked for.
    reach.networkState = [&] {
        ++asked;
        return c.state;
    };
    ScriptedDialogs dialogs(c.answers);
    Updater updater(rec.host(), reach);
    EXPECT_EQ(updater.HTTP_UPDATE(false), c.result);
    EXPECT_EQ(dialogs.messages(), c.messages);
    // The banner says it for the pause, red, then goes; a run that goes on
    // shows the download's black banner instead.
    EXPECT_EQ(rec.banners.mid(0, c.banners.size()), c.banners);
    EXPECT_EQ(site.asked(), c.requests);
    // The one pause is the time the red banner stands before it is hidden, so runs that go on have
    // none.
    EXPECT_EQ(rec.pauses, c.pauses);
    EXPECT_EQ(asked, c.stateAsked ? 1 : 0);
    EXPECT_EQ(rec.started.size(), c.result ? 1 : 0);
    if (!c.result) {
        EXPECT_TRUE(rec.temporaryEntries().isEmpty());
    }
}

// Both questions with the history opened: the messages of a run that the connection check let
// through.
const QStringList kOnAfterTheProbe{kHistoryQuestion, runQuestion("")};

// The first and last row have the same Disconnected state and differ in the probe: answered, the
// notice and the red banner appear; failed, the run ends silently and the state is not even asked
// for.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateConnection,
    ::testing::Values(ConnectionCase{"disconnected: the notice and the banner, nothing fetched",
                                     platform::NetworkState::Disconnected,
                                     true,
                                     {6},
                                     false,
                                     {"not coonect Internet"},
                                     {"#ff0000:　インターネットに接続していません。　", "hidden"},
                                     {"GET /__CONNECT__"},
                                     {"800"},
                                     true},
                      ConnectionCase{"unknown: the update goes on",
                                     platform::NetworkState::Unknown,
                                     true,
                                     {6, 6},
                                     true,
                                     kOnAfterTheProbe,
                                     {"#000000:　ダウンロード中です。　"},
                                     kWholeRun,
                                     {},
                                     true},
                      ConnectionCase{"connected: the update goes on",
                                     platform::NetworkState::Connected,
                                     true,
                                     {6, 6},
                                     true,
                                     kOnAfterTheProbe,
                                     {"#000000:　ダウンロード中です。　"},
                                     kWholeRun,
                                     {},
                                     true},
                      ConnectionCase{"a failing probe says nothing, not even that there is no connection",
                                     platform::NetworkState::Disconnected,
                                     false,
                                     {},
                                     false,
                                     {},
                                     {},
                                     {"GET /__CONNECT__"},
                                     {},
                                     false}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(NetworkState, TheSystemAnswersWithoutHoldingTheWindow) {
    // Whatever this machine's service says (or none at all), it says it at
    // once, the first time and after.
    platform::setNetworkStateForTests(nullptr);
    // The two answers are dropped because they depend on the machine. What counts is that both
    // calls together take less than three seconds.
    QElapsedTimer t;
    t.start();
    platform::networkState();
    platform::networkState();
    EXPECT_LT(t.elapsed(), 3000);
    // Puts a fixed answer back in place, so the tests that follow do not depend on this machine's
    // network.
    platform::setNetworkStateForTests([] { return platform::NetworkState::Unknown; });
}

// The refused connection counts as a failed probe, so the run ends with false and no dialog is
// scripted for it.
TEST(Update, ANoServerAtAllSaysNothing) {
    int port = 0;
    {
        // Takes a port the system handed out and closes the server at the end of the block, which
        // leaves a port on which nothing listens.
        HttpTestServer gone;
        port = gone.port();
    }
    Recorder rec;
    ScriptedDialogs dialogs;
    Updater updater(rec.host(), rec.reach(QString("http://127.0.0.1:%1").arg(port)));
    EXPECT_FALSE(updater.HTTP_UPDATE(false));
}

TEST(Update, ThePlaceholderServerIsNeverAsked) {
    Recorder rec;
    ScriptedDialogs dialogs;
    // Names ending in .invalid are reserved and do not resolve. The run has to end well within a
    // second, so it cannot be waiting for a name lookup or a connection.
    maintenance::UpdateReach reach = rec.reach("http://update.invalid");
    QElapsedTimer t;
    t.start();
    Updater updater(rec.host(), reach);
    EXPECT_FALSE(updater.HTTP_UPDATE(false));
    EXPECT_LT(t.elapsed(), 1000);
    // The base is read from the environment at each call, so the change below takes effect at
    // once. The variable is removed again at the end, so that later tests do not inherit it.
    qunsetenv("MIRUSOKA_UPDATE_URL");
    EXPECT_EQ(maintenance::updateServerBase(), "http://update.invalid");
    qputenv("MIRUSOKA_UPDATE_URL", "http://127.0.0.1:9");
    EXPECT_EQ(maintenance::updateServerBase(), "http://127.0.0.1:9");
    qunsetenv("MIRUSOKA_UPDATE_URL");
}

TEST(Update, AMissingCounterSendsMinusOne) {
    // The counter is the last part and is written with its sign, so -1 gives "_-1" where a known
    // count gives "_12".
    EXPECT_TRUE(QRegularExpression("^TOBERA_5030_\\d+\\.\\d+_(64|32)_-1$")
                    .match(maintenance::updateUserAgent("5030", -1))
                    .hasMatch());
}

// ---------------------------------------------------------------- proxy

struct ProxyCase {
    const char* what;
    // The lines of the settings file. "<port>" stands for the proxy's port, which is known only
    // once the proxy runs.
    QStringList file; // PROXY.ixi
    bool result;
    // 5 is a full run with all its requests through the proxy, 1 is a probe the proxy refused, and
    // 0 is a run that went straight to the server.
    int proxyRequests; // requests the proxy saw
};
void PrintTo(const ProxyCase& c, std::ostream* os) {
    *os << c.what;
}

class UpdateThroughProxy : public ::testing::TestWithParam<ProxyCase> {};

// Writes the proxy settings, runs a check at start and counts the requests on both servers, which
// shows the way they took.
TEST_P(UpdateThroughProxy, GoesWhereTheSettingsSay) {
    const ProxyCase& c = GetParam();
    Site site;
    HttpTestServer proxy;
    proxy.actAsProxy("proxyuser", "pass word");
    Recorder rec;
    maintenance::UpdateHost host = rec.host();
    QStringList lines;
    // The line is taken by value, because replace changes it in place and the case's own list is
    // const.
    for (QString line : c.file)
        lines << line.replace("<port>", QString::number(proxy.port()));
    // The file must be there before the update runs. Its folder exists because rec.host() made it.
    writeBytes(host.settingsFolder + "PROXY.ixi", cp932Lines(lines));
    // A refused probe ends the run before the first question, so those cases have no answers to
    // give.
    ScriptedDialogs dialogs(c.result ? QList<int>{6, 6} : QList<int>{});
    Updater updater(host, rec.reach(site.server.base()));
    EXPECT_EQ(updater.HTTP_UPDATE(false), c.result);
    EXPECT_EQ(proxy.requests().size(), c.proxyRequests);
    for (const HttpTestRequest& r : proxy.requests())
        EXPECT_TRUE(r.viaProxy);
    if (c.result) {
        // The server saw every request come through the proxy, without its credentials.
        EXPECT_EQ(site.asked(), kWholeRun);
        // The proxy's credential is meant for the proxy alone and must not be passed on to the
        // update server.
        for (const HttpTestRequest& r : site.server.requests())
            EXPECT_TRUE(r.header("proxy-authorization").isEmpty());
    }
}

// In the third row the password is there but the user is empty, so nothing is sent and the proxy
// refuses the probe. In the last row the text is no plain host name; the proxy setting is dropped
// and the run succeeds without it.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateThroughProxy,
    ::testing::Values(
        ProxyCase{"with its credentials",
                  {"[URL]=127.0.0.1", "[PORT]=<port>", "[USER_NAME]=proxyuser", "[PASSWORD]=pass word"},
                  true,
                  5},
        ProxyCase{"with a wrong password the probe fails",
                  {"[URL]=127.0.0.1", "[PORT]=<port>", "[USER_NAME]=proxyuser", "[PASSWORD]=wrong"},
                  false,
                  1},
        ProxyCase{"without a user no credentials are sent",
                  {"[URL]=127.0.0.1", "[PORT]=<port>", "[USER_NAME]=", "[PASSWORD]=pass word"},
                  false,
                  1},
        ProxyCase{"a server text that is a URL is no host: no proxy",
                  {"[URL]=http://127.0.0.1:<port>/", "[PORT]=<port>", "[USER_NAME]=proxyuser",
                   "[PASSWORD]=pass word"},
                  true,
                  0}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// ---------------------------------------------------------------- limits

// An answer, headers included, sent bytes at a time, one piece every ms.
HttpTestReply dripping(const QByteArray& body, int bytes, int everyMs) {
    // The five listed values are the same as in a plain answer; the two set below turn it into a
    // slow one. For example 8 * 1024 bytes every 100 ms make 80 KB/s.
    HttpTestReply r{200, body, {}, -1, 0};
    r.dripBytes = bytes;
    r.dripEveryMs = everyMs;
    return r;
}

// The site answers path with body, dripped.
void drip(Site& s, const QString& path, const QByteArray& body, int bytes, int everyMs) {
    // The values are copied into the handler, because it is called long after this function has
    // returned and the caller's body is often a temporary.
    s.server.serve(path.toLatin1(),
                   [body, bytes, everyMs](const HttpTestRequest&) { return dripping(body, bytes, everyMs); });
}

// Bytes that do not compress, so that the package is as large as they are.
QByteArray noise(qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    // The starting value is fixed, so each run gets the same bytes. It must not be zero: shifting
    // and xoring zero gives zero for ever, and the output would compress to almost nothing.
    quint32 x = 2463534242u;
    for (char& c : out) {
        // One step of a 32-bit xorshift generator per byte. The type is unsigned, so the bits
        // shifted out on the left are simply lost, and the low eight bits become the byte.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// The package, about 200 KB, with its GET dripped (its HEAD answered at once).
void dripPackage(Site& s, int bytes, int everyMs) {
    // Replaces the package before the handler is set; the check text follows it, so a download
    // that arrives whole is accepted and started.
    s.package = maintenance_fixture::archiveOf({{"Tamv_2014_DERU.exe", noise(200 * 1024)}});
    s.server.serve("/member/Tamv_2011/Tamv_2011.jpg", [&s, bytes, everyMs](const HttpTestRequest& r) {
        return r.method == "HEAD" ? reply(200, s.package) : dripping(s.package, bytes, everyMs);
    });
}

// Like UpdateCase, with a span of time added; the runs are all checks at start.
struct LimitCase {
    const char* what;
    std::function<void(Site&)> setUp;
    QList<int> answers;
    bool result;
    QStringList messages;
    QStringList requests;
    // The lower bound shows that the run really lasted until the limit and did not fail early for
    // another reason. The upper one leaves room for a busy machine but lies below what the slow
    // answer would take in full, where the case is about giving up.
    qint64 atLeastMs, atMostMs; // how long the update took
    // Limits of the package's own, shrunk.
    std::function<void(maintenance::UpdateReach&)> setUpReach = nullptr;
};

class UpdateLimits : public ::testing::TestWithParam<LimitCase> {};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.what;
}

// A slow server: the small requests share 1.5 s, the package must bring
// 16 KB/s on average over every half second.
TEST_P(UpdateLimits, ASlowServerIsGivenUpInTime) {
    const LimitCase& c = GetParam();
    Site site;
    c.setUp(site);
    Recorder rec;
    maintenance::UpdateReach reach = rec.reach(site.server.base());
    // One allowance for the small requests together, not one for each: what the probe uses up is
    // missing for the version file and the check text.
    reach.smallRequestsMs = 1500;
    // With the window of half a second below, 8 KB must come in each window. 1024 bytes every 200
    // ms are 5 KB/s and fail; 8 KB every 100 ms are 80 KB/s and pass.
    reach.packageMinBytesPerSecond = 16 * 1024;
    reach.packageRateWindowMs = 500;
    // Comes last, so that a case can override the limits set above.
    if (c.setUpReach) c.setUpReach(reach);
    ScriptedDialogs dialogs(c.answers);
    Updater updater(rec.host(), reach);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(updater.HTTP_UPDATE(false), c.result);
    const qint64 took = t.elapsed();
    // Both bounds cover the whole run, questions included, as the scripted dialogs answer at once.
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LE(took, c.atMostMs);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(site.asked(), c.requests);
    EXPECT_EQ(rec.started.size(), c.result ? 1 : 0);
    if (!c.result) {
        EXPECT_TRUE(rec.temporaryEntries().isEmpty());
    }
}

const QString kVersion = "/member/Tamv_2011/Tamv_2011";
const QString kCheck = "/member/Tamv_2011/Tamv_2011_chks";

// The first row would take 50 s for its 1000 bytes at one byte every 50 ms and is cut off after
// 1.5 s. Most rows end by a limit; three show that slow but sufficient, or fast, servers are left
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateLimits,
    ::testing::Values(
        LimitCase{"a probe that drips without end is given up silently",
                  [](Site& s) { drip(s, "/__CONNECT__", QByteArray(1000, 'o'), 1, 50); },
                  {},
                  false,
                  {},
                  kWholeRun.mid(0, 1),
                  1400,
                  3500},
        // Each of the two alone (about 0.9 s) would fit.
        LimitCase{"a probe and a version file share the time",
                  [](Site& s) {
                      // The two answers together need about 1.8 s, more than the 1.5 s they share.
                      // The probe gets through and the version file does not, so the failure is
                      // told with its notice and not passed over in silence.
                      drip(s, "/__CONNECT__", "ok", 4, 60);
                      drip(s, kVersion, "5031\r\n", 4, 60);
                  },
                  {6},
                  false,
                  {"アップデートの確認ができませんでした。(C-850)"},
                  kWholeRun.mid(0, 2),
                  1400,
                  3500},
        LimitCase{"a check text past the time left ends silently",
                  [](Site& s) { drip(s, kCheck, md5(s.package) + QByteArray(200, ' '), 1, 50); },
                  {6, 6},
                  false,
                  {kHistoryQuestion, runQuestion("")},
                  kWholeRun.mid(0, 3),
                  1400,
                  3500},
        LimitCase{"slow small answers within the time are taken",
                  [](Site& s) {
                      // The pieces are small enough to take more than half a second in all, which
                      // the lower bound checks, and large enough for the three answers to fit into
                      // 1.5 s together.
                      drip(s, "/__CONNECT__", "ok", 20, 100);
                      drip(s, kVersion, "5031", 20, 100);
                      drip(s, kCheck, md5(s.package), 40, 100);
                  },
                  {6, 6},
                  true,
                  {kHistoryQuestion, runQuestion("")},
                  kWholeRun,
                  500,
                  3500},
        LimitCase{"a package below the rate is given up",
                  [](Site& s) { dripPackage(s, 1024, 200); },
                  {6, 6, 6},
                  false,
                  {kHistoryQuestion, runQuestion(""), k05},
                  kWholeRun,
                  400,
                  3000},
        // About 2.5 s at 80 KB/s: five spans of the rate, none too slow.
        LimitCase{"a slow package above the rate comes whole",
                  [](Site& s) { dripPackage(s, 8 * 1024, 100); },
                  {6, 6},
                  true,
                  {kHistoryQuestion, runQuestion("")},
                  kWholeRun,
                  2000,
                  6000},
        // About 2.5 s at 80 KB/s, above the rate; its 200 KB may take 0.2 s
        // at 1 MB/s, and half a second more.
        LimitCase{"a slow package is given up at the time its length allows",
                  [](Site& s) { dripPackage(s, 8 * 1024, 100); },
                  {6, 6, 6},
                  false,
                  {kHistoryQuestion, runQuestion(""), k05},
                  kWholeRun,
                  600,
                  2000,
                  [](maintenance::UpdateReach& r) {
                      // About 0.2 s for the length and 0.5 s extra give 0.7 s. The row's upper
                      // bound of 2000 ms lies under the 2.5 s the whole package needs, so the run
                      // can meet it only by giving up.
                      r.packageAverageBytesPerSecond = 1024 * 1024;
                      r.packageExtraMs = 500;
                  }},
        // 1 GB would need 1024 s at 1 MB/s: the longest time, 0.8 s, holds.
        LimitCase{"a package announced at 1 GB is given up at the longest time",
                  [](Site& s) {
                      s.package = maintenance_fixture::archiveOf({{"Tamv_2014_DERU.exe", noise(200 * 1024)}});
                      s.server.serve("/member/Tamv_2011/Tamv_2011.jpg", [&s](const HttpTestRequest&) {
                          HttpTestReply r = dripping(s.package, 8 * 1024, 100);
                          // Both HEAD and GET claim 1 GB. That is still an accepted length, unlike
                          // the 2 GB of the first table, so the download begins and the time limit
                          // has to end it.
                          r.claimedLength = 1024LL * 1024 * 1024;
                          return r;
                      });
                  },
                  {6, 6, 6},
                  false,
                  {kHistoryQuestion, runQuestion(""), k05},
                  kWholeRun,
                  700,
                  2000,
                  [](maintenance::UpdateReach& r) {
                      r.packageAverageBytesPerSecond = 1024 * 1024;
                      // Caps the time worked out from the length, so a huge claim cannot buy a
                      // long wait.
                      r.packageMostMs = 800;
                  }},
        LimitCase{"a fast server is not hindered",
                  [](Site& s) {
                      // 1 MB sent without a drip. All the shrunk limits are in force, and none of
                      // them may stop a server that simply delivers.
                      s.package = maintenance_fixture::archiveOf({{"Tamv_2014_DERU.exe", noise(1 << 20)}});
                  },
                  {6, 6},
                  true,
                  {kHistoryQuestion, runQuestion("")},
                  kWholeRun,
                  0,
                  3000}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// The other tests shrink these limits, so this one looks at an UpdateReach nobody has changed, to
// pin what the program itself uses.
TEST(UpdateLimitDefaults, TheProgramWaitsTwentySecondsAtStartAndTenKilobytesASecondForThePackage) {
    const maintenance::UpdateReach reach;
    EXPECT_EQ(reach.smallRequestsMs, 20000);
    EXPECT_EQ(reach.packageMinBytesPerSecond, 10 * 1024);
    EXPECT_EQ(reach.packageRateWindowMs, 30000);
}

TEST(UpdateLimitDefaults, ThePackageMayTakeWhatItsLengthNeedsAtSixtyFourKilobytesASecondAndAtMostAnHour) {
    const maintenance::UpdateReach reach;
    // A length of 0 still leaves the fixed extra minute.
    EXPECT_EQ(maintenance::packageTimeLimitMs(0, reach), 60 * 1000);
    // 64 KB times 100 at 64 KB a second are 100 s, and the extra minute makes 160 s.
    EXPECT_EQ(maintenance::packageTimeLimitMs(64 * 1024 * 100, reach), 160 * 1000);
    // 100 MB: about 28 minutes.
    EXPECT_EQ(maintenance::packageTimeLimitMs(100 * 1024 * 1024, reach), (1600 + 60) * 1000);
    // The largest package accepted would need longer by its length, or just as long; the result
    // stops at one hour.
    EXPECT_EQ(maintenance::packageTimeLimitMs(maintenance::kMaxPackageBytes, reach), 60 * 60 * 1000);
    EXPECT_EQ(reach.installerMaxBytes, 256 * 1024 * 1024);
}

// ---------------------------------------------------------------- the package's members

QStringList entriesOf(const QString& folder) {
    // Hidden names are listed as well, so a leftover beginning with a dot would be noticed. A
    // folder that does not exist gives an empty list, which suits the checks that nothing was put
    // there.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A package with a member of zeros beside the installer: 16 MB packed into
// some 16 KB, or a member that claims 2 GB.
struct BombCase {
    const char* what;
    bool manual;
    // The order decides the outcome. The members are gone through from the front up to the
    // installer, so a large one behind it is not read, while one before it counts against the
    // bound.
    bool zerosFirst;
    // The member really holds 1000 bytes and only its size field is false, so it is the claim that
    // must be refused.
    bool claimsTwoGigabytes;
    bool unpacked; // the installer came out
};

class PackageBomb : public ::testing::TestWithParam<BombCase> {};

void PrintTo(const BombCase& c, std::ostream* os) {
    *os << c.what;
}

// Covers the check at start and the manual download with one body: the case decides how many
// dialogs come, where the installer ends up and what must be empty afterwards.
TEST_P(PackageBomb, OnlyTheInstallerIsWrittenAndNothingElseStays) {
    const BombCase& c = GetParam();
    Site site;
    // 16 << 20 is 16 MB, which is binding here because the shift comes before the choice. Zeros
    // compress so well that the download itself stays small.
    const std::pair<QString, QByteArray> zeros{"zeros.bin",
                                               QByteArray(c.claimsTwoGigabytes ? 1000 : 16 << 20, '\0')};
    const std::pair<QString, QByteArray> installer{"Tamv_2014_DERU.exe", kInstaller};
    site.package =
        maintenance_fixture::archiveOf(c.zerosFirst ? QList{zeros, installer} : QList{installer, zeros});
    if (c.claimsTwoGigabytes) {
        // The first member's size field, after the count, the name's length and the name.
        const qint32 claimed = INT32_MAX;
        // The field starts at byte 17: 4 for the count, 4 for the name's length and 9 for
        // "zeros.bin". This holds only with the zeros first, as in the row that sets the claim.
        // The check text is worked out later, from the changed package, so the digest still
        // matches.
        site.package.replace(4 + 4 + 9, 4, QByteArray(reinterpret_cast<const char*>(&claimed), 4));
    }
    Recorder rec;
    maintenance::UpdateReach reach = rec.reach(site.server.base());
    // The program's bound stands for the claim of 2 GB; 1 MB for the 16 MB.
    if (!c.claimsTwoGigabytes) reach.installerMaxBytes = 1 << 20;
    // The two questions of the check at start, and the last word but for a started installer.
    const bool installs = c.unpacked && !c.manual;
    // A check at start that installs has two questions, one that is refused has a third dialog for
    // the notice, and a manual run has the one notice; all are answered with 6.
    ScriptedDialogs dialogs(QList<int>((c.manual ? 0 : 2) + (installs ? 0 : 1), 6));
    Updater updater(rec.host(), reach);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(updater.HTTP_UPDATE(c.manual), installs);
    // Neither the 16 MB nor the claimed 2 GB may cost noticeable time before the run ends.
    EXPECT_LT(t.elapsed(), 2000);
    // value() gives an empty string when no dialog was shown, for the index -1, where last() would
    // end the test program.
    const QString last = dialogs.messages().value(dialogs.messages().size() - 1);
    if (!c.unpacked) {
        EXPECT_EQ(last, k10);
        EXPECT_TRUE(rec.temporaryEntries().isEmpty()) << rec.temporaryEntries().join(",").toStdString();
        EXPECT_TRUE(entriesOf(rec.home.file("Desktop")).isEmpty());
        EXPECT_TRUE(rec.started.isEmpty());
    } else if (c.manual) {
        EXPECT_EQ(last, kDesktopNotice);
        EXPECT_EQ(entriesOf(rec.home.file("Desktop")), QStringList{"Tamv_2014_DERU.exe"});
        EXPECT_EQ(readBytes(rec.home.file("Desktop/Tamv_2014_DERU.exe")), kInstaller);
        EXPECT_TRUE(rec.temporaryEntries().isEmpty());
    } else {
        // The private folder holds the installer alone, nothing else is there.
        ASSERT_EQ(rec.started.size(), 1);
        const QFileInfo started(rec.started.first());
        // One folder, and it is the one the installer was started from, so no second private
        // folder was left beside it.
        EXPECT_EQ(rec.temporaryEntries(), QStringList{started.dir().dirName()});
        EXPECT_EQ(entriesOf(started.path()), QStringList{"Tamv_2014_DERU.exe"});
        EXPECT_EQ(readBytes(started.filePath()), kInstaller);
    }
}

// The first two rows hold the same members in opposite order and end differently, and the two
// manual rows repeat that pair. The claim of 2 GB is tested before the installer, where it is
// read.
INSTANTIATE_TEST_SUITE_P(
    Table, PackageBomb,
    ::testing::Values(
        BombCase{"zeros after the installer are never read", false, false, false, true},
        BombCase{"zeros before the installer beyond the bound refuse it", false, true, false, false},
        BombCase{"a 2 GB claim before the installer refuses it", false, true, true, false},
        BombCase{"the manual download puts the installer alone on the desktop", true, false, false, true},
        BombCase{"the manual download of zeros first leaves nothing", true, true, false, false}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// ---------------------------------------------------------------- stopping the download

QPushButton* stopButton() {
    // Looks for the notice from outside, by a visible window with a button of this text, since the
    // updater hands out no pointer to it. Null means that no notice is showing, which the tests
    // also use to check that it has gone.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (QPushButton* button : top->findChildren<QPushButton*>())
                if (button->text() == "中止") return button;
    return nullptr;
}

struct StopCase {
    const char* what;
    bool manual;
    // What the user does while the notice stands. It gets the stop button, through which the
    // notice can be reached, and the main window.
    std::function<void(QPushButton& stop, QWidget& mainWindow)> act;
    // Whether the updater must ask the host to close the main window after it has stopped.
    bool mainWindowCloses;
};

class StopDownload : public ::testing::TestWithParam<StopCase> {};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.what;
}

// A package of 200 KB at 40 KB/s: five seconds unless stopped.
TEST_P(StopDownload, EndsAtOnceAndLeavesNothing) {
    // The test's own code waits inside HTTP_UPDATE, so the user's part is played by a timer that
    // fires while the update processes events.
    const StopCase& c = GetParam();
    Site site;
    dripPackage(site, 4 * 1024, 100);
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    Recorder rec;
    // Set before rec.host() is called below, as the host takes a copy of the pointer.
    rec.window = &mainWindow;
    maintenance::UpdateReach reach = rec.reach(site.server.base());
    // Far below the 40 KB/s of the drip, so the rate cannot end the download and only the user's
    // action can.
    reach.packageMinBytesPerSecond = 1024;
    // Once the notice has stood a little while, the user acts on it.
    QElapsedTimer shown;
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Looked up anew on each tick, because the notice does not exist until the download
        // begins.
        QPushButton* stop = stopButton();
        if (!stop || acted) return;
        if (!shown.isValid()) shown.start();
        if (shown.elapsed() < 300) return;
        // Set before the action, because a simulated click or a close can process events and let
        // the timer fire again.
        acted = true;
        // The notice belongs to the main window given in the host, so it stays in front of it.
        EXPECT_EQ(stop->window()->parentWidget(), &mainWindow);
        c.act(*stop, mainWindow);
    });
    poll.start(20);
    ScriptedDialogs dialogs(c.manual ? QList<int>{} : QList<int>{6, 6});
    Updater updater(rec.host(), reach);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(updater.HTTP_UPDATE(c.manual));
    // 300 ms of standing and the stop itself fit well; the whole package would need five seconds.
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_TRUE(acted);
    // No word beyond the questions: the user stopped it.
    EXPECT_EQ(dialogs.messages(),
              (c.manual ? QStringList{} : QStringList{kHistoryQuestion, runQuestion("")}));
    // The run was stopped during the GET, not before it, so the cleaning up below had a
    // half-written package to deal with.
    EXPECT_EQ(site.asked().last(), "GET /member/Tamv_2011/Tamv_2011.jpg");
    EXPECT_TRUE(rec.temporaryEntries().isEmpty()) << rec.temporaryEntries().join(",").toStdString();
    EXPECT_TRUE(entriesOf(rec.home.file("Desktop")).isEmpty());
    EXPECT_TRUE(rec.started.isEmpty());
    EXPECT_EQ(rec.banners.last(), "hidden");
    EXPECT_EQ(stopButton(), nullptr);
    // The main window closes only once the update has returned, through
    // its own closing.
    EXPECT_TRUE(mainWindow.isVisible());
    // An attempt to close the main window during the download is held back, noted, and carried out
    // through this callback once. The other ways of stopping must not close it.
    EXPECT_EQ(rec.closeWindowCalls, c.mainWindowCloses ? 1 : 0);
}

// In the third row the close goes to the main window and not to the notice: it stops the download
// and asks for the closing afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, StopDownload,
    ::testing::Values(StopCase{"by the button on its notice", false,
                               [](QPushButton& stop, QWidget&) { QTest::mouseClick(&stop, Qt::LeftButton); },
                               false},
                      StopCase{"by closing its notice", false,
                               [](QPushButton& stop, QWidget&) { stop.window()->close(); }, false},
                      StopCase{"by closing the main window", false,
                               [](QPushButton&, QWidget& main) { main.close(); }, true},
                      StopCase{"the manual download by its button", true,
                               [](QPushButton& stop, QWidget&) { QTest::mouseClick(&stop, Qt::LeftButton); },
                               false}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// Other windows still take no input, and closing them does not stop it.
// Gives each window shown with the stop notice's title.
class NoticeWatch : public QObject {
public:
    // Has to be set before the filter is installed, since calling an empty std::function throws.
    std::function<void(QWidget*)> shown;

protected:
    // Installed on the application, this sees the events of all its objects before they do. It
    // picks the Show events of top-level windows by their title and returns false throughout, so
    // it watches and holds nothing back.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->windowTitle() == "確認")
                shown(w);
        return false;
    }
};

// A click on another window and a close asked of it, as the notice comes up
// (the first events it lets through to be drawn) and while the package
// comes: both are eaten.
TEST(StopDownload, OnlyTheNoticeTakesInput) {
    // 0 ms acts on the first turn of events after the notice is shown, and 150 ms in the middle of
    // the download.
    for (const int afterMs : {0, 150}) {
        SCOPED_TRACE(afterMs);
        Site site;
        // 200 KB at 400 KB/s take about half a second, so the notice is still up at 150 ms and the
        // run still ends soon.
        dripPackage(site, 40 * 1024, 100);
        QWidget other;
        auto* button = new QPushButton("push", &other);
        int pushed = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++pushed; });
        other.show();
        QWidget mainWindow;
        mainWindow.show();
        Recorder rec;
        rec.window = &mainWindow;
        bool tried = false;
        // Starts as true, the wrong answer, so the check below fails if the attempt was never
        // made.
        bool otherClosed = true;
        NoticeWatch watch;
        watch.shown = [&](QWidget* notice) {
            // The notice is the timer's context, so the attempt is dropped if the notice has been
            // destroyed by then.
            QTimer::singleShot(afterMs, notice, [&, notice] {
                tried = notice->isVisible();
                QTest::mouseClick(button, Qt::LeftButton);
                // close() returns false when the window did not take the closing, which is what is
                // expected while the notice stands.
                otherClosed = other.close();
            });
        };
        qApp->installEventFilter(&watch);
        ScriptedDialogs dialogs({6, 6});
        Updater updater(rec.host(), rec.reach(site.server.base()));
        EXPECT_TRUE(updater.HTTP_UPDATE(false));
        // Taken off before the filter and the variables its callback refers to go out of scope.
        qApp->removeEventFilter(&watch);
        EXPECT_TRUE(tried) << "clicked while the notice showed";
        EXPECT_EQ(pushed, 0);
        EXPECT_FALSE(otherClosed);
        EXPECT_TRUE(other.isVisible());
        // The close was asked of a window that is not the main one, so it must neither stop the
        // download nor be carried over to the main window.
        EXPECT_EQ(rec.closeWindowCalls, 0);
    }
}

// ---------------------------------------------------------------- the member pages' credential

struct MemberCase {
    const char* what;
    // No value means that the file is not written at all, which is a different case from a file
    // without the key.
    std::optional<QStringList> file; // UPDATE.ixi
    // Serves as user name and password alike, and is what the server demands in this case.
    QByteArray credential;
};
void PrintTo(const MemberCase& c, std::ostream* os) {
    *os << c.what;
}

class MemberCredential : public ::testing::TestWithParam<MemberCase> {};

// The server accepts just the case's credential, so a full run already proves that the right one
// was sent; the checks after it look at the reading of the file and at the header itself.
TEST_P(MemberCredential, ComesFromTheSettingsOrIsTheMakersOwn) {
    const MemberCase& c = GetParam();
    Site site;
    // Takes the place of the demand made in Site's constructor.
    site.server.requireBasic("/member/", c.credential, c.credential);
    Recorder rec;
    maintenance::UpdateHost host = rec.host();
    // Written before the Updater is built, into the folder rec.host() has made.
    if (c.file) writeBytes(host.settingsFolder + "UPDATE.ixi", cp932Lines(*c.file));
    ScriptedDialogs dialogs({6, 6});
    Updater updater(host, rec.reach(site.server.base()));
    EXPECT_TRUE(updater.HTTP_UPDATE(false));
    EXPECT_EQ(maintenance::memberCredential(platform::SettingsRead::of(host.settingsFolder + "UPDATE.ixi")),
              QString::fromLatin1(c.credential));
    // Basic authentication is the Base64 form of user and password joined by a colon, here the
    // same text twice.
    const QByteArray sent = "Basic " + (c.credential + ':' + c.credential).toBase64();
    ASSERT_EQ(site.asked(), kWholeRun);
    // The probe lies outside the member path, so for it the header must be missing, which reads as
    // an empty value.
    for (const HttpTestRequest& r : site.server.requests())
        EXPECT_EQ(r.header("authorization"), r.path.startsWith("/member/") ? sent : QByteArray())
            << r.path.data();
}

// A value of nothing but blanks is empty once trimmed and falls back like a missing key or a
// missing file.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberCredential,
    ::testing::Values(MemberCase{"without the file the maker's own", std::nullopt, "Wepa_8352"},
                      MemberCase{"the file's value", QStringList{"[MEMBER]=Kaiin_7031"}, "Kaiin_7031"},
                      MemberCase{"the value trimmed", QStringList{"[MEMBER]=  Kaiin_7031 "}, "Kaiin_7031"},
                      MemberCase{"an empty value the maker's own", QStringList{"[MEMBER]=  "}, "Wepa_8352"},
                      MemberCase{"without the key the maker's own", QStringList{"[OTHER]=x"}, "Wepa_8352"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// "UPDATE.ixi" that could not be read is said once, with why; the maker's
// credential stands in for the one it holds.
TEST(MemberCredentialUnread, IsSaidOnceAndTheMakersOwnStandsIn) {
    // Each error gets a run of its own, because the notice contains the words for it.
    for (const int error : {EIO, EACCES, EPERM, ESTALE}) {
        SCOPED_TRACE(error);
        Site site;
        site.server.requireBasic("/member/", "Wepa_8352", "Wepa_8352");
        Recorder rec;
        maintenance::UpdateHost host = rec.host();
        // The file holds a value the server above would refuse. The run can succeed only with the
        // built-in credential, so success shows that the file's value was not used.
        writeBytes(host.settingsFolder + "UPDATE.ixi", cp932Lines({"[MEMBER]=Kaiin_7031"}));
        // One answer more than a normal run has, for the notice about the file.
        ScriptedDialogs dialogs({6, 6, 6});
        Updater updater(host, rec.reach(site.server.base()));
        {
            // Fails the first opening of this one file and no other, and ends with the block, so
            // the check at the end can read the file.
            const testing_support::FirstOperationOnFails fails("UPDATE.ixi", platform::FileOp::Open, error);
            EXPECT_TRUE(updater.HTTP_UPDATE(false));
            ASSERT_TRUE(fails.failed());
        }
        ASSERT_EQ(site.asked(), kWholeRun);
        const QString unread = platform::unreadSettingsNotice(platform::ReadOrigin::failure(
            host.settingsFolder + "UPDATE.ixi", error, platform::errnoWords(error)));
        // The credential goes with four member requests, yet the notice must come once in the run
        // and not with each of them.
        EXPECT_EQ(dialogs.messages().count(unread), 1) << dialogs.messages().join(" | ").toStdString();
        // A file that could not be read must not be written over with a default: its value is
        // still there for the next run.
        EXPECT_EQ(readBytes(host.settingsFolder + "UPDATE.ixi"), cp932Lines({"[MEMBER]=Kaiin_7031"}));
    }
}

} // namespace

// ---------------------------------------------------------------- the window during a request

namespace {

// Counts the paint events that reach it, the one sign from outside that a window is still being
// redrawn while the test's code is inside HTTP_UPDATE.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The counterpart to the stop tests for the small requests, which show no notice: during the probe
// the window must go on painting, ignore clicks and keys, and refuse to close.
TEST(UpdateRequests, TheWindowRepaintsButTakesNoInputAndStaysOpen) {
    Site site;
    // Stalls long enough for the attempts at 300 ms to fall into the request, and stays under the
    // 5000 ms allowed for the small requests below.
    site.server.serve("/__CONNECT__", [](const HttpTestRequest&) { return reply(200, "ok", -1, 1500); });
    PaintCounter window;
    window.resize(200, 100);
    auto* button = new QPushButton("push", &window);
    int pushed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pushed; });
    window.show();
    // Lets the first painting happen now, so that the count taken next does not include it.
    QApplication::processEvents();
    const int paintsBefore = window.paints;
    // True until the timer has run, so a timer that did not fire during the update makes the check
    // fail.
    bool closed = true;
    // Fires inside HTTP_UPDATE if that processes events while it waits. The key is tried as well
    // as the mouse, as a space would press the button too.
    QTimer::singleShot(300, [&] {
        window.update();
        closed = window.close();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    });
    Recorder rec;
    ScriptedDialogs dialogs;
    maintenance::UpdateReach reach = rec.reach(site.server.base());
    reach.smallRequestsMs = 5000;
    Updater updater(rec.host(), reach);
    // The version file is not there: the probe alone is answered.
    site.server.serve("/member/Tamv_2011/Tamv_2011", [](const HttpTestRequest&) { return reply(200, "1"); });
    // The version is 1, below the running build, so the run ends silently and needs no scripted
    // answers.
    EXPECT_FALSE(updater.HTTP_UPDATE(false));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(pushed, 0);
    // The update() asked for by the timer was carried out, so paint events pass while input is
    // held back.
    EXPECT_GT(window.paints, paintsBefore);
    // Afterwards the window takes input again.
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly 1: the block is lifted when the update returns, and the clicks made during it were
    // dropped and not kept for later.
    EXPECT_EQ(pushed, 1);
}

} // namespace
