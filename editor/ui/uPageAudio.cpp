#include "uPageAudio.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

TPageAudioPlayer::TPageAudioPlayer(QObject *parent)
    : QObject(parent), FmpAudio(new QMediaPlayer(this)), Foutput(new QAudioOutput(this))
{
    FmpAudio->setObjectName(QStringLiteral("mpAudio"));
    FmpAudio->setAudioOutput(Foutput);
    connect(FmpAudio, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) {
                if (error != QMediaPlayer::NoError && isOpen())
                    emit errorText(text.isEmpty() ? QStringLiteral("Cannot play %1").arg(Ffile) : text);
            });
}

TPageAudioPlayer::~TPageAudioPlayer()
{
    FmpAudio->stop();
}

void TPageAudioPlayer::Play(const QString &file)
{
    Ffile = file;
    FmpAudio->setSource(QUrl::fromLocalFile(file));
    FmpAudio->play();
}

void TPageAudioPlayer::Stop()
{
    Ffile.clear();
    FmpAudio->stop();
    FmpAudio->setSource(QUrl());
}
