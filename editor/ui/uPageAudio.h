#pragma once
// TPageAudioPlayer: the hidden player behind the page audio bar. It opens one sound file,
// plays it, and stops and closes it; a sound that ends by itself leaves the player "open"
// until Stop, as the bar's Run/Stop states expect.

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

class TPageAudioPlayer : public QObject
{
    Q_OBJECT
public:
    explicit TPageAudioPlayer(QObject *parent = nullptr);
    ~TPageAudioPlayer() override;

    // Opens the file and starts playing it.
    void Play(const QString &file);
    // Stops and closes the file.
    void Stop();
    bool isOpen() const { return !Ffile.isEmpty(); }
    QString file() const { return Ffile; }
    QMediaPlayer *player() const { return FmpAudio; }

signals:
    // The player could not open or play the file; the text is for the user.
    void errorText(const QString &text);

private:
    QMediaPlayer *FmpAudio;
    QAudioOutput *Foutput;
    QString Ffile;
};
