#pragma once
// TPageAudioPlayer: the player behind the page audio bar. It plays one sound file and stops and
// closes it; a sound that ends by itself leaves the player "open" until Stop, as the bar's
// Run/Stop states expect.
//
// The sound plays in a child process (quillbox-mediaprobe): a media back end that crashes or
// hangs must cost the audio preview, never the window and the user's unsaved pages.

#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class TPageAudioPlayer : public QObject
{
    Q_OBJECT
public:
    explicit TPageAudioPlayer(QObject *parent = nullptr);
    ~TPageAudioPlayer() override;

    // Starts playing the file. Returns false (after errorText) when the back end is known not
    // to work on this computer or the player cannot start; later faults come as errorText and
    // closed.
    bool Play(const QString &file);
    // Stops and closes the file.
    void Stop();
    bool isOpen() const { return !Ffile.isEmpty(); }
    QString file() const { return Ffile; }
    // The open sound played to its end.
    bool hasEnded() const { return Fended; }

    // Whether the back end was found usable: unknown until a sound loads or the player fails.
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
    // The sound was closed by a fault, not by Stop (sent before errorText).
    void closed();

private:
    void ReadEvents();
    void Finished(int exitCode, QProcess::ExitStatus status);
    void Close();

    std::unique_ptr<QProcess> Fplayer;
    QString Ffile;
    QString FerrorText;
    bool Floaded = false;
    bool Fended = false;
};
