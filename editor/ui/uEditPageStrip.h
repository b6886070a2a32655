#pragma once
// TEditPageStrip: the vertical tool strip beside the page view (pnlEditPage). One button per
// object kind, a selection tool and a delete button; the select and add buttons form one
// exclusive group with the select button down at first.

#include <QFrame>

class QButtonGroup;
class QToolButton;

class TEditPageStrip : public QFrame
{
    Q_OBJECT
public:
    // The tools of the exclusive group; the ids of the add tools are the object kinds + 1.
    enum TTool {
        ToolSelect = 0,
        ToolLink,
        ToolText,
        ToolImage,
        ToolAudio,
        ToolVideo,
        ToolGif
    };

    explicit TEditPageStrip(QWidget *parent = nullptr);

    QToolButton *btnDefault() const { return FbtnDefault; }
    QToolButton *btnDeleteLines() const { return FbtnDeleteLines; }
    // The button of a tool.
    QToolButton *toolButton(TTool tool) const;
    TTool checkedTool() const;
    // Presses the button of the tool without telling anyone.
    void setCheckedTool(TTool tool);
    // The six add buttons.
    QList<QToolButton *> addButtons() const;

signals:
    // The user pressed a tool button.
    void toolClicked(TTool tool);
    void deleteClicked();

private:
    QButtonGroup *Fgroup;
    QToolButton *FbtnDefault;
    QToolButton *FbtnDeleteLines;
};
