#pragma once
// TPageAudioPlayer: the hidden player behind the page audio bar. It opens one sound file,
// plays it, and stops and closes it; a sound that ends by itself leaves the player "open"
// until Stop, as the bar's Run/Stop states expect.
//
// The media back end is only touched on the first Play, and only after a child process has
// shown that it survives making a player: a broken back end must cost the audio preview, never
// the window.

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

    // Opens the file and starts playing it. Returns false (after errorText) when the back end
    // cannot play on this computer.
    bool Play(const QString &file);
    // Stops and closes the file.
    void Stop();
    bool isOpen() const { return !Ffile.isEmpty(); }
    QString file() const { return Ffile; }
    // Null until the first successful Play.
    QMediaPlayer *player() const { return FmpAudio; }

    // Whether the back end was found usable: unknown until the first Play.
    enum class TBackend {
        Unknown,
        Usable,
        Broken
    };
    static TBackend backendState();

    // Whether the computer has a device to play sound on. Without one a sound still plays,
    // unheard: the bar says so.
    static bool HasAudioOutput();

signals:
    // The player could not open or play the file; the text is for the user.
    void errorText(const QString &text);

private:
    bool EnsurePlayer(const QString &file);

    QMediaPlayer *FmpAudio = nullptr;
    QAudioOutput *Foutput = nullptr;
    QString Ffile;
};
