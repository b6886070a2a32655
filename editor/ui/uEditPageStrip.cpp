/*
 * Builds the page editor's tool strip and draws its button pictures in code, so no image files are
 * needed. Seven checkable tool buttons share one exclusive button group, and the id of a button
 * there equals its TTool value. That id also picks the icon, travels in toolClicked and is what
 * the lookup methods search for. The delete button stays outside the group, starts disabled and
 * only reports its clicks. Button objects belong to the strip through Qt's parent ownership.
 */
#include "uEditPageStrip.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kInk(0x33, 0x3b, 0x46);

// Tool pictures, drawn on a 32 x 32 canvas.
QIcon ToolIcon(int tool)
{
    // The constructor passes the loop index, which is also the TTool value, or -1 for the delete
    // button. The pixmap has to be filled first, because a new QPixmap holds undefined pixels. A
    // tool without a case gives an empty, transparent icon.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (tool) {
    case -1: { // delete
        p.setPen(QPen(QColor(0xd2, 0x3b, 0x32), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
        break;
    }
    case TEditPageStrip::ToolSelect: {
        QPainterPath arrow;
        arrow.moveTo(9, 4);
        arrow.lineTo(9, 25);
        arrow.lineTo(14, 20);
        arrow.lineTo(18, 28);
        arrow.lineTo(21, 27);
        arrow.lineTo(17, 19);
        arrow.lineTo(24, 19);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    case TEditPageStrip::ToolLink:
        p.setBrush(QColor(255, 255, 0, 170));
        p.drawRect(4, 8, 24, 16);
        p.drawLine(10, 20, 22, 12);
        break;
    case TEditPageStrip::ToolText: {
        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(24);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case TEditPageStrip::ToolImage:
        p.setBrush(QColor(0xdd, 0xee, 0xfb));
        p.drawRoundedRect(4, 6, 24, 20, 3, 3);
        p.setBrush(QColor(0x2e, 0x9d, 0x4f));
        // The picture coordinates must stay inside 0 to 32, since anything beyond the pixmap is
        // cut off.
        p.drawPolygon(QPolygon({QPoint(6, 24), QPoint(13, 14), QPoint(18, 20), QPoint(22, 16), QPoint(26, 24)}));
        break;
    case TEditPageStrip::ToolAudio:
        p.setBrush(kInk);
        p.drawEllipse(QPointF(10, 23), 4, 3);
        p.drawEllipse(QPointF(22, 21), 4, 3);
        p.drawLine(14, 23, 14, 7);
        p.drawLine(26, 21, 26, 5);
        p.drawLine(14, 7, 26, 5);
        break;
    case TEditPageStrip::ToolVideo:
        p.setBrush(QColor(0x2f, 0x6f, 0xc0));
        p.drawRoundedRect(3, 7, 26, 18, 3, 3);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(13, 11), QPoint(13, 21), QPoint(21, 16)}));
        break;
    case TEditPageStrip::ToolGif: {
        p.setBrush(QColor(0xe9, 0xa8, 0x2b));
        p.drawRoundedRect(2, 7, 28, 18, 3, 3);
        QFont font;
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(2, 7, 28, 18), Qt::AlignCenter, QStringLiteral("GIF"));
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

TEditPageStrip::TEditPageStrip(QWidget *parent) : QFrame(parent), Fgroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("pnlEditPage"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->setSpacing(2);
    struct Tool {
        const char *name;
        const char *hint;
    };
    // The order must match TTool: row 3, btnAddImage, gets id 3, which is ToolImage. A row moved
    // alone would show the wrong icon and report the wrong tool.
    const Tool tools[] = {
        {"btnDefault", "Select and operate graphs"},
        {"btnAddLink", "Add link"},
        {"btnAddMemo", "Add text"},
        {"btnAddImage", "Add image"},
        {"btnAddAudio", "Add music"},
        {"btnAddVideo", "Add video"},
        {"btnAddGif", "Add gif animation"},
    };
    Fgroup->setExclusive(true);
    for (int id = 0; id < int(std::size(tools)); ++id) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(tools[id].name));
        button->setToolTip(QString::fromLatin1(tools[id].hint));
        button->setIcon(ToolIcon(id));
        button->setIconSize(QSize(24, 24));
        button->setCheckable(true);
        button->setAutoRaise(true);
        Fgroup->addButton(button, id);
        layout->addWidget(button);
    }
    // Works only after the loop, because toolButton searches the group that the loop fills.
    FbtnDefault = toolButton(ToolSelect);
    FbtnDefault->setChecked(true);
    // idClicked comes from user clicks only, not from setChecked, so the line above and
    // setCheckedTool emit no toolClicked.
    connect(Fgroup, &QButtonGroup::idClicked, this, [this](int id) { emit toolClicked(TTool(id)); });

    FbtnDeleteLines = new QToolButton(this);
    FbtnDeleteLines->setObjectName(QStringLiteral("btnDeleteLines"));
    FbtnDeleteLines->setIcon(ToolIcon(-1));
    FbtnDeleteLines->setIconSize(QSize(24, 24));
    FbtnDeleteLines->setAutoRaise(true);
    FbtnDeleteLines->setEnabled(false);
    connect(FbtnDeleteLines, &QToolButton::clicked, this, &TEditPageStrip::deleteClicked);
    layout->addSpacing(8);
    layout->addWidget(FbtnDeleteLines);
    layout->addStretch(1);
}

QToolButton *TEditPageStrip::toolButton(TTool tool) const
{
    // Gives null when the group has no button with this id.
    return qobject_cast<QToolButton *>(Fgroup->button(tool));
}

TEditPageStrip::TTool TEditPageStrip::checkedTool() const
{
    const int id = Fgroup->checkedId();
    // checkedId is -1 when no button is down; that counts as the selection tool.
    return id < 0 ? ToolSelect : TTool(id);
}

void TEditPageStrip::setCheckedTool(TTool tool)
{
    if (QAbstractButton *button = Fgroup->button(tool))
        button->setChecked(true);
}

QList<QToolButton *> TEditPageStrip::addButtons() const
{
    QList<QToolButton *> buttons;
    // Relies on the add tools being consecutive in TTool, from ToolLink to ToolGif.
    for (int id = ToolLink; id <= ToolGif; ++id)
        buttons.append(toolButton(TTool(id)));
    return buttons;
}
