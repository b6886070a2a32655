/*
 * Draws the window's command pictures with QPainter and hands them out as icons or single pixmaps.
 * MainIcon answers from a cache and, on a miss, has Render paint the picture at five sizes, normal
 * and disabled; MainIconPixmap goes to Render directly. Render scales the painter so that Draw and
 * its shape helpers can work in fixed 64 x 64 coordinates whatever the target size. The helpers
 * set their own pen and brush, so a caller that goes on drawing after one sets its own again. The
 * cache has no lock and QPixmap belongs to the GUI thread, so both entry points are to be called
 * from there.
 */
#include "uMainIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// Every picture is drawn on a 64 x 64 canvas and scaled by QIcon.
constexpr int kCanvas = 64;

// The shared palette. Badges and outlines take darker() shades of these colours, so changing one
// here also shifts its derived shades.
const QColor kInk(0x33, 0x3b, 0x46);
const QColor kBlue(0x2f, 0x6f, 0xc0);
const QColor kGreen(0x2e, 0x9d, 0x4f);
const QColor kRed(0xd2, 0x3b, 0x32);
const QColor kAmber(0xe9, 0xa8, 0x2b);
const QColor kPaper(0xfb, 0xfb, 0xf8);

// The width is in canvas units and scales with the painter: 3 becomes 0.75 pixel in a 16-pixel
// icon. Round caps and joins let separately drawn lines that meet in a point, such as arrow heads,
// close without a notch.
QPen Pen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Here r is the radius of the whole disc. The white arms reach 0.55 r and their round caps add
// 0.19 r, so the cross stays inside: with r = 12 it ends 8.88 from the centre.
void Plus(QPainter &p, QPointF centre, qreal r, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, r, r);
    p.setPen(Pen(Qt::white, r * 0.38));
    p.drawLine(QPointF(centre.x() - r * 0.55, centre.y()), QPointF(centre.x() + r * 0.55, centre.y()));
    p.drawLine(QPointF(centre.x(), centre.y() - r * 0.55), QPointF(centre.x(), centre.y() + r * 0.55));
}

void Picture(QPainter &p, QRectF r)
{
    p.setPen(Pen(kInk, 3));
    p.setBrush(QColor(0xdd, 0xee, 0xfb));
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    // Both radii come from the width, so the sun stays a circle when the rectangle is not square.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.3), r.width() * 0.1, r.width() * 0.1);
    QPainterPath hills;
    // The hills start 2 units in from the edge because the frame's 3-unit pen covers 1.5 units
    // inside the rectangle; without the inset the green would paint over the frame.
    hills.moveTo(r.left() + 2, r.bottom() - 2);
    hills.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
    hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.55);
    hills.lineTo(r.right() - 2, r.bottom() - 2);
    hills.closeSubpath();
    p.setBrush(kGreen);
    p.drawPath(hills);
}

void Sheet(QPainter &p, QRectF r, const QColor &fill)
{
    // The fold is taken from the width and used in both directions, which gives a 45-degree
    // crease: a sheet 38 wide loses an 11.4 by 11.4 corner.
    const qreal fold = r.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(Pen(kInk, 3));
    p.setBrush(fill);
    p.drawPath(sheet);
    // The crease is an open path, and a brush would fill it as if it were closed, so the brush is
    // switched off and only its two lines are drawn.
    p.setBrush(Qt::NoBrush);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.drawPath(corner);
}

// The back with its tab is painted first and the front covers its lower part. The open form leans
// the front to the right, past the given rectangle by 8% of its width: a folder from x = 6 to 56
// reaches x = 60, so leave room for that on the canvas.
void Folder(QPainter &p, QRectF r, bool open)
{
    p.setPen(Pen(QColor(0x9a, 0x6b, 0x10), 3));
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top());
    back.lineTo(r.left() + r.width() * 0.35, r.top());
    back.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.15);
    back.lineTo(r.right(), r.top() + r.height() * 0.15);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(0xf8, 0xd6, 0x7a));
    QPainterPath front;
    if (open) {
        front.moveTo(r.left(), r.bottom());
        front.lineTo(r.left() + r.width() * 0.15, r.top() + r.height() * 0.38);
        front.lineTo(r.right() + r.width() * 0.08, r.top() + r.height() * 0.38);
        front.lineTo(r.right(), r.bottom());
    } else {
        front.addRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width(), r.height() * 0.7));
    }
    front.closeSubpath();
    p.drawPath(front);
}

void Magnifier(QPainter &p, QPointF centre, qreal r, int sign)
{
    // The handle comes first and starts about 0.99 r from the centre, just within the rim, so that
    // the filled lens drawn afterwards hides its round end.
    p.setPen(Pen(kInk, 6));
    p.drawLine(centre + QPointF(r * 0.7, r * 0.7), centre + QPointF(r * 1.6, r * 1.6));
    p.setPen(Pen(kInk, 4));
    p.setBrush(QColor(0xe6, 0xf1, 0xfc));
    p.drawEllipse(centre, r, r);
    // A negative sign draws a minus, zero leaves the lens empty, and a positive sign adds the
    // upright stroke to the same bar to make a plus.
    if (sign != 0) {
        p.setPen(Pen(kBlue, 4));
        p.drawLine(centre - QPointF(r * 0.5, 0), centre + QPointF(r * 0.5, 0));
        if (sign > 0)
            p.drawLine(centre - QPointF(0, r * 0.5), centre + QPointF(0, r * 0.5));
    }
}

void Arrow(QPainter &p, bool up, bool toEnd)
{
    p.setPen(Pen(kBlue, 7));
    // The arrow is laid out by its tip, and dir points from the tip back along the shaft. Up gives
    // tip 14 with the head's arms ending at y = 28; down gives tip 50 with the arms ending at y =
    // 36. The end bar lies beyond the tip, at 6 or 58.
    const qreal tip = up ? 14 : 50;
    const qreal dir = up ? 1 : -1;
    p.drawLine(QPointF(32, tip + dir * 4), QPointF(32, up ? 54 : 10));
    p.drawLine(QPointF(32, tip), QPointF(18, tip + dir * 14));
    p.drawLine(QPointF(32, tip), QPointF(46, tip + dir * 14));
    if (toEnd) {
        p.setPen(Pen(kInk, 5));
        const qreal bar = up ? 6 : 58;
        p.drawLine(QPointF(14, bar), QPointF(50, bar));
    }
}

void DoubleArrow(QPainter &p, bool horizontal)
{
    // The rotation below would also turn whatever is drawn next, so the painter's state is saved
    // here and restored at the end.
    p.save();
    if (!horizontal) {
        // Moving the canvas centre to the origin makes the quarter turn happen about the centre.
        // The left tip (6, 32) becomes (-26, 0), turns to (0, -26) and lands at (32, 6), the top
        // tip of the vertical arrow.
        p.translate(32, 32);
        p.rotate(90);
        p.translate(-32, -32);
    }
    p.setPen(Pen(kInk, 3));
    p.setBrush(kPaper);
    p.drawRect(QRectF(20, 12, 24, 40));
    p.setPen(Pen(kBlue, 5));
    p.drawLine(QPointF(6, 32), QPointF(58, 32));
    p.drawLine(QPointF(6, 32), QPointF(14, 24));
    p.drawLine(QPointF(6, 32), QPointF(14, 40));
    p.drawLine(QPointF(58, 32), QPointF(50, 24));
    p.drawLine(QPointF(58, 32), QPointF(50, 40));
    p.restore();
}

void Gear(QPainter &p)
{
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between radius 27 and 21. Each step adds a chord at
    // one radius, and the line to the next step's first point forms the side of a tooth.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a = i * M_PI / teeth;
        const qreal next = (i + 1) * M_PI / teeth;
        const qreal r = (i % 2 == 0) ? 27 : 21;
        const QPointF p1(32 + r * std::cos(a), 32 + r * std::sin(a));
        const QPointF p2(32 + r * std::cos(next), 32 + r * std::sin(next));
        if (i == 0)
            gear.moveTo(p1);
        else
            gear.lineTo(p1);
        gear.lineTo(p2);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(32, 32), 8, 8);
    p.setPen(Pen(kInk, 2.5));
    p.setBrush(QColor(0x8a, 0x96, 0xa8));
    // Subtracting the hole leaves the hub transparent, so the background shows through, and the
    // pen outlines the inner edge as well.
    p.drawPath(gear.subtracted(hole));
}

void Phone(QPainter &p, QRectF r)
{
    p.setPen(Pen(kInk, 3));
    p.setBrush(QColor(0x3c, 0x44, 0x50));
    p.drawRoundedRect(r, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xa8, 0xe0, 0x63));
    // The larger bottom inset leaves a band for the button: a phone spanning y = 4 to 58 has its
    // screen from 12 to 48 and the button centred at 53.
    p.drawRect(r.adjusted(4, 8, -4, -10));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - 5), 2.2, 2.2);
}

// A new TMainIcon value needs its own case here; a value without one draws nothing and its icon
// stays transparent.
void Draw(QPainter &p, TMainIcon which)
{
    switch (which) {
    case TMainIcon::AddImages:
        Picture(p, QRectF(6, 10, 46, 38));
        Plus(p, QPointF(48, 48), 12, kGreen.darker(115));
        break;
    case TMainIcon::AddPdf: {
        Sheet(p, QRectF(12, 6, 38, 50), kPaper);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(4, 30, 40, 18), 3, 3);
        QFont font(QStringLiteral("Noto Sans"));
        // Sized in pixels, not points, so the text scales with the canvas and does not depend on
        // the screen's resolution.
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 30, 40, 18), Qt::AlignCenter, QStringLiteral("PDF"));
        Plus(p, QPointF(50, 50), 11, kGreen.darker(115));
        break;
    }
    case TMainIcon::AddFolder:
        Folder(p, QRectF(6, 12, 46, 38), false);
        Plus(p, QPointF(50, 48), 11, kGreen.darker(115));
        break;
    case TMainIcon::NewMagazine:
        Sheet(p, QRectF(14, 6, 38, 52), kPaper);
        p.setPen(Pen(QColor(0xa0, 0xa8, 0xb4), 3));
        // Gives three lines of text, at y = 26, 34 and 42; the next step, 50, is past the limit.
        for (int y = 26; y <= 46; y += 8)
            p.drawLine(QPointF(21, y), QPointF(45, y));
        break;
    case TMainIcon::Load:
        Folder(p, QRectF(6, 12, 50, 40), true);
        break;
    case TMainIcon::Save:
        p.setPen(Pen(QColor(0x1d, 0x3f, 0x73), 3));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRect(QRectF(17, 10, 30, 18));
        p.setBrush(QColor(0x1d, 0x3f, 0x73));
        p.drawRect(QRectF(38, 13, 6, 12));
        p.setBrush(QColor(0xdb, 0xe6, 0xf4));
        p.drawRoundedRect(QRectF(15, 36, 34, 18), 2, 2);
        break;
    case TMainIcon::Config:
        Gear(p);
        break;
    case TMainIcon::Build:
        Phone(p, QRectF(10, 4, 30, 54));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen.darker(110));
        p.drawEllipse(QPointF(46, 44), 14, 14);
        p.setPen(Pen(Qt::white, 4.5));
        p.drawLine(QPointF(46, 36), QPointF(46, 51));
        p.drawLine(QPointF(46, 52), QPointF(40, 46));
        p.drawLine(QPointF(46, 52), QPointF(52, 46));
        break;
    case TMainIcon::Help: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(32, 32), 26, 26);
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(38);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case TMainIcon::FitWidth:
        DoubleArrow(p, true);
        break;
    case TMainIcon::FitHeight:
        DoubleArrow(p, false);
        break;
    case TMainIcon::OriginalSize: {
        p.setPen(Pen(kInk, 3));
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 10, 48, 44));
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(22);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kBlue);
        p.drawText(QRectF(8, 10, 48, 44), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case TMainIcon::ZoomOut:
        Magnifier(p, QPointF(26, 26), 17, -1);
        break;
    case TMainIcon::ZoomIn:
        Magnifier(p, QPointF(26, 26), 17, 1);
        break;
    case TMainIcon::Magnifier:
        Magnifier(p, QPointF(26, 26), 17, 0);
        break;
    case TMainIcon::CropZoom: {
        QPen dash = Pen(kInk, 3);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6, 6, 40, 34));
        // Drawn after the dashed frame, so that the filled lens covers the frame's lower right
        // corner at (46, 40), which lies within its radius of 11.
        Magnifier(p, QPointF(38, 36), 11, 1);
        break;
    }
    case TMainIcon::Hand: {
        p.setPen(Pen(kInk, 3));
        p.setBrush(QColor(0xf6, 0xd5, 0xb4));
        QPainterPath hand;
        hand.addRoundedRect(QRectF(16, 28, 32, 30), 10, 10);
        // Four fingers 7 wide stand 8 apart from x = 17; the outer two start 6 units lower than
        // the middle two.
        for (int i = 0; i < 4; ++i)
            hand.addRoundedRect(QRectF(17 + i * 8, 8 + (i == 0 || i == 3 ? 6 : 0), 7, 30), 3.5, 3.5);
        hand.addRoundedRect(QRectF(4, 30, 18, 8), 4, 4);
        p.drawPath(hand.simplified());
        break;
    }
    case TMainIcon::MoveUp:
        Arrow(p, true, false);
        break;
    case TMainIcon::MoveDown:
        Arrow(p, false, false);
        break;
    case TMainIcon::MoveFirst:
        Arrow(p, true, true);
        break;
    case TMainIcon::MoveLast:
        Arrow(p, false, true);
        break;
    case TMainIcon::Remove:
    case TMainIcon::Close:
        p.setPen(Pen(which == TMainIcon::Remove ? kRed : kInk, 7));
        p.drawLine(QPointF(16, 16), QPointF(48, 48));
        p.drawLine(QPointF(48, 16), QPointF(16, 48));
        break;
    case TMainIcon::Play: {
        QPainterPath tri;
        tri.moveTo(18, 10);
        tri.lineTo(54, 32);
        tri.lineTo(18, 54);
        tri.closeSubpath();
        p.setPen(Pen(kGreen.darker(130), 3));
        p.setBrush(kGreen);
        p.drawPath(tri);
        break;
    }
    case TMainIcon::Stop:
        p.setPen(Pen(kRed.darker(130), 3));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(14, 14, 36, 36), 4, 4);
        break;
    case TMainIcon::AppIcon: {
        QLinearGradient back(0, 0, 64, 64);
        back.setColorAt(0, QColor(0x2b, 0x5d, 0x9c));
        back.setColorAt(1, QColor(0x17, 0x34, 0x5c));
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        // The two pages span x = 12 to 31 and 33 to 52; the 2-unit gap between them lets the
        // background show as the spine.
        p.setBrush(kPaper);
        p.drawRect(QRectF(12, 18, 19, 32));
        p.drawRect(QRectF(33, 18, 19, 32));
        QPainterPath quill;
        quill.moveTo(58, 6);
        quill.cubicTo(48, 12, 40, 24, 36, 42);
        // The second curve runs back to the starting point (58, 6), which closes the quill without
        // closeSubpath.
        quill.cubicTo(42, 30, 50, 20, 58, 6);
        p.setBrush(kAmber);
        p.drawPath(quill);
        break;
    }
    }
}

QPixmap Render(TMainIcon which, int size, bool disabled)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it must be cleared before a picture that does not
    // cover the whole square is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The conversion to qreal matters: integer division would give 0 for sizes below 64. Size 16
    // gives a scale of 0.25.
    p.scale(qreal(size) / kCanvas, qreal(size) / kCanvas);
    // The opacity applies to each drawing operation, not to the finished picture, so overlapping
    // shapes show through one another in the disabled form.
    if (disabled)
        p.setOpacity(0.35);
    Draw(p, which);
    return pixmap;
}

} // namespace

QIcon MainIcon(TMainIcon which)
{
    static QHash<int, QIcon> cache;
    auto found = cache.constFind(int(which));
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(Render(which, size, false), QIcon::Normal);
        // Supplying the disabled picture keeps QIcon from deriving a greyed one through the widget
        // style.
        icon.addPixmap(Render(which, size, true), QIcon::Disabled);
    }
    cache.insert(int(which), icon);
    return icon;
}

// Bypasses the cache and draws anew on each call, so a caller that needs the picture often should
// keep the result.
QPixmap MainIconPixmap(TMainIcon which, int size)
{
    return Render(which, size, false);
}
