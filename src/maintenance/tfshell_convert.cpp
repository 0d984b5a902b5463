// The conversion window's commands over files of the older generation:
// one slip or estimate into the slip, old slips in bulk, old settings and
// parts lists.
#include "maintenance/conversion_files.h"
#include "maintenance/proxy_settings.h"
#include "maintenance/tfshell.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "slip/slip_compute.h"
#include "store/query_helpers.h"
#include "store/sqlite_db.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

namespace maintenance {
namespace {

const QString kNoSelection = QStringLiteral("ファイルの選択がありません。");
const QString kNoneValid = QStringLiteral("有効な選択ファイルがありません。\r\n\r\n戻ります。");
const QString kClearsSlip =
    QStringLiteral("現在表示している伝票データはクリアされます。\r\n\r\n読み込みますか？");
const QString kConverted = QStringLiteral("コンバートを終了しました。");

// The customers as the customer list shows them (by reading), the first
// of each name 1, name 2 and postal code.
QHash<QString, QString> customerCodes(store::SqliteDatabase* db) {
    QHash<QString, QString> codes;
    if (!db) return codes;
    db->visitRows(QStringLiteral("SELECT kcode, kname1, kname2, zip FROM kokyaku ORDER BY furi"), {},
                  [&](const store::SqliteRow& row) {
                      const QString key = customerKeyOf(store::UnescapeBackslash(row.text(1)),
                                                        store::UnescapeBackslash(row.text(2)),
                                                        store::UnescapeBackslash(row.text(3)));
                      if (!codes.contains(key)) codes.insert(key, row.text(0));
                  });
    return codes;
}

} // namespace

QStringList TFSHELL::selectedOfKind(const std::function<FileTaken(const QString&)>& taken,
                                    const QString& foreignNotice) {
    const QStringList selected = selectedFiles();
    if (selected.isEmpty()) {
        notice(kNoSelection);
        return {};
    }
    QStringList files;
    bool foreign = false;
    for (const QString& name : selected) {
        const FileTaken t = taken(name);
        if (t == FileTaken::Accepted) files << listed_ + QLatin1Char('/') + name;
        foreign = foreign || t == FileTaken::Foreign;
    }
    if (files.isEmpty()) {
        notice(kNoneValid);
        return {};
    }
    if (foreign) notice(foreignNotice);
    return files;
}

QString TFSHELL::oneSelected() {
    const QStringList selected = selectedFiles();
    if (selected.isEmpty()) {
        notice(kNoSelection);
        return {};
    }
    if (selected.size() > 1) {
        notice(QStringLiteral("ファイルの選択は１件にしてください。"));
        return {};
    }
    return selected.first();
}

void TFSHELL::readOneSlip() {
    const QString name = oneSelected();
    if (name.isEmpty()) return;
    if (!isOldSlipFile(name)) {
        notice(QStringLiteral("選択されたファイルは『 MIRUSOKA請求書 』のファイルではありません。"));
        return;
    }
    if (!ask(kClearsSlip)) return;
    try {
        target_.putSlip(READ_OLD_KVO_DATA(listed_ + QLatin1Char('/') + name));
    } catch (const OldFileError& e) {
        notice(e.message());
        return;
    }
    close();
}

void TFSHELL::readOneEstimate() {
    const QString name = oneSelected();
    if (name.isEmpty()) return;
    if (!isEstimateFile(name)) {
        notice(QStringLiteral("選択されたファイルは『 MIRUSOKA見積書 』のファイルではありません。"));
        return;
    }
    if (!ask(kClearsSlip)) return;
    const QString path = listed_ + QLatin1Char('/') + name;
    OldSlip slip;
    try {
        slip = fileExtension(name) == QStringLiteral(".321") ? READ_321(path) : READ_MIRUSOKA(path);
    } catch (const OldFileError& e) {
        notice(e.message());
        return;
    }
    target_.putSlip(slip);
    MITUMORI_FLG = true;
    if (slip.estimateTaxMode) {
        // The estimate's way of taxing and rounding is not the slip's: the
        // user is told where they differ.
        const int mode = *slip.estimateTaxMode;
        const int rounding = slip.estimateRounding.value_or(-1);
        const bool modeDiffers = target_.slipTaxMode() != mode;
        const bool roundingDiffers = rounding >= 0 && target_.slipRounding() != rounding;
        const QString head =
            QStringLiteral("読み込んだ『 見積データ 』の処理方法が現在の処理方法と異なります。\r\n\r\n");
        const QString modeText = slip::taxModeName(mode);
        const QString roundingText = slip::roundingName(rounding);
        if (modeDiffers && roundingDiffers)
            notice(head + QStringLiteral("※読み込んだ「見積データ」の処理方法は \r\n\r\n消費税処理 [ ") +
                   modeText + QStringLiteral(" ] ") + QStringLiteral("\r\n") + QStringLiteral("\r\n") +
                   QStringLiteral("端数処理 　[ ") + roundingText + QStringLiteral(" ] です。"));
        else if (modeDiffers)
            notice(head + QStringLiteral("※読み込んだ『 見積データ 』の処理方法は \r\n\r\n消費税処理 [ ") +
                   modeText + QStringLiteral(" ] です。"));
        else if (roundingDiffers)
            notice(head + QStringLiteral("※読み込んだ「見積データ」の処理方法は \r\n\r\n端数処理 　[ ") +
                   roundingText + QStringLiteral(" ] です。"));
    }
    close();
}

void TFSHELL::bulkConvert(bool withCodes) {
    const QStringList files = selectedOfKind(
        [](const QString& name) { return isOldSlipFile(name) ? FileTaken::Accepted : FileTaken::Foreign; },
        QStringLiteral(
            "選択されたファイルには『 MIRUSOKA請求書 』のファイルではないものが含まれますが\r\n\r\n"
            "これらのファイルはコンバートの対象外となります。"));
    if (files.isEmpty()) return;
    if (!ask(withCodes ? QStringLiteral(
                             "現在表示している伝票データはクリアされます。\r\n\r\nコンバートを実行しますか？")
                       : QStringLiteral(
                             "新たに顧客コードを作らずに『 諸口 』コードでデータをコンバートします。\r\n\r\n"
                             "コンバートを実行しますか？")))
        return;
    GO_CONVERT(files, withCodes);
    close();
}

bool TFSHELL::GO_CONVERT(const QStringList& files, bool withCodes) {
    platform::setWaitCursor();
    int failed = 0;
    int stored = 0;
    int rateRefused = 0;
    int unnamed = 0;
    int undated = 0;
    int notComputed = 0;
    // The files that could not be read, each with its cause.
    QStringList unread;
    // A slip not stored counts as not converted, by its reason for the end.
    const auto refused = [&](SlipSaved why) {
        ++failed;
        if (why == SlipSaved::RateRefused) ++rateRefused;
        if (why == SlipSaved::NoCustomerName) ++unnamed;
        if (why == SlipSaved::NotComputed) ++notComputed;
    };
    try {
        // Customers found by name 1, name 2 and postal code, as the
        // customer list would find them, and those registered meanwhile.
        QHash<QString, QString> codes;
        if (withCodes) codes = customerCodes(main_.DB_CALL());
        target_.setConverting(true);
        auto converting = qScopeGuard([this] { target_.setConverting(false); });
        for (int i = 0; i < files.size(); ++i) {
            try {
                if (i % 50 == 0) platform::processMessages();
                const OldSlip slip = READ_OLD_KVO_DATA(files.at(i));
                // Put in, it would keep the blank slip's date and be stored
                // misdated.
                if (slip.dateFailed) {
                    ++undated;
                    ++failed;
                    continue;
                }
                target_.putSlip(slip);
                // What the save would refuse is known before the customer
                // is registered: a refused slip leaves no new customer.
                if (const auto why = target_.refusal()) {
                    refused(*why);
                    continue;
                }
                if (withCodes) {
                    const QString key = target_.customerKey();
                    QString code = codes.value(key);
                    if (code.isEmpty()) {
                        code = target_.registerCustomer();
                        // Not registered (the main window told why): an
                        // empty code would file the slip under 999.
                        if (code.isEmpty()) {
                            ++failed;
                            continue;
                        }
                        codes.insert(key, code);
                    }
                    target_.setCustomerCode(code);
                }
                target_.defaultClosingDay();
                // Only a slip that was stored counts as converted.
                const SlipSaved saved = target_.saveAsNew();
                if (saved == SlipSaved::Stored)
                    ++stored;
                else
                    refused(saved);
            } catch (const OldFileError& e) {
                ++failed;
                unread << e.message();
            } catch (const std::exception&) {
                ++failed;
            }
        }
    } catch (const store::SqliteError& e) {
        // The customers could not be read: the engine's cause is said.
        platform::restoreCursor();
        notice(store::sqlErrorNotice(QStringLiteral("エラーが発生しました。"), e.cause()));
        return false;
    } catch (const std::exception&) {
        platform::restoreCursor();
        notice(QStringLiteral("エラーが発生しました。"));
        return false;
    }
    platform::restoreCursor();
    const int total = static_cast<int>(files.size());
    QString summary = kConverted + QStringLiteral("\r\n\r\n") + QString::number(stored) +
                      QStringLiteral(" / ") + QString::number(total) +
                      QStringLiteral(" 件をコンバートしました。") + QStringLiteral("\r\n\r\n") +
                      QString::number(failed) + QStringLiteral(" 件がコンバートできませんでした。");
    // Why, for the slips not stored, none of which had a box of its own.
    const auto because = [&summary](int count, const QString& why) {
        if (count > 0)
            summary +=
                QStringLiteral("\r\n\r\nうち ") + QString::number(count) + QStringLiteral(" 件は") + why;
    };
    because(rateRefused,
            QStringLiteral("伝票の日付が2019年10月1日以降のため、税率５％で登録できませんでした。"));
    because(unnamed, QStringLiteral("顧客名が未入力のため、登録できませんでした。"));
    because(undated, QStringLiteral("伝票の日付が読めないため、登録できませんでした。"));
    because(notComputed, QStringLiteral("金額の計算ができないため、登録できませんでした。"));
    if (!unread.isEmpty()) {
        because(static_cast<int>(unread.size()), QStringLiteral("ファイルを読み込めませんでした。"));
        // The first few by name and cause: a box a screen can hold.
        constexpr qsizetype kNamed = 10;
        summary += QStringLiteral("\r\n") + unread.mid(0, kNamed).join(QStringLiteral("\r\n"));
        if (unread.size() > kNamed)
            summary +=
                QStringLiteral("\r\nほか ") + QString::number(unread.size() - kNamed) + QStringLiteral(" 件");
    }
    notice(summary);
    return true;
}

void TFSHELL::N13Click() {
    // The database answers before anything is converted into it.
    try {
        store::SqliteDatabase check(DatabasePath, store::OpenMode::ExistingOnly);
        check.getTable(QStringLiteral("SELECT COUNT(num) FROM kvo1"));
    } catch (const store::SqliteError& e) {
        notice(store::sqlErrorNotice(QStringLiteral("SQL Error(001)"), e.cause()));
        return;
    }
    // Everything comes into the data there is: a backup first is advised.
    if (!ask(QStringLiteral(
            "現在データが存在する場合はバックアップを行ってから実行することをお勧め致します。\r\n\r\n"
            "このまま実行する。")))
        return;
    // Slips, settings and parts lists, each with its own questions; a
    // conversion that closed the window leaves the others to run over the
    // same list.
    selectAll(Kind::OldSlips);
    if (!selectedFiles().isEmpty()) bulkConvert(false);
    selectAll(Kind::Settings);
    if (!selectedFiles().isEmpty()) settingsConvert();
    selectAll(Kind::PartsLists);
    if (!selectedFiles().isEmpty()) N4Click();
}

// ---------------------------------------------------------------- settings and parts lists

void TFSHELL::settingsConvert() {
    const QStringList files = selectedOfKind(
        [](const QString& name) { return isSettingsFile(name) ? FileTaken::Accepted : FileTaken::Foreign; },
        QStringLiteral(
            "選択されたファイルには『 MIRUSOKA請求書 』の設定ファイルではないものが含まれますが\r\n\r\n"
            "これらのファイルはコンバートの対象外となります。"));
    if (files.isEmpty()) return;
    if (!ask(QStringLiteral("各種設定をコンバートします。\r\n\r\nコンバートを実行しますか？"))) return;
    GO_SET_CONVERT(files);
    notice(kConverted);
    close();
}

void TFSHELL::GO_SET_CONVERT(const QStringList& files) {
    // Settings belong to this installation, also with a shared database.
    for (const QString& file : files) {
        const QString name = convertedName(QFileInfo(file).fileName());
        // A file that is there but could not be read is said with why.
        const platform::Found<QByteArray> bytes = platform::readChosenFile(file);
        if (!bytes.found()) {
            notice(bytes.absent()
                       ? QStringLiteral("[ ") + name + QStringLiteral(" ] はファイルが見つかりませんでした。")
                       : QStringLiteral("[ ") + file + QStringLiteral(" ] を読み込めませんでした。\r\n") +
                             bytes.cause());
            continue;
        }
        // The proxy file holds a password: its owner's only, as the dialog writes it.
        const platform::FileAccess access =
            name == kProxyFile ? platform::FileAccess::OwnerOnly : platform::FileAccess::Usual;
        if (!platform::writeFileBytes(SettingsFolder + name, bytes.value(), false, access))
            notice(QStringLiteral("[ ") + name + QStringLiteral(" ] をコピーできませんでした。"));
    }
}

void TFSHELL::N4Click() {
    if (!partsFolderKnown()) return;
    const QStringList files = selectedOfKind(
        partsSourceOf,
        QStringLiteral(
            "選択されたファイルには『 部品・部門 』のデータファイルではないものが含まれますが\r\n\r\n"
            "これらのファイルはコンバートの対象外となります。"));
    if (files.isEmpty()) return;
    BUHIN_BUMON_HENKAN(files);
    notice(kConverted);
    close();
}

void TFSHELL::BUHIN_BUMON_HENKAN(const QStringList& files) {
    if (!ask(QStringLiteral("『 部品・部門 』データのコンバートを実行します。\r\n\r\n"
                            "現在の『 部品・部門 』データは上書きされます。\r\n\r\nよろしいですか？")) ||
        !ask(QStringLiteral("本当に実行しますか？")))
        return;
    // The catalogue reads the new lists when it is next opened.
    target_.forgetPartsWindow();
    platform::setWaitCursor();
    auto cursor = qScopeGuard([] { platform::restoreCursor(); });
    // The lists go where the parts catalogue reads them, shared or not;
    // what a conversion cut off before left there under a temporary name
    // of the program's own goes first.
    platform::removeWriteLeftovers(PartsFolder);
    for (const QString& file : files) {
        const QString source = QFileInfo(file).fileName();
        const QString upper = source.toUpper();
        if (!upper.contains(QStringLiteral("BUHIN")) && !upper.contains(QStringLiteral("BUMON"))) continue;
        const std::optional<QByteArray> bytes = platform::readChosenFileBytes(file);
        if (!bytes || !platform::writeFileBytes(PartsFolder + convertedName(source), *bytes, true))
            notice(QStringLiteral("[ ") + source + QStringLiteral(" ]をコピーできませんでした。"));
    }
}

} // namespace maintenance
