#include "app/IniFile.h"

#include "capture/IntegerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tw {

namespace {

QString unquoted(const QString &value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

} // namespace

IniFile::IniFile(const QString &path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        parse(QString::fromUtf8(file.readAll()));
    }
}

IniFile IniFile::FromText(const QString &text) {
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text) {
    QString section;
    bool inSection = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString line : lines) {
        if (line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            inSection = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        QString value = unquoted(line.mid(eq + 1).trimmed());
        value.truncate(kMaxValueLength);
        values_.try_emplace({section, key}, value);
    }
}

QString IniFile::ReadString(const QString &section, const QString &key,
                            const QString &defaultValue) const {
    auto it = values_.find({section.toLower(), key.toLower()});
    return it == values_.end() ? defaultValue : it->second;
}

qint32 IniFile::ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const {
    return StrToIntOpt(ReadString(section, key, QString())).value_or(defaultValue);
}

QString SettingsPathFor(const QString &executablePath) {
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".ini"));
}

} // namespace tw
