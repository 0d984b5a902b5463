#include "maintenance/conversion_files.h"

#include "maintenance/old_files.h"

#include <QRegularExpression>
#include <QStringList>

namespace maintenance {
namespace {

// The settings and list files the program reads, as it spells them.
const QStringList& programNames() {
    static const QStringList names = [] {
        QStringList n{
            "PRINT.ixi",     "SET.ixi",     "SET2.ixi",         "BANGO.ixi",        "BUHIN.ixi",
            "CNT.ixi",       "HATTYU.ixi",  "KENSAKU.ixi",      "KOKYAKU.ixi",      "KVO.ixi",
            "KVOBANGO.ixi",  "MADO.ixi",    "24GYO_YOHAKU.ixi", "36GYO_YOHAKU.ixi", "MEISAI_YOHAKU.ixi",
            "NETWORK.ixi",   "PRINT24.ixi", "PRINT7.ixi",       "PRINTF.ixi",       "PRINTU.ixi",
            "PROXY.ixi",     "RIREKI.ixi",  "RYOSYUU_PDF.ixi",  "SEIKYUU.ixi",      "SEL_WIDTH3.ixi",
            "SERCHFORM.ixi", "UBIN.ixi",    "YUBIN.ixi",        "FSHELL.ixi",       "URIAGE.ixi",
            "SYUUKEI.ixi",   "NENKAN.ixi",  "DATE2.ixi",        "KEIJO.PRN",        "MOYOU.PRN",
            "ZERO.PRN",      "RSMALL.PRN",  "RHIKAE.PRN",       "KEISYOU.LST",      "Tanto.LST"};
        for (int slot = 1; slot <= 5; ++slot)
            n << QString::number(slot) + QStringLiteral("_PRINT2.ixi");
        return n;
    }();
    return names;
}

bool beginsWithPartsName(const QString& upper) {
    return upper.startsWith(QStringLiteral("BUMON")) || upper.startsWith(QStringLiteral("BUHIN"));
}

} // namespace

bool isOldSlipFile(const QString& name) {
    const QString ext = fileExtension(name);
    return ext == QStringLiteral(".419") || ext == QStringLiteral(".321");
}

bool isEstimateFile(const QString& name) {
    const QString ext = fileExtension(name);
    return ext == QStringLiteral(".mrs") || ext == QStringLiteral(".115") || ext == QStringLiteral(".321");
}

bool isSettingsFile(const QString& name) {
    const QString upper = name.toUpper();
    const QString ext = fileExtension(upper);
    if (ext == QStringLiteral(".PRN")) return true;
    if (ext == QStringLiteral(".INI")) return !upper.startsWith(QStringLiteral("DIR"));
    return upper == QStringLiteral("KEISYOU.LST") || upper == QStringLiteral("TANTO.LST");
}

bool selectsAsPartsList(const QString& name) {
    const QString upper = name.toUpper();
    return fileExtension(upper) == QStringLiteral(".LST") && beginsWithPartsName(upper);
}

FileTaken partsSourceOf(const QString& name) {
    const QString upper = name.toUpper();
    if (!fileExtension(upper).startsWith(QStringLiteral(".LST"))) return FileTaken::Foreign;
    return beginsWithPartsName(upper) ? FileTaken::Accepted : FileTaken::Passed;
}

QString convertedName(const QString& name) {
    QString target = name;
    if (fileExtension(name).toUpper() == QStringLiteral(".INI")) target = name.left(name.size() - 4) + ".ixi";
    for (const QString& known : programNames())
        if (known.compare(target, Qt::CaseInsensitive) == 0) return known;
    static const QRegularExpression parts(QStringLiteral("^(BUMON\\d+|BUHIN\\d+_\\d+)\\.LST$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (parts.match(target).hasMatch()) return target.toUpper();
    return target;
}

} // namespace maintenance
