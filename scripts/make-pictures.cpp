// Draws the program's own placeholder pictures into dist/ (run once; the results are committed).
// Build and run from the repository root:
//   g++ -std=c++17 -fPIC scripts/make-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-pictures dist
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

// The size is set in pixels, not points, so the lettering fills the same part of a fixed-size
// picture whatever the screen resolution. Where Noto Sans is not installed, Qt takes another
// family, and the drawn text then differs from machine to machine.
static QFont Font(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Noto Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Qt picks the file format from the path's suffix, so the names in main decide between BMP and
// PNG. Folders are not created: a missing one makes the save fail, which is reported on stderr
// while the run goes on to the next picture.
static void Save(const QImage& image, const QString& path)
{
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A framed picture symbol: a sun over two hills.
static QImage ImagePlaceholder()
{
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 4));
    // The 4-pixel pen is centred on this line, so the inset of 2 puts the frame's outer edge on
    // the picture's border: 2 - 2 = 0 at the left and 2 + 196 + 2 = 200 at the right.
    p.drawRect(QRectF(2, 2, 196, 146));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xB1, 0x34));
    p.drawEllipse(QPointF(145, 45), 16, 16);
    QPainterPath hills;
    hills.moveTo(10, 140);
    hills.lineTo(70, 60);
    hills.lineTo(110, 110);
    hills.lineTo(135, 85);
    hills.lineTo(190, 140);
    hills.closeSubpath();
    p.setBrush(QColor(0x5B, 0x8C, 0x5A));
    p.drawPath(hills);
    return img;
}

// An audio player bar: play button, progress line and a speaker.
static QImage AudioPlayer()
{
    QImage img(300, 60, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the rounded corners of the bar are not painted
    // over, so they show what is filled in here.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(QRectF(0, 0, 300, 60), 12, 12);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(18, 16), QPointF(18, 44), QPointF(42, 30)}));
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRoundedRect(QRectF(58, 27, 180, 6), 3, 3);
    p.setBrush(QColor(0x3D, 0xA5, 0xF4));
    p.drawRoundedRect(QRectF(58, 27, 60, 6), 3, 3);
    // The knob sits on the end of the played part, 58 + 60 = 118; move both together.
    p.drawEllipse(QPointF(118, 30), 8, 8);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF(
        {QPointF(252, 24), QPointF(260, 24), QPointF(270, 16), QPointF(270, 44), QPointF(260, 36), QPointF(252, 36)}));
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: starting
    // at -60 degrees and spanning 120 gives a wave that is open towards the speaker on its left.
    p.drawArc(QRectF(268, 20, 14, 20), -60 * 16, 120 * 16);
    p.drawArc(QRectF(266, 14, 24, 32), -60 * 16, 120 * 16);
    return img;
}

// An animated-picture placeholder: a film strip frame with "GIF".
static QImage GifPlaceholder()
{
    QImage img(150, 150, QImage::Format_ARGB32);
    img.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x44, 0x44, 0x44));
    p.drawRect(QRectF(0, 0, 150, 22));
    p.drawRect(QRectF(0, 128, 150, 22));
    p.setBrush(Qt::white);
    // The holes start at x = 8, 28 and so on up to 148; the last one is cut off by the picture's
    // edge after 2 pixels, like a strip that runs on.
    for (int x = 8; x < 150; x += 20) {
        p.drawRect(QRectF(x, 6, 10, 10));
        p.drawRect(QRectF(x, 134, 10, 10));
    }
    p.setPen(QColor(0x8E, 0x44, 0xAD));
    p.setFont(Font(48, true));
    p.drawText(QRectF(0, 22, 150, 106), Qt::AlignCenter, QStringLiteral("GIF"));
    return img;
}

// The measures are fractions of the box's width, so one routine serves the 80-pixel and the
// 128-pixel symbol; the box must be square for a round disc. The painter keeps the changed pen and
// brush afterwards.
static void DrawPlaySymbol(QPainter& p, const QRectF& box, const QColor& ring, const QColor& fill)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, box.width() / 16));
    p.setBrush(fill);
    // Half the pen's width: for a box of 128 the pen is 8 and the inset 4, so the ring's outer
    // edge touches the box instead of being cut off.
    const qreal m = box.width() / 32;
    p.drawEllipse(box.adjusted(m, m, -m, -m));
    const QPointF c = box.center();
    const qreal r = box.width() * 0.22;
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawPolygon(QPolygonF(
        {QPointF(c.x() - r * 0.7, c.y() - r), QPointF(c.x() - r * 0.7, c.y() + r), QPointF(c.x() + r, c.y())}));
}

// The video object's picture: a dark screen with a play symbol and a control bar.
static QImage VideoPlayer()
{
    QImage img(320, 240, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 240);
    g.setColorAt(0, QColor(0x2B, 0x2B, 0x2B));
    g.setColorAt(1, QColor(0x10, 0x10, 0x10));
    p.fillRect(img.rect(), g);
    DrawPlaySymbol(p, QRectF(120, 80, 80, 80), Qt::white, QColor(255, 255, 255, 40));
    p.fillRect(QRectF(0, 210, 320, 30), QColor(0, 0, 0));
    p.fillRect(QRectF(12, 223, 296, 4), QColor(0x70, 0x70, 0x70));
    p.fillRect(QRectF(12, 223, 90, 4), QColor(0xE5, 0x39, 0x35));
    return img;
}

// The play button put over a video's preview picture: white on a half-transparent disc.
static QImage PlayButton()
{
    QImage img(128, 128, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    DrawPlaySymbol(p, QRectF(0, 0, 128, 128), Qt::white, QColor(0, 0, 0, 110));
    return img;
}

// The cover of a new magazine.
static QImage DefaultCover()
{
    QImage img(600, 800, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 600, 800);
    g.setColorAt(0, QColor(0x1E, 0x3C, 0x72));
    g.setColorAt(1, QColor(0x2A, 0x52, 0x98));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 160), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(30, 30, 540, 740));
    p.setPen(Qt::white);
    p.setFont(Font(72, true));
    p.drawText(QRectF(30, 120, 540, 120), Qt::AlignCenter, QStringLiteral("MAGAZINE"));
    p.setFont(Font(28, false));
    p.drawText(QRectF(30, 240, 540, 60), Qt::AlignCenter, QStringLiteral("Your cover picture here"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawEllipse(QPointF(300, 520), 150, 150);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(300, 520), 90, 90);
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(Font(22, false));
    p.drawText(QRectF(30, 700, 540, 50), Qt::AlignCenter, QStringLiteral("Made with Quillbox"));
    return img;
}

int main(int argc, char** argv)
{
    // Qt needs a GUI application object before fonts can be used, so it comes ahead of the
    // drawing.
    QGuiApplication app(argc, argv);
    const QString dist = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dist");
    Save(ImagePlaceholder(), dist + QStringLiteral("/Resources/image.bmp"));
    Save(AudioPlayer(), dist + QStringLiteral("/Resources/audioPlayer.png"));
    Save(GifPlaceholder(), dist + QStringLiteral("/Resources/gif.png"));
    Save(VideoPlayer(), dist + QStringLiteral("/Resources/videoPlayer.bmp"));
    Save(PlayButton(), dist + QStringLiteral("/Resources/playButton.png"));
    Save(DefaultCover(), dist + QStringLiteral("/default_cover.png"));
    return 0;
}
