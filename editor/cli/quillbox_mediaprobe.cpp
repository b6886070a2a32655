// The media back end in a throw-away process. Qt Multimedia's GStreamer back end crashes the whole
// process when plugins it needs are missing, and Qt 6.4's player can deadlock between the thread
// that sets a source and GStreamer's streaming thread. Either would take the window and the user's
// unsaved pages with it, so the program never makes a player itself: this child plays the page
// audio, and a child that crashes tells the program the back end is broken.
//
// Usage: quillbox-mediaprobe --play FILE
// Plays FILE to its end, writing one line per event to stdout: "loaded", "ended", "error TEXT".
// Exit 0 at the end; 2: FILE could not be loaded or played; 3: nothing loaded in time; 64: wrong
// usage. A crash shows as a signal. The child ends when its standard input closes, so it never
// outlives the program.

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTextStream>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {

std::atomic<bool> gLoaded{false};

void Say(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || qstrcmp(argv[1], "--play") != 0) {
        QTextStream(stderr) << "usage: quillbox-mediaprobe --play FILE" << Qt::endl;
        return 64;
    }
    // A back end that hangs instead of crashing must not leave the sound waiting for ever. A
    // sound that loaded may play for as long as it lasts.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(15));
        if (!gLoaded)
            std::_Exit(3);
    }).detach();
    std::thread([] {
        char buffer[64];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        std::_Exit(0);
    }).detach();

    QCoreApplication app(argc, argv);
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);

    int result = 3;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            if (gLoaded.exchange(true))
                return;
            Say(QStringLiteral("loaded"));
        } else if (status == QMediaPlayer::EndOfMedia) {
            Say(QStringLiteral("ended"));
            result = 0;
            app.quit();
        } else if (status == QMediaPlayer::InvalidMedia) {
            Say(QStringLiteral("error ") + player.errorString());
            result = 2;
            app.quit();
        }
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app, [&](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError)
            return;
        Say(QStringLiteral("error ") + text);
        result = 2;
        app.quit();
    });
    player.setSource(QUrl::fromLocalFile(app.arguments().at(2)));
    player.play();
    app.exec();
    // Tearing the pipeline down is where a stuck back end would hang; there is nothing left to keep.
    std::_Exit(result);
}
