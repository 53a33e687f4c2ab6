#include "app/Version.h"

#include <QFile>
#include <QMap>

#include <algorithm>

// The version information travels inside the executable, as a version resource would: a
// block of "name=value" texts behind a marker, read back from the file by LerVersao.
#if defined(__GNUC__)
#define TW_KEEP __attribute__((used))
#else
#define TW_KEEP
#endif

extern "C" {
TW_KEEP const char tw_version_info[] = "\x01TW-VERSION-INFO\x01"
                                       "\0FileVersion=" TW_VERSION "\0ProductName=TankWarden"
                                       "\0ProductVersion=" TW_VERSION "\0";
}

namespace tw {

namespace {

constexpr qsizetype kMaxScan = 256 * 1024 * 1024;

} // namespace

// Reading the block here also keeps every linker from dropping it as unused.
QString FileVersion() {
    const QByteArray block(tw_version_info, sizeof tw_version_info);
    const QByteArray key("FileVersion=");
    const qsizetype at = block.indexOf(key);
    return at < 0 ? QString() : QString::fromLatin1(block.mid(at + key.size()).constData());
}

QStringList LerVersao(const QString &fileName) {
    QStringList versions;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxScan) {
        return versions;
    }
    const QByteArray data = file.readAll();
    // Spelled backwards here so that the only copy of the marker in a file is the block's own.
    QByteArray marker("\x01OFNI-NOISREV-WT\x01", 17);
    std::reverse(marker.begin(), marker.end());
    marker += '\0';
    const qsizetype at = data.indexOf(marker);
    if (at < 0) {
        return versions;
    }
    QMap<QByteArray, QString> values;
    qsizetype pos = at + marker.size();
    while (pos < data.size() && data.at(pos) != '\0') {
        const qsizetype end = data.indexOf('\0', pos);
        const QByteArray entry = data.mid(pos, end < 0 ? -1 : end - pos);
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0) {
            values.insert(entry.left(eq), QString::fromUtf8(entry.mid(eq + 1)));
        }
        if (end < 0) {
            break;
        }
        pos = end + 1;
    }
    for (const char *name : {"FileVersion", "LegalCopyright", "ProductName", "ProductVersion"}) {
        auto it = values.constFind(QByteArray(name));
        if (it != values.constEnd()) {
            versions.append(*it);
        }
    }
    return versions;
}

} // namespace tw
