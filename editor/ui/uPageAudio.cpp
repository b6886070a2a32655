#include "uPageAudio.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// One answer per run: the plugins do not come and go while the program runs.
TPageAudioPlayer::TBackend gBackend = TPageAudioPlayer::TBackend::Unknown;
QString gBackendReason;

// Asks quillbox-mediaprobe to make a player and load the file. Returns an empty text when the
// back end works, otherwise why not.
QString ProbeBackend(const QString &file)
{
    const QString probe = GetHelperFolder() + QStringLiteral("quillbox-mediaprobe");
    if (!QFileInfo(probe).isExecutable())
        return QStringLiteral("%1 is missing").arg(probe);
    int exitCode = 0;
    QString output;
    try {
        RunCaptured({probe, file}, QString(), exitCode, output);
    } catch (const QbError &e) {
        return e.text();
    }
    switch (exitCode) {
    case 0:
    case 2: // the back end works; this file does not, which Play reports on its own
        return QString();
    case 3:
        return QStringLiteral("no answer in time");
    default:
        return exitCode > 128 ? QStringLiteral("it crashed with signal %1").arg(exitCode - 128)
                              : QStringLiteral("exit code %1").arg(exitCode);
    }
}

} // namespace

TPageAudioPlayer::TPageAudioPlayer(QObject *parent) : QObject(parent)
{
}

TPageAudioPlayer::~TPageAudioPlayer()
{
    if (FmpAudio)
        FmpAudio->stop();
}

TPageAudioPlayer::TBackend TPageAudioPlayer::backendState()
{
    return gBackend;
}

bool TPageAudioPlayer::EnsurePlayer(const QString &file)
{
    if (FmpAudio)
        return true;
    if (gBackend == TBackend::Unknown) {
        gBackendReason = ProbeBackend(file);
        gBackend = gBackendReason.isEmpty() ? TBackend::Usable : TBackend::Broken;
    }
    if (gBackend == TBackend::Broken) {
        emit errorText(Msg(254, gBackendReason));
        return false;
    }
    FmpAudio = new QMediaPlayer(this);
    Foutput = new QAudioOutput(this);
    FmpAudio->setObjectName(QStringLiteral("mpAudio"));
    FmpAudio->setAudioOutput(Foutput);
    connect(FmpAudio, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError && isOpen())
            emit errorText(text.isEmpty() ? QStringLiteral("Cannot play %1").arg(Ffile) : text);
    });
    return true;
}

bool TPageAudioPlayer::HasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool TPageAudioPlayer::Play(const QString &file)
{
    if (!EnsurePlayer(file))
        return false;
    Ffile = file;
    FmpAudio->setSource(QUrl::fromLocalFile(file));
    FmpAudio->play();
    return true;
}

void TPageAudioPlayer::Stop()
{
    Ffile.clear();
    if (!FmpAudio)
        return;
    FmpAudio->stop();
    FmpAudio->setSource(QUrl());
}
