#include "uPageAudio.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>

namespace {

constexpr int kMsgBackendBroken = 254;

// One answer per run: the plugins do not come and go while the program runs.
TPageAudioPlayer::TBackend gBackend = TPageAudioPlayer::TBackend::Unknown;
QString gBackendReason;

} // namespace

TPageAudioPlayer::TPageAudioPlayer(QObject *parent) : QObject(parent)
{
}

TPageAudioPlayer::~TPageAudioPlayer()
{
    Close();
}

TPageAudioPlayer::TBackend TPageAudioPlayer::backendState()
{
    return gBackend;
}

bool TPageAudioPlayer::HasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool TPageAudioPlayer::Play(const QString &file)
{
    Stop();
    if (gBackend == TBackend::Broken) {
        emit errorText(Msg(kMsgBackendBroken, gBackendReason));
        return false;
    }
    const QString helper = GetHelperFolder() + QStringLiteral("quillbox-mediaprobe");
    if (!QFileInfo(helper).isExecutable()) {
        emit errorText(Msg(kMsgBackendBroken, QStringLiteral("%1 is missing").arg(helper)));
        return false;
    }
    Fplayer = std::make_unique<QProcess>();
    Fplayer->setProgram(helper);
    Fplayer->setArguments({QStringLiteral("--play"), file});
    Fplayer->setStandardErrorFile(QProcess::nullDevice());
    connect(Fplayer.get(), &QProcess::readyReadStandardOutput, this, &TPageAudioPlayer::ReadEvents);
    connect(Fplayer.get(), &QProcess::finished, this, &TPageAudioPlayer::Finished);
    Fplayer->start();
    // Its standard input stays open: the child ends by itself when this program goes away.
    if (!Fplayer->waitForStarted()) {
        const QString reason = Fplayer->errorString();
        Close();
        emit errorText(Msg(kMsgBackendBroken, reason));
        return false;
    }
    Ffile = file;
    return true;
}

void TPageAudioPlayer::Stop()
{
    Ffile.clear();
    Close();
}

void TPageAudioPlayer::Close()
{
    FerrorText.clear();
    Floaded = false;
    Fended = false;
    if (!Fplayer)
        return;
    Fplayer->disconnect(this);
    // Killed, not asked: a child stuck inside the back end would not answer.
    Fplayer->kill();
    Fplayer->waitForFinished(5000);
    Fplayer.reset();
}

void TPageAudioPlayer::ReadEvents()
{
    while (Fplayer && Fplayer->canReadLine()) {
        const QString line = QString::fromUtf8(Fplayer->readLine()).trimmed();
        if (line == QLatin1String("loaded")) {
            Floaded = true;
            gBackend = TBackend::Usable;
        } else if (line == QLatin1String("ended")) {
            Fended = true;
        } else if (line.startsWith(QLatin1String("error")) && FerrorText.isEmpty()) {
            FerrorText = line.mid(5).trimmed();
        }
    }
}

void TPageAudioPlayer::Finished(int exitCode, QProcess::ExitStatus status)
{
    ReadEvents();
    // Called from the process's own signal: it may not be deleted here.
    Fplayer->disconnect(this);
    Fplayer.release()->deleteLater();
    // A sound that played to its end keeps the bar's "open" state until Stop.
    if (status == QProcess::NormalExit && exitCode == 0 && Fended)
        return;
    QString text;
    if (status == QProcess::NormalExit && exitCode == 2) {
        text = FerrorText.isEmpty() ? QStringLiteral("Cannot play %1").arg(Ffile) : FerrorText;
    } else {
        const QString reason = status == QProcess::CrashExit ? QStringLiteral("it crashed with signal %1").arg(exitCode)
                               : exitCode == 3              ? QStringLiteral("no answer in time")
                                                            : QStringLiteral("exit code %1").arg(exitCode);
        // A back end that fails before any sound loaded will fail the same way next time; a busy
        // computer that was only slow is given another chance.
        if (!Floaded && exitCode != 3) {
            gBackend = TBackend::Broken;
            gBackendReason = reason;
        }
        text = Msg(kMsgBackendBroken, reason);
    }
    Stop();
    emit closed();
    emit errorText(text);
}
