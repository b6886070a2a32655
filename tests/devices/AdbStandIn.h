#pragma once
// A scripted stand-in for the debug bridge: no Android device can be attached to the machines
// these tests run on, so listing, properties and installation output come from files the test
// writes beside the script. Every call is logged to calls.log, one line of arguments each.
//   devices                     -> devices.txt
//   -s S shell getprop          -> getprop-S.txt
//   -s S install -r F           -> copies F to installed.apk, waits while the file "hold"
//                                  exists, then prints install.txt
//   nodaemon server             -> runs until terminated (logs "server stopped"), or exits at
//                                  once when the file "port-taken" exists
//   kill-server                 -> logged only

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// True when some process listens on the local TCP port (the real bridge server's port).
inline bool ListeningOn(int port)
{
    const QString hexPort = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // sl local_address rem_address st ...; 0A is LISTEN
            if (f.size() > 3 && QString::fromLatin1(f[1]).endsWith(hexPort) && f[3] == "0A")
                return true;
        }
    }
    return false;
}

class TAdbStandIn
{
public:
    TAdbStandIn()
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$*" >> "$here/calls.log"
if [ "$1" = devices ]; then cat "$here/devices.txt" 2>/dev/null; exit 0; fi
if [ "$1" = nodaemon ]; then
  [ -f "$here/port-taken" ] && exit 134
  trap 'echo "server stopped" >> "$here/calls.log"; exit 0' TERM
  while :; do sleep 0.05; done
fi
if [ "$1" = kill-server ]; then exit 0; fi
if [ "$1" = -s ] && [ "$3" = shell ]; then cat "$here/getprop-$2.txt" 2>/dev/null; exit 0; fi
if [ "$1" = -s ] && [ "$3" = install ]; then
  cp "$5" "$here/installed.apk"
  while [ -f "$here/hold" ]; do sleep 0.05; done
  cat "$here/install.txt" 2>/dev/null
  exit 0
fi
echo "unknown command" >&2
exit 1
)");
        write(QStringLiteral("adb"), script);
        QFile::setPermissions(path(QStringLiteral("adb")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The tools folder to give TAdbTool, with a trailing '/'.
    QString folder() const { return FtempDir.path() + QLatin1Char('/'); }
    QString path(const QString& name) const { return FtempDir.filePath(name); }

    void write(const QString& name, const QString& text) const
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }
    QString read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void remove(const QString& name) const { QFile::remove(path(name)); }

    // Keeps installations waiting while it lives (or until release()), so that a failed check
    // never leaves the bridge tool waiting for an installation that cannot end. Declare it after
    // the TAdbTool.
    struct THold {
        const TAdbStandIn* stand;
        explicit THold(const TAdbStandIn* s) : stand(s) { stand->write(QStringLiteral("hold"), QString()); }
        ~THold() { release(); }
        void release() const { stand->remove(QStringLiteral("hold")); }
    };

    // A device listing in the bridge's form: heading, "serial TAB state" lines, an empty line.
    void setDevices(const QList<QPair<QString, QString>>& devices) const
    {
        QString text = QStringLiteral("List of devices attached\n");
        for (const auto& device : devices)
            text += device.first + QLatin1Char('\t') + device.second + QLatin1Char('\n');
        write(QStringLiteral("devices.txt"), text + QLatin1Char('\n'));
    }
    // getprop output for a serial; an empty brand leaves the brand line out.
    void setProperties(const QString& serial, const QString& brand, const QString& model, const QString& release) const
    {
        QString text;
        if (!brand.isEmpty())
            text += QStringLiteral("[ro.product.brand]: [%1]\r\n").arg(brand);
        text += QStringLiteral("[ro.product.model]: [%1]\r\n[ro.build.version.release]: [%2]\r\n").arg(model, release);
        write(QStringLiteral("getprop-") + serial + QStringLiteral(".txt"), text);
    }
    QStringList calls() const { return read(QStringLiteral("calls.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private:
    QTemporaryDir FtempDir;
};
